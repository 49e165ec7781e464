#include "ask/model/AnswerFold.h"

#include "client/Reading.h"

namespace nolvar {

namespace {

constexpr qsizetype errorLength = 2000;

} // namespace

std::optional<Message> foldAnswer(const StreamEnd& end) {
    const JSON& last = end.last;
    Message answer;
    answer.role = QStringLiteral("m");

    // A card that cannot be read whole is left out; the answer is then read as one without it.
    const JSON card = readObject(last["card"]);
    if (!card.objectValue().empty()) {
        answer.card = Card::from(card);
        if (answer.card)
            return answer;
    }

    if (readFlag(last["done"])) {
        // Read as a stored answer is, so it keeps no more sources, quick replies or text than one.
        const Message read = Message::from(last, 0);
        const JSON error = last["error"];
        answer.text = !read.text.isEmpty()      ? read.text
                      : !end.streamed.isEmpty() ? end.streamed
                                                : readText(error, errorLength);
        answer.sources = read.sources;
        answer.thought = read.thought;
        answer.error = error.isBool() ? error.boolValue() : !readText(error).isEmpty();
        answer.choices = read.choices;
        answer.upgrade = read.upgrade;
        answer.level = read.level;
        answer.up = read.up;
        answer.modelLabel = read.modelLabel;
        return answer;
    }

    if (end.error && !end.cancelled) {
        answer.text = end.error->description();
        answer.error = true;
        return answer;
    }

    if (end.streamed.isEmpty())
        return std::nullopt;
    answer.text = end.streamed;
    return answer;
}

} // namespace nolvar
