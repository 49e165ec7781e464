#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace nolvar {

// One attendee of a calendar event as the store gives it.
struct CalendarAttendee {
    // The common name; null when the event gives none.
    QString name;
    // The attendee's address as an absolute URL text ("mailto:…"); empty when none.
    QString url;
    bool isCurrentUser = false;
    friend bool operator==(const CalendarAttendee&, const CalendarAttendee&) = default;
};

// One event (or one occurrence of a recurring event) of a calendar.
struct CalendarEvent {
    // Unique per listed occurrence: calendar, UID and, for a recurring event, the occurrence's start. Empty
    // when the event has no UID.
    QString identifier;
    // The UID the event keeps across devices and servers; empty when absent.
    QString externalIdentifier;
    // Null when the event has no SUMMARY.
    QString title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString calendarTitle;
    // Null when missing.
    QString location;
    QString notes;
    QString url;
    QList<CalendarAttendee> attendees;
    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

struct CalendarInfo {
    QString identifier;
    QString title;
    friend bool operator==(const CalendarInfo&, const CalendarInfo&) = default;
};

// The calendars of this computer: a vdir folder with one sub-folder per calendar, each holding .ics files
// (as vdirsyncer keeps them; a "displayname" file names the calendar). The folder is watched for changes.
class CalendarStore : public QObject {
    Q_OBJECT
public:
    enum class Access { unknown, granted, denied };

    explicit CalendarStore(QString folder, QObject* parent = nullptr);

    // The setting "calendar.folder", else <data>/nolvar/calendars.
    static QString standardFolder();

    QString folder() const { return m_folder; }
    // Reads another folder from now on; a watched store watches the new one instead.
    void setFolder(const QString& folder);
    // How many .ics files the calendars of the folder hold.
    int eventFileCount() const;
    // Granted when the folder can be read, denied when it exists but cannot, unknown when it is missing.
    Access access() const;
    // Creates the folder; granted when it can then be read.
    Access requestAccess();

    // Every calendar, in folder-name order.
    QList<CalendarInfo> calendars() const;

    // The addresses that mark the current user among attendees (compared without case).
    void setCurrentUserEmails(const QStringList& emails) { m_ownEmails = emails; }
    QStringList currentUserEmails() const { return m_ownEmails; }

    // Events of these calendars that overlap [from, to], recurrences expanded, in calendar then file order.
    // Reads files only: safe to run on a worker thread.
    static QList<CalendarEvent> readEvents(const QString& folder, const QStringList& calendarIds,
                                           const QDateTime& from, const QDateTime& to,
                                           const QStringList& ownEmails);
    // The events of one iCalendar text (exposed for tests).
    static QList<CalendarEvent> parseEvents(const QByteArray& ics, const QString& calendarId,
                                            const QString& calendarTitle, const QDateTime& from,
                                            const QDateTime& to, const QStringList& ownEmails);

    // Starts watching the folder and its calendars; changed() follows each burst of changes on disk.
    void watch();

signals:
    void changed();

private:
    void rewatch();
    QString m_folder;
    QStringList m_ownEmails;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};

} // namespace nolvar
