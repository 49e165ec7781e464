#include "ask/model/StoredPosition.h"

namespace nolvar {

namespace {

bool isQuestion(const Message& message) {
    return message.role == QLatin1String("u");
}

} // namespace

qint64 storedPosition(const QList<Message>& kept, const QList<Message>& stored) {
    qsizetype at = 0;
    const auto nextQuestion = [&stored](qsizetype from) {
        while (from < stored.size() && !isQuestion(stored[from]))
            ++from;
        return from;
    };
    for (const Message& message : kept) {
        if (isQuestion(message)) {
            // Answers stored but never shown lie between; a question the service never took is not there.
            const qsizetype next = nextQuestion(at);
            if (next < stored.size() && stored[next].text == message.text)
                at = next + 1;
            continue;
        }
        // An answer stands for the one the service holds after its question, if any: an error shown for a
        // question the service took and whose answer broke on the way is the stored answer's place too.
        if (at < stored.size() && !isQuestion(stored[at]))
            ++at;
    }
    // The last kept question's answer, shown or not, is kept with it.
    return nextQuestion(at);
}

} // namespace nolvar
