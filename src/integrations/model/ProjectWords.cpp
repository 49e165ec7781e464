/*
 * Turns projects, rooms and calendars from the server's JSON into the short texts and lists that
 * the tabs show. The functions keep no state: the time and the time zone come in as arguments
 * where they matter, so equal input gives equal output. Missing fields mostly fall back to a
 * default.
 */
#include "integrations/model/ProjectWords.h"

#include "client/Reading.h"
#include "design/wording/Format.h"

#include <QTextBoundaryFinder>

namespace nolvar {

// Counts of 3 and 1 give "3 projects · 1 update today", and 1 and 0 give "One project". Without
// projects the line is empty, whatever the second count is.
QString cliStatusLine(qint64 count, qint64 todayCount) {
    if (count <= 0)
        return {};
    QString line =
        count == 1 ? QStringLiteral("One project") : QString::number(count) + QStringLiteral(" projects");
    if (todayCount > 0) {
        line += QStringLiteral(" \u00b7 ") + QString::number(todayCount) +
                (todayCount == 1 ? QStringLiteral(" update") : QStringLiteral(" updates")) +
                QStringLiteral(" today");
    }
    return line;
}

QStringList cliCan(const JSON& data) {
    return readTexts(data[QStringLiteral("can")]);
}

// Today's texts win over the time of the last event, which is used only when there are none.
QString projectActivity(const JSON& project, const QDateTime& now) {
    const QStringList today = readTexts(project[QStringLiteral("today")]);
    if (!today.isEmpty())
        return today.join(QLatin1Char(' '));
    if (const auto at = readDate(project[QStringLiteral("last_event_at")]))
        return QStringLiteral("Last heard ") + agoText(*at, now);
    return QStringLiteral("Nothing yet");
}

QString monogram(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Cuts at a grapheme boundary, since a letter with a combining accent or an emoji can take
    // several QChars and must not be split. If no boundary is found, one QChar is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

// Joins only neighbours of the same day and doesn't sort, so the input must come ordered by time:
// days A, A, B, A would give three groups. An item without a readable date counts as now.
QList<ShippedDay> shippedDays(const JSONArray& shipped, const QDateTime& now, const QTimeZone& zone) {
    QList<ShippedDay> days;
    for (const JSON& item : shipped) {
        const QDateTime at = readDate(item[QStringLiteral("at")]).value_or(now);
        const QString key = dayKey(at, zone);
        if (!days.isEmpty() && days.last().key == key)
            days.last().items.push_back(item);
        else
            days.append({key, {item}});
    }
    return days;
}

qint64 setupMinutes(const JSON& reply) {
    return readInteger(reply[QStringLiteral("minutes")]).value_or(15);
}

// The prefix ends in a space, so the bare command without an argument fails. Line breaks and other
// control characters are refused because a pasted one could make a terminal run the text early,
// and format characters because they can be invisible.
bool isSetupCommand(const QString& command) {
    if (!command.startsWith(QLatin1String("npx tesquaar init ")))
        return false;
    for (const QChar c : command) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

QString messageCount(const JSON& room) {
    const qint64 n = readInteger(room[QStringLiteral("msg_count")]).value_or(0);
    return QString::number(n) + (n == 1 ? QStringLiteral(" message") : QStringLiteral(" messages"));
}

// The first entry, with an empty value, is always there. The others are calendars both on and
// writable: kind "x" with id "7" gives the value "x|7", labelled with the connection's label and
// the calendar's name.
QList<TargetOption> targetOptions(const JSON& cals) {
    QList<TargetOption> options{{QString(), QStringLiteral("Nolvar")}};
    for (const JSON& connection : readList(cals[QStringLiteral("connections")])) {
        for (const JSON& calendar : readList(connection[QStringLiteral("calendars")])) {
            if (!calendar.isObject() || !readFlag(calendar[QStringLiteral("on")]) ||
                !readFlag(calendar[QStringLiteral("writable")]))
                continue;
            options.append({readText(connection[QStringLiteral("kind")]) + QLatin1Char('|') +
                                readText(calendar[QStringLiteral("id")]),
                            readText(connection[QStringLiteral("label")]) + QStringLiteral(", ") +
                                readText(calendar[QStringLiteral("name")])});
        }
    }
    return options;
}

// The first connection of the kind wins; without one the result is a default JSON, so callers have
// to allow for that.
JSON connectionOf(const JSON& cals, const QString& kind) {
    for (const JSON& connection : readList(cals[QStringLiteral("connections")]))
        if (readText(connection[QStringLiteral("kind")]) == kind)
            return connection;
    return JSON();
}

// Only the start changes: "work calendar" becomes "Work calendar", and capitals further on are
// kept.
QString capitalised(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace nolvar
