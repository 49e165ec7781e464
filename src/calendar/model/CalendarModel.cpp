/*
 * Fetches the events and the calendar connections and keeps them as state that views can watch.
 * visit runs load and then sync, and sync loads once more when the service reports changes.
 * Replies reach the state through setters that signal only when the value differs. The model can
 * be destroyed during a request, so the coroutines check a weak pointer after waiting before they
 * touch a member.
 */
#include "calendar/model/CalendarModel.h"

#include "client/API.h"
#include "client/Reading.h"
#include "design/wording/Format.h"

#include <QPointer>

namespace nolvar {

CalendarModel::CalendarModel(QString today, QObject* parent) : QObject(parent), m_today(std::move(today)) {}

bool CalendarModel::changedFlag(const JSON& member) {
    return readFlag(member) || readInteger(member).value_or(0) > 0;
}

QCoro::Task<> CalendarModel::load() {
    QPointer<CalendarModel> self(this);
    const API api(this);
    const QString eventsPath = QStringLiteral("/api/events");
    const Result<JSON> reply = co_await api.get(eventsPath);
    if (!self)
        co_return;
    if (!reply) {
        // A failed load counts as ended too, so nobody waits for it forever; the calendars are not
        // requested then.
        setLoaded(true);
        co_return;
    }
    setEvents(readList((*reply)["events"]));
    // Without a day from the service, the current one in the system's time zone is used.
    setToday((*reply)["today"].string().value_or(
        dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone())));
    // Set after the events and the day, so a listener to loadedChanged reads the new ones, and
    // before the calendars, which the events need not wait for.
    setLoaded(true);
    const QString calendarsPath = QStringLiteral("/api/calendars");
    const Result<JSON> calendars = co_await api.get(calendarsPath);
    if (!self)
        co_return;
    setCalendars(calendars ? *calendars : JSON());
}

QCoro::Task<> CalendarModel::sync() {
    QPointer<CalendarModel> self(this);
    const API api(this);
    const QString path = QStringLiteral("/api/calendars/sync");
    const JSON empty(JSON::Object{});
    const Result<JSON> reply = co_await api.post(path, empty);
    // The client reports offline and server failures itself; reporting here again would count them twice.
    if (!self || !reply)
        co_return;
    setLinked(readInteger((*reply)["connected"]).value_or(0) > 0);
    if (changedFlag((*reply)["changed"]))
        co_await load();
}

void CalendarModel::visit() {
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with this temporary lambda at the first suspension.
    [](QPointer<CalendarModel> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->load();
        if (!self)
            co_return;
        co_await self->sync();
    }(QPointer<CalendarModel>(this));
}

void CalendarModel::reload() {
    [](QPointer<CalendarModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->load();
    }(QPointer<CalendarModel>(this));
}

void CalendarModel::put(const JSON& event) {
    const QString id = readText(event["id"]);
    if (id.isEmpty())
        return;
    // Edits a copy so that setEvents can compare it with the held list; an unknown id changes
    // nothing and emits nothing.
    JSONArray events = m_events;
    for (JSON& held : events)
        if (readText(held["id"]) == id)
            held = event;
    setEvents(std::move(events));
}

void CalendarModel::setEvents(JSONArray events) {
    if (m_events == events)
        return;
    m_events = std::move(events);
    emit eventsChanged();
}

void CalendarModel::setToday(const QString& today) {
    if (m_today == today)
        return;
    m_today = today;
    emit todayChanged();
}

void CalendarModel::setLoaded(bool loaded) {
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void CalendarModel::setLinked(bool linked) {
    if (m_linked == linked)
        return;
    m_linked = linked;
    emit linkedChanged();
}

void CalendarModel::setCalendars(const JSON& calendars) {
    if (m_calendars == calendars)
        return;
    m_calendars = calendars;
    emit calendarsChanged();
}

} // namespace nolvar

#include "moc_CalendarModel.cpp"
