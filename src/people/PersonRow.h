#pragma once

#include "client/JSON.h"

#include <QList>
#include <QString>

namespace nolvar {

// One person of the directory as the service returns it: ten texts, empty where the service sent none. A
// row with every field empty stands for a person not yet saved. Lists identify a row by `id`.
struct PersonRow {
    QString id;
    QString workspaceId;
    QString name;
    QString role;
    QString company;
    QString email;
    QString phone;
    QString linkedin;
    QString website;
    QString notes;

    bool isNew() const { return id.isEmpty(); }

    // Never fails: a value that is not an object gives a row of empty texts.
    static PersonRow from(const JSON& json);
    // The people of a directory reply: its "people" array (or the JSON text of one); none otherwise.
    static QList<PersonRow> rows(const JSON& reply);

    friend bool operator==(const PersonRow&, const PersonRow&) = default;
};

size_t qHash(const PersonRow& row, size_t seed = 0) noexcept;

} // namespace nolvar
