/*
 * Keeps a short list of coming meetings in step with a calendar folder and the desktop's store.
 * Folder changes, settled desktop changes, a five-minute ticker and edits to the selection lead to
 * refresh(), which reads the chosen calendars on a worker thread, filters and sorts the events,
 * then stores the list, writes it for the widget and plans reminders. Watching begins once access
 * is granted, through start(), requestAccess(), setFolder() or a desktop store that comes up
 * later. A counter shared by the refreshes lets the newest one win, and guarded pointers are
 * checked after waits, because the object may go meanwhile.
 */
#include "seance/Calendrier.h"

#include "client/Latch.h"
#include "client/Settings.h"
#include "client/UpcomingMeetingsStore.h"
#include "client/WidgetKind.h"
#include "platform/NotificationCenter.h"
#include "seance/Nudges.h"

#include <QCollator>
#include <QCoreApplication>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace nolvar {

namespace {

// One marker per video-call service, as its meeting links carry it: Zoom, Google Meet, Microsoft Teams,
// Whereby, Webex, FaceTime.
const QStringList callHostMarkers = {QStringLiteral("zoom.us"),         QStringLiteral("meet.google.com"),
                                     QStringLiteral("teams.microsoft"), QStringLiteral("whereby.com"),
                                     QStringLiteral("webex.com"),       QStringLiteral("facetime.apple.com")};

Calendrier::Access mapped(CalendarStore::Access access) {
    switch (access) {
    case CalendarStore::Access::granted:
        return Calendrier::Access::granted;
    case CalendarStore::Access::denied:
        return Calendrier::Access::denied;
    case CalendarStore::Access::unknown:
        break;
    }
    return Calendrier::Access::unknown;
}

QSet<QString> storedSelection() {
    const QStringList list = settings::seanceCalendars.read();
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

JSON inviteeJSON(const CalendarPort::Invitee& invitee) {
    return JSON::object({{"name", invitee.name}, {"email", invitee.email}});
}

// Gives nothing when either member is missing or not text; empty text passes, since an invitee may
// lack a name or an address.
std::optional<CalendarPort::Invitee> inviteeFromJSON(const JSON& json) {
    const JSON name = json.member(QStringLiteral("name"));
    const JSON email = json.member(QStringLiteral("email"));
    if (!name.isString() || !email.isString())
        return std::nullopt;
    return CalendarPort::Invitee{name.stringValue(), email.stringValue()};
}

Calendrier::Calendrier(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_scheduler(std::move(dependencies.scheduler)),
      m_notifications(dependencies.notifications), m_group(std::move(dependencies.group)),
      m_store(new CalendarStore(dependencies.folder, this)) {
    m_selected = storedSelection();
    if (dependencies.desktopCalendars) {
        m_desktop = new EdsCalendars(this);
        m_settle = new QTimer(this);
        // The timer is single-shot and is not restarted while it runs, so a long burst still gets
        // a refresh 150 ms after its first change instead of being put off until the burst ends.
        m_settle->setSingleShot(true);
        m_settle->setInterval(150);
        connect(m_settle, &QTimer::timeout, this, [this] { refresh(); });
        coverWindow(m_scheduler->now());
        // Connected before start() below, so that signals raised during the start are heard. The
        // two change handlers do nothing until watch() has set m_observing, as watch() lists and
        // refreshes by itself.
        connect(m_desktop, &EdsCalendars::availableChanged, this, &Calendrier::followAccess);
        connect(m_desktop, &EdsCalendars::calendarsChanged, this, [this] {
            if (!m_observing)
                return;
            listCalendars();
            refresh();
        });
        connect(m_desktop, &EdsCalendars::eventsChanged, this, [this] {
            if (m_observing && !m_settle->isActive())
                m_settle->start();
        });
        m_desktop->start();
    }
    setAccess(currentAccess());
}

// Built at the first call and owned by the application object, which must therefore exist by then.
Calendrier& Calendrier::shared() {
    static Calendrier* calendrier = [] {
        Dependencies dependencies;
        dependencies.desktopCalendars = true;
        return new Calendrier(std::move(dependencies), QCoreApplication::instance());
    }();
    return *calendrier;
}

// An available desktop store is enough for access, whatever the folder says; otherwise the
// folder's answer stands. Code that reads the folder must therefore ask m_store itself and not
// rely on m_access.
Calendrier::Access Calendrier::currentAccess() const {
    const Access folder = mapped(m_store->access());
    if (m_desktop && m_desktop->available())
        return Access::granted;
    return folder;
}

void Calendrier::followAccess() {
    // The earlier value is kept because only a step into granted may start the watch; a repeated
    // signal while access is already granted changes nothing.
    const Access before = m_access;
    setAccess(currentAccess());
    // The store came up after the start: watch now, as the start would have.
    if (m_started && m_access == Access::granted && before != Access::granted)
        watch();
}

// The store's views hold the events of a window around now; it moves once a day.
void Calendrier::coverWindow(const QDateTime& now) {
    if (!m_desktop)
        return;
    const QDateTime from = m_desktop->windowStart();
    const QDateTime to = m_desktop->windowEnd();
    // Keeps the present window as long as it covers what refresh() reads, one hour back to twelve
    // hours ahead. A window set at noon on the 1st ends at noon on the 8th, so with the clock
    // running on it serves until midnight before the 8th.
    if (from.isValid() && to.isValid() && from <= now.addSecs(-3600) && to >= now.addSecs(43200))
        return;
    m_desktop->setWindow(now.addDays(-1), now.addDays(7));
}

QCoro::Task<> Calendrier::setFolder(const QString& folder) {
    settings::calendarFolder.write(folder);
    m_store->setFolder(folder);
    // Access is worked out after the store has the new folder, so that the answer concerns that
    // folder and not the one before.
    setAccess(currentAccess());
    if (m_access == Access::granted) {
        co_await watch();
        co_return;
    }
    // Without access the list is still rebuilt, and refresh() empties the meetings and clears the
    // reminders left from the former folder.
    listCalendars();
    co_await refresh();
}

NotificationCenter& Calendrier::notifications() const {
    return m_notifications ? *m_notifications : NotificationCenter::shared();
}

void Calendrier::setAccess(Access access) {
    if (m_access == access)
        return;
    m_access = access;
    emit accessChanged();
}

// An equal list raises no signal, so the regular refreshes do not disturb listeners when nothing
// has changed.
void Calendrier::setUpcoming(const QList<Item>& items) {
    if (m_upcoming == items)
        return;
    m_upcoming = items;
    emit upcomingChanged();
}

void Calendrier::setSelected(const QSet<QString>& selected) {
    const bool changed = selected != m_selected;
    m_selected = selected;
    if (changed)
        emit selectedChanged();
    // Runs after m_selected is set, since both the stored list and the refresh it starts read the
    // member.
    saveSelected();
}

void Calendrier::insertSelected(const QString& id) {
    QSet<QString> next = m_selected;
    next.insert(id);
    setSelected(next);
}

void Calendrier::removeSelected(const QString& id) {
    QSet<QString> next = m_selected;
    next.remove(id);
    setSelected(next);
}

void Calendrier::saveSelected() {
    QStringList ids(m_selected.begin(), m_selected.end());
    // A set has no fixed order; sorting makes the same selection give the same stored list.
    ids.sort();
    settings::seanceCalendars.write(ids);
    refresh();
}

QCoro::Task<> Calendrier::start() {
    // Remembered even without access, so that followAccess() can begin the watch when the desktop
    // store turns up later.
    m_started = true;
    if (m_access == Access::granted) {
        co_await watch();
        co_return;
    }
    // An empty list replaces what an earlier run left for the widget, which would otherwise go on
    // showing meetings that can no longer be read.
    if (writeUpcomingMeetings({}, {}, m_group))
        m_group.requestReload({QString::fromLatin1(WidgetKind::comingUp)});
}

void Calendrier::setAccountEmail(const QString& email) {
    const QString address = email.trimmed();
    const QStringList before = m_store->currentUserEmails();
    // With at most one address stored, the same address in another case counts as no change, and
    // so does an empty one when none is stored. Several stored addresses are replaced in every
    // case.
    if (before.size() <= 1 && before.value(0).compare(address, Qt::CaseInsensitive) == 0)
        return;
    m_store->setCurrentUserEmails(address.isEmpty() ? QStringList() : QStringList{address});
    if (m_observing)
        refresh();
}

void Calendrier::listCalendars() {
    QList<Calendar> calendars;
    if (m_desktop)
        for (const EdsCalendars::Calendar& calendar : m_desktop->calendars())
            calendars.append({calendar.id, calendar.title, calendar.colour, true});
    if (m_store->access() == CalendarStore::Access::granted)
        for (const CalendarInfo& info : m_store->calendars())
            calendars.append({info.identifier, info.title, QColor(), false});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps the order of insertion for equal titles, so a desktop calendar comes
    // before a folder's of the same name.
    std::stable_sort(calendars.begin(), calendars.end(), [&](const Calendar& a, const Calendar& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    m_calendars = calendars;
    emit calendarsChanged();
}

QCoro::Task<> Calendrier::watch() {
    listCalendars();
    // watch() can run several times, after a new folder or a new request for access. Without this
    // guard each run would add another connection, and one change would then cause several
    // refreshes.
    if (!m_observing) {
        m_observing = true;
        m_store->watch();
        connect(m_store, &CalendarStore::changed, this, [this] {
            // A calendar folder added or removed changes the list as well as the meetings.
            listCalendars();
            refresh();
        });
    }
    QPointer<Calendrier> self(this);
    co_await refresh();
    if (self)
        self->startTicker();
}

// Keeps a single timer: a pending one is cancelled before the next is planned, so repeated calls
// to watch() do not add up. The regular refresh also lets ended meetings drop out and later ones
// come in when no calendar changes.
void Calendrier::startTicker() {
    if (m_ticker)
        m_scheduler->cancel(*m_ticker);
    QPointer<Calendrier> self(this);
    m_ticker = m_scheduler->schedule(300000, [self] {
        if (!self)
            return;
        // The handle has fired, so it is forgotten before startTicker() looks for one to cancel.
        // The next round is planned without waiting for the refresh to finish.
        self->m_ticker.reset();
        self->refresh();
        self->startTicker();
    });
}

QCoro::Task<> Calendrier::refresh() {
    QPointer<Calendrier> self(this);
    // Counted before the early exits too: when access or the selection has gone, a read still
    // under way finds a newer number and cannot bring the old meetings back.
    const quint64 generation = ++m_refreshes;
    if (m_access != Access::granted || m_selected.isEmpty()) {
        setUpcoming({});
        publishUpcoming();
        co_await clearReminders();
        co_return;
    }
    // Selected ids without a calendar at present are left out here but stay in the selection, so a
    // calendar that comes back is read again.
    QStringList kept;
    if (m_store->access() == CalendarStore::Access::granted)
        for (const CalendarInfo& info : m_store->calendars())
            if (m_selected.contains(info.identifier))
                kept.append(info.identifier);
    // The store's events as iCalendar text, read by the same rules as the folder's files.
    struct Desktop {
        QString id;
        QString title;
        QByteArray text;
    };
    QList<Desktop> desktop;
    const QDateTime now = m_scheduler->now();
    if (m_desktop) {
        coverWindow(now);
        for (const EdsCalendars::Calendar& calendar : m_desktop->calendars())
            if (m_selected.contains(calendar.id))
                desktop.append({calendar.id, calendar.title, m_desktop->calendarText(calendar.id)});
    }
    if (kept.isEmpty() && desktop.isEmpty()) {
        setUpcoming({});
        publishUpcoming();
        co_return;
    }
    const QString folder = m_store->folder();
    const QStringList own = m_store->currentUserEmails();

    // The files and texts are read on a worker thread; the main thread stays free.
    auto read = Latch<QList<CalendarEvent>>::make();
    // The worker gets copies of what it needs and does not touch this object, which may be
    // destroyed while the files are read.
    QThreadPool::globalInstance()->start([read, folder, kept, desktop, now, own] {
        const QDateTime from = now.addSecs(-3600);
        const QDateTime to = now.addSecs(43200);
        QList<CalendarEvent> events;
        if (!kept.isEmpty())
            events = CalendarStore::readEvents(folder, kept, from, to, own);
        for (const Desktop& calendar : desktop)
            events += CalendarStore::parseEvents(calendar.text, calendar.id, calendar.title, from, to, own);
        // The result is handed over through the application object's event queue, so the latch is
        // set on that object's thread and not on the worker. The application is the target because
        // this object may be gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [read, events = std::move(events)] { read->set(events); },
            Qt::QueuedConnection);
    });
    QList<CalendarEvent> events = co_await read->wait();
    // A later refresh has begun: its list is the one to keep.
    if (!self || self->m_refreshes != generation)
        co_return;

    // The range read begins an hour back, so ended meetings can be among the events. At 10:00 one
    // that ends at 10:00 is dropped and one that ends at 10:01 stays.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const CalendarEvent& e) { return e.allDay || !(e.end > now); }),
                 events.end());
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    // Cut after sorting, so the eight kept are the earliest by start.
    if (events.size() > 8)
        events.resize(8);
    QList<Item> items;
    for (const CalendarEvent& event : events)
        items.append(makeItem(event));
    // The order matters: publishing and the reminders both take their meetings from m_upcoming.
    self->setUpcoming(items);
    self->publishUpcoming();
    co_await self->scheduleReminders();
}

void Calendrier::publishUpcoming() {
    QList<UpcomingMeeting> meetings;
    for (const Item& item : m_upcoming)
        meetings.append({item.id, item.uid, item.title, item.start, item.end});
    // The widget is asked to reload only when the write returns true.
    if (writeUpcomingMeetings(meetings, m_selected, m_group))
        m_group.requestReload({QString::fromLatin1(WidgetKind::comingUp)});
}

QCoro::Task<> Calendrier::requestAccess() {
    m_store->requestAccess();
    const Access answer = currentAccess();
    setAccess(answer);
    if (answer == Access::granted)
        co_await watch();
}

// Takes the first match in a list sorted by start, so of two overlapping meetings the earlier
// wins. At 10:00 a meeting starting at 10:05 counts and one at 10:06 does not. The end is tested
// again because the list may be some minutes old.
std::optional<Calendrier::Item> Calendrier::currentMeeting() const {
    const QDateTime now = m_scheduler->now();
    for (const Item& item : m_upcoming)
        if (item.start <= now.addSecs(300) && item.end > now)
            return item;
    return std::nullopt;
}

QCoro::Task<> Calendrier::scheduleReminders() {
    QPointer<Calendrier> self(this);
    QPointer<NotificationCenter> centre(&notifications());
    if (!notifyEnabled(NotifyKind::reminders)) {
        co_await clearReminders();
        co_return;
    }
    const bool granted = co_await centre->requestAuthorization();
    if (!self || !centre || !granted)
        co_return;
    // The former reminders go before new ones are added, or a meeting that was moved or removed
    // would still be announced at its old time.
    co_await self->clearReminders();
    if (!self || !centre)
        co_return;
    centre->setCategories({NotificationCategory{
        QStringLiteral("seance.reminder"),
        {NotificationAction{QStringLiteral("seance.record"), QStringLiteral("Record")}}}});
    // Time and meetings are read after the waits above, so the reminders follow the list as it is
    // now.
    const QDateTime now = self->m_scheduler->now();
    const QList<Item> items = self->m_upcoming.mid(0, 4);
    for (const Item& item : items) {
        NotificationRequest request;
        request.content.title = item.title;
        request.content.categoryIdentifier = QStringLiteral("seance.reminder");
        request.content.userInfo = {{QStringLiteral("uid"), item.uid},
                                    {QStringLiteral("title"), item.title},
                                    {QStringLiteral("call"), item.looksLikeACall},
                                    {QStringLiteral("guests"), item.guests}};
        // The two reminders are judged separately. At 10:00 a meeting at 10:10 gets both, one at
        // 10:04 gets only the second, as 9:59 has passed, and one already under way gets none.
        const QDateTime early = item.start.addSecs(-300);
        if (early > now) {
            request.identifier = QStringLiteral("seance.") + item.id + QStringLiteral(".5");
            request.content.body = QStringLiteral("Starts in five minutes.");
            request.fireAt = minuteOf(early);
            centre->add(request);
        }
        if (item.start > now) {
            request.identifier = QStringLiteral("seance.") + item.id + QStringLiteral(".go");
            request.content.body = QStringLiteral("Séance? I can take notes.");
            request.fireAt = minuteOf(item.start);
            centre->add(request);
        }
    }
}

QCoro::Task<> Calendrier::clearReminders() {
    // The identifiers built in scheduleReminders() start with this prefix, so both kinds of
    // reminder go at once; a new kind must keep it to be cleared here.
    notifications().removePendingWithPrefix(QStringLiteral("seance."));
    co_return;
}

Calendrier::Item Calendrier::makeItem(const CalendarEvent& event) {
    Item item;
    // An event without an identifier gets a random one, new at each refresh. Left empty, two such
    // events would share the same reminder identifiers.
    item.id = event.identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                         : event.identifier;
    item.uid = event.externalIdentifier;
    item.title = event.title.isEmpty() ? QStringLiteral("Untitled") : event.title;
    item.start = event.start;
    item.end = event.end;
    item.calendar = event.calendarTitle;
    item.looksLikeACall = detectCall(event);
    item.guests = guestNames(event.attendees);
    item.invitees = eventInvitees(event.attendees);
    return item;
}

bool Calendrier::detectCall(const CalendarEvent& event) {
    QStringList parts;
    for (const QString& part : {event.location, event.notes, event.url})
        if (!part.isNull())
            parts << part;
    // The space keeps a marker from forming across the end of one field and the start of the next;
    // lower case matches the way the markers are written.
    const QString joined = parts.join(QLatin1Char(' ')).toLower();
    return std::any_of(callHostMarkers.cbegin(), callHostMarkers.cend(),
                       [&](const QString& marker) { return joined.contains(marker); });
}

// Gives the names in the order of the attendees, without the user, without repeats after trimming,
// and without entries that hold an address in place of a name.
QStringList Calendrier::guestNames(const QList<CalendarAttendee>& attendees) {
    QStringList names;
    for (const CalendarAttendee& attendee : attendees) {
        if (attendee.isCurrentUser)
            continue;
        const QString name = attendee.name.trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char('@')) || names.contains(name))
            continue;
        names << name;
    }
    return names;
}

QList<Calendrier::Invitee> Calendrier::eventInvitees(const QList<CalendarAttendee>& attendees) {
    QList<Invitee> invitees;
    for (const CalendarAttendee& attendee : attendees) {
        if (attendee.isCurrentUser)
            continue;
        QString email;
        // The scheme is recognised in any case, and its seven characters are cut before decoding,
        // so an address written with %40 gets its @ back.
        if (attendee.url.toLower().startsWith(QLatin1String("mailto:")))
            email = QUrl::fromPercentEncoding(attendee.url.mid(7).toUtf8());
        QString name = attendee.name.trimmed();
        // An attendee with neither a name nor a usable address is skipped; either one is enough to
        // go on. Unlike guestNames(), repeats are kept.
        if (name.isEmpty() && !email.contains(QLatin1Char('@')))
            continue;
        if (name.contains(QLatin1Char('@')))
            name.clear();
        invitees.append({name, email.toLower()});
    }
    return invitees;
}

} // namespace nolvar

#include "moc_Calendrier.cpp"
