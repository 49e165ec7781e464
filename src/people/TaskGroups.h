#pragma once

#include "people/TaskRow.h"

#include <QList>
#include <QString>

namespace nolvar {

// One section of the task list: its name and its rows in reply order.
struct TaskGroup {
    QString name;
    QList<TaskRow> rows;

    friend bool operator==(const TaskGroup&, const TaskGroup&) = default;
};

// The sections of the task list. The done list is one "Done" group (none when empty). The open list goes
// into "Late", "Today", "This week" (up to seven days after today, inclusive), "Later" and "No date", in that
// order, by comparing each due text with the day keys as text; empty buckets are dropped and rows keep the
// reply order inside each.
QList<TaskGroup> taskGroups(const QList<TaskRow>& rows, bool done, const QString& today);

} // namespace nolvar
