/*
 * Keeps an account's events and calendar connections in the database and serves them over HTTP:
 * listing, adding, changing and removing events, undoing a removal, and showing or syncing the
 * connected calendars. Handlers settle the account first, then check the input and write; adds and
 * changes answer with the event read back from the table. Removal only sets a flag and leaves an
 * undo mark, whose id the client sends back to clear the flag. Times are stored as text with the
 * year first, and a bare date means an all-day event, so plain string comparison puts them in
 * order.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "Owned.h"
#include "RouteKit.h"
#include "Samples.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <httplib.h>

namespace nolvar::service {

namespace {

// In events, team holds a workspace id or stays empty, calendar holds a "kind|id" key into the
// calendars of a connection, and guests is a JSON array kept as text. A connection is unique per
// account and kind. An undo mark ties an undo id to the account and to the row it brings back.
const char* const calendarSchema[] = {R"(
CREATE TABLE IF NOT EXISTS events (
    id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    start_at TEXT NOT NULL,
    end_at TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    team TEXT NOT NULL DEFAULT '',
    project TEXT NOT NULL DEFAULT '',
    calendar TEXT NOT NULL DEFAULT '',
    guests TEXT NOT NULL DEFAULT '[]',
    from_name TEXT NOT NULL DEFAULT '',
    locked INTEGER NOT NULL DEFAULT 0,
    declinable INTEGER NOT NULL DEFAULT 0,
    removed INTEGER NOT NULL DEFAULT 0
))",
                                      R"(
CREATE TABLE IF NOT EXISTS calendar_connections (
    account TEXT NOT NULL,
    kind TEXT NOT NULL,
    label TEXT NOT NULL DEFAULT '',
    calendars TEXT NOT NULL DEFAULT '[]',
    target TEXT NOT NULL DEFAULT '',
    synced_at TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (account, kind)
))",
                                      R"(
CREATE TABLE IF NOT EXISTS undo_marks (
    id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    area TEXT NOT NULL,
    target TEXT NOT NULL
))"};

// The columns an event is read with, in this order.
const char* const eventColumns =
    "e.id, e.title, e.start_at, e.end_at, e.location, e.notes, e.team, e.project, "
    "e.calendar, e.guests, e.from_name, e.locked, e.declinable, "
    "COALESCE(w.name, '')";

// "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm", as the app sends them.
bool isEventTime(const QString& value) {
    // Anchoring makes the whole value match, so seconds, a zone suffix or trailing text are
    // refused. Being static, the expression is built once and then reused.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}(T\\d{2}:\\d{2})?")));
    if (!form.match(value).hasMatch())
        return false;
    // The pattern checks only digits and their places. A day such as 2023-02-30 passes it and is
    // refused here.
    const QDate day = QDate::fromString(value.left(10), Qt::ISODate);
    if (!day.isValid())
        return false;
    // Ten characters are a bare day. In a longer value position 10 is the T, so the time starts at
    // 11, and "25:10" fails here although it fits the pattern.
    return value.size() == 10 || QTime::fromString(value.mid(11), QStringLiteral("HH:mm")).isValid();
}

// Today in the zone the request names (UTC when it names none that is known).
QDate todayFor(const httplib::Request& request) {
    const QTimeZone zone(QByteArray::fromStdString(request.get_header_value("X-Time-Zone")));
    // The date is taken after the conversion: at 23:30 UTC, a zone two hours ahead is already on
    // the next day.
    return QDateTime::currentDateTimeUtc().toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).date();
}

// The calendars of the account's connections by "kind|id": their names and colours.
std::map<QString, QJsonObject> calendarsOf(Database& db, const std::string& account) {
    std::map<QString, QJsonObject> found;
    const auto rows =
        db.query("SELECT kind, calendars FROM calendar_connections WHERE account = ?", {account});
    // A failed query counts as no connections, so the events still go out, only without a source
    // name and colour. A row of kind "google" with a calendar of id "work" is filed under
    // "google|work", the same text that an event's calendar column holds. If a key occurs twice,
    // the later calendar wins.
    for (const auto& row : rows.value_or(std::vector<Database::Row>{}))
        for (const auto& calendar : arrayOf(Database::text(row[1])))
            found[text(row[0]) + QLatin1Char('|') + calendar.toObject().value("id").toString()] =
                calendar.toObject();
    return found;
}

// Turns a row read with eventColumns into the JSON sent to the client. The indexes follow the
// order of that list, so a column added or moved there must be matched here and wherever handlers
// read the row by number. Index 13 is the joined workspace name, empty when the team matches no
// workspace. An event whose calendar is not in the map gets an empty source and colour.
QJsonObject eventObject(const Database::Row& row, const std::map<QString, QJsonObject>& calendars) {
    const QString calendar = text(row[8]);
    const auto source = calendars.find(calendar);
    const QString start = text(row[2]);
    QJsonObject event{
        {"id", text(row[0])},
        {"title", text(row[1])},
        {"start_at", start},
        {"end_at", text(row[3])},
        {"all_day", !start.contains(QLatin1Char('T'))},
        {"location", text(row[4])},
        {"notes", text(row[5])},
        {"team_id", text(row[6])},
        {"for", text(row[13])},
        {"project", text(row[7])},
        {"calendar", calendar},
        {"guests", arrayOf(Database::text(row[9]))},
        {"from", text(row[10])},
        {"locked", Database::integer(row[11]) != 0},
        {"declinable", Database::integer(row[12]) != 0},
        {"source", source == calendars.end() ? QString() : source->second.value("name").toString()},
        {"source_color", source == calendars.end() ? QString() : source->second.value("color").toString()}};
    return event;
}

// Reads one event if it belongs to the account and has not been removed. A failed query and a
// missing event both give nullopt, so callers can't tell them apart. The LEFT JOIN keeps events
// without a team, which an inner join would hide.
std::optional<Database::Row> ownedEvent(Database& db, const std::string& id, const std::string& account) {
    const auto rows = db.query(std::string("SELECT ") + eventColumns +
                                   " FROM events e LEFT JOIN workspaces w ON w.id = e.team "
                                   "WHERE e.id = ? AND e.account = ? AND e.removed = 0",
                               {id, account});
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front();
}

// A failed query counts as no membership, so a database error refuses access to a space and does
// not grant it.
bool isMember(Database& db, const std::string& space, const std::string& account) {
    const auto rows = db.query("SELECT 1 FROM members WHERE workspace = ? AND account = ?", {space, account});
    return rows && !rows->empty();
}

// The guests as stored: objects only, with their three keys, at most 200.
std::string guestsText(const QJsonValue& value) {
    QJsonArray guests;
    // A value that is not an array reads as an empty one and is stored as "[]".
    for (const auto& guest : value.toArray()) {
        // The limit counts the guests kept so far, so entries skipped for not being objects don't
        // use it up.
        if (!guest.isObject() || guests.size() >= 200)
            continue;
        const QJsonObject object = guest.toObject();
        QJsonObject kept;
        // Other keys are dropped, and a missing one is left out, not filled in. The values are
        // kept in the type they were sent in.
        for (const char* key : {"account_id", "email", "name"})
            if (object.contains(QLatin1String(key)))
                kept.insert(QLatin1String(key), object.value(QLatin1String(key)));
        guests.append(kept);
    }
    return QJsonDocument(guests).toJson(QJsonDocument::Compact).toStdString();
}

// Gives "ev-" and up to 16 characters of a random key. The id is the table's primary key, so a
// repeated one would make the insert fail and not overwrite an event.
std::string eventId() {
    return "ev-" + ServiceApp::randomKey().substr(0, 16);
}

// A few events of the coming days, and a connected calendar account, so that a first run has something
// to show.
bool calendarSeed(Database& db) {
    const std::string account = ServiceApp::localAccount;
    const QJsonArray calendars{
        QJsonObject{{"id", "work"}, {"name", "Work"}, {"on", true}, {"writable", true}, {"color", "#0d9e74"}},
        QJsonObject{
            {"id", "family"}, {"name", "Family"}, {"on", true}, {"writable", true}, {"color", "#c45c9a"}},
        QJsonObject{{"id", "holidays"},
                    {"name", "Holidays"},
                    {"on", true},
                    {"writable", false},
                    {"color", "#cd642c"}}};
    // The sample events below point at these calendars by kind and id, as in "google|work", so the
    // kind here and the ids above must stay in step with them.
    if (!db.exec("INSERT INTO calendar_connections (account, kind, label, calendars) VALUES (?, ?, ?, ?)",
                 {account, std::string("google"), std::string("Work account"),
                  QJsonDocument(calendars).toJson(QJsonDocument::Compact).toStdString()}))
        return false;
    const QDate today = QDate::currentDate();
    // Days are counted from the server's local date, so day(-1) is yesterday and the samples fall
    // around the day of the first run.
    auto day = [&](int offset) { return today.addDays(offset).toString(Qt::ISODate).toStdString(); };
    // One sample event. The day is an offset from today, and an empty start and end make an
    // all-day event. endDay is how many days after the first such an event ends.
    struct Seed {
        int day;
        std::string start, end, title, location, calendar, guests;
        int endDay = 0;
        bool locked = false;
    };
    const Seed seeds[] = {
        {-1, "09:00", "09:15", "Team stand-up", "", "google|work",
         R"([{"name":"Bea Moreau","email":"bea@studio.example"}])"},
        {0, "09:30", "10:15", "Design review", "Studio 2", "google|work",
         R"([{"name":"Bea Moreau","email":"bea@studio.example"},{"name":"Cyd Park","email":"cyd@studio.example"}])"},
        {0, "13:00", "14:00", "Lunch with Sam", "Café Lune", "", "[]"},
        {1, "", "", "Offsite", "Lakeside lodge", "google|work", "[]", 1},
        {2, "14:00", "15:30", "Quarterly planning", "", "",
         R"([{"name":"Ann"},{"name":"Bob"},{"name":"Cyd"},{"name":"Dee"}])"},
        {3, "", "", "Bank holiday", "", "google|holidays", "[]", 0, true},
        {5, "08:30", "09:00", "Dentist", "", "google|family", "[]"}};
    for (const Seed& s : seeds) {
        const std::string start = s.start.empty() ? day(s.day) : day(s.day) + "T" + s.start;
        // The offsite has day 1 and endDay 1, so it runs from tomorrow to the day after. A timed
        // event ends on the day it starts, and its endDay is not read.
        const std::string end = s.end.empty() ? day(s.day + s.endDay) : day(s.day) + "T" + s.end;
        if (!db.exec("INSERT INTO events (id, account, title, start_at, end_at, location, calendar, guests, "
                     "locked) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {eventId(), account, s.title, start, end, s.location, s.calendar, s.guests,
                      std::int64_t(s.locked ? 1 : 0)}))
            return false;
    }
    return true;
}

// The fields of an add or a change that every event has; an error sentence when one is unusable.
QString applyCommon(Database& db, const std::string& account, const QJsonObject& body,
                    const std::string& id) {
    // Each name is both the key in the request and the column in the table, so an entry added here
    // must exist under the same name in both.
    static const char* const texts[] = {"location", "notes", "project", "calendar"};
    for (const char* key : texts) {
        // A missing key leaves the column as it was. A key whose value is not a string stores
        // empty text, which is also how a field is cleared.
        if (!body.contains(QLatin1String(key)))
            continue;
        const std::string column = std::string(key);
        // Column names come from the fixed list above; values are bound.
        if (!db.exec("UPDATE events SET " + column + " = ? WHERE id = ?",
                     {body.value(QLatin1String(key)).toString().toStdString(), id}))
            return QStringLiteral("The event could not be saved.");
    }
    if (body.contains(QLatin1String("team"))) {
        const std::string team = body.value("team").toString().toStdString();
        // An empty team takes the event out of any space and needs no membership. Any other must
        // be a space the account is a member of, or the request is refused before the team is
        // written.
        if (!team.empty() && !isMember(db, team, account))
            return QStringLiteral("That space is not one of yours.");
        db.exec("UPDATE events SET team = ? WHERE id = ?", {team, id});
    }
    // The list sent replaces the stored one as a whole; guests are not merged.
    if (body.contains(QLatin1String("guests")))
        db.exec("UPDATE events SET guests = ? WHERE id = ?", {guestsText(body.value("guests")), id});
    // An empty string means success, which is what the callers test for.
    return QString();
}

// Answers with the event as the table now holds it, including the workspace name and the
// calendar's colour, which a request does not carry. Callers have already found or written the
// event for this account, so failing to read it here is answered as a server error and not as a
// missing event.
void sendEvent(ServiceApp& app, httplib::Response& response, const std::string& id,
               const std::string& account) {
    const auto row = ownedEvent(app.database(), id, account);
    if (!row)
        return ServiceApp::sendError(response, 500, "The event could not be read.");
    ServiceApp::sendJson(response, 200,
                         QJsonObject{{"event", eventObject(*row, calendarsOf(app.database(), account))}});
}

} // namespace

bool addCalendarRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    for (const char* table : calendarSchema)
        made = made && db.exec(table);
    // The samples go into both calendar_connections and events, so this must follow the table
    // creation. After a first failure the && chain skips everything that is left, the samples
    // included.
    made = made && seedOnce(db, "calendar", "calendar_connections", [&] { return calendarSeed(db); });
    if (!made) {
        error = "Cannot set up the calendar tables: " + db.lastError();
        return false;
    }

    // The coming events, from two days back, by day; all-day events first within a day.
    app.server().Get("/api/events", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const QDate today = todayFor(request);
        // The first ten characters are the date, so all-day and timed starts compare alike against
        // the cutoff. Within a day, length puts the 10-character all-day starts before the
        // 16-character timed ones, the text order then sorts by time, and rowid settles ties.
        const auto rows = app.database().query(
            std::string("SELECT ") + eventColumns +
                " FROM events e LEFT JOIN workspaces w ON w.id = e.team "
                "WHERE e.account = ? AND e.removed = 0 AND substr(e.start_at, 1, 10) >= ? "
                "ORDER BY substr(e.start_at, 1, 10), length(e.start_at), e.start_at, e.rowid",
            {account, today.addDays(-2).toString(Qt::ISODate).toStdString()});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The events could not be read.");
        // Read once for the whole list, so that eventObject needs no query for each event.
        const auto calendars = calendarsOf(app.database(), account);
        QJsonArray events;
        for (const auto& row : *rows)
            events.append(eventObject(row, calendars));
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"events", events}, {"today", today.toString(Qt::ISODate)}});
    });

    app.server().Post("/api/events", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "That request wasn't JSON.");
        const QString title = body->value("title").toString().trimmed();
        if (title.isEmpty())
            return ServiceApp::sendError(response, 400, "Give the event a title.");
        const QString day = body->value("start_date").toString();
        const QString time = body->value("start_time").toString();
        // "2024-05-01" and "09:30" join to "2024-05-01T09:30", while an empty time leaves the bare
        // day of an all-day event. Checking the joined text covers both parts at once.
        const QString start = time.isEmpty() ? day : day + QLatin1Char('T') + time;
        if (!isEventTime(start))
            return ServiceApp::sendError(response, 400, "That day or time isn't one we can read.");
        // Without a time, the end is the same text as the start.
        QString end = day;
        if (!time.isEmpty()) {
            // A duration that is missing or not a whole number counts as 60 minutes. Others are
            // held between 1 and 20160 minutes, which is 14 days, so the end is later than the
            // start.
            const int minutes = std::clamp(body->value("duration_min").toInt(60), 1, 14 * 24 * 60);
            // Wall-clock arithmetic: in UTC no hour is skipped or repeated, whatever the server's zone.
            const QDateTime from(QDate::fromString(day, Qt::ISODate),
                                 QTime::fromString(time, QStringLiteral("HH:mm")), QTimeZone::utc());
            // The date carries over midnight: 23:30 on 2024-05-01 plus 90 minutes gives
            // "2024-05-02T01:00". The quotes in the format make the T a literal letter.
            end = from.addSecs(qint64(minutes) * 60).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
        }
        const std::string id = eventId();
        auto& db = app.database();
        if (!db.exec("INSERT INTO events (id, account, title, start_at, end_at) VALUES (?, ?, ?, ?, ?)",
                     {id, account, title.toStdString(), start.toStdString(), end.toStdString()}))
            return ServiceApp::sendError(response, 500, "The event could not be saved.");
        // applyCommon updates a row by its id, so the insert has to come first. When it refuses a
        // field, the new row is deleted again and the failed add leaves no event behind.
        const QString problem = applyCommon(db, account, *body, id);
        if (!problem.isEmpty()) {
            db.exec("DELETE FROM events WHERE id = ?", {id});
            return ServiceApp::sendError(response, 400, problem);
        }
        sendEvent(app, response, id, account);
    });

    app.server().Patch(
        R"(/api/events/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::event, request, response, "That event is gone."))
                return;
            const auto account = app.accountOf(request).value_or("");
            const std::string id = request.matches[1];
            // The row supplies the lock flags and the current times, which stand in below for any
            // the request leaves out.
            const auto row = ownedEvent(app.database(), id, account);
            if (!row)
                return ServiceApp::sendError(response, 404, "That event is gone.");
            const auto body = jsonObject(request.body);
            if (!body)
                return ServiceApp::sendError(response, 400, "That request wasn't JSON.");
            auto& db = app.database();
            if (Database::integer((*row)[11]) != 0) {
                // A locked event comes from a calendar that owns it: only a declinable one may move
                // calendars.
                const bool declinable = Database::integer((*row)[12]) != 0;
                // When a declinable event is given a calendar, the other keys in the body are
                // ignored. An empty body changes nothing and gets the event back, and anything
                // else is refused.
                if (body->contains("calendar") && declinable)
                    db.exec("UPDATE events SET calendar = ? WHERE id = ?",
                            {body->value("calendar").toString().toStdString(), id});
                else if (!body->isEmpty())
                    return ServiceApp::sendError(response, 403, "This event can't be changed here.");
                return sendEvent(app, response, id, account);
            }
            if (body->contains("title")) {
                const QString title = body->value("title").toString().trimmed();
                if (title.isEmpty())
                    return ServiceApp::sendError(response, 400, "Give the event a title.");
                db.exec("UPDATE events SET title = ? WHERE id = ?", {title.toStdString(), id});
            }
            // A missing time, or one that is not a string, falls back to the stored one. A request
            // that moves only the start is therefore still checked against the existing end.
            const QString start = body->value("start_at").toString(text((*row)[2]));
            const QString end = body->value("end_at").toString(text((*row)[3]));
            // The comparison is on text, and a bare day sorts before the same day with a time. An
            // end of "2024-05-01" is thus refused for a start of "2024-05-01T09:00", while equal
            // values pass.
            if (!isEventTime(start) || !isEventTime(end) || end < start)
                return ServiceApp::sendError(response, 400, "That day or time isn't one we can read.");
            db.exec("UPDATE events SET start_at = ?, end_at = ? WHERE id = ?",
                    {start.toStdString(), end.toStdString(), id});
            const QString problem = applyCommon(db, account, *body, id);
            if (!problem.isEmpty())
                return ServiceApp::sendError(response, 400, problem);
            sendEvent(app, response, id, account);
        });

    app.server().Delete(
        R"(/api/events/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::event, request, response, "That event is gone."))
                return;
            const auto account = app.accountOf(request).value_or("");
            const std::string id = request.matches[1];
            const auto row = ownedEvent(app.database(), id, account);
            if (!row)
                return ServiceApp::sendError(response, 404, "That event is gone.");
            // Index 11 is locked and 12 is declinable. An event that is not locked can be removed
            // whatever its declinable flag says.
            if (Database::integer((*row)[11]) != 0 && Database::integer((*row)[12]) == 0)
                return ServiceApp::sendError(response, 403, "This event can't be removed here.");
            const std::string undo = "event-" + ServiceApp::randomKey().substr(0, 16);
            auto& db = app.database();
            // The row stays in the table with all its fields, so an undo has only the flag to
            // clear. The mark is written only once the flag is set, and its id goes to the client
            // as undo_id.
            if (!db.exec("UPDATE events SET removed = 1 WHERE id = ?", {id}) ||
                !db.exec("INSERT INTO undo_marks (id, account, area, target) VALUES (?, ?, 'event', ?)",
                         {undo, account, id}))
                return ServiceApp::sendError(response, 500, "The event could not be removed.");
            ServiceApp::sendJson(response, 200,
                                 QJsonObject{{"ok", true}, {"undo_id", QString::fromStdString(undo)}});
        });

    // Undo of an event's removal. Undo ids begin with their area's name, so that each area answers its own
    // (tasks and people have theirs).
    app.server().Post(
        R"(/api/undo/(event-[^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!app.authorised(request, response))
                return;
            const auto account = app.accountOf(request).value_or("");
            const std::string id = request.matches[1];
            auto& db = app.database();
            // The account is part of the condition, so an undo id that belongs to another account
            // gets the same 404 as one that does not exist.
            const auto marks =
                db.query("SELECT area, target FROM undo_marks WHERE id = ? AND account = ?", {id, account});
            if (!marks || marks->empty())
                return ServiceApp::sendError(response, 404, "There is nothing to undo.");
            const std::string area = Database::text(marks->front()[0]);
            const std::string target = Database::text(marks->front()[1]);
            // The table name is joined into the SQL, so it comes from this map and not from the
            // stored area itself. An area without an entry here ends in the 500 below.
            static const std::map<std::string, std::string> tables{{"event", "events"}};
            const auto table = tables.find(area);
            // The mark goes only after the flag is cleared, so if the restore fails the same undo
            // id can be tried again. Once it has worked the mark is gone, and a second try gets
            // the 404.
            if (table == tables.end() ||
                !db.exec("UPDATE " + table->second + " SET removed = 0 WHERE id = ?", {target}) ||
                !db.exec("DELETE FROM undo_marks WHERE id = ?", {id}))
                return ServiceApp::sendError(response, 500, "That could not be undone.");
            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        });

    app.server().Get("/api/calendars", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto rows = app.database().query(
            "SELECT kind, label, calendars, target FROM calendar_connections WHERE account = ? ORDER BY kind",
            {account});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The calendars could not be read.");
        QJsonArray connections;
        QString target;
        for (const auto& row : *rows) {
            connections.append(QJsonObject{{"kind", text(row[0])},
                                           {"label", text(row[1])},
                                           {"calendars", arrayOf(Database::text(row[2]))}});
            // The answer carries one target for all connections: the first that is not empty, in
            // order of kind. It stays empty when none is set.
            if (target.isEmpty())
                target = text(row[3]);
        }
        ServiceApp::sendJson(response, 200, QJsonObject{{"connections", connections}, {"target", target}});
    });

    // The stand-in keeps the calendars itself, so a sync only notes when it ran; it never changes events.
    app.server().Post("/api/calendars/sync", [&app](const httplib::Request& request,
                                                    httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        // The same text is stored and sent back, so the client shows the time that the table
        // holds.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        auto& db = app.database();
        db.exec("UPDATE calendar_connections SET synced_at = ? WHERE account = ?",
                {now.toStdString(), account});
        const auto rows = db.query("SELECT COUNT(*) FROM calendar_connections WHERE account = ?", {account});
        // A count that can't be read is reported as 0. An account without connections also gets 0,
        // and still receives the time of this request as synced_at.
        const auto connected = rows && !rows->empty() ? Database::integer(rows->front()[0]) : 0;
        ServiceApp::sendJson(
            response, 200,
            QJsonObject{{"connected", qint64(connected)}, {"changed", false}, {"synced_at", now}});
    });

    return true;
}

} // namespace nolvar::service
