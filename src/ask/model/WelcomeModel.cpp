/*
 * Runs the welcome card's requests as coroutines and tells the view of changes through two
 * signals. Connecting and finishing share one busy string: each gives up at once when it is set,
 * and empties it at its end. A connection that succeeds ends by reading the connectors again. The
 * model can be deleted during a wait, so what follows a wait checks guarded pointers before it
 * touches the model or the app.
 */
#include "ask/model/WelcomeModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "session/AppModel.h"
#include "session/Door.h"
#include "session/Writes.h"

#include <QPointer>

namespace nolvar {

WelcomeModel::WelcomeModel(AppModel& app, QObject* parent) : QObject(parent), m_app(app) {}

JSONArray WelcomeModel::connectorsOf(const JSON& reply) {
    return readList(reply["connectors"]);
}

void WelcomeModel::setBusy(const QString& busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QCoro::Task<> WelcomeModel::loadConnectors() {
    QPointer<WelcomeModel> self(this);
    // With loads 1 and 2 both under way the count is 2, so reply 1 is dropped whichever arrives
    // first.
    const quint64 generation = ++m_loadGeneration;
    auto read = API(this).get(QStringLiteral("/api/connectors"));
    const Result<JSON> reply = co_await std::move(read);
    if (!self || generation != m_loadGeneration)
        co_return;
    m_connectors = reply ? connectorsOf(*reply) : JSONArray();
    emit connectorsChanged();
}

QCoro::Task<> WelcomeModel::connectKind(QString kind) {
    if (!m_busy.isEmpty())
        co_return;
    // Comes before the move below, while the kind still holds its text.
    setBusy(kind);
    auto connecting = connectNow(std::move(kind));
    co_await std::move(connecting);
}

QCoro::Task<> WelcomeModel::connectNow(QString kind) {
    QPointer<WelcomeModel> self(this);
    QPointer<AppModel> app(&m_app);
    auto call = m_app.authorizeConnector(kind, std::nullopt);
    const Outcome<QString, Door::Error> outcome = co_await std::move(call);
    if (!self || !app)
        co_return;
    if (!outcome) {
        app->toasts().showError(outcome.error());
        setBusy(QString());
        co_return;
    }
    // An empty name gives "Connected", the name "X" gives "X connected".
    app->toasts().present(outcome.value().isEmpty() ? QStringLiteral("Connected")
                                                    : outcome.value() + QStringLiteral(" connected"));
    // Busy stays set until this read ends, so no second connection starts over a stale list.
    auto reload = loadConnectors();
    co_await std::move(reload);
    if (self)
        setBusy(QString());
}

QCoro::Task<> WelcomeModel::finish(QString personalSpace) {
    if (!m_busy.isEmpty())
        co_return;
    QPointer<WelcomeModel> self(this);
    QPointer<AppModel> app(&m_app);
    setBusy(QStringLiteral("done"));
    Writes& writes = m_app.writes();
    const JSON body = JSON::object({{QStringLiteral("welcome"), JSON(QStringLiteral("done"))}});
    // The change lands even when the card goes; its failure shows wherever the user is.
    auto change = writes.run(QStringLiteral("The welcome wasn't finished."),
                             writes.api().put(QStringLiteral("/api/settings"), body, personalSpace));
    const Result<JSON> reply = co_await std::move(change);
    // The model is not asked for here: the profile is refreshed without it, and only the busy
    // reset needs it.
    if (!app)
        co_return;
    if (!reply) {
        if (self)
            setBusy(QString());
        co_return;
    }
    // The profile's welcome flag turns false, card or no card.
    auto refreshed = app->refresh();
    co_await std::move(refreshed);
    if (self)
        setBusy(QString());
}

} // namespace nolvar

#include "moc_WelcomeModel.cpp"
