#pragma once

#include "client/API.h"
#include "client/Chip.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace nolvar {

// The requests and reply readers behind the models of the ask box and the chat's home (`EntrySearch`,
// `ProjectNames`, `UsageLimits`, `HomeModel`). Each goes through the API its model passes, one the model
// owns, so a read ends with the model and the view that holds it.
namespace AskReads {

// GET /api/brain: the `limit` latest entries for blank words, else the entries the words find.
QCoro::Task<Result<JSON>> brainEntries(const API& api, const QString& words, int limit);
// The entries of a /api/brain reply (an array, or an array sent as text); none for any other shape.
JSONArray entriesOf(const JSON& reply);

// GET /api/brain/projects.
QCoro::Task<Result<JSON>> projects(const API& api);
// The project names of a projects reply (an array, or an array sent as text); none for any other shape.
QStringList projectNamesOf(const JSON& reply);

// GET /api/limits: the plan's usage limits.
QCoro::Task<Result<JSON>> limits(const API& api);

// GET /api/home: the home's suggestion chips.
QCoro::Task<Result<JSON>> home(const API& api);
// The chips of a home reply; any unexpected shape gives none.
QList<Chip> chipsOf(const JSON& reply);

} // namespace AskReads

} // namespace nolvar
