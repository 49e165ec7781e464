/*
 * Reads task replies into rows and hashes them. rows() passes each element of the reply to from(),
 * which yields an empty row for anything but an object, so positions match the reply.
 */
#include "people/TaskRow.h"

#include "client/Reading.h"

#include <QHashFunctions>

namespace nolvar {

TaskRow TaskRow::from(const JSON& json) {
    if (!json.isObject())
        return {};
    const auto text = [&](const char* key) { return readText(json[key]); };
    // Filled by position: the order must stay that of the struct's fields, or texts land in the
    // wrong ones without a compile error.
    return {text("id"),      text("workspace_id"), text("title"),   text("owner"),        text("due"),
            text("project"), text("memory_id"),    text("done_at"), text("memory_title"), text("said")};
}

QList<TaskRow> TaskRow::rows(const JSON& reply) {
    QList<TaskRow> out;
    if (!reply.isObject())
        return out;
    for (const JSON& element : readList(reply["tasks"]))
        out.append(from(element));
    return out;
}

size_t qHash(const TaskRow& row, size_t seed) noexcept {
    // Uses the same ten fields as equality, so rows that compare equal get equal hashes.
    return qHashMulti(seed, row.id, row.workspaceId, row.title, row.owner, row.due, row.project, row.memoryId,
                      row.doneAt, row.memoryTitle, row.said);
}

} // namespace nolvar
