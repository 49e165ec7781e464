#pragma once

#include "integrations/model/Connector.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

namespace nolvar {

class AppModel;

// The changes on one connector that the integrations and calendars tabs share. Each runs under the signed-in
// session, so it lands when its tab is gone; what the tab reloads afterwards checks itself that the tab is
// still there. Nothing is sent for an empty kind.
namespace connectorActions {

// PUT /api/connectors/<kind> with the form's values; "<label> connected" on success. True when it saved.
QCoro::Task<bool> save(QPointer<AppModel> app, Connector c, QMap<QString, QString> typed, QString space);

// DELETE /api/connectors/<kind>; "<label> disconnected" or the error toast.
QCoro::Task<> disconnect(QPointer<AppModel> app, Connector c, QString space);

// The web authorisation through the user's browser; on success `then`, and "<label> connected". A
// cancelled wait shows nothing.
QCoro::Task<> authorize(QPointer<AppModel> app, Connector c, std::optional<QString> space,
                        std::function<QCoro::Task<>()> then);

} // namespace connectorActions

} // namespace nolvar
