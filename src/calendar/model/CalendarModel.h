#pragma once

#include "calendar/model/CalendarDay.h"
#include "client/JSON.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace nolvar {

// The calendar place's state: the events of the last successful load as the service sent them, the
// service's today, whether a load ended, whether a calendar is connected, and the calendar connections
// the editor offers. It owns its requests: destroying it aborts them. Loads are not serialised; the one
// that ends last decides what shows.
class CalendarModel : public QObject {
    Q_OBJECT
public:
    // `today` stands until the service names its own.
    explicit CalendarModel(QString today, QObject* parent = nullptr);

    const JSONArray& events() const { return m_events; }
    QList<CalendarDay> days() const { return CalendarDay::group(m_events); }
    const QString& today() const { return m_today; }
    bool loaded() const { return m_loaded; }
    bool linked() const { return m_linked; }
    const JSON& calendars() const { return m_calendars; }

    // GET /api/events, then GET /api/calendars. Failures keep what was there and are shown nowhere.
    QCoro::Task<> load();
    // POST /api/calendars/sync; loads again when the service says events changed. A failure changes
    // nothing (the client has already reported it).
    QCoro::Task<> sync();
    // What a visit does: the load, then the sync, in a task of its own.
    void visit();
    // A load in a task of its own, after the editor saved or removed an event.
    void reload();
    // The event as the service replied it holds it, in place of the one of the same id (a new one waits for
    // the load, which places it among its days).
    void put(const JSON& event);

    // Whether the sync reply counts as "changed": truthy, or a whole number above 0.
    static bool changedFlag(const JSON& member);

signals:
    void eventsChanged();
    void todayChanged();
    void loadedChanged();
    void linkedChanged();
    void calendarsChanged();

private:
    void setEvents(JSONArray events);
    void setToday(const QString& today);
    void setLoaded(bool loaded);
    void setLinked(bool linked);
    void setCalendars(const JSON& calendars);

    JSONArray m_events;
    QString m_today;
    bool m_loaded = false;
    bool m_linked = true;
    JSON m_calendars;
};

} // namespace nolvar
