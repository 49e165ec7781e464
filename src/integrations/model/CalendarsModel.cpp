/*
 * Loads the user's calendar connectors and the calendars reply, and sends changes to them through
 * the app. Writes are followed by load(), whose changed() signal tells the views to read the state
 * again. Coroutines that outlast a call hold guarded pointers to the model and the app, since
 * either can go while a reply is awaited. m_authorizing names the connector kind whose sign-in is
 * pending, or is empty.
 */
#include "integrations/model/CalendarsModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "integrations/model/ConnectorActions.h"
#include "session/AppModel.h"

namespace nolvar {

CalendarsModel::CalendarsModel(AppModel& app, QObject* parent) : QObject(parent), m_app(app) {}

// The sheet belongs to the app, so a sign-in begun here would go on without its model. It is
// cancelled only if this model is waiting, which leaves a sheet opened by others alone.
CalendarsModel::~CalendarsModel() {
    if (!m_authorizing.isEmpty())
        m_app.sheet().cancel();
}

QCoro::Task<> CalendarsModel::load() {
    QPointer<CalendarsModel> self(this);
    API api(this);
    // QCoro tasks start when they are created, so both requests are under way before the first
    // await.
    auto connectors = api.get(QStringLiteral("/api/connectors"));
    auto calendars = api.get(QStringLiteral("/api/calendars"));
    const Result<JSON> listed = co_await std::move(connectors);
    const Result<JSON> cals = co_await std::move(calendars);
    // The model may have been destroyed during the awaits, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    QList<Connector> list;
    if (listed) {
        for (const Connector& c : connectorsOf(*listed))
            if (listedOnCalendars(c))
                list.append(c);
    }
    m_list = std::move(list);
    // A failed reply clears its part of the state and does not keep the previous one; the list
    // above likewise ends up empty.
    if (cals)
        m_cals = *cals;
    else
        m_cals.reset();
    emit changed();
}

QCoro::Task<bool> CalendarsModel::save(Connector c, QMap<QString, QString> typed) {
    QPointer<CalendarsModel> self(this);
    auto call = connectorActions::save(&m_app, c, std::move(typed), QString());
    const bool saved = co_await std::move(call);
    // Reloads only after a successful save. The result is returned even if the model has gone
    // meanwhile.
    if (saved) {
        auto again = Writes::reloadOf(self, &CalendarsModel::load)();
        co_await std::move(again);
    }
    co_return saved;
}

// The connector is passed on by value, because the caller's reference may point into m_list, which
// load() replaces.
QCoro::Task<> CalendarsModel::disconnect(const Connector& c) {
    return disconnectThenLoad(this, &m_app, c);
}

QCoro::Task<> CalendarsModel::disconnectThenLoad(QPointer<CalendarsModel> self, QPointer<AppModel> app,
                                                 Connector c) {
    // The press stays busy until the card shows the connector gone.
    const Writes::PressHeld press;
    if (c.kind.isEmpty())
        co_return;
    auto call = connectorActions::disconnect(app, c, QString());
    co_await std::move(call);
    // Runs whether or not the disconnect succeeded, so the list shows what the server now holds.
    auto again = Writes::reloadOf(self, &CalendarsModel::load)();
    co_await std::move(again);
}

void CalendarsModel::authorize(const Connector& c) {
    if (c.kind.isEmpty())
        return;
    authorizeOn(this, &m_app, c);
}

QCoro::Task<> CalendarsModel::authorizeOn(QPointer<CalendarsModel> self, QPointer<AppModel> app,
                                          Connector c) {
    if (!self)
        co_return;
    self->setAuthorizing(c.kind);
    auto flow =
        connectorActions::authorize(app, c, std::nullopt, Writes::reloadOf(self, &CalendarsModel::load));
    co_await std::move(flow);
    // Clears only its own wait. If a sign-in for another kind began meanwhile, m_authorizing holds
    // that kind and must stay.
    if (self && self->m_authorizing == c.kind)
        self->setAuthorizing(QString());
}

void CalendarsModel::cancelWaiting() {
    if (m_authorizing.isEmpty())
        return;
    m_app.sheet().cancel();
    // The cancelled flow may clear the kind as well. Whichever comes second changes nothing, as
    // setAuthorizing() ignores an equal value, so the signal is emitted once.
    setAuthorizing(QString());
}

void CalendarsModel::setAuthorizing(const QString& kind) {
    if (m_authorizing == kind)
        return;
    m_authorizing = kind;
    emit authorizingChanged();
}

QCoro::Task<> CalendarsModel::setOn(QPointer<CalendarsModel> model, JSON connection, JSON calendar, bool on) {
    if (!model)
        co_return;
    // The name goes into the failure text: “Work” wasn't turned on. Without a name it reads: The
    // calendar wasn't turned on.
    const QString name = readText(calendar[QStringLiteral("name")]);
    const QString which = name.isEmpty() ? QStringLiteral("The calendar") : QStringLiteral("“%1”").arg(name);
    const QString failed =
        which + (on ? QStringLiteral(" wasn't turned on.") : QStringLiteral(" wasn't turned off."));
    auto changing = change(model, &model->m_app, true,
                           JSON::object({{QStringLiteral("kind"), connection[QStringLiteral("kind")]},
                                         {QStringLiteral("id"), calendar[QStringLiteral("id")]},
                                         {QStringLiteral("on"), JSON(on)}}),
                           failed);
    co_await std::move(changing);
}

void CalendarsModel::setTarget(const QString& value) {
    // The returned task is dropped on purpose of the call being fire-and-forget: a QCoro task runs
    // on to its end without being awaited.
    change(this, &m_app, false, JSON::object({{QStringLiteral("target"), JSON(value)}}),
           QStringLiteral("Where new events go wasn't saved."));
}

// Only the app is needed to send the write; self serves the reload that follows it. PATCH carries
// one calendar's switch, PUT the target for new events.
QCoro::Task<> CalendarsModel::change(QPointer<CalendarsModel> self, QPointer<AppModel> app, bool patch,
                                     JSON body, QString failed) {
    if (!app)
        co_return;
    Writes& writes = app->writes();
    const QString path = QStringLiteral("/api/calendars");
    QCoro::Task<Result<JSON>> call = patch ? writes.api().patch(path, body) : writes.api().put(path, body);
    auto run = writes.run(std::move(failed), std::move(call), Writes::reloadOf(self, &CalendarsModel::load));
    co_await std::move(run);
}

} // namespace nolvar

#include "moc_CalendarsModel.cpp"
