/*
 * Builds the message that stays once an answer stream has ended. It tries a card, then a finished
 * answer, then an error and last the bare streamed text, and the first that applies returns.
 */
#include "ask/AnswerFold.h"

#include "client/Reading.h"

namespace nolvar {

std::optional<Message> foldAnswer(const StreamEnd& end) {
    const JSON& last = end.last;
    Message answer;
    answer.role = QStringLiteral("m");

    const JSON card = readObject(last["card"]);
    if (!card.objectValue().empty()) {
        answer.card = Card::from(card);
        return answer;
    }

    if (readFlag(last["done"])) {
        const QString text = readText(last["text"]);
        const JSON error = last["error"];
        // With an empty final text, "Hel" streamed and the error "x", the answer reads "Hel" and
        // still counts as an error.
        answer.text = !text.isEmpty() ? text : !end.streamed.isEmpty() ? end.streamed : readText(error);
        for (const JSON& element : readList(last["sources"]))
            answer.sources.append(Source::from(element));
        answer.thought = readNumber(last["thought"]);
        answer.error = error.isBool() ? error.boolValue() : !readText(error).isEmpty();
        for (const QString& choice : readTexts(last["choices"]))
            if (!choice.isEmpty())
                answer.choices.append(choice);
        answer.upgrade = readFlag(last["upgrade"]);
        answer.level = readText(last["level"]);
        for (const JSON& element : readList(last["up"]))
            answer.up.append(UpLevel::from(element));
        answer.modelLabel = readText(last["model_label"]);
        return answer;
    }

    // A cancelled stream skips its error, so the text that had arrived is kept below as a normal
    // answer.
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
