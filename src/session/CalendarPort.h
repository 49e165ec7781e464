#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtCore/qhashfunctions.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace nolvar {

// What the app state uses of the shared calendar watcher. The app registers the real watcher at
// start-up; until then the do-nothing defaults stand in, so session/ never links the séance library.
class CalendarPort {
public:
    struct Invitee {
        QString name;
        QString email;

        friend bool operator==(const Invitee&, const Invitee&) = default;
    };

    // One coming meeting of the watched calendars.
    struct Item {
        // The event's identifier in the calendar store.
        QString id;
        // The meeting's identifier as séance links and reminders carry it.
        QString uid;
        QString title;
        QDateTime start;
        QDateTime end;
        QString calendar;
        // The meeting has the marks of a video call.
        bool looksLikeACall = false;
        // The guests' names.
        QStringList guests;
        QList<Invitee> invitees;

        friend bool operator==(const Item&, const Item&) = default;
    };

    virtual ~CalendarPort() = default;

    // The coming meetings of the watched calendars.
    virtual QList<Item> upcoming() const { return {}; }

    // The first upcoming meeting that starts within 300 s or is under way.
    virtual std::optional<Item> currentMeeting() const { return std::nullopt; }

    // Loads the calendars and starts watching them when access is granted; never fails. Called at start-up
    // with a stored token and after each sign-in, so it must be safe to call more than once.
    virtual QCoro::Task<> start() { co_return; }

    // The signed-in account's e-mail, empty when none: it marks the user among a meeting's attendees. Set
    // whenever the profile changes, before start().
    virtual void setAccountEmail(const QString&) {}
};

inline size_t qHash(const CalendarPort::Invitee& invitee, size_t seed = 0) noexcept {
    return qHashMulti(seed, invitee.name, invitee.email);
}

} // namespace nolvar
