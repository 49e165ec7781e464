#pragma once

#include "people/PersonRow.h"

#include <QList>
#include <QString>

namespace nolvar {

// The text rules of the people directory's cards and search.

// "role · company" of the non-empty ones, or "No role yet".
QString roleLine(const PersonRow& person);
// A link as shown: without a leading http:// or https://, then without a leading "www.", then without one
// trailing "/".
QString linkText(const QString& link);
// The people whose name, role, company and notes (joined by single spaces, lower-cased) hold the trimmed,
// lower-cased query; everyone for a blank query. The order is kept.
QList<PersonRow> filterPeople(const QList<PersonRow>& people, const QString& query);

} // namespace nolvar
