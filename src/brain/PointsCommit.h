#pragma once

#include "brain/Memory.h"
#include "client/JSON.h"

#include <QList>
#include <QString>

#include <optional>

namespace nolvar {

// The rules of the points editor that need no widgets: how its working rows become items again, and which
// task a point is linked to.
namespace points {

// One row of the editor's working copy.
struct Row {
    QString text;
    QString owner;
    bool had = false; // the point had an owner when the row was made: its owner field stays on screen
    friend bool operator==(const Row&, const Row&) = default;
};

QList<Row> rowsFrom(const QList<ActionItem>& items);

// Rows to items: each row's text split at line feeds, white space collapsed and trimmed, empties dropped;
// the row's owner goes to its last piece; in an owned list a piece without an owner may name one after a
// dash ("Send deck – Ben"). An item whose task and owner are those of an item in `before` keeps that
// item's quote (`said` and `line`), so editing one point leaves the quotes of the others in place.
QList<ActionItem> commit(const QList<Row>& rows, bool owned, const QList<ActionItem>& before);

// Whether two lists hold the same (task, owner) pairs in the same order.
bool samePairs(const QList<ActionItem>& a, const QList<ActionItem>& b);

// The position in `tasks` of the first task whose title matches the point's text (case and runs of white
// space aside); none for a list without owners and for a point whose text is empty.
std::optional<qsizetype> linkedTask(const QString& text, const QList<JSON>& tasks, bool owned);

} // namespace points

} // namespace nolvar
