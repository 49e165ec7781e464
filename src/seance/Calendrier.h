#pragma once

#include "client/AppGroup.h"
#include "client/JSON.h"
#include "client/Scheduler.h"
#include "platform/CalendarStore.h"
#include "platform/EdsCalendars.h"
#include "session/CalendarPort.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>

namespace nolvar {

class NotificationCenter;

// Watches the chosen calendars of this computer and keeps the meetings under way or starting within twelve
// hours (at most eight, by start), marks those that look like calls, publishes them for the Coming up widget,
// and plans the reminders of the first four.
class Calendrier : public QObject, public CalendarPort {
    Q_OBJECT
public:
    enum class Access { unknown, granted, denied };
    using Item = CalendarPort::Item;
    using Invitee = CalendarPort::Invitee;
    struct Calendar {
        QString id;
        QString title;
        // The desktop store's colour for the calendar; invalid for a folder's.
        QColor colour;
        // From the desktop's calendar store, not the folder.
        bool desktop = false;
        friend bool operator==(const Calendar&, const Calendar&) = default;
    };

    struct Dependencies {
        QString folder = CalendarStore::standardFolder();
        std::shared_ptr<Scheduler> scheduler = Scheduler::system();
        NotificationCenter* notifications = nullptr; // the shared centre when none
        AppGroup group;
        // Also read the desktop's calendar store (evolution-data-server).
        bool desktopCalendars = false;
    };

    explicit Calendrier(Dependencies dependencies, QObject* parent = nullptr);
    static Calendrier& shared();

    Access access() const { return m_access; }
    QList<Calendar> calendars() const { return m_calendars; }
    QList<Item> upcoming() const override { return m_upcoming; }
    QSet<QString> selected() const { return m_selected; }
    CalendarStore& store() { return *m_store; }
    // Null when the desktop's store is not read.
    EdsCalendars* desktop() const { return m_desktop; }
    // Reads calendars from another folder from now on, and keeps it as "calendar.folder".
    QCoro::Task<> setFolder(const QString& folder);

    // Every change is stored under "seance.calendars" and followed by a refresh, also an equal one.
    void setSelected(const QSet<QString>& selected);
    void insertSelected(const QString& id);
    void removeSelected(const QString& id);

    QCoro::Task<> start() override;
    // A new address refreshes the list when the calendars are already watched.
    void setAccountEmail(const QString& email) override;
    QCoro::Task<> refresh();
    QCoro::Task<> requestAccess();
    std::optional<Item> currentMeeting() const override;

    QCoro::Task<> scheduleReminders();
    QCoro::Task<> clearReminders();

    static Item makeItem(const CalendarEvent& event);
    static bool detectCall(const CalendarEvent& event);
    static QStringList guestNames(const QList<CalendarAttendee>& attendees);
    static QList<Invitee> eventInvitees(const QList<CalendarAttendee>& attendees);

signals:
    void accessChanged();
    void calendarsChanged();
    void upcomingChanged();
    void selectedChanged();

private:
    QCoro::Task<> watch();
    void listCalendars();
    void followAccess();
    Access currentAccess() const;
    void coverWindow(const QDateTime& now);
    void startTicker();
    void setAccess(Access access);
    void setUpcoming(const QList<Item>& items);
    void publishUpcoming();
    void saveSelected();
    NotificationCenter& notifications() const;

    std::shared_ptr<Scheduler> m_scheduler;
    QPointer<NotificationCenter> m_notifications;
    AppGroup m_group;
    CalendarStore* m_store;
    EdsCalendars* m_desktop = nullptr;
    // Views of the desktop store send changes in batches: one refresh per burst.
    QTimer* m_settle = nullptr;
    bool m_started = false;
    Access m_access = Access::unknown;
    QList<Calendar> m_calendars;
    QList<Item> m_upcoming;
    QSet<QString> m_selected;
    std::optional<Scheduler::Handle> m_ticker;
    bool m_observing = false;
    quint64 m_refreshes = 0;
};

// {"name", "email"}, both required text.
JSON inviteeJSON(const CalendarPort::Invitee& invitee);
std::optional<CalendarPort::Invitee> inviteeFromJSON(const JSON& json);

} // namespace nolvar
