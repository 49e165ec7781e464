#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>

namespace nolvar {

// One task as the service returns it: ten texts, each empty when the service sent none or nothing with a
// text form. A task is open exactly when `doneAt` is empty. Lists identify a row by `id`.
struct TaskRow {
    QString id;
    QString workspaceId;
    QString title;
    QString owner;
    // A day key, or empty when the task has no date; compared as text.
    QString due;
    QString project;
    // The Brain entry the task was taken from; empty for a task typed in by hand.
    QString memoryId;
    QString doneAt;
    QString memoryTitle;
    QString said;

    bool isOpen() const { return doneAt.isEmpty(); }

    // Never fails: a value that is not an object gives a row of empty texts.
    static TaskRow from(const JSON& json);
    // The rows of a tasks reply: its "tasks" array (or the JSON text of one), each element in order, whatever
    // its kind; no rows for any other reply.
    static QList<TaskRow> rows(const JSON& reply);

    friend bool operator==(const TaskRow&, const TaskRow&) = default;
};

size_t qHash(const TaskRow& row, size_t seed = 0) noexcept;

} // namespace nolvar
