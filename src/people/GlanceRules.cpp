/*
 * Turns task rows, a Brain reply and recent chats into the short lists the glance holds, keeping
 * no data between calls. Tasks are filtered and ordered before they are cut, so the cut drops the
 * latest days; entries and chats are cut in the order they arrive. Entries are built one by one,
 * their summaries cleaned by stripMarkdown.
 */
#include "people/GlanceRules.h"

#include "client/API.h"
#include "client/Reading.h"

#include <QRegularExpression>

#include <algorithm>

namespace nolvar {

namespace {

constexpr int maxTasks = 12;
constexpr int maxEntries = 6;
constexpr int maxChats = 6;
constexpr int summaryLength = 160;

} // namespace

QList<GlanceTask> glanceTasks(const QList<TaskRow>& rows) {
    QList<TaskRow> open;
    for (const TaskRow& row : rows)
        if (row.isOpen())
            open.append(row);
    // Days compare as text, so they must be written year first to fall in time order; rows with
    // the same day keep their reply order.
    const auto key = [](const TaskRow& row) { return row.due.isEmpty() ? QStringLiteral("9999") : row.due; };
    std::stable_sort(open.begin(), open.end(),
                     [&](const TaskRow& a, const TaskRow& b) { return key(a) < key(b); });
    QList<GlanceTask> out;
    for (const TaskRow& row : open.mid(0, maxTasks))
        out.append(GlanceTask{row.id, row.title, row.due, row.owner});
    return out;
}

GlanceEntry glanceEntry(const JSON& memory) {
    GlanceEntry entry;
    entry.id = readText(memory["id"]);
    entry.title = readText(memory["title"]);
    entry.kind = readText(memory["kind"]);
    if (entry.kind.isEmpty())
        entry.kind = QStringLiteral("seance");
    const QString meetingDate = readText(memory["meeting_date"]);
    // Without a meeting date the first ten characters of the creation time serve:
    // "2024-05-01T09:30" gives "2024-05-01".
    entry.day = meetingDate.isEmpty() ? readText(memory["created_at"]).left(10) : meetingDate;
    entry.summary = stripMarkdown(readText(memory["summary"]));
    entry.state = readText(memory["summary_state"]);
    const JSON progress = readObject(memory["summary_progress"]);
    // Done is held at 0 or more and total at 1 or more, so done / total never divides by zero;
    // missing progress reads as 0 of 1.
    entry.progressDone = std::max<qint64>(0, readInteger(progress["done"]).value_or(0));
    entry.progressTotal = std::max<qint64>(1, readInteger(progress["total"]).value_or(1));
    entry.progressAt = readDate(progress["at"]);
    return entry;
}

QList<GlanceEntry> glanceEntries(const JSON& brainReply) {
    QList<GlanceEntry> out;
    const JSONArray memories = brainReply.isObject() ? readList(brainReply["memories"]) : JSONArray();
    for (size_t i = 0; i < memories.size() && i < size_t(maxEntries); ++i)
        out.append(glanceEntry(memories[i]));
    return out;
}

QList<GlanceChat> glanceChats(const QList<ChatSummary>& chats) {
    QList<GlanceChat> out;
    for (const ChatSummary& chat : chats.mid(0, maxChats))
        out.append(GlanceChat{chat.id, chat.title});
    return out;
}

QString stripMarkdown(const QString& text) {
    static const QRegularExpression marks(QStringLiteral("[#*_>`\\[\\]]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    // Marks go before whitespace is joined, since removing one can leave two spaces: "a * b"
    // becomes "a  b", then "a b". The cut comes last, so it counts only characters that stay.
    out.remove(marks);
    out.replace(spaces, QStringLiteral(" "));
    out = out.trimmed();
    return API::firstCharacters(out, summaryLength);
}

} // namespace nolvar
