/*
 * Sorts task rows into named sections by comparing their due texts with today and the day a week
 * later. The done list skips this and stays whole.
 */
#include "people/TaskGroups.h"

#include <QDate>

#include <array>

namespace nolvar {

namespace {

// The day key seven days after a day key; the key itself when it is no day key.
QString weekAfter(const QString& key) {
    // Only the first ten characters are read, so a time behind the day is ignored:
    // "2024-03-10T08:00" gives "2024-03-17".
    const QDate day = QDate::fromString(key.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.addDays(7).toString(QStringLiteral("yyyy-MM-dd")) : key;
}

} // namespace

QList<TaskGroup> taskGroups(const QList<TaskRow>& rows, bool done, const QString& today) {
    if (done) {
        if (rows.isEmpty())
            return {};
        return {TaskGroup{QStringLiteral("Done"), rows}};
    }
    const QString weekEnd = weekAfter(today);
    std::array<TaskGroup, 5> buckets{
        TaskGroup{QStringLiteral("Late"), {}}, TaskGroup{QStringLiteral("Today"), {}},
        TaskGroup{QStringLiteral("This week"), {}}, TaskGroup{QStringLiteral("Later"), {}},
        TaskGroup{QStringLiteral("No date"), {}}};
    for (const TaskRow& row : rows) {
        const QString& due = row.due;
        // "This week" is what remains when no test below matches. With today 2024-03-10 the week
        // ends on 2024-03-17: a task due on the 17th stays here, one due on the 18th goes to
        // "Later".
        int at = 2;
        // Emptiness is tested first because an empty text sorts before every day and would land in
        // "Late".
        if (due.isEmpty())
            at = 4;
        else if (due == today)
            at = 1;
        else if (due < today)
            at = 0;
        else if (due > weekEnd)
            at = 3;
        buckets[size_t(at)].rows.append(row);
    }
    QList<TaskGroup> out;
    for (TaskGroup& bucket : buckets)
        if (!bucket.rows.isEmpty())
            out.append(std::move(bucket));
    return out;
}

} // namespace nolvar
