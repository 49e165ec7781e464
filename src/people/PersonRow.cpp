/*
 * Reads directory replies into rows and hashes them. A reply goes through rows(), which hands each
 * element to from(); an element that is no object becomes an empty row, so the list keeps the
 * reply's length.
 */
#include "people/PersonRow.h"

#include "client/Reading.h"

#include <QHashFunctions>

namespace nolvar {

PersonRow PersonRow::from(const JSON& json) {
    if (!json.isObject())
        return {};
    const auto text = [&](const char* key) { return readText(json[key]); };
    // The values are matched to the struct by position, so this order must follow the field order
    // in the header.
    return {text("id"),    text("workspace_id"), text("name"),     text("role"),    text("company"),
            text("email"), text("phone"),        text("linkedin"), text("website"), text("notes")};
}

QList<PersonRow> PersonRow::rows(const JSON& reply) {
    QList<PersonRow> out;
    if (!reply.isObject())
        return out;
    for (const JSON& element : readList(reply["people"]))
        out.append(from(element));
    return out;
}

size_t qHash(const PersonRow& row, size_t seed) noexcept {
    // Covers the same ten fields that equality compares, so equal rows hash alike.
    return qHashMulti(seed, row.id, row.workspaceId, row.name, row.role, row.company, row.email, row.phone,
                      row.linkedin, row.website, row.notes);
}

} // namespace nolvar
