/*
 * Builds one chat message from its JSON object and gives it an identity and a hash. Long texts and
 * lists are bounded while they are read, so the stored message is already cut to size. Unreadable
 * fields fall back to defaults, and from has no way to report a failure.
 */
#include "client/Message.h"

#include "client/Hashing.h"
#include "client/Reading.h"

namespace nolvar {

namespace {

// What a message can show; more text from the service is cut where it is read. The counts only keep a
// hostile reply from filling the memory; no real answer comes near them.
constexpr qsizetype maxTextLength = 200000;
constexpr qsizetype maxSources = 1000;
constexpr qsizetype maxChoices = 100;
constexpr qsizetype choiceLength = 300;
constexpr qsizetype maxLevels = 100;

} // namespace

Message Message::from(const JSON& json, qint64 index) {
    Message message;
    message.index = index;
    // Any other role, or none, leaves the default "m".
    if (readText(json["role"]) == QLatin1String("u"))
        message.role = QStringLiteral("u");
    message.text = readText(json["text"], maxTextLength);
    message.about = About::from(json["about"]);
    for (const JSON& element : readList(json["sources"], maxSources))
        message.sources.append(Source::from(element));
    // readObject gives an empty object for a missing or malformed card, so those and a literal {}
    // all leave card unset.
    const JSON card = readObject(json["card"]);
    if (!card.objectValue().empty())
        message.card = Card::from(card);
    message.kept = readFlag(json["kept"]);
    message.rating = readInteger(json["rating"]).value_or(0);
    message.shared = readFlag(json["shared"]);
    // Stays none when there is no readable number, unlike rating, which falls back to 0.
    message.thought = readNumber(json["thought"]);
    // The limit counts entries before empty ones are dropped: 100 read with 10 empty leave 90, and
    // a 101st is not drawn in.
    for (const QString& choice : readTexts(json["choices"], maxChoices, choiceLength))
        if (!choice.isEmpty())
            message.choices.append(choice);
    message.error = readFlag(json["error"]);
    message.upgrade = readFlag(json["upgrade"]);
    message.level = readText(json["level"]);
    for (const JSON& element : readList(json["up"], maxLevels))
        message.up.append(UpLevel::from(element));
    message.modelLabel = readText(json["model_label"]);
    return message;
}

// The message's text plays no part, so a changed text at the same position, with the same role and
// card, keeps its identity.
QString Message::identity() const {
    return QString::number(index) + QLatin1Char('-') + role + QLatin1Char('-') +
           (card ? card->id : QString());
}

size_t qHash(const Message& message, size_t seed) noexcept {
    seed =
        qHashMulti(seed, message.index, message.role, message.text, hashOptional(message.about),
                   message.sources, hashOptional(message.card), message.kept, message.rating, message.shared);
    return qHashMulti(seed, hashOptional(message.thought), message.choices, message.error, message.upgrade,
                      message.level, message.up, message.modelLabel);
}

} // namespace nolvar
