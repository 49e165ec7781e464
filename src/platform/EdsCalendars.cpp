/*
 * Mirrors the desktop's calendars from Evolution Data Server in memory and hands them out as
 * iCalendar text. The work is a chain of asynchronous steps: the source registry, then a client
 * for each calendar, then a live view over the time window, whose signals fill a map of
 * components; zones the system can't name are fetched beside it. Callbacks come from GLib's
 * default main context, so that context has to run for anything to arrive. Replies find their way
 * back through heap-allocated tickets, since the watcher or the calendar may be gone by then.
 * Without libecal, the same interface is built with no calendars.
 */
#include "platform/EdsCalendars.h"

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QTimer>

#ifdef NOLVAR_HAVE_LIBECAL
// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>
#pragma pop_macro("signals")
#endif

namespace nolvar {

#ifdef NOLVAR_HAVE_LIBECAL

namespace {

// A null pointer becomes a null string, which keeps a missing text apart from an empty one.
QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Takes a g_malloc'ed string.
QString taken(gchar* text) {
    const QString out = fromUtf8(text);
    g_free(text);
    return out;
}

QByteArray takenBytes(gchar* text) {
    QByteArray out(text ? text : "");
    g_free(text);
    return out;
}

// The zones a component names that the system cannot name itself (the same fallbacks the folder reader
// has, a path before an Olson name included).
QSet<QString> unknownZones(const QByteArray& ics) {
    // Matches the parameter form with an equals sign, quoted or bare, and so not the "TZID:" line
    // of a VTIMEZONE. A bare name ends at a colon, a semicolon or the line's end.
    static const QRegularExpression tzid(QStringLiteral("TZID=(\"[^\"]*\"|[^:;\\r\\n]*)"));
    QSet<QString> out;
    const QString text = QString::fromUtf8(ics);
    for (auto match = tzid.globalMatch(text); match.hasNext();) {
        QString name = match.next().captured(1);
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        QByteArray olson = name.toUtf8();
        // Strips leading path parts until the system knows the rest: "/example/Europe/Berlin"
        // becomes "Europe/Berlin" and stops there. The search skips a leading slash, so that a
        // whole part goes at a time.
        while (!olson.isEmpty() && !QTimeZone::isTimeZoneIdAvailable(olson) && olson.contains('/')) {
            const qsizetype slash = olson.indexOf('/', olson.startsWith('/') ? 1 : 0);
            // With no further slash, as in "/Foo", cutting at -1 + 1 = 0 would leave the text as
            // it is and the loop would not end.
            if (slash < 0)
                break;
            olson = olson.mid(slash + 1);
        }
        // The Windows lookup takes the whole name, not the shortened one: "W. Europe Standard
        // Time" is known this way and needs no fetching.
        if (!QTimeZone::isTimeZoneIdAvailable(olson) &&
            QTimeZone::windowsIdToDefaultIanaId(name.toUtf8()).isEmpty())
            out.insert(name);
    }
    return out;
}

} // namespace

struct EdsCalendars::Private {
    struct Source {
        // This pointer, the client and the view each own one GObject reference, given back in
        // drop(). They are filled in that order as the answers arrive, so the client and the view
        // may still be null.
        ESource* source = nullptr;
        QString title;
        QColor colour;
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        // iCalendar text of each component, by UID and recurrence id.
        QMap<QPair<QString, QString>, QByteArray> objects;
        // VTIMEZONE text by TZID; an empty text while it is being asked for.
        QHash<QString, QByteArray> zones;
    };

    // What an asynchronous call finds when it comes back: the watcher may be gone by then.
    struct Ticket {
        // Becomes null when the watcher is destroyed, which the callbacks check before they touch
        // Private.
        QPointer<EdsCalendars> owner;
        QString uid;
        QString tzid;
        // The value when the call was sent; viewReady() compares it with the current one.
        int generation = 0;
    };

    EdsCalendars* q = nullptr;
    // Shared by the asynchronous calls. Cancelling makes those under way finish with an error;
    // their callbacks still run and free their tickets.
    GCancellable* cancellable = g_cancellable_new();
    ESourceRegistry* registry = nullptr;
    bool started = false;
    // Sources by UID, and their order as the registry lists them.
    QHash<QString, Source> sources;
    QStringList order;
    // Both ends are invalid until setWindow() gives them; query() then asks for everything.
    QDateTime from;
    QDateTime to;
    // Bumped when the views are reopened, so answers for an older view are dropped.
    int generation = 0;
    QTimer* pump = nullptr;

    ~Private() {
        // Calls under way are cancelled first. Signal handlers must be disconnected as well,
        // because they hold this object as a raw pointer and the registry or a view may outlive it
        // through other references.
        g_cancellable_cancel(cancellable);
        for (const QString& uid : std::as_const(order))
            drop(sources[uid]);
        if (registry) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
        }
        g_object_unref(cancellable);
    }

    // Works at any stage of opening, as null pointers are skipped, and a second call does nothing.
    // The handlers are disconnected before the view is stopped, so no signal reaches a source that
    // is being taken down.
    void drop(Source& source) {
        if (source.view) {
            g_signal_handlers_disconnect_by_data(source.view, this);
            e_cal_client_view_stop(source.view, nullptr);
            g_object_unref(source.view);
            source.view = nullptr;
        }
        if (source.client) {
            g_object_unref(source.client);
            source.client = nullptr;
        }
        if (source.source) {
            g_object_unref(source.source);
            source.source = nullptr;
        }
    }

    // The caller hands the ticket to an asynchronous call, and the callback that receives it must
    // free it. It carries the UID rather than a pointer to the Source, which may be moved or
    // removed in the hash meanwhile.
    Ticket* ticket(const QString& uid = QString(), const QString& tzid = QString()) const {
        return new Ticket{QPointer<EdsCalendars>(q), uid, tzid, generation};
    }

    // Frees the ticket, so callers copy the fields they need before calling this. Gives null when
    // the watcher is gone.
    static Private* owning(Ticket* ticket) {
        std::unique_ptr<Ticket> held(ticket);
        return held->owner ? held->owner->d.get() : nullptr;
    }

    static void registryReady(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Ticket> held(static_cast<Ticket*>(data));
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_finish(result, &error);
        if (error)
            g_error_free(error);
        // The finished call hands over a reference, which has to be released even when nobody is
        // left to use it.
        if (!held->owner) {
            if (registry)
                g_object_unref(registry);
            return;
        }
        Private* self = held->owner->d.get();
        if (!registry)
            return;
        self->registry = registry;
        // The swapped connection passes self as the first argument, so one handler serves all five
        // signals whatever else they carry.
        for (const char* name :
             {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"})
            g_signal_connect_swapped(registry, name, G_CALLBACK(&Private::sourcesChanged), self);
        // Availability is announced before sync() reports the calendars, so a listener to
        // calendarsChanged() already finds available() true.
        emit self->q->availableChanged();
        self->sync();
    }

    static void sourcesChanged(Private* self) { self->sync(); }

    // Follows the registry: new calendars are opened, gone ones dropped, names and colours re-read.
    void sync() {
        if (!registry)
            return;
        QStringList now;
        bool changed = false;
        // The list comes with a reference on each source. They are released after the loop, so a
        // source that is kept takes a reference of its own.
        GList* list = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
        for (GList* link = list; link; link = link->next) {
            auto* source = static_cast<ESource*>(link->data);
            const QString uid = fromUtf8(e_source_get_uid(source));
            now.append(uid);
            const QString title = taken(e_source_dup_display_name(source));
            auto* selectable =
                static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            // A source without a colour gives a null text and so an invalid QColor.
            const QColor colour(taken(e_source_selectable_dup_color(selectable)));
            auto found = sources.find(uid);
            if (found == sources.end()) {
                Source added;
                added.source = static_cast<ESource*>(g_object_ref(source));
                added.title = title;
                added.colour = colour;
                // Inserted before open(), which looks the source up by its UID.
                sources.insert(uid, added);
                open(uid);
                changed = true;
            } else if (found->title != title || found->colour != colour) {
                found->title = title;
                found->colour = colour;
                changed = true;
            }
        }
        g_list_free_full(list, g_object_unref);
        bool hadEvents = false;
        // The old order still names the previous calendars, so whatever is in it but not in the
        // new list has gone.
        for (const QString& uid : std::as_const(order)) {
            if (now.contains(uid))
                continue;
            Source& gone = sources[uid];
            hadEvents = hadEvents || !gone.objects.isEmpty();
            drop(gone);
            sources.remove(uid);
            changed = true;
        }
        // Catches a mere reordering too: from A, B to B, A nothing is added or removed, yet the
        // list that calendars() gives differs.
        if (now != order)
            changed = true;
        // Set before the signals, since calendars() walks this list and a listener may call it at
        // once.
        order = now;
        if (changed)
            emit q->calendarsChanged();
        if (hadEvents)
            emit q->eventsChanged();
    }

    void open(const QString& uid) {
        Source& source = sources[uid];
        // The view opens on what the store holds; a calendar still going online sends its changes later.
        e_cal_client_connect(source.source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), cancellable,
                             &Private::clientReady, ticket(uid));
    }

    static void clientReady(GObject*, GAsyncResult* result, gpointer data) {
        Ticket* t = static_cast<Ticket*>(data);
        const QString uid = t->uid;
        GError* error = nullptr;
        EClient* client = e_cal_client_connect_finish(result, &error);
        if (error)
            g_error_free(error);
        Private* self = owning(t);
        // A calendar removed and added again while connecting can get two answers. The first
        // client is kept; a later one is released here, as is one whose calendar has gone.
        if (!self || !client || !self->sources.contains(uid) || self->sources[uid].client) {
            if (client)
                g_object_unref(client);
            return;
        }
        self->sources[uid].client = E_CAL_CLIENT(client);
        self->view(uid);
    }

    QByteArray query() const {
        // Without a complete window, the query matches every component.
        if (!from.isValid() || !to.isValid())
            return QByteArrayLiteral("#t");
        // The Z in the format is literal text, so the time must be converted first: midnight on 1
        // May at +02:00 is written 20240430T220000Z.
        auto at = [](const QDateTime& t) {
            return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        };
        // The store's search by time sometimes leaves out an occurrence moved on its own, so every series is
        // asked for whatever its dates, with its moved occurrences; the window is applied when it is read.
        return "(or (occur-in-time-range? (make-time \"" + at(from) + "\") (make-time \"" + at(to) +
               "\")) (has-recurrences?))";
    }

    // Does nothing while the client is still connecting. clientReady() calls this again, and the
    // query is then built from the window of that moment.
    void view(const QString& uid) {
        Source& source = sources[uid];
        if (!source.client)
            return;
        e_cal_client_get_view(source.client, query().constData(), cancellable, &Private::viewReady,
                              ticket(uid));
    }

    static void viewReady(GObject* object, GAsyncResult* result, gpointer data) {
        Ticket* t = static_cast<Ticket*>(data);
        const QString uid = t->uid;
        const int generation = t->generation;
        ECalClientView* view = nullptr;
        GError* error = nullptr;
        e_cal_client_get_view_finish(E_CAL_CLIENT(object), result, &view, &error);
        if (error)
            g_error_free(error);
        Private* self = owning(t);
        // If the window changed while the view was being made, say from generation 3 to 4,
        // reopen() has already asked for another view and this one is released. The last check
        // keeps a second view from replacing one in use.
        if (!self || !view || generation != self->generation || !self->sources.contains(uid) ||
            self->sources[uid].view) {
            if (view)
                g_object_unref(view);
            return;
        }
        self->sources[uid].view = view;
        // The signal handlers receive the view but not its calendar, so the UID travels on the
        // view, which frees the copy when it is destroyed.
        g_object_set_data_full(G_OBJECT(view), "nolvar-source", g_strdup(uid.toUtf8().constData()), g_free);
        // Connected before the view starts, so that its first batch of objects isn't missed.
        // Modified objects share the handler for added ones because inserting under the same key
        // replaces the old text.
        g_signal_connect(view, "objects-added", G_CALLBACK(&Private::objectsAdded), self);
        g_signal_connect(view, "objects-modified", G_CALLBACK(&Private::objectsAdded), self);
        g_signal_connect(view, "objects-removed", G_CALLBACK(&Private::objectsRemoved), self);
        e_cal_client_view_start(view, nullptr);
    }

    static QString sourceOf(ECalClientView* view) {
        return fromUtf8(static_cast<const char*>(g_object_get_data(G_OBJECT(view), "nolvar-source")));
    }

    static void objectsAdded(ECalClientView* view, const GSList* objects, Private* self) {
        const QString uid = sourceOf(view);
        if (!self->sources.contains(uid))
            return;
        Source& source = self->sources[uid];
        for (const GSList* link = objects; link; link = link->next) {
            auto* component = static_cast<ICalComponent*>(link->data);
            const QString objectUid = fromUtf8(i_cal_component_get_uid(component));
            // The recurrence id is part of the key, so a series and an occurrence moved on its own
            // are stored side by side and replaced separately.
            const QString rid = taken(e_cal_util_component_get_recurid_as_string(component));
            const QByteArray text = takenBytes(i_cal_component_as_ical_string(component));
            source.objects.insert({objectUid, rid}, text);
            // The zone arrives later; zoneReady() then emits eventsChanged() again, so the text
            // can be read anew with the zone in it.
            for (const QString& tzid : unknownZones(text))
                self->askZone(uid, tzid);
        }
        emit self->q->eventsChanged();
    }

    static void objectsRemoved(ECalClientView* view, const GSList* ids, Private* self) {
        const QString uid = sourceOf(view);
        if (!self->sources.contains(uid))
            return;
        Source& source = self->sources[uid];
        for (const GSList* link = ids; link; link = link->next) {
            auto* id = static_cast<ECalComponentId*>(link->data);
            const QString objectUid = fromUtf8(e_cal_component_id_get_uid(id));
            const QString rid = fromUtf8(e_cal_component_id_get_rid(id));
            // An id with a recurrence id removes that one occurrence and leaves the rest of its
            // series. Without one, every entry with the UID goes, moved occurrences included.
            if (!rid.isEmpty()) {
                source.objects.remove({objectUid, rid});
                continue;
            }
            // The whole series went.
            for (auto it = source.objects.begin(); it != source.objects.end();)
                it = it.key().first == objectUid ? source.objects.erase(it) : std::next(it);
        }
        emit self->q->eventsChanged();
    }

    void askZone(const QString& uid, const QString& tzid) {
        Source& source = sources[uid];
        if (source.zones.contains(tzid) || !source.client)
            return;
        // The empty entry stops further requests for the same zone while this one runs. It stays
        // if the store has no answer, so a name that can't be resolved isn't asked for again with
        // each event.
        source.zones.insert(tzid, QByteArray());
        e_cal_client_get_timezone(source.client, tzid.toUtf8().constData(), cancellable, &Private::zoneReady,
                                  ticket(uid, tzid));
    }

    static void zoneReady(GObject* object, GAsyncResult* result, gpointer data) {
        Ticket* t = static_cast<Ticket*>(data);
        const QString uid = t->uid;
        const QString tzid = t->tzid;
        ICalTimezone* zone = nullptr;
        GError* error = nullptr;
        // The zone belongs to the client's cache: not freed here.
        e_cal_client_get_timezone_finish(E_CAL_CLIENT(object), result, &zone, &error);
        if (error)
            g_error_free(error);
        Private* self = owning(t);
        // The generation isn't checked here, because a zone's definition doesn't depend on the
        // time window.
        if (!self || !zone || !self->sources.contains(uid))
            return;
        // Unlike the zone, the component comes with a reference of its own, released once its text
        // is copied.
        ICalComponent* component = i_cal_timezone_get_component(zone);
        if (!component)
            return;
        self->sources[uid].zones.insert(tzid, takenBytes(i_cal_component_as_ical_string(component)));
        g_object_unref(component);
        emit self->q->eventsChanged();
    }

    void reopen() {
        // Raised before the loop, so that the tickets view() makes below carry the new number and
        // answers still under way carry an old one.
        ++generation;
        bool hadEvents = false;
        for (const QString& uid : std::as_const(order)) {
            Source& source = sources[uid];
            if (source.view) {
                g_signal_handlers_disconnect_by_data(source.view, this);
                e_cal_client_view_stop(source.view, nullptr);
                g_object_unref(source.view);
                source.view = nullptr;
            }
            hadEvents = hadEvents || !source.objects.isEmpty();
            // The new view reports its matches as added and says nothing of objects outside its
            // window, so old ones would otherwise stay. Zones are kept, as they hold for any
            // window.
            source.objects.clear();
            view(uid);
        }
        if (hadEvents)
            emit q->eventsChanged();
    }
};

EdsCalendars::EdsCalendars(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {
    d->q = this;
}

// Defined here, where Private is a complete type, as its unique_ptr needs; the clean-up itself is
// in Private's destructor.
EdsCalendars::~EdsCalendars() = default;

bool EdsCalendars::built() {
    return true;
}

// Takes effect once; later calls return at once. Calendars follow asynchronously, after
// availableChanged().
void EdsCalendars::start() {
    if (d->started)
        return;
    d->started = true;
    // Qt's own loop on Linux runs GLib's default context; any other loop has it pumped here.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Testing by inheritance also accepts dispatchers derived from the GLib one. A thread without
    // a dispatcher gets the timer as well.
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        d->pump = new QTimer(this);
        d->pump->setInterval(50);
        connect(d->pump, &QTimer::timeout, this, [] {
            // FALSE keeps the iteration from blocking: each tick handles what is ready, then
            // returns to Qt's loop.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        });
        d->pump->start();
    }
    e_source_registry_new(d->cancellable, &Private::registryReady, d->ticket());
}

bool EdsCalendars::available() const {
    return d->registry != nullptr;
}

// A calendar is listed as soon as the registry names it, even before its client has connected or
// any event has arrived.
QList<EdsCalendars::Calendar> EdsCalendars::calendars() const {
    QList<Calendar> list;
    for (const QString& uid : std::as_const(d->order)) {
        const Private::Source& source = d->sources[uid];
        list.append({QString(idPrefix) + uid, source.title, source.colour});
    }
    return list;
}

// An id without the prefix or of an unknown calendar gives an empty array, while a known calendar
// without events gives a VCALENDAR with no events in it. The text can reach beyond the window,
// since query() asks for recurring series whatever their dates.
QByteArray EdsCalendars::calendarText(const QString& id) const {
    if (!id.startsWith(idPrefix))
        return {};
    const auto found = d->sources.constFind(id.mid(idPrefix.size()));
    if (found == d->sources.cend())
        return {};
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Nolvar//Desktop calendars//EN\r\n";
    // Zones still being fetched are empty and add nothing.
    for (const QByteArray& zone : found->zones)
        text += zone;
    for (const QByteArray& object : found->objects)
        text += object;
    text += "END:VCALENDAR\r\n";
    return text;
}

void EdsCalendars::setWindow(const QDateTime& from, const QDateTime& to) {
    // An unchanged window returns early, as reopening would empty every calendar until the new
    // views answer.
    if (from == d->from && to == d->to)
        return;
    d->from = from;
    d->to = to;
    // Before any calendar is known this merely raises the generation; views opened later use the
    // stored window.
    d->reopen();
}

QDateTime EdsCalendars::windowStart() const {
    return d->from;
}

QDateTime EdsCalendars::windowEnd() const {
    return d->to;
}

#else

// Built without libecal: the folder is the only source of calendars.
struct EdsCalendars::Private {
    // Kept so that windowStart() and windowEnd() give back what setWindow() was told, as they do
    // with libecal.
    QDateTime from;
    QDateTime to;
};

EdsCalendars::EdsCalendars(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}
EdsCalendars::~EdsCalendars() = default;
bool EdsCalendars::built() {
    return false;
}
// Nothing is started and no signal follows, so available() stays false and the list of calendars
// empty.
void EdsCalendars::start() {}
bool EdsCalendars::available() const {
    return false;
}
QList<EdsCalendars::Calendar> EdsCalendars::calendars() const {
    return {};
}
QByteArray EdsCalendars::calendarText(const QString&) const {
    return {};
}
void EdsCalendars::setWindow(const QDateTime& from, const QDateTime& to) {
    d->from = from;
    d->to = to;
}
QDateTime EdsCalendars::windowStart() const {
    return d->from;
}
QDateTime EdsCalendars::windowEnd() const {
    return d->to;
}

#endif

} // namespace nolvar

#include "moc_EdsCalendars.cpp"
