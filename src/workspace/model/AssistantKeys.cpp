/*
 * Ties the key a setting is read by to the key it is written by, in one table with a lookup each
 * way. Around it stand the small rules the assistant's controls share, such as how a switch is
 * read and written and how high a text area is.
 */
#include "workspace/model/AssistantKeys.h"

#include "client/Reading.h"

namespace nolvar::assistant {

const QList<AssistantKey>& keys() {
    using K = AssistantKey::Kind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<AssistantKey> table = {
        {QStringLiteral("about"), QStringLiteral("about"), K::text},
        {QStringLiteral("voice"), QStringLiteral("voice"), K::text},
        {QStringLiteral("summariesBrief"), QStringLiteral("summaries_brief"), K::text},
        {QStringLiteral("length"), QStringLiteral("answer_length"), K::choice},
        {QStringLiteral("general"), QStringLiteral("general"), K::toggle},
        {QStringLiteral("openai"), QStringLiteral("openai"), K::toggle},
        {QStringLiteral("claude"), QStringLiteral("claude"), K::toggle},
    };
    return table;
}

// An exact, case-sensitive match on the read side: "length" gives "answer_length", while
// "answer_length" itself gives an empty string.
QString writtenKeyOf(const QString& read) {
    for (const AssistantKey& key : keys())
        if (key.read == read)
            return key.written;
    return {};
}

QString readKeyOf(const QString& written) {
    for (const AssistantKey& key : keys())
        if (key.written == written)
            return key.read;
    return {};
}

bool isOn(const JSON& settings, const QString& readKey) {
    return readFlag(settings.member(readKey));
}

JSON switchChange(const QString& writtenKey, bool on) {
    JSON change = JSON(JSONObject());
    change.set(writtenKey, on ? QString() : QStringLiteral("off"));
    return change;
}

const QList<std::pair<QString, QString>>& lengths() {
    static const QList<std::pair<QString, QString>> options = {
        {QStringLiteral("short"), QStringLiteral("Short")},
        {QStringLiteral("balanced"), QStringLiteral("Balanced")},
        {QStringLiteral("detailed"), QStringLiteral("Detailed")},
    };
    return options;
}

QString aboutTitle(const QString& spaceKind) {
    return spaceKind == QLatin1String("team") ? QStringLiteral("About") : QStringLiteral("About you");
}

// Four lines need 4 × 22.5 + 16 = 106. Three give 83.5, and TextCard rounds such a half up to 84.
double minimumHeight(int lines) {
    return lines * 22.5 + 16;
}

} // namespace nolvar::assistant
