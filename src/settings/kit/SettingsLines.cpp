/*
 * Turns passkey, device and routine records into one line of text each, and a chat count into
 * words. The device and routine lines gather their pieces, empty where a field gives nothing, and
 * leave one shared helper to close the gaps and place the separators. Nothing is kept between
 * calls, and ages are counted from the time the caller passes.
 */
#include "settings/kit/SettingsLines.h"

#include "client/Reading.h"
#include "design/wording/Format.h"

#include <QStringList>

namespace nolvar {

namespace {

// Separators go only between parts that have text: "Linux", "" and "seen 5 min ago" give "Linux ·
// seen 5 min ago".
QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(QStringLiteral(" · "));
}

} // namespace

QString passkeySubLine(const JSON& passkey, const QDateTime& now) {
    QString line = QStringLiteral("Added ");
    if (const auto created = readDate(passkey.member(QStringLiteral("created_at"))))
        line += dayMonthTextOfDate(*created);
    if (const auto used = readDate(passkey.member(QStringLiteral("last_used_at"))))
        line += QStringLiteral(", used ") + agoText(used, now);
    return line;
}

QString deviceSubLine(const JSON& device, const QDateTime& now) {
    const QString version = readText(device.member(QStringLiteral("app_version")));
    const auto seen = readDate(device.member(QStringLiteral("last_seen_at")));
    // The words around a value are added only when the value is there, since "Nolvar " or "seen "
    // alone would count as a part with text and stay in the line.
    return joined({readText(device.member(QStringLiteral("os"))),
                   version.isEmpty() ? QString() : QStringLiteral("Nolvar ") + version,
                   seen ? QStringLiteral("seen ") + agoText(seen, now) : QString()});
}

QString routineSubLine(const JSON& routine, const QDateTime& now) {
    const JSON lands = routine.member(QStringLiteral("lands"));
    QString last;
    const JSON lastRun = routine.member(QStringLiteral("last"));
    // A null "last" leaves the part empty, so the line ends with the part before it.
    if (!lastRun.isNull()) {
        const QString label =
            lastRun.isObject() ? readText(lastRun.member(QStringLiteral("label"))) : QString();
        const auto at = lastRun.isObject() ? readDate(lastRun.member(QStringLiteral("at"))) : std::nullopt;
        last = label + QLatin1Char(' ') + agoText(at, now);
    }
    return joined(
        {readText(routine.member(QStringLiteral("when"))), readText(lands),
         readFlag(routine.member(QStringLiteral("team"))) ? QStringLiteral("For the team") : QString(),
         last});
}

// Only exactly one is spelled out; zero gives "0 chats".
QString sharedChatsText(qint64 count) {
    return count == 1 ? QStringLiteral("One chat") : QString::number(count) + QStringLiteral(" chats");
}

} // namespace nolvar
