/*
 * Answers the HTTP requests about connectors, chat rooms, Figma follows, coding-agent projects and
 * calendars, and keeps their rows in the database. addIntegrationRoutes creates and fills the
 * tables first and registers the handlers only once that worked. A handler starts by settling the
 * caller, and mostly the space, through helpers that send the refusal themselves, so on false or
 * none it simply returns. The first request that names a space also gives it its starting rows.
 * Connector settings hang on an owner, either a space or an account, and reading, connecting and
 * disconnecting must all derive that owner the same way.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "IntegrationSeed.h"
#include "RouteKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <cstdlib>

namespace nolvar::service {

namespace {

// The connector catalogue is the same for every space; connections, stored values, rooms, follows and
// projects belong to a space ('' for the account's own connections, which are keyed by account).
const char* const integrationSchema[] = {R"(
CREATE TABLE IF NOT EXISTS connector_catalogue (
    kind TEXT PRIMARY KEY,
    position INTEGER NOT NULL,
    label TEXT NOT NULL,
    scope TEXT NOT NULL,
    oauth INTEGER NOT NULL DEFAULT 0,
    calendar INTEGER NOT NULL DEFAULT 0,
    available INTEGER NOT NULL DEFAULT 1,
    health TEXT NOT NULL DEFAULT '',
    health_note TEXT NOT NULL DEFAULT '',
    open_url TEXT NOT NULL DEFAULT '',
    can TEXT NOT NULL DEFAULT '[]',
    fields TEXT NOT NULL DEFAULT '[]',
    hook_labels TEXT NOT NULL DEFAULT '[]'
))",
                                         R"(
CREATE TABLE IF NOT EXISTS connector_values (
    kind TEXT NOT NULL,
    owner TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (kind, owner, key)
))",
                                         R"(
CREATE TABLE IF NOT EXISTS connector_soon (
    position INTEGER PRIMARY KEY,
    label TEXT NOT NULL,
    items TEXT NOT NULL
))",
                                         R"(
CREATE TABLE IF NOT EXISTS integration_spaces (
    space TEXT PRIMARY KEY
))",
                                         R"(
CREATE TABLE IF NOT EXISTS hook_tokens (
    kind TEXT NOT NULL,
    space TEXT NOT NULL,
    token TEXT NOT NULL,
    PRIMARY KEY (kind, space)
))",
                                         R"(
CREATE TABLE IF NOT EXISTS slack_links (
    account TEXT NOT NULL,
    space TEXT NOT NULL,
    PRIMARY KEY (account, space)
))",
                                         R"(
CREATE TABLE IF NOT EXISTS chat_rooms (
    id TEXT PRIMARY KEY,
    space TEXT NOT NULL,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    transport TEXT NOT NULL,
    msg_count INTEGER NOT NULL DEFAULT 0,
    allowed INTEGER NOT NULL DEFAULT 0
))",
                                         R"(
CREATE TABLE IF NOT EXISTS design_follows (
    id TEXT PRIMARY KEY,
    space TEXT NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    link TEXT NOT NULL,
    made INTEGER NOT NULL
))",
                                         R"(
CREATE TABLE IF NOT EXISTS design_files (
    space TEXT NOT NULL,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    type TEXT NOT NULL,
    by TEXT NOT NULL,
    at TEXT NOT NULL
))",
                                         R"(
CREATE TABLE IF NOT EXISTS agent_projects (
    id TEXT PRIMARY KEY,
    space TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    repo TEXT NOT NULL DEFAULT '',
    homepage TEXT NOT NULL DEFAULT '',
    prompt TEXT NOT NULL DEFAULT '',
    profiled_at TEXT NOT NULL DEFAULT '',
    last_event_at TEXT NOT NULL DEFAULT '',
    today TEXT NOT NULL DEFAULT '[]',
    key_digest TEXT NOT NULL DEFAULT '',
    made INTEGER NOT NULL
))",
                                         R"(
CREATE TABLE IF NOT EXISTS agent_shipped (
    space TEXT NOT NULL,
    project_id TEXT NOT NULL,
    project TEXT NOT NULL,
    line TEXT NOT NULL,
    at TEXT NOT NULL
))",
                                         R"(
CREATE TABLE IF NOT EXISTS project_setups (
    token TEXT PRIMARY KEY,
    space TEXT NOT NULL,
    due INTEGER NOT NULL
))"};

// Gives the compact text in which lists are kept in the TEXT columns; arrayOf reads it back. An
// empty array becomes "[]", the same text as the default of those columns.
std::string json(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// Milliseconds since the epoch. The made columns use it to keep rows in the order they were added,
// and project_setups uses it to tell when a setup is due.
long long nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// UTC time in whole seconds, so the texts all have the same form, such as 2030-01-02T03:04:05Z,
// and sorting them as text sorts them by time. The shipped list depends on that for its ORDER BY
// at.
std::string isoAgo(qint64 seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate).toStdString();
}

// How long a setup command waits before its project appears. The variable counts only when it
// starts with a number that is not negative: "0" makes the setup due at once, while "soon" or "-5"
// fall back to 8000, which is eight seconds.
long long setupDelayMs() {
    if (const char* raw = std::getenv("NOLVAR_SETUP_DELAY_MS")) {
        char* end = nullptr;
        const long long value = std::strtoll(raw, &end, 10);
        // When strtoll reads no digits it leaves end at the start of the text, which tells "soon"
        // apart from a real 0.
        if (end != raw && value >= 0)
            return value;
    }
    return 8000;
}

// Describes one input of a connector's form. Other code relies on two of these names: "key" is the
// name under which the value is sent and stored, and "secret" decides whether a stored value is
// masked in the list and may be left empty on a change.
QJsonObject field(const char* key, const char* label, const char* help, const char* placeholder,
                  bool secret) {
    return QJsonObject{
        {"key", key}, {"label", label}, {"help", help}, {"placeholder", placeholder}, {"secret", secret}};
}

// Why the one connector that cannot be connected now cannot be.
const char* const tidweltNote = "Tidwelt isn't taking new connections yet; it opens to Nolvar soon.";

// Fills the catalogue and the list of coming connectors once. A single row in the catalogue counts
// as filled, so a later edit to the entries below does not reach a database that already has them;
// such a change needs its own UPDATE, as addIntegrationRoutes does for the note of tidwelt.
bool seedCatalogue(Database& db) {
    const auto any = db.query("SELECT 1 FROM connector_catalogue LIMIT 1");
    // Two cases leave here: a failed read, where any is empty and the result is false, and a
    // catalogue that already has rows, where the result is true.
    if (!any || !any->empty())
        return bool(any);
    // One catalogue row before it is written. The health note serves twice: it goes with health
    // for a connected connector, and it gives the reason for one whose available is 0.
    struct Entry {
        std::string kind, label, scope;
        int oauth, calendar, available;
        std::string health, healthNote, openURL;
        QJsonArray can, fields, hooks;
    };
    // The order here becomes the position column and so the order in which the connectors are
    // listed. Entries with oauth set have no fields, because the form route turns them away. The
    // scope decides the owner: "personal" ties a connection to the account, and the other value
    // used here, "team", ties it to the space.
    const Entry entries[] = {
        {"slack",
         "Slack",
         "team",
         1,
         0,
         1,
         "",
         "",
         "https://app.slack.com/client",
         QJsonArray{"Reads the rooms you allow", "Answers when someone mentions Nolvar"},
         {},
         {}},
        {"figma",
         "Figma",
         "team",
         1,
         0,
         1,
         "",
         "",
         "",
         QJsonArray{"Follows the files and boards you pick", "Tells you what changed"},
         {},
         {}},
        {"notion", "Notion", "team", 0, 0, 1, "", "", "", QJsonArray{"Reads the pages you share with it"},
         QJsonArray{
             field("token", "Integration token", "From the integration's settings page.", "secret_…", true),
             field("workspace", "Workspace", "", "Studio", false)},
         QJsonArray{"Webhook address"}},
        {"veskan",
         "Veskan",
         "team",
         0,
         0,
         1,
         "Slow",
         "Replies take longer than usual today.",
         "",
         QJsonArray{"Brings in tickets and their comments"},
         QJsonArray{field("api_key", "API key", "", "vk_…", true),
                    field("region", "Region", "", "eu", false)},
         {}},
        {"tidwelt",
         "Tidwelt",
         "team",
         1,
         0,
         0,
         "",
         tidweltNote,
         "",
         QJsonArray{"Reads your shared drives"},
         {},
         {}},
        {"google",
         "Google Calendar",
         "personal",
         1,
         1,
         1,
         "",
         "",
         "",
         QJsonArray{"Shows your meetings", "Adds the events you ask for"},
         {},
         {}},
        {"caldav",
         "CalDAV",
         "personal",
         0,
         1,
         1,
         "",
         "",
         "",
         QJsonArray{"Shows your events"},
         QJsonArray{field("server", "Server", "The address of your calendar server.",
                          "https://dav.example.com", false),
                    field("username", "User name", "", "", false),
                    field("password", "Password", "An app password works best.", "", true)},
         {}},
    };
    // Counts up with each insert, so slack gets 0, figma 1 and so on to caldav with 6.
    int position = 0;
    for (const Entry& e : entries) {
        if (!db.exec(
                "INSERT INTO connector_catalogue (kind, position, label, scope, oauth, calendar, available, "
                "health, health_note, open_url, can, fields, hook_labels) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?)",
                {e.kind, std::int64_t(position++), e.label, e.scope, std::int64_t(e.oauth),
                 std::int64_t(e.calendar), std::int64_t(e.available), e.health, e.healthNote, e.openURL,
                 json(e.can), json(e.fields), json(e.hooks)}))
            return false;
        // The web kinds go through the service's consent page.
        if (e.oauth &&
            !db.exec("INSERT OR IGNORE INTO connectors (kind, label) VALUES (?, ?)", {e.kind, e.label}))
            return false;
    }
    // Builds one coming connector inside a group. An empty can list is allowed and is kept as an
    // empty array.
    auto item = [](const char* icon, const char* label, QJsonArray can) {
        return QJsonObject{{"icon", icon}, {"label", label}, {"can", can}};
    };
    // Each pair becomes one connector_soon row, with its items kept as JSON text. Position is the
    // primary key there, so the counter below must give every group its own number.
    const std::pair<const char*, QJsonArray> groups[] = {
        {"Meetings", QJsonArray{item("Video", "Video calls", QJsonArray{"Joins your calls and takes notes"}),
                                item("CalendarDays", "Booking pages", QJsonArray{})}},
        {"Work", QJsonArray{item("ListTodo", "Task boards", QJsonArray{"Turns decisions into tasks"}),
                            item("Folder", "File shares", QJsonArray{}),
                            item("NotebookPen", "Notebooks", QJsonArray{"Reads your notes"})}},
        {"Learning", QJsonArray{item("GraduationCap", "Courses", QJsonArray{}),
                                item("TrendingUp", "Dashboards", QJsonArray{"Explains what moved"})}}};
    int at = 0;
    for (const auto& [label, items] : groups)
        if (!db.exec("INSERT INTO connector_soon (position, label, items) VALUES (?, ?, ?)",
                     {std::int64_t(at++), std::string(label), json(items)}))
            return false;
    return true;
}

// The rows a space starts with: Slack, Figma and Veskan connected, a few rooms, follows and files, and two
// coding-agent projects with what they shipped over the last days.
bool seedRows(Database& db, const std::string& space) {
    // The marker row in integration_spaces decides whether a space was seeded, not the rows
    // themselves. So a space whose follows or projects were all deleted stays empty and does not
    // get the starting rows again.
    const auto seen = db.query("SELECT 1 FROM integration_spaces WHERE space = ?", {space});
    if (!seen)
        return false;
    if (!seen->empty())
        return true;
    // The marker is written in the same transaction as the rows it stands for, which
    // seedIntegrations opens.
    if (!db.exec("INSERT INTO integration_spaces (space) VALUES (?)", {space}))
        return false;
    // Every insert below is joined to ok with &&, so after the first failure the remaining ones
    // are skipped and the function returns false.
    bool ok = true;
    // The account is left as '' because these connections belong to the space. connectedNow looks
    // up team connectors by kind and space, so it finds them for each member.
    for (const char* kind : {"slack", "figma", "veskan"})
        ok = ok && db.exec("INSERT OR IGNORE INTO connections (kind, account, space) VALUES (?, '', ?)",
                           {std::string(kind), space});
    // The owner is the plain space id, as ownerOf gives it for a team connector. With another
    // owner the list would show Veskan as connected but without its values.
    ok = ok && db.exec("INSERT OR IGNORE INTO connector_values (kind, owner, key, value) VALUES "
                       "('veskan', ?, 'api_key', 'vk_seeded'), ('veskan', ?, 'region', 'eu')",
                       {space, space});
    struct Room {
        const char* title;
        const char* transport;
        int count;
        int allowed;
    };
    // The array order gives the position by which the room list is sorted. The last figure is the
    // allowed flag, so only #general starts allowed.
    const Room rooms[] = {
        {"#general", "slack", 42, 1}, {"#design", "slack", 1, 0}, {"Tidwelt lobby", "tidwelt", 0, 0}};
    int position = 0;
    for (const Room& r : rooms)
        ok = ok &&
             db.exec(
                 "INSERT INTO chat_rooms (id, space, position, title, transport, msg_count, allowed) VALUES "
                 "(?, ?, ?, ?, ?, ?, ?)",
                 {newId("room-"), space, std::int64_t(position++), std::string(r.title),
                  std::string(r.transport), std::int64_t(r.count), std::int64_t(r.allowed)});
    ok = ok &&
         db.exec(
             "INSERT INTO design_follows (id, space, name, type, link, made) VALUES (?, ?, 'Brand refresh', "
             "'board', 'https://www.figma.com/board/brand', ?)",
             {newId("fol-"), space, std::int64_t(nowMs())});
    // The two files are three hours and two days old, counted from the moment of seeding. The
    // second has an empty by, so a reader of the list has to cope with a file that names nobody.
    ok = ok &&
         db.exec("INSERT INTO design_files (space, position, name, type, by, at) VALUES (?, 0, 'Onboarding "
                 "flow', 'design', 'Bea Moreau', ?), (?, 1, 'Pricing page', 'design', '', ?)",
                 {space, isoAgo(3 * 3600), space, isoAgo(2 * 86400)});
    // Both ids are made before the inserts because the shipped rows further down refer to the same
    // projects.
    const std::string atlas = newId("p-");
    const std::string billing = newId("p-");
    // The today list has two lines here, and the other seeded project keeps the default '[]'. That
    // makes the today_count of a newly seeded space 2 + 0 = 2. No key digest is set either: a
    // seeded project gets one when a key is asked for.
    ok = ok &&
         db.exec(
             "INSERT INTO agent_projects (id, space, name, description, repo, homepage, prompt, profiled_at, "
             "last_event_at, today, made) VALUES (?, ?, 'Atlas web', 'The customer site and its sign-up.', "
             "'https://code.example.com/studio/atlas', 'https://atlas.example.com/', 'Tell Nolvar what you "
             "ship with npx tesquaar log.', ?, ?, ?, ?)",
             {atlas, space, isoAgo(5 * 86400), isoAgo(20 * 60),
              json(QJsonArray{"Shipped the sign-up page.", "Fixed two tests."}), std::int64_t(nowMs())});
    // The extra millisecond keeps this project behind Atlas web in the list, which is sorted by
    // made, even when both inserts fall in the same millisecond.
    ok =
        ok &&
        db.exec(
            "INSERT INTO agent_projects (id, space, name, prompt, made) VALUES (?, ?, 'Billing API', 'Report "
            "what you ship with npx tesquaar log.', ?)",
            {billing, space, std::int64_t(nowMs() + 1)});
    // The project id is held by reference, so the two id strings above must live as long as the
    // array that uses them.
    struct Ship {
        const std::string& project;
        const char* name;
        const char* line;
        qint64 ago;
    };
    // Ages in seconds: half an hour, 3 hours, 26 hours and 3 days. With newest first, the list
    // therefore mixes the two projects instead of grouping them.
    const Ship ships[] = {{atlas, "Atlas web", "Sign-up page", 30 * 60},
                          {atlas, "Atlas web", "Faster search", 3 * 3600},
                          {billing, "Billing API", "Invoices in euros", 26 * 3600},
                          {atlas, "Atlas web", "Dark mode", 3 * 86400}};
    for (const Ship& s : ships)
        ok =
            ok &&
            db.exec("INSERT INTO agent_shipped (space, project_id, project, line, at) VALUES (?, ?, ?, ?, ?)",
                    {space, s.project, std::string(s.name), std::string(s.line), isoAgo(s.ago)});
    return ok;
}

} // namespace

// Called for each request that names a space, so the usual case has to be cheap: once the space is
// marked as seeded, seedRows does one lookup and returns true. False means that a read or a write
// failed.
bool seedIntegrations(Database& db, const std::string& space) {
    // One transaction: two first requests of a space at once would both seed it.
    return db.transaction([&] { return seedRows(db, space); });
}

namespace {

// The space a request names, after checking the caller belongs to it; '' for none. False (with the reply
// sent) when the caller may not use it.
bool spaceOf(ServiceApp& app, const httplib::Request& request, httplib::Response& response,
             std::string& space) {
    if (!app.authorised(request, response))
        return false;
    // A missing header reads as an empty text, so leaving it out and sending it empty mean the
    // same.
    space = request.get_header_value("X-Nolvar-Space");
    // Having no space is no error here, because personal connectors work without one. Callers that
    // go on with an empty space must expect it; those that need a space use spaceNamed.
    if (space.empty())
        return true;
    // A caller without an account is looked up as '' and so needs no branch of its own.
    const auto member = app.database().query("SELECT 1 FROM members WHERE workspace = ? AND account = ?",
                                             {space, app.accountOf(request).value_or("")});
    // A failed lookup, an unknown space and a space of other people all get the same 404, so the
    // answer does not tell whether the space exists.
    if (!member || member->empty()) {
        ServiceApp::sendError(response, 404, "That space is not one of yours.");
        return false;
    }
    // Seeding comes after the membership check, so a request from someone outside the space writes
    // nothing to it.
    if (!seedIntegrations(app.database(), space)) {
        ServiceApp::sendError(response, 500, "The integrations could not be read.");
        return false;
    }
    return true;
}

// The space a request names, which a row kept by a space needs: without one there is no space of the caller's
// to find it in or keep it in.
bool spaceNamed(ServiceApp& app, const httplib::Request& request, httplib::Response& response,
                std::string& space) {
    if (!spaceOf(app, request, response, space))
        return false;
    // spaceOf lets an empty space pass without a reply, so the refusal has to be sent here. The
    // wording is the one used for a space of other people.
    if (space.empty()) {
        ServiceApp::sendError(response, 404, "That space is not one of yours.");
        return false;
    }
    return true;
}

// What the catalogue says about one connector, as far as it decides how the connector is connected
// and who owns the connection. The fields are the form descriptions made by field().
struct Kind {
    std::string scope;
    bool oauth = false;
    bool calendar = false;
    bool available = true;
    std::string label;
    QJsonArray fields;
};

// None stands both for a kind the catalogue does not have and for a failed read; connectorOf
// answers either with 404.
std::optional<Kind> kindOf(Database& db, const std::string& kind) {
    const auto rows =
        db.query("SELECT scope, oauth, calendar, available, label, fields FROM connector_catalogue "
                 "WHERE kind = ?",
                 {kind});
    if (!rows || rows->empty())
        return std::nullopt;
    const auto& r = rows->front();
    // The values are given by position: the column order in the SELECT, the indexes here and the
    // order of the members in Kind have to change together.
    return Kind{Database::text(r[0]),         Database::integer(r[1]) != 0, Database::integer(r[2]) != 0,
                Database::integer(r[3]) != 0, Database::text(r[4]),         arrayOf(Database::text(r[5]))};
}

// The connector the path names and the space the request names; none (with the refusal sent) when either is
// not to be had. A team connector's connection is a space's: it needs one of the caller's spaces named.
std::optional<Kind> connectorOf(ServiceApp& app, const httplib::Request& request, httplib::Response& response,
                                std::string& space) {
    // The space comes first because this call also checks the caller; nothing about the connector
    // is looked up for a request that is refused there.
    if (!spaceOf(app, request, response, space))
        return std::nullopt;
    auto kind = kindOf(app.database(), request.matches[1]);
    if (!kind)
        ServiceApp::sendError(response, 404, "Not found");
    else if (kind->scope != "personal" && space.empty())
        ServiceApp::sendError(response, 404, "That space is not one of yours.");
    else
        return kind;
    return std::nullopt;
}

// Whose connection this is: the space for team connectors, the account for personal ones.
std::string ownerOf(const Kind& kind, const std::string& account, const std::string& space) {
    // The owner column holds spaces and accounts side by side, and the prefix keeps them apart: an
    // account a1 becomes "account:a1", while a space s1 stays "s1". For a personal connector the
    // named space plays no part, so its values are the same in every space.
    return kind.scope == "personal" ? "account:" + account : space;
}

// The calendars a new calendar connection starts with, in the form kept in the calendars column:
// caldav gets two, another kind a single one called Main.
QJsonArray seededCalendars(const std::string& kind) {
    if (kind == "caldav")
        return QJsonArray{
            // One id is a text and the other a number. The calendar handlers therefore turn ids
            // into text before comparing them, so that 12 and "12" match; comparing with
            // toString() alone would miss the numeric one.
            QJsonObject{
                {"id", "home"}, {"name", "Home"}, {"on", true}, {"writable", true}, {"color", "#0894bb"}},
            QJsonObject{
                {"id", 12}, {"name", "Shared"}, {"on", true}, {"writable", false}, {"color", "#918a13"}}};
    return QJsonArray{QJsonObject{
        {"id", "main"}, {"name", "Main"}, {"on", true}, {"writable", true}, {"color", "#0067ff"}}};
}

// Tells whether a connector is connected for this account or space. For personal calendars it can
// also write: a connection made through the browser gets its calendar row here, so simply listing
// the connectors may complete it. A failed read counts as not connected.
bool connectedNow(Database& db, const Kind& kind, const std::string& kindName, const std::string& account,
                  const std::string& space) {
    if (kind.scope == "personal") {
        const auto cal = db.query("SELECT 1 FROM calendar_connections WHERE account = ? AND kind = ?",
                                  {account, kindName});
        if (cal && !cal->empty())
            return true;
        // The browser route leaves a row in connections, where a personal one is marked by its
        // account and an empty space.
        const auto web = db.query("SELECT 1 FROM connections WHERE kind = ? AND account = ? AND space = ''",
                                  {kindName, account});
        if (web && !web->empty() && kind.calendar) {
            // A calendar connected through the browser brings its calendars with it.
            db.exec("INSERT OR IGNORE INTO calendar_connections (account, kind, label, calendars) VALUES (?, "
                    "?, ?, ?)",
                    {account, kindName, kind.label, json(seededCalendars(kindName))});
            return true;
        }
        return false;
    }
    // The account is not part of the test, because a team connection made by one member holds for
    // the whole space.
    const auto rows = db.query("SELECT 1 FROM connections WHERE kind = ? AND space = ?", {kindName, space});
    return rows && !rows->empty();
}

// Removes the connection and its stored values. The hook token stays, so a connector that is
// connected again later has the same hook address as before.
void disconnectNow(Database& db, const Kind& kind, const std::string& kindName, const std::string& account,
                   const std::string& space) {
    if (kind.scope == "personal") {
        // Both rows have to go. If the one in connections stayed behind, connectedNow would find
        // it at the next listing, create the calendar row again and report the connector as
        // connected.
        db.exec("DELETE FROM calendar_connections WHERE account = ? AND kind = ?", {account, kindName});
        db.exec("DELETE FROM connections WHERE kind = ? AND account = ? AND space = ''", {kindName, account});
    } else {
        db.exec("DELETE FROM connections WHERE kind = ? AND space = ?", {kindName, space});
    }
    // The secrets go as well, so connecting again needs all fields: the check for a secret already
    // kept finds nothing. The owner must come from ownerOf, as it did when the values were stored.
    db.exec("DELETE FROM connector_values WHERE kind = ? AND owner = ?",
            {kindName, ownerOf(kind, account, space)});
}

// Returns the token that is part of a hook address, making one of up to 24 characters the first
// time it is asked for. Later calls read the stored one back, so an address that was already
// copied elsewhere stays the same.
std::string hookToken(Database& db, const std::string& kind, const std::string& space) {
    const auto rows = db.query("SELECT token FROM hook_tokens WHERE kind = ? AND space = ?", {kind, space});
    if (rows && !rows->empty())
        return Database::text(rows->front()[0]);
    const std::string token = ServiceApp::randomKey().substr(0, 24);
    db.exec("INSERT INTO hook_tokens (kind, space, token) VALUES (?, ?, ?)", {kind, space, token});
    return token;
}

// Turns a row read with projectColumns into the object sent to the page. The indexes follow that
// column list, from id at 0 to today at 8, so a new column belongs at the end of both. The key
// digest is not among them and so is not sent.
QJsonObject projectObject(const Database::Row& r) {
    return QJsonObject{{"id", text(r[0])},
                       {"name", text(r[1])},
                       {"description", text(r[2])},
                       {"repo", text(r[3])},
                       {"homepage", text(r[4])},
                       {"prompt", text(r[5])},
                       {"profiled_at", text(r[6])},
                       {"last_event_at", text(r[7])},
                       {"today", arrayOf(Database::text(r[8]))},
                       {"icon", ""}};
}

// Shared by the list and by the reply to a new project, so both give the same object. The list
// also reads today directly as column 8.
const char* const projectColumns =
    "id, name, description, repo, homepage, prompt, profiled_at, last_event_at, today";

// Makes a new key for a project and returns it in plain text; the table gets only its digest, so
// the key cannot be read back later. A second call overwrites the digest, and the key given out
// before no longer matches. The update goes by id alone, so the caller must first make sure that
// the project belongs to the space.
std::string makeKey(Database& db, const std::string& id) {
    const std::string key = "tq_" + ServiceApp::randomKey().substr(0, 32);
    db.exec("UPDATE agent_projects SET key_digest = ? WHERE id = ?", {ServiceApp::digest(key), id});
    return key;
}

// The projects whose setup command came due turn up now, as if the command-line tool had run.
void settleSetups(Database& db, const std::string& space) {
    // Deleting and reading in one statement hands each due setup to one caller only. With a SELECT
    // followed by a DELETE, two listings at the same time could both see the row and make the
    // project twice.
    const auto due = db.query("DELETE FROM project_setups WHERE space = ? AND due <= ? RETURNING token",
                              {space, std::int64_t(nowMs())});
    if (!due)
        return;
    // Each returned row stands for one setup, and the token itself is not needed any more. Two
    // setups that came due since the last listing give two projects.
    for (std::size_t i = 0; i < due->size(); ++i) {
        const std::string id = newId("p-");
        db.exec(
            "INSERT INTO agent_projects (id, space, name, description, prompt, last_event_at, made) VALUES "
            "(?, ?, "
            "'Harbor app', 'Set up from the command line.', 'Report what you ship with npx tesquaar log.', "
            "?, ?)",
            {id, space, isoAgo(0), std::int64_t(nowMs())});
        // Only the digest is wanted here, as there is nobody to show the key to. The key route can
        // make one that is shown.
        makeKey(db, id);
    }
}

} // namespace

// Sets up the tables and registers all handlers; on false, error says why and no handler was
// registered. The tables connectors, connections, members and calendar_connections are used but
// not created here, and seedCatalogue already writes to connectors, so that one must exist before
// this call. The handlers keep a reference to app, which therefore has to outlive the server's use
// of them.
bool addIntegrationRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    // After the first failure nothing more is run, so lastError() below still belongs to the
    // statement that failed. The order matters too, since the catalogue can only be filled once
    // its table exists.
    for (const char* table : integrationSchema)
        made = made && db.exec(table);
    made = made && seedCatalogue(db);
    // A catalogue kept before the unavailable connector said why.
    made = made && db.exec("UPDATE connector_catalogue SET health_note = ? WHERE kind = 'tidwelt' AND "
                           "available = 0 AND health_note = ''",
                           {std::string(tidweltNote)});
    if (!made) {
        error = "Cannot set up the integration tables: " + db.lastError();
        return false;
    }

    // Lists the whole catalogue with the state of each connector for this caller. It also works
    // without a space, and then the personal connectors are still shown with their real state.
    app.server().Get("/api/connectors", [&app](const httplib::Request& request, httplib::Response& response) {
        std::string space;
        if (!spaceOf(app, request, response, space))
            return;
        auto& db = app.database();
        const std::string account = app.accountOf(request).value_or("");
        const auto rows =
            db.query("SELECT kind, label, scope, oauth, calendar, available, health, health_note, "
                     "open_url, can, fields, hook_labels FROM connector_catalogue ORDER BY position");
        if (!rows)
            return ServiceApp::sendError(response, 500, "The connectors could not be read.");
        QJsonArray connectors;
        for (const auto& r : *rows) {
            const std::string kindName = Database::text(r[0]);
            // Fetches the same row again as a Kind, the form that connectedNow and ownerOf take.
            // The lambda's r keeps the columns that Kind does not carry, such as health and the
            // hook labels.
            const auto kind = kindOf(db, kindName);
            if (!kind)
                continue;
            const bool connected = connectedNow(db, *kind, kindName, account, space);
            QJsonObject c{{"kind", text(r[0])},
                          {"label", text(r[1])},
                          {"scope", text(r[2])},
                          {"oauth", Database::integer(r[3]) != 0},
                          {"calendar", Database::integer(r[4]) != 0},
                          {"connected", connected},
                          {"can_edit", true},
                          {"can", arrayOf(Database::text(r[9]))},
                          {"fields", arrayOf(Database::text(r[10]))}};
            // Availability is only said when connecting is not possible now, with why.
            if (Database::integer(r[5]) == 0) {
                c.insert("available", false);
                c.insert("health_note", text(r[7]));
            }
            // These are sent only for a connected connector. Veskan, for example, shows its "Slow"
            // and the note about replies only to a space that uses it. For an unavailable
            // connector the note set above is written again with the same text.
            if (connected) {
                c.insert("health", text(r[6]));
                c.insert("health_note", text(r[7]));
                c.insert("open_url", text(r[8]));
                c.insert("name", kindName == "slack" ? QStringLiteral("Studio workspace") : text(r[1]));
            }
            // The connection belongs to the space, but the link belongs to one account in it, so
            // two members of the same space can get different answers.
            if (kindName == "slack") {
                const auto linked =
                    db.query("SELECT 1 FROM slack_links WHERE account = ? AND space = ?", {account, space});
                c.insert("linked", linked && !linked->empty());
            }
            QJsonObject values;
            const auto stored =
                db.query("SELECT key, value FROM connector_values WHERE kind = ? AND owner = ?",
                         {kindName, ownerOf(*kind, account, space)});
            for (const auto& v : stored.value_or(std::vector<Database::Row>{})) {
                bool secret = false;
                // Whether a value is secret is not stored with it; the field of the same key in
                // the catalogue decides. For the seeded Veskan, api_key is sent as "set" and
                // region as "eu", which lets the page show that a key is there.
                for (const auto& f : kind->fields)
                    if (f.toObject().value("key").toString() == text(v[0]))
                        secret = f.toObject().value("secret").toBool();
                // A secret never leaves the service: only that one is kept.
                values.insert(text(v[0]), secret ? QStringLiteral("set") : text(v[1]));
            }
            c.insert("values", values);
            QJsonArray hooks;
            // The token depends on kind and space only, so all labels of one connector would share
            // one address. A connector without labels skips the loop and gets no token.
            for (const auto& label : arrayOf(Database::text(r[11])))
                hooks.append(
                    QJsonObject{{"label", label},
                                {"url", QString::fromStdString(app.origin() + "/hooks/" + kindName + "/" +
                                                               hookToken(db, kindName, space))}});
            c.insert("hooks", hooks);
            connectors.append(c);
        }
        QJsonArray soon;
        for (const auto& g : db.query("SELECT label, items FROM connector_soon ORDER BY position")
                                 .value_or(std::vector<Database::Row>{}))
            soon.append(QJsonObject{{"label", text(g[0])}, {"items", arrayOf(Database::text(g[1]))}});
        // The coming connectors are sent apart from the real ones, because they have no kind that
        // the other routes could take.
        ServiceApp::sendJson(response, 200, QJsonObject{{"connectors", connectors}, {"soon", soon}});
    });

    // Connects a form connector, or changes its values; a secret sent empty keeps the stored one.
    app.server().Put(R"(/api/connectors/([^/]+))", [&app](const httplib::Request& request,
                                                          httplib::Response& response) {
        // The checks run from the connector to the body: unknown or without a space, then
        // browser-only, then unavailable, then the fields. Nothing is written before all of them
        // have passed.
        std::string space;
        const auto kind = connectorOf(app, request, response, space);
        if (!kind)
            return;
        auto& db = app.database();
        const std::string kindName = request.matches[1];
        // Asked before availability, so tidwelt, which has oauth set and is unavailable, is
        // refused with this 400 and not with the 409 below.
        if (kind->oauth)
            return ServiceApp::sendError(response, 400, "This one connects through the browser.");
        if (!kind->available)
            return ServiceApp::sendError(response, 409, "This one cannot be connected yet.");
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        const std::string account = app.accountOf(request).value_or("");
        const std::string owner = ownerOf(*kind, account, space);
        // Every field is needed, as a real service needs it, but a secret already kept, which an empty
        // text leaves as it is; the refusal names the first field missing.
        for (const auto& f : kind->fields) {
            const QJsonObject spec = f.toObject();
            const QString key = spec.value("key").toString();
            // A value that is not a text reads as empty, so a number sent for a field counts as
            // missing. The loop works on the catalogue's fields, and other names in the body are
            // ignored.
            if (!body->value(key).toString().trimmed().isEmpty())
                continue;
            // Only a secret is looked up; any other field keeps none here and runs into the
            // refusal. Take a seeded Veskan: a body with only region "us" passes, since the key is
            // kept, while a body with only an api_key is refused with "Region can't be empty."
            const auto kept =
                spec.value("secret").toBool()
                    ? db.query("SELECT 1 FROM connector_values WHERE kind = ? AND owner = ? AND key = ? AND "
                               "value <> ''",
                               {kindName, owner, key.toStdString()})
                    : std::nullopt;
            if (kept && !kept->empty())
                continue;
            return ServiceApp::sendError(
                response, 400, QStringLiteral("%1 can't be empty.").arg(spec.value("label").toString()));
        }
        // A second loop, so that a request refused for its last field has not already stored its
        // first ones.
        for (const auto& f : kind->fields) {
            const QJsonObject spec = f.toObject();
            const std::string key = spec.value("key").toString().toStdString();
            if (!body->contains(QString::fromStdString(key)))
                continue;
            const std::string value = body->value(QString::fromStdString(key)).toString().toStdString();
            // An empty secret gets this far only when one is already kept; writing it would wipe
            // the stored value.
            if (value.empty() && spec.value("secret").toBool())
                continue;
            // Kind, owner and key form the primary key, so a changed value replaces the old one
            // and does not add a second row.
            db.exec("INSERT OR REPLACE INTO connector_values (kind, owner, key, value) VALUES (?, ?, ?, ?)",
                    {kindName, owner, key, value});
        }
        // This is reached both when connecting and when only the values change. OR IGNORE leaves a
        // connection already there as it is, so a new password does not reset which calendars are
        // on; for that, calendar_connections needs a unique key over account and kind.
        if (kind->scope == "personal") {
            db.exec("INSERT OR IGNORE INTO calendar_connections (account, kind, label, calendars) VALUES (?, "
                    "?, ?, ?)",
                    {account, kindName, kind->label, json(seededCalendars(kindName))});
        } else {
            // The account stays '' as in the seeded rows, which makes this a connection of the
            // space and not of the member who filled in the form.
            db.exec("INSERT OR IGNORE INTO connections (kind, account, space) VALUES (?, '', ?)",
                    {kindName, space});
        }
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Delete(R"(/api/connectors/([^/]+))", [&app](const httplib::Request& request,
                                                             httplib::Response& response) {
        std::string space;
        // Unlike the form route, this one also takes the browser connectors: they are disconnected
        // in the same way. Disconnecting something that was not connected still answers ok.
        const auto kind = connectorOf(app, request, response, space);
        if (!kind)
            return;
        disconnectNow(app.database(), *kind, request.matches[1], app.accountOf(request).value_or(""), space);
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Get("/api/rooms", [&app](const httplib::Request& request, httplib::Response& response) {
        std::string space;
        if (!spaceOf(app, request, response, space))
            return;
        QJsonArray rooms;
        // Without a space the query looks for '' and finds no rooms, as rooms are only seeded for
        // a named space. The page then gets an empty list with can_edit false, in line with the
        // route below, which refuses a change without a space.
        for (const auto& r :
             app.database()
                 .query("SELECT id, title, transport, msg_count, allowed FROM chat_rooms WHERE space = ? "
                        "ORDER BY position",
                        {space})
                 .value_or(std::vector<Database::Row>{}))
            rooms.append(QJsonObject{{"id", text(r[0])},
                                     {"title", text(r[1])},
                                     {"transport", text(r[2])},
                                     {"msg_count", qint64(Database::integer(r[3]))},
                                     {"allowed", Database::integer(r[4]) != 0}});
        ServiceApp::sendJson(response, 200, QJsonObject{{"rooms", rooms}, {"can_edit", !space.empty()}});
    });

    app.server().Patch(R"(/api/rooms/([^/]+))", [&app](const httplib::Request& request,
                                                       httplib::Response& response) {
        std::string space;
        if (!spaceNamed(app, request, response, space))
            return;
        const auto body = jsonObject(request.body);
        // Only a JSON true or false will do. A 1 or the text "true" is refused, because toBool()
        // would quietly read either as false and block the room.
        if (!body || !body->value("allowed").isBool())
            return ServiceApp::sendError(response, 400, "Say whether the room is allowed.");
        const std::string id = request.matches[1];
        // One statement checks that the room belongs to the space and changes it. RETURNING gives
        // a row only if there was a match, so an empty result covers both an unknown id and a room
        // of another space.
        const auto rows =
            app.database().query("UPDATE chat_rooms SET allowed = ? WHERE id = ? AND space = ? RETURNING id",
                                 {std::int64_t(body->value("allowed").toBool()), id, space});
        if (!rows || rows->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Post(
        "/api/link/slack", [&app](const httplib::Request& request, httplib::Response& response) {
            std::string space;
            if (!spaceOf(app, request, response, space))
                return;
            // Linking twice is harmless, since account and space are the primary key and the
            // second insert is ignored. The space may be empty here; the connector list looks the
            // link up with the same empty space.
            app.database().exec("INSERT OR IGNORE INTO slack_links (account, space) VALUES (?, ?)",
                                {app.accountOf(request).value_or(""), space});
            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        });

    app.server().Get("/api/connectors/figma/follows", [&app](const httplib::Request& request,
                                                             httplib::Response& response) {
        std::string space;
        if (!spaceOf(app, request, response, space))
            return;
        auto& db = app.database();
        QJsonArray follows, files;
        // Follows come in the order they were added, files by their stored position. The files are
        // only read here: a follow that is added or removed does not change them.
        for (const auto& r :
             db.query("SELECT id, name, type FROM design_follows WHERE space = ? ORDER BY made", {space})
                 .value_or(std::vector<Database::Row>{}))
            follows.append(QJsonObject{{"id", text(r[0])}, {"name", text(r[1])}, {"type", text(r[2])}});
        for (const auto& r :
             db.query("SELECT name, type, by, at FROM design_files WHERE space = ? ORDER BY position",
                      {space})
                 .value_or(std::vector<Database::Row>{}))
            files.append(QJsonObject{
                {"name", text(r[0])}, {"type", text(r[1])}, {"by", text(r[2])}, {"at", text(r[3])}});
        ServiceApp::sendJson(
            response, 200, QJsonObject{{"follows", follows}, {"files", files}, {"can_edit", !space.empty()}});
    });

    app.server().Post("/api/connectors/figma/follows", [&app](const httplib::Request& request,
                                                              httplib::Response& response) {
        std::string space;
        if (!spaceNamed(app, request, response, space))
            return;
        const auto body = jsonObject(request.body);
        // A missing body or link becomes an empty text, which has no scheme and so fails the https
        // check below; it needs no message of its own.
        const QString link = body ? body->value("link").toString().trimmed() : QString();
        const QUrl url(link);
        if (url.scheme() != QLatin1String("https") || !url.host().endsWith(QLatin1String("figma.com")))
            return ServiceApp::sendError(response, 400, "That is not a Figma link.");
        // Nothing is fetched from the link, so the name comes from the last part of its path that
        // is not empty. "/board/brand-refresh/" gives "brand-refresh" and then "brand refresh"; a
        // path of only "/" gives "Untitled".
        const QString last = url.path().section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        // The copy is needed because last is const and replace() changes the string it is called
        // on.
        const QString name = last.isEmpty() ? QStringLiteral("Untitled")
                                            : QString(last).replace(QLatin1Char('-'), QLatin1Char(' '));
        const QString type =
            url.path().startsWith(QLatin1String("/board")) ? QStringLiteral("board") : QStringLiteral("file");
        const std::string id = newId("fol-");
        if (!app.database().exec(
                "INSERT INTO design_follows (id, space, name, type, link, made) VALUES (?, ?, ?, ?, ?, ?)",
                {id, space, name.toStdString(), type.toStdString(), link.toStdString(),
                 std::int64_t(nowMs())}))
            return ServiceApp::sendError(response, 500, "That could not be followed.");
        ServiceApp::sendJson(
            response, 200,
            QJsonObject{
                {"follow", QJsonObject{{"id", QString::fromStdString(id)}, {"name", name}, {"type", type}}}});
    });

    app.server().Delete(R"(/api/connectors/figma/follows/([^/]+))", [&app](const httplib::Request& request,
                                                                           httplib::Response& response) {
        std::string space;
        if (!spaceNamed(app, request, response, space))
            return;
        // The longer path does not clash with the route that disconnects a connector, whose
        // pattern stops at a slash. As with the rooms, the space in the WHERE clause keeps an id
        // from another space out of reach, and the returned row tells whether something was
        // deleted.
        const auto rows =
            app.database().query("DELETE FROM design_follows WHERE id = ? AND space = ? RETURNING id",
                                 {std::string(request.matches[1]), space});
        if (!rows || rows->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Get("/api/projects", [&app](const httplib::Request& request, httplib::Response& response) {
        std::string space;
        if (!spaceOf(app, request, response, space))
            return;
        auto& db = app.database();
        // Has to come before the projects are read, so that a setup that has just come due is
        // already in this reply. Nothing else turns setups into projects, so an overdue one waits
        // until the projects are listed.
        settleSetups(db, space);
        QJsonArray projects;
        qint64 today = 0;
        for (const auto& r : db.query(std::string("SELECT ") + projectColumns +
                                          " FROM agent_projects WHERE space = ? ORDER BY made",
                                      {space})
                                 .value_or(std::vector<Database::Row>{})) {
            projects.append(projectObject(r));
            // Counts lines, not projects: a project with two lines in today and one with none add
            // up to 2. Column 8 is today in projectColumns.
            today += arrayOf(Database::text(r[8])).size();
        }
        QJsonArray shipped;
        // The newest come first. The times are compared as text, which works because isoAgo writes
        // them all in one form and in UTC.
        for (const auto& r :
             db.query(
                   "SELECT project_id, project, line, at FROM agent_shipped WHERE space = ? ORDER BY at DESC",
                   {space})
                 .value_or(std::vector<Database::Row>{}))
            shipped.append(QJsonObject{{"project_id", text(r[0])},
                                       {"project", text(r[1])},
                                       {"line", text(r[2])},
                                       {"at", text(r[3])}});
        ServiceApp::sendJson(
            response, 200,
            QJsonObject{{"projects", projects},
                        {"can_edit", !space.empty()},
                        {"today_count", today},
                        {"can", QJsonArray{"Describes your project to Nolvar", "Reports what shipped",
                                           "Answers questions about the code"}},
                        {"shipped", shipped}});
    });

    app.server().Post("/api/projects/setup", [&app](const httplib::Request& request,
                                                    httplib::Response& response) {
        std::string space;
        if (!spaceNamed(app, request, response, space))
            return;
        // The plain token appears only in the command sent back; the table keeps its digest, just
        // as it does for project keys.
        const std::string token = "tq_" + ServiceApp::randomKey().substr(0, 24);
        // The due time is fixed now. With the default delay, a setup asked for at 1000000 ms is
        // due at 1008000 ms, and the first listing from then on shows its project.
        if (!app.database().exec("INSERT INTO project_setups (token, space, due) VALUES (?, ?, ?)",
                                 {ServiceApp::digest(token), space, std::int64_t(nowMs() + setupDelayMs())}))
            return ServiceApp::sendError(response, 500, "The setup could not be made.");
        ServiceApp::sendJson(
            response, 200,
            QJsonObject{{"command", QString::fromStdString("npx tesquaar init " + token)}, {"minutes", 15}});
    });

    app.server().Post("/api/projects", [&app](const httplib::Request& request, httplib::Response& response) {
        std::string space;
        if (!spaceNamed(app, request, response, space))
            return;
        const auto body = jsonObject(request.body);
        // A missing body, a name that is not a text and a name of blanks all end up empty and get
        // the same refusal.
        const QString name = body ? body->value("name").toString().trimmed() : QString();
        if (name.isEmpty())
            return ServiceApp::sendError(response, 400, "Give the project a name.");
        auto& db = app.database();
        const std::string id = newId("p-");
        // Only the name and the standard prompt are given; description, repo, times and today take
        // their column defaults, which are empty texts and an empty list.
        if (!db.exec("INSERT INTO agent_projects (id, space, name, prompt, made) VALUES (?, ?, ?, 'Report "
                     "what you "
                     "ship with "
                     "npx tesquaar log.', ?)",
                     {id, space, name.toStdString(), std::int64_t(nowMs())}))
            return ServiceApp::sendError(response, 500, "The project could not be made.");
        // Comes after the insert, because makeKey updates the row and would change nothing if it
        // were not there yet.
        const std::string key = makeKey(db, id);
        // Read back from the table so that the reply has the same fields as an entry in the list,
        // with the defaults filled in.
        const auto rows =
            db.query(std::string("SELECT ") + projectColumns + " FROM agent_projects WHERE id = ?", {id});
        // The key is sent beside the project and not inside it. This reply is the one chance to
        // copy it; after that only a new key can be made.
        ServiceApp::sendJson(
            response, 200,
            QJsonObject{{"project", projectObject(rows->front())}, {"key", QString::fromStdString(key)}});
    });

    app.server().Patch(R"(/api/projects/([^/]+))", [&app](const httplib::Request& request,
                                                          httplib::Response& response) {
        std::string space;
        if (!spaceNamed(app, request, response, space))
            return;
        const auto body = jsonObject(request.body);
        const QString name = body ? body->value("name").toString().trimmed() : QString();
        if (name.isEmpty())
            return ServiceApp::sendError(response, 400, "Give the project a name.");
        // Only the name changes: the key, the prompt and the reported lines stay, so a renamed
        // project goes on with the key it has.
        const auto rows =
            app.database().query("UPDATE agent_projects SET name = ? WHERE id = ? AND space = ? RETURNING id",
                                 {name.toStdString(), std::string(request.matches[1]), space});
        if (!rows || rows->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Delete(
        R"(/api/projects/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            std::string space;
            if (!spaceNamed(app, request, response, space))
                return;
            const std::string id = request.matches[1];
            // The project goes first, since this statement also proves that it belongs to the
            // caller's space.
            const auto rows = app.database().query(
                "DELETE FROM agent_projects WHERE id = ? AND space = ? RETURNING id", {id, space});
            if (!rows || rows->empty())
                return ServiceApp::sendError(response, 404, "Not found");
            // Goes by the project id alone, which is enough only because the delete above has
            // matched that id within the space. Turning the two around would let any id clear the
            // shipped lines of another space.
            app.database().exec("DELETE FROM agent_shipped WHERE project_id = ?", {id});
            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        });

    app.server().Post(
        R"(/api/projects/([^/]+)/key)", [&app](const httplib::Request& request, httplib::Response& response) {
            std::string space;
            if (!spaceNamed(app, request, response, space))
                return;
            const std::string id = request.matches[1];
            // makeKey does not look at the space, so this check has to come before it; otherwise a
            // caller could replace the key of a project elsewhere.
            const auto rows =
                app.database().query("SELECT 1 FROM agent_projects WHERE id = ? AND space = ?", {id, space});
            if (!rows || rows->empty())
                return ServiceApp::sendError(response, 404, "Not found");
            // Each call makes a new key and ends the use of the one before, so a client that still
            // has the old key must be given this one.
            ServiceApp::sendJson(response, 200,
                                 QJsonObject{{"key", QString::fromStdString(makeKey(app.database(), id))}});
        });

    // Which calendar receives new events: the service's own ("") or a writable calendar that is on.
    app.server().Put("/api/calendars", [&app](const httplib::Request& request, httplib::Response& response) {
        // Calendars belong to the account, so no space is read here and being signed in is enough.
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        // An empty text is a valid choice, so a missing target must not be mistaken for one; that
        // is why the type is checked and not just the content.
        if (!body || !body->value("target").isString())
            return ServiceApp::sendError(response, 400, "Say where new events go.");
        const QString target = body->value("target").toString();
        const std::string account = app.accountOf(request).value_or("");
        auto& db = app.database();
        if (!target.isEmpty()) {
            // The target is written as kind, a bar and the calendar's id. It is split at the first
            // bar only, so an id may contain bars itself: "caldav|a|b" gives the kind caldav and
            // the id "a|b".
            const QString kind = target.section(QLatin1Char('|'), 0, 0);
            const QString id = target.section(QLatin1Char('|'), 1);
            const auto rows =
                db.query("SELECT calendars FROM calendar_connections WHERE account = ? AND kind = ?",
                         {account, kind.toStdString()});
            bool found = false;
            for (const auto& row : rows.value_or(std::vector<Database::Row>{}))
                for (const auto& c : arrayOf(Database::text(row[0]))) {
                    const QJsonObject cal = c.toObject();
                    // All three must hold. With the seeded CalDAV calendars, "caldav|home" is
                    // accepted, while "caldav|12" finds the shared calendar, which is not
                    // writable, and is refused.
                    if (cal.value("id").toVariant().toString() == id && cal.value("on").toBool() &&
                        cal.value("writable").toBool())
                        found = true;
                }
            if (!found)
                return ServiceApp::sendError(response, 400, "New events cannot go to that calendar.");
        }
        // The target goes into every calendar connection of the account, not just the one it
        // names. The kind is part of the text, so each row says the same thing and an older choice
        // does not linger in another row.
        db.exec("UPDATE calendar_connections SET target = ? WHERE account = ?",
                {target.toStdString(), account});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Patch(
        "/api/calendars", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!app.authorised(request, response))
                return;
            const auto body = jsonObject(request.body);
            // The flag has to be a real true or false, as a missing one would otherwise read as
            // false and switch the calendar off.
            if (!body || !body->value("on").isBool())
                return ServiceApp::sendError(response, 400, "Say whether the calendar is on.");
            const std::string account = app.accountOf(request).value_or("");
            const std::string kind = body->value("kind").toVariant().toString().toStdString();
            // The id may arrive as a number or a text, just as it may be stored; as text, 12 and
            // "12" are the same calendar.
            const QString id = body->value("id").toVariant().toString();
            auto& db = app.database();
            const auto rows = db.query(
                "SELECT calendars FROM calendar_connections WHERE account = ? AND kind = ?", {account, kind});
            if (!rows || rows->empty())
                return ServiceApp::sendError(response, 404, "Not found");
            QJsonArray calendars = arrayOf(Database::text(rows->front()[0]));
            bool found = false;
            // The calendars are one JSON list inside a single row, so a change means reading the
            // list, editing the entry and writing all of it back.
            for (qsizetype i = 0; i < calendars.size(); ++i) {
                QJsonObject cal = calendars[i].toObject();
                if (cal.value("id").toVariant().toString() == id) {
                    cal.insert("on", body->value("on").toBool());
                    // toObject() gave a copy, so without this assignment the change would be lost.
                    calendars[i] = cal;
                    found = true;
                }
            }
            // The connection exists but has no calendar with this id; leaving here keeps the
            // stored list untouched.
            if (!found)
                return ServiceApp::sendError(response, 404, "Not found");
            db.exec("UPDATE calendar_connections SET calendars = ? WHERE account = ? AND kind = ?",
                    {json(calendars), account, kind});
            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        });
    // Reached once the tables are ready and all handlers are registered; error is left as it was.
    return true;
}

} // namespace nolvar::service
