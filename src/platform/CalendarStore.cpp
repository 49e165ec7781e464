/*
 * Turns folders of iCalendar files into calendar events for a time window, and signals when those
 * files change. Each readable subfolder of the root is one calendar and its .ics files hold the
 * events. `readEvents` walks the chosen calendars and hands each file's bytes to `parseEvents`,
 * which uses libical to expand repeating events and returns those that touch the window. Both take
 * everything as arguments, while access checks and watching work on `m_folder`. Change notices
 * begin with `watch()`; a root that does not exist then is left unwatched, so `requestAccess()`
 * belongs before it.
 */
#include "platform/CalendarStore.h"

#include "client/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrl>

#include <libical/ical.h>

#include <algorithm>
#include <memory>

namespace nolvar {

namespace {

// Maps libical's null for a missing value to an empty string, so callers need no check of their
// own.
QString text(const char* value) {
    return value ? QString::fromUtf8(value) : QString();
}

// Where a wall-clock time of the file is read: a zone the system knows, else the file's own VTIMEZONE.
struct Zone {
    // Used only while `own` is null.
    QTimeZone system = QTimeZone::systemTimeZone();
    // Belongs to the parsed calendar, so a Zone must not outlive the component tree it came from.
    icaltimezone* own = nullptr;
};

// The zone of a time property: its TZID as a system zone, else as the calendar's VTIMEZONE of that name,
// else as a Windows zone name; local time when none of them fits.
Zone zoneOf(icalproperty* property, icalcomponent* calendar) {
    if (!property)
        return {};
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!tzid || !icalparameter_get_tzid(tzid))
        return {};
    const QByteArray given(icalparameter_get_tzid(tzid));
    QByteArray name = given;
    // Some writers prefix the Olson name with a path ("/freeassociation.sourceforge.net/Europe/Paris").
    while (!name.isEmpty() && !QTimeZone::isTimeZoneIdAvailable(name) && name.contains('/')) {
        // Drops one leading path part per round: "/x/Europe/Paris" starts with a slash, so the
        // search begins at index 1, finds the slash after "x" and leaves "Europe/Paris", which is
        // known and ends the loop. A name whose only slash is the first one finds none and breaks
        // out.
        const qsizetype slash = name.indexOf('/', name.startsWith('/') ? 1 : 0);
        if (slash < 0)
            break;
        name = name.mid(slash + 1);
    }
    if (QTimeZone::isTimeZoneIdAvailable(name))
        return {QTimeZone(name), nullptr};
    // The lookup uses the full TZID as given, since the file's VTIMEZONE carries that name and not
    // the shortened one. A bare VEVENT as root has no zones to search.
    if (calendar && icalcomponent_isa(calendar) == ICAL_VCALENDAR_COMPONENT)
        if (icaltimezone* own = icalcomponent_get_timezone(calendar, given.constData()))
            return {{}, own};
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(given);
    if (!windows.isEmpty() && QTimeZone::isTimeZoneIdAvailable(windows))
        return {QTimeZone(windows), nullptr};
    return {};
}

// Converts a libical time to a moment. A null time gives an invalid QDateTime, which `parseEvents`
// later rejects. A date without a time becomes local midnight whatever the zone, and a time marked
// as UTC ignores the zone too.
QDateTime toDateTime(const icaltimetype& t, const Zone& zone) {
    if (icaltime_is_null_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(date, QTime(0, 0), QTimeZone::systemTimeZone());
    const QTime time(t.hour, t.minute, t.second);
    if (icaltime_is_utc(t))
        return QDateTime(date, time, QTimeZone::utc());
    if (zone.own) {
        // The copy drops any zone attached to the value, leaving `zone.own` as the only one used
        // to read the wall clock.
        icaltimetype wall = t;
        wall.zone = nullptr;
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(wall, zone.own), QTimeZone::utc());
    }
    return QDateTime(date, time, zone.system);
}

// The calendar day of a moment in the zone.
QDate dateIn(const QDateTime& at, const Zone& zone) {
    if (zone.own) {
        const icaltimetype wall = icaltime_from_timet_with_zone(at.toSecsSinceEpoch(), 0, zone.own);
        return QDate(wall.year, wall.month, wall.day);
    }
    return at.toTimeZone(zone.system).date();
}

// Timing of an event component as written, before any repetition. `start` stays invalid when there
// is no DTSTART, and `parseEvents` skips such a component.
struct Master {
    QDateTime start;
    // Elapsed time, never negative; rule occurrences and plain RDATE times reuse it.
    qint64 durationMs = 0;
    bool allDay = false;
};

// Fills in what all occurrences of a component share. Start, end, `allDay` and `identifier` are
// left for `parseEvents` to set on each copy.
CalendarEvent describe(icalcomponent* event, const QString& calendarTitle, const QStringList& ownEmails) {
    CalendarEvent out;
    out.calendarTitle = calendarTitle;
    out.externalIdentifier = text(icalcomponent_get_uid(event));
    if (icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY))
        out.title = text(icalcomponent_get_summary(event));
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_LOCATION_PROPERTY))
        out.location = text(icalproperty_get_location(p));
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY))
        out.notes = text(icalproperty_get_description(p));
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_URL_PROPERTY))
        out.url = QUrl(text(icalproperty_get_url(p))).toString(QUrl::FullyEncoded);
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        CalendarAttendee attendee;
        if (icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
            attendee.name = text(icalparameter_get_cn(cn));
        attendee.url = text(icalproperty_get_attendee(p)).trimmed();
        if (attendee.url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
            // Skips the 7 characters of "mailto:" and decodes percent escapes, so
            // "mailto:a%2Bb@host" compares as "a+b@host". Addresses match without regard to case.
            const QString address = QUrl::fromPercentEncoding(attendee.url.mid(7).toUtf8());
            for (const QString& own : ownEmails)
                if (!own.isEmpty() && address.compare(own, Qt::CaseInsensitive) == 0)
                    attendee.isCurrentUser = true;
        }
        out.attendees.append(attendee);
    }
    return out;
}

// Takes the end from DTEND, else from DURATION; with neither, an all-day event lasts one day and a
// timed one has no length. DTEND is read in its own zone, which may differ from the start's.
Master timesOf(icalcomponent* event, icalcomponent* calendar) {
    Master master;
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        return master;
    const icaltimetype start = icalproperty_get_dtstart(dtstart);
    master.allDay = start.is_date;
    master.start = toDateTime(start, zoneOf(dtstart, calendar));
    QDateTime end;
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        end = toDateTime(icalproperty_get_dtend(dtend), zoneOf(dtend, calendar));
    } else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        end = master.start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(duration)));
    } else if (master.allDay) {
        end = master.start.addDays(1);
    } else {
        end = master.start;
    }
    // An end before the start counts as zero length.
    master.durationMs = std::max<qint64>(0, master.start.msecsTo(end));
    return master;
}

// Names an occurrence by its UTC start, so the same moment written in different zones gives the
// same key: 09:00 in Paris in July and 07:00 UTC both end in "T07:00:00Z". Exclusions, overrides,
// duplicates and identifiers all rely on this.
QString occurrenceKey(const QDateTime& start) {
    return start.toUTC().toString(Qt::ISODate);
}

} // namespace

CalendarStore::CalendarStore(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {}

QString CalendarStore::standardFolder() {
    const QString configured = settings::calendarFolder.read();
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/nolvar/calendars");
}

// A missing folder is `unknown` and not `denied`, as `requestAccess()` may still create it. The
// executable check matters because a Unix directory needs that permission to reach the files
// inside.
CalendarStore::Access CalendarStore::access() const {
    const QFileInfo info(m_folder);
    if (!info.exists())
        return Access::unknown;
    return info.isDir() && info.isReadable() && info.isExecutable() ? Access::granted : Access::denied;
}

// Creates the folder with its parents if needed. The answer is only granted or denied, never
// `unknown`.
CalendarStore::Access CalendarStore::requestAccess() {
    if (!QDir().mkpath(m_folder))
        return Access::denied;
    const Access now = access();
    return now == Access::granted ? now : Access::denied;
}

// Moves an existing watch to the new folder but emits nothing itself. Before the first `watch()`
// it only stores the path.
void CalendarStore::setFolder(const QString& folder) {
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (!m_watcher)
        return;
    // The old paths must go first, because `rewatch()` only adds. Qt warns about an empty list,
    // hence the check.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    rewatch();
}

// Counts files, not events: one file may hold several components, and its content is not looked
// at.
int CalendarStore::eventFileCount() const {
    int count = 0;
    const QDir root(m_folder);
    for (const CalendarInfo& calendar : calendars())
        count +=
            QDir(root.filePath(calendar.identifier)).entryList({QStringLiteral("*.ics")}, QDir::Files).size();
    return count;
}

// The subfolder's name is the identifier and the fallback title. A non-blank "displayname" file
// inside replaces the title, of which at most 4096 bytes are read.
QList<CalendarInfo> CalendarStore::calendars() const {
    QList<CalendarInfo> list;
    const QDir root(m_folder);
    for (const QString& name :
         root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name)) {
        QString title = name;
        QFile displayName(root.filePath(name + QStringLiteral("/displayname")));
        if (displayName.open(QIODevice::ReadOnly)) {
            const QString named = QString::fromUtf8(displayName.read(4096)).trimmed();
            if (!named.isEmpty())
                title = named;
        }
        list.append({name, title});
    }
    return list;
}

// An empty `calendarIds` selects nothing. Files that cannot be opened are skipped without notice,
// and events come in calendar and file order, not sorted by time.
QList<CalendarEvent> CalendarStore::readEvents(const QString& folder, const QStringList& calendarIds,
                                               const QDateTime& from, const QDateTime& to,
                                               const QStringList& ownEmails) {
    QList<CalendarEvent> events;
    const CalendarStore store(folder);
    for (const CalendarInfo& calendar : store.calendars()) {
        if (!calendarIds.contains(calendar.identifier))
            continue;
        const QDir dir(QDir(folder).filePath(calendar.identifier));
        for (const QString& file :
             dir.entryList({QStringLiteral("*.ics")}, QDir::Files | QDir::Readable, QDir::Name)) {
            QFile ics(dir.filePath(file));
            if (!ics.open(QIODevice::ReadOnly))
                continue;
            events += parseEvents(ics.readAll(), calendar.identifier, calendar.title, from, to, ownEmails);
        }
    }
    return events;
}

QList<CalendarEvent> CalendarStore::parseEvents(const QByteArray& ics, const QString& calendarId,
                                                const QString& calendarTitle, const QDateTime& from,
                                                const QDateTime& to, const QStringList& ownEmails) {
    QList<CalendarEvent> events;
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(icalparser_parse_string(ics.constData()),
                                                                  icalcomponent_free);
    if (!root)
        return events;

    // Borrowed pointers into the tree that `root` owns; they must not be freed or kept beyond this
    // call.
    QList<icalcomponent*> components;
    if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT)
        components.append(root.get());
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT))
        components.append(c);

    icalcomponent* calendar = root.get();
    // Occurrences replaced by their own component (RECURRENCE-ID), by UID.
    QHash<QString, QSet<QString>> overridden;
    // Collected before any expansion, since a replacement may stand before or after its repeating
    // event in the file.
    for (icalcomponent* c : components) {
        if (icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            overridden[text(icalcomponent_get_uid(c))].insert(
                occurrenceKey(toDateTime(icalproperty_get_recurrenceid(rid), zoneOf(rid, calendar))));
    }

    // For a window of 09:00 to 10:00, an event from 08:00 to 09:00 is out, as it ends where the
    // window begins. One starting at 10:00 is in, and so is one without length at 09:00, through
    // the last condition.
    auto overlaps = [&](const QDateTime& start, const QDateTime& end) {
        return start.isValid() && start <= to && (end > from || (end == start && start >= from));
    };

    for (icalcomponent* c : components) {
        const Master times = timesOf(c, calendar);
        if (!times.start.isValid())
            continue;
        CalendarEvent base = describe(c, calendarTitle, ownEmails);
        base.allDay = times.allDay;
        const QString uid = base.externalIdentifier;
        // The calendar's identifier keeps the same UID in two calendars apart. Without a UID the
        // events get no identifier.
        const QString idBase = uid.isEmpty() ? QString() : calendarId + QLatin1Char('/') + uid;
        icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        icalproperty* rdate = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
        icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);

        if (!rrule && !rdate) {
            const QDateTime end = times.start.addMSecs(times.durationMs);
            if (!overlaps(times.start, end))
                continue;
            CalendarEvent event = base;
            event.start = times.start;
            event.end = end;
            if (!idBase.isEmpty())
                event.identifier = rid ? idBase + QLatin1Char('/') +
                                             occurrenceKey(toDateTime(icalproperty_get_recurrenceid(rid),
                                                                      zoneOf(rid, calendar)))
                                       : idBase;
            events.append(event);
            continue;
        }

        icalproperty* dtstart = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        const Zone zone = zoneOf(dtstart, calendar);
        const icaltimetype first = icalproperty_get_dtstart(dtstart);
        // Starts with the slots that have their own component, which would otherwise be listed
        // twice, and adds the EXDATE ones.
        QSet<QString> excluded = overridden.value(uid);
        for (icalproperty* ex = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); ex;
             ex = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
            excluded.insert(occurrenceKey(toDateTime(icalproperty_get_exdate(ex), zoneOf(ex, calendar))));

        struct Occurrence {
            QDateTime start;
            qint64 durationMs = 0;
        };
        QList<Occurrence> occurrences;
        icalrecur_iterator* it = nullptr;
        if (rrule) {
            const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
            it = icalrecur_iterator_new(rule, first);
            // Jump close to the window when the rule has no count to keep.
            if (it && rule.count == 0 && times.start.msecsTo(from) > times.durationMs + 86400000LL) {
                // Goes back by the event's length so that an occurrence already running at `from`
                // is still found, plus a day of slack. With `from` on 10 May at 09:00 and a
                // one-hour event, this gives 9 May. Only the date moves; the time of day stays
                // that of DTSTART. A rule with COUNT must run from its first occurrence, or the
                // count would be wrong.
                const QDate jump = dateIn(from.addMSecs(-times.durationMs - 86400000LL), zone);
                icaltimetype start = first;
                start.year = jump.year();
                start.month = jump.month();
                start.day = jump.day();
                icalrecur_iterator_set_start(it, start);
            }
        }
        if (it) {
            // The guard bounds rules that yield very many occurrences before the window; otherwise
            // the loop ends with the rule or at the first start past `to`.
            for (int guard = 0; guard < 20000; ++guard) {
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                // Each wall-clock time is converted on its own, so a 09:00 meeting stays at 09:00
                // across a daylight saving change.
                const QDateTime start = toDateTime(next, zone);
                if (!start.isValid() || start > to)
                    break;
                if (overlaps(start, start.addMSecs(times.durationMs)))
                    occurrences.append({start, times.durationMs});
            }
            icalrecur_iterator_free(it);
        } else {
            // Without a rule, or with one that cannot be expanded, the start is still an occurrence.
            occurrences.append({times.start, times.durationMs});
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            const Zone rdateZone = zoneOf(p, calendar);
            // A plain RDATE time takes the event's own length, while a period brings its own,
            // given by an end or by a duration.
            if (!icaltime_is_null_time(value.time)) {
                occurrences.append({toDateTime(value.time, rdateZone), times.durationMs});
            } else if (!icalperiodtype_is_null_period(value.period)) {
                const QDateTime start = toDateTime(value.period.start, rdateZone);
                const QDateTime end = icaltime_is_null_time(value.period.end)
                                          ? start.addSecs(icaldurationtype_as_int(value.period.duration))
                                          : toDateTime(value.period.end, rdateZone);
                occurrences.append({start, std::max<qint64>(0, start.msecsTo(end))});
            }
        }
        // Stable, so that of two entries with the same start the earlier appended one comes first
        // and is kept below: a rule's occurrence wins over an RDATE at the same moment.
        std::stable_sort(occurrences.begin(), occurrences.end(),
                         [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });

        QSet<QString> listed;
        for (const Occurrence& occurrence : std::as_const(occurrences)) {
            const QString key = occurrenceKey(occurrence.start);
            const QDateTime end = occurrence.start.addMSecs(occurrence.durationMs);
            // The window is checked again because the RDATE entries and the lone start were added
            // without a check.
            if (listed.contains(key) || excluded.contains(key) || !overlaps(occurrence.start, end))
                continue;
            listed.insert(key);
            CalendarEvent event = base;
            event.start = occurrence.start;
            event.end = end;
            if (!idBase.isEmpty())
                event.identifier = idBase + QLatin1Char('/') + key;
            events.append(event);
        }
    }
    return events;
}

// May be called again: the watcher, timer and connections are made once, and later calls only pick
// up new paths.
void CalendarStore::watch() {
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // A sync writes one file per event: the notices of one burst give one change.
        m_settle = new QTimer(this);
        m_settle->setSingleShot(true);
        m_settle->setInterval(250);
        connect(m_settle, &QTimer::timeout, this, [this] {
            // Runs before the signal, so new files are already watched when listeners read the
            // folder. It also restores files replaced by a rename, which Qt's watcher drops.
            rewatch();
            emit changed();
        });
        auto noticed = [this] {
            // A running timer is not restarted, so a long sync cannot put off the signal: it comes
            // about 250 ms after the first notice, and later notices start another round.
            if (!m_settle->isActive())
                m_settle->start();
        };
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, noticed);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, noticed);
    }
    rewatch();
}

// Adds the root, the calendar folders and their .ics files that are not yet watched. Folders
// report files that come and go, while an edit in place is reported only by watching the file
// itself.
void CalendarStore::rewatch() {
    if (!m_watcher)
        return;
    QStringList paths{m_folder};
    const QDir root(m_folder);
    for (const CalendarInfo& calendar : calendars()) {
        const QDir dir(root.filePath(calendar.identifier));
        paths.append(dir.path());
        for (const QString& file : dir.entryList({QStringLiteral("*.ics")}, QDir::Files))
            paths.append(dir.filePath(file));
    }
    const QStringList files = m_watcher->files();
    const QStringList directories = m_watcher->directories();
    QSet<QString> watched(files.cbegin(), files.cend());
    watched.unite(QSet<QString>(directories.cbegin(), directories.cend()));
    QStringList missing;
    // Paths are compared as text, and those that do not exist are left out for a later call.
    for (const QString& path : std::as_const(paths))
        if (!watched.contains(path) && QFileInfo::exists(path))
            missing.append(path);
    if (!missing.isEmpty())
        m_watcher->addPaths(missing);
}

} // namespace nolvar

#include "moc_CalendarStore.cpp"
