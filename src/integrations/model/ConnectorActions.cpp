/*
 * Saves, disconnects and authorizes a connector on behalf of the models, and announces success in
 * a toast. The app is held by a guarded pointer and tested again after the awaits, because it can
 * go while a request runs. Without an app or a kind, nothing is sent.
 */
#include "integrations/model/ConnectorActions.h"

#include "client/API.h"
#include "session/AppModel.h"

namespace nolvar::connectorActions {

namespace {

QString pathOf(const Connector& c) {
    return QStringLiteral("/api/connectors/") + API::segment(c.kind);
}

} // namespace

QCoro::Task<bool> save(QPointer<AppModel> app, Connector c, QMap<QString, QString> typed, QString space) {
    if (!app || c.kind.isEmpty())
        co_return false;
    Writes& writes = app->writes();
    auto call = writes.api().put(pathOf(c), formBody(c, typed), space);
    // The failure text is handed to writes.run(), so only success is announced below.
    auto run = writes.run(c.label + QStringLiteral(" wasn't connected."), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    // If the app has gone, the answer is false even when the server accepted the save.
    if (!reply || !app)
        co_return false;
    app->toasts().present(c.label + QStringLiteral(" connected"));
    co_return true;
}

QCoro::Task<> disconnect(QPointer<AppModel> app, Connector c, QString space) {
    if (!app || c.kind.isEmpty())
        co_return;
    Writes& writes = app->writes();
    auto call = writes.api().del(pathOf(c), space);
    auto run = writes.run(c.label + QStringLiteral(" wasn't disconnected."), std::move(call));
    const Result<JSON> reply = co_await std::move(run);
    if (reply && app)
        app->toasts().present(c.label + QStringLiteral(" disconnected"));
}

QCoro::Task<> authorize(QPointer<AppModel> app, Connector c, std::optional<QString> space,
                        std::function<QCoro::Task<>()> then) {
    if (!app || c.kind.isEmpty())
        co_return;
    auto call = app->authorizeConnector(c.kind, space);
    const auto outcome = co_await std::move(call);
    if (!app)
        co_return;
    if (!outcome) {
        app->toasts().showError(outcome.error(), c.label + QStringLiteral(" wasn't connected."));
        co_return;
    }
    // The caller's reload is awaited before the toast, so the toast comes after the new state has
    // been asked for. It suspends again, hence the second test of app.
    if (then) {
        auto reload = then();
        co_await std::move(reload);
    }
    if (app) {
        // The label the sign-in returned is preferred; the connector's own stands in when that is
        // empty.
        const QString label = outcome.value().isEmpty() ? c.label : outcome.value();
        app->toasts().present(label + QStringLiteral(" connected"));
    }
}

} // namespace nolvar::connectorActions
