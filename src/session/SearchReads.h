#pragma once

#include "client/API.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QString>

namespace nolvar {

// The reads of the search palette. Each goes through the API its caller passes, one owned by the palette,
// so a read ends when the palette closes.
namespace SearchReads {

// GET /api/search: the words, in one tab ("chats", "brain", ...) or in all ("all").
QCoro::Task<Result<JSON>> search(const API& api, const QString& tab, const QString& words);
// The results of a search reply; none for any other shape.
JSONArray resultsOf(const JSON& reply);

// Whether a tab lists its own records while the words are blank: Brain, Tasks, People and Calendar.
bool hasList(const QString& tab);
// The list of such a tab: the latest entries, the tasks, the people or the events; another tab asks nothing
// and ends cancelled.
QCoro::Task<Result<JSON>> list(API api, QString tab);
// The records of a tab's list reply; none for any other shape.
JSONArray listOf(const QString& tab, const JSON& reply);

} // namespace SearchReads

} // namespace nolvar
