/*
 * Registers the routes for a space's settings, the pictures, an account's passkeys and device
 * tokens, and a space's routines. addSettingsRoutes creates and seeds the tables first and adds
 * the paths only when that worked. A handler that works on a space goes through the same steps:
 * sign-in, account, space, role, then the right to edit if it writes. Settings are stored one row
 * per key with the value as JSON text, and settingsOf lays those rows over the defaults to build
 * the reply that both GET and PUT send. A workspace's name and handle go through takeSpaceFacts
 * and addSpaceFacts instead.
 */
#include "FirstRunRoutes.h"
#include "Routes.h"
#include "SpaceTabRoutes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"
#include "Samples.h"
#include "Spaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <httplib.h>

// The settings of a space, the pictures, the account's passkeys and devices, and the routines of a space.
namespace nolvar::service {

namespace {

// IF NOT EXISTS lets these statements run at every start without touching rows already there. The
// two-column keys carry the overwriting: INSERT OR REPLACE on space_settings hits (space, key),
// and on media it hits (owner, what), so an owner has at most one avatar or logo.
const char* const settingsSchema[] = {R"(
CREATE TABLE IF NOT EXISTS space_settings (
    space TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (space, key)
))",
                                      R"(
CREATE TABLE IF NOT EXISTS media (
    id TEXT PRIMARY KEY,
    owner TEXT NOT NULL,
    what TEXT NOT NULL,
    bytes TEXT NOT NULL,
    UNIQUE (owner, what)
))",
                                      R"(
CREATE TABLE IF NOT EXISTS passkeys (
    id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    name TEXT NOT NULL,
    created_at TEXT NOT NULL,
    last_used_at TEXT
))",
                                      R"(
CREATE TABLE IF NOT EXISTS routines (
    id TEXT PRIMARY KEY,
    space TEXT NOT NULL,
    title TEXT NOT NULL,
    when_text TEXT NOT NULL,
    lands TEXT NOT NULL,
    team INTEGER NOT NULL DEFAULT 0,
    paused INTEGER NOT NULL DEFAULT 0,
    last_label TEXT NOT NULL DEFAULT '',
    last_at TEXT
))"};

// Measured on the raw body, before the base64 step. A picture of exactly 5,242,880 bytes is
// accepted and takes 6,990,508 characters in the media table.
constexpr std::size_t maxPictureBytes = 5 * 1024 * 1024;
// A role outside these two, such as "member", may read but not write. mayEditAs in
// SpaceTabRoutes.cpp holds the same rule for the space tabs, so the two must change together.
bool mayEdit(const std::string& role) {
    return role == "owner" || role == "admin";
}

// "timezone_auto" to "timezoneAuto": the service answers in camelCase and takes snake_case.
QString camelCase(const QString& key) {
    // The underscore is dropped and only remembered in the flag, which raises the next character:
    // in "timezone_auto" the "a" after it becomes "A". A run of underscores counts once, a
    // trailing one vanishes, and a key without any passes through unchanged, so camelCase input is
    // kept as it is.
    QString out;
    bool upper = false;
    for (const QChar c : key) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        out += upper ? c.toUpper() : c;
        upper = false;
    }
    return out;
}

// Starts from the defaults and lets each stored row replace the default of the same key or add a
// key of its own. A failed query counts as no rows, so the caller then gets the plain defaults.
// The role only decides can_edit; whether the caller may see the space must be settled before the
// call.
QJsonObject settingsOf(ServiceApp& app, const std::string& space, const std::string& role) {
    // What a space holds before anyone sets it: the pickers always have a value to show.
    QJsonObject settings{{"timezone", "Europe/Paris"},
                         {"timezoneAuto", true},
                         {"reportOn", false},
                         {"reportHour", "9"},
                         {"answerLength", "balanced"}};
    // The column order matters below: row[0] is the key and row[1] the JSON text.
    const auto rows = app.database().query("SELECT key, value FROM space_settings WHERE space = ?", {space});
    for (const auto& row : rows.value_or(std::vector<Database::Row>{})) {
        // A stored value is a bare JSON value such as true or "9", and the brackets turn it into a
        // one-element array that the document parser takes: true is read as [true] and first()
        // gives back the flag. A value that doesn't parse is passed over, and the default stays.
        const auto document =
            QJsonDocument::fromJson("[" + QByteArray::fromStdString(Database::text(row[1])) + "]");
        if (document.isArray() && !document.array().isEmpty())
            settings.insert(text(row[0]), document.array().first());
    }
    QJsonObject reply{{"settings", settings}, {"can_edit", mayEdit(role)}};
    // This must come after the settings are in the reply: it reads them back out, changes some of
    // them for the client and puts them in again.
    addSpaceFacts(app, space, reply);
    return reply;
}

// Reads the columns by position, so the SELECT in GET /api/routines must keep the order id, title,
// when_text, lands, team, paused, last_label, last_at.
QJsonObject routineObject(const Database::Row& row, bool canEdit) {
    QJsonObject routine{{"id", text(row[0])},
                        {"title", text(row[1])},
                        {"when", text(row[2])},
                        {"lands", text(row[3])},
                        {"team", Database::integer(row[4]) != 0},
                        {"paused", Database::integer(row[5]) != 0},
                        {"can_edit", canEdit}};
    // A routine that has not run has no last_at, and "last" is then null whatever the label holds.
    // With a time, it is an object with the label and that time.
    routine.insert("last", std::holds_alternative<std::nullptr_t>(row[7])
                               ? QJsonValue()
                               : QJsonValue(QJsonObject{{"label", text(row[6])}, {"at", text(row[7])}}));
    return routine;
}

void addSettingsPaths(ServiceApp& app) {
    app.server().Get("/api/settings", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto space = spaceOf(app, request, account);
        const auto role = roleIn(app, space, account);
        if (!role)
            return ServiceApp::sendError(response, 404, "Not found");
        ServiceApp::sendJson(response, 200, settingsOf(app, space, *role));
    });

    app.server().Put("/api/settings", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        auto changes = jsonObject(request.body);
        if (!changes)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        // This comes before the space and role are looked up: a body holding "welcome" is handed
        // over whole, and none of its keys reach the settings table through the code below.
        if (changes->contains("welcome"))
            return answerWelcome(app, account, *changes, response);
        const auto space = spaceOf(app, request, account);
        const auto role = roleIn(app, space, account);
        if (!role)
            return ServiceApp::sendError(response, 404, "Not found");
        if (!mayEdit(*role))
            return ServiceApp::sendError(response, 403, "Only the space's admins can change its settings.");
        // Takes "name" and "handle" out of the changes, so it has to run before the loop below,
        // which would otherwise store them as ordinary settings. A refusal with words is the
        // caller's mistake and gives 400; one without words means a write failed and gives 500.
        if (QString refusal; !takeSpaceFacts(app, space, *changes, refusal))
            return ServiceApp::sendError(
                response, refusal.isEmpty() ? 500 : 400,
                refusal.isEmpty() ? QStringLiteral("The settings could not be saved.") : refusal);
        std::vector<std::vector<Database::Value>> rows;
        for (auto it = changes->begin(); it != changes->end(); ++it) {
            QJsonValue given = it.value();
            // The zone's flag arrives as text: empty for the automatic zone, "off" for one the user picked.
            if (it.key() == QLatin1String("timezone_auto") && given.isString()) {
                // The empty text, "1" and "true" in any case become the flag true; other text,
                // "off" among it, becomes false. A value that is already a JSON flag never enters
                // this branch.
                const QString flag = given.toString().trimmed();
                given = flag.isEmpty() || flag == QLatin1String("1") ||
                        flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            }
            // Written back as the value's own JSON text, inside a one-element array.
            const QByteArray value = QJsonDocument(QJsonArray{given}).toJson(QJsonDocument::Compact);
            // The text [“balanced”] loses its first and last byte and leaves "balanced" with its
            // quotes, which settingsOf can wrap again. This needs the compact form, where the
            // brackets are the very first and last bytes.
            rows.push_back(
                {space, camelCase(it.key()).toStdString(), value.mid(1, value.size() - 2).toStdString()});
        }
        if (!app.database().execEach(
                "INSERT OR REPLACE INTO space_settings (space, key, value) VALUES (?, ?, ?)", rows))
            return ServiceApp::sendError(response, 500, "The settings could not be saved.");
        // The reply is read back from the database, not echoed from the body, so the caller gets
        // the camelCase names and the defaults of the keys it did not send.
        ServiceApp::sendJson(response, 200, settingsOf(app, space, *role));
    });
}

// A picture is written and removed by its kind, "avatar" or "logo", but fetched by its random id.
// ownerOf turns the kind into the owner stored in the row, or sends the refusal itself and returns
// none.
void addMediaPaths(ServiceApp& app) {
    // The owner of a picture: the account for its avatar, the space for its logo (admins only).
    const auto ownerOf = [&app](const httplib::Request& request, httplib::Response& response,
                                const std::string& what) -> std::optional<std::string> {
        const auto account = app.accountOf(request).value_or("");
        // An avatar belongs to the account alone, so no space or role is looked up for it.
        if (what == "avatar")
            return account;
        // Unknown kinds stop here, which keeps the "what" column to the two known words.
        if (what != "logo") {
            ServiceApp::sendError(response, 404, "Not found");
            return std::nullopt;
        }
        const auto space = spaceOf(app, request, account);
        const auto role = roleIn(app, space, account);
        if (!role) {
            ServiceApp::sendError(response, 404, "That space is not one of yours.");
            return std::nullopt;
        }
        if (!mayEdit(*role)) {
            ServiceApp::sendError(response, 403, "Only the space's admins can change its logo.");
            return std::nullopt;
        }
        // The prefix keeps a space's logo apart from an account's avatar in the one owner column.
        // The query behind /api/pictures builds the same text with 'space:' || workspace, so a
        // change here must be made there too.
        return "space:" + space;
    };

    // ownerOf is captured by value because the local lambda is gone when a request arrives. The
    // app is held by reference and must outlive the server's handlers.
    app.server().Put(R"(/api/media/([^/]+))", [&app, ownerOf](const httplib::Request& request,
                                                              httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const std::string what = request.matches[1];
        const auto owner = ownerOf(request, response, what);
        if (!owner)
            return;
        const auto& body = request.body;
        // The content type must match exactly, without parameters, and the body must begin with FF
        // D8, the marker that opens a JPEG. The size is tested first, so the two byte reads stay
        // in range, and the casts matter because a signed char would hold FF as -1 and never equal
        // 0xFF.
        if (request.get_header_value("Content-Type") != "image/jpeg" || body.size() < 4 ||
            body.size() > maxPictureBytes || static_cast<unsigned char>(body[0]) != 0xFF ||
            static_cast<unsigned char>(body[1]) != 0xD8)
            return ServiceApp::sendError(response, 400, "That picture isn't a JPEG image.");
        // Each upload gets a new id, and the replaced row takes its old id with it. The old
        // address then answers 404, and the new "src" cannot be confused with a copy of the
        // earlier picture a client has cached.
        const auto id = ServiceApp::randomKey();
        // The bytes column is text, so the picture is kept as base64 and decoded again when it is
        // served.
        const auto encoded = QByteArray::fromStdString(body).toBase64().toStdString();
        if (!app.database().exec("INSERT OR REPLACE INTO media (id, owner, what, bytes) VALUES (?, ?, ?, ?)",
                                 {id, *owner, what, encoded}))
            return ServiceApp::sendError(response, 500, "The picture could not be saved.");
        ServiceApp::sendJson(
            response, 200, QJsonObject{{"ok", true}, {"src", QString::fromStdString("/api/pictures/" + id)}});
    });

    app.server().Delete(R"(/api/media/([^/]+))", [&app, ownerOf](const httplib::Request& request,
                                                                 httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const std::string what = request.matches[1];
        const auto owner = ownerOf(request, response, what);
        if (!owner)
            return;
        // With no picture there, the statement matches no row and the answer is still ok, so a
        // repeated delete does no harm.
        app.database().exec("DELETE FROM media WHERE owner = ? AND what = ?", {*owner, what});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // A picture is seen by those who share a space with its owner: an account's own and its fellow members'
    // avatars, the logos of the caller's spaces.
    app.server().Get(
        R"(/api/pictures/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!app.authorised(request, response))
                return;
            const auto account = app.accountOf(request).value_or("");
            const auto rows = app.database().query(
                "SELECT bytes FROM media WHERE id = ? AND (owner = ? OR owner IN (SELECT 'space:' || "
                "workspace FROM "
                "members WHERE account = ?) OR owner IN (SELECT o.account FROM members o JOIN members m ON "
                "m.workspace = o.workspace WHERE m.account = ?))",
                {std::string(request.matches[1]), account, account, account});
            // The right to see the picture is part of the query itself, so one the caller may not
            // see gives no row and gets the same 404 as an id that doesn't exist.
            if (!rows || rows->empty())
                return ServiceApp::sendError(response, 404, "Not found");
            const auto bytes =
                QByteArray::fromBase64(QByteArray::fromStdString(Database::text(rows->front()[0])));
            response.set_content(bytes.toStdString(), "image/jpeg");
        });
}

// These paths belong to the account, not to a space, so no role is asked. The passkey and token
// queries all filter by the caller's account id instead, and that filter must stay in any new one.
void addAccountPaths(ServiceApp& app) {
    app.server().Get("/api/auth/passkeys", [&app](const httplib::Request& request,
                                                  httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto rows = app.database().query(
            "SELECT id, name, created_at, last_used_at FROM passkeys WHERE account = ? ORDER BY created_at",
            {app.accountOf(request).value_or("")});
        QJsonArray passkeys;
        // A passkey that was never used has a null last_used_at, which is passed on as JSON null
        // and not as an empty text.
        for (const auto& row : rows.value_or(std::vector<Database::Row>{}))
            passkeys.append(QJsonObject{{"id", text(row[0])},
                                        {"name", text(row[1])},
                                        {"created_at", text(row[2])},
                                        {"last_used_at", std::holds_alternative<std::nullptr_t>(row[3])
                                                             ? QJsonValue()
                                                             : QJsonValue(text(row[3]))}});
        ServiceApp::sendJson(response, 200, QJsonObject{{"passkeys", passkeys}});
    });

    app.server().Delete(R"(/api/auth/passkeys/([^/]+))", [&app](const httplib::Request& request,
                                                                httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const std::string id = request.matches[1];
        // The lookup is what gives the 404, since a DELETE that matches nothing is no error. Both
        // statements carry the account, so another account's passkey id reads as missing.
        const auto found =
            app.database().query("SELECT id FROM passkeys WHERE id = ? AND account = ?", {id, account});
        if (!found || found->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        app.database().exec("DELETE FROM passkeys WHERE id = ? AND account = ?", {id, account});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // This service cannot check a platform passkey: the options name another relying party, so the app
    // hands the registration to the account page in the browser.
    app.server().Post("/api/auth/passkey/register/options", [&app](const httplib::Request& request,
                                                                   httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"rpId", "127.0.0.1"},
                                         {"challenge", QString::fromStdString(ServiceApp::randomKey())},
                                         {"userId", "bG9jYWw"}});
    });
    // The page is fixed text with nothing of an account in it, and it is served without asking who
    // calls.
    app.server().Get("/settings/account", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            htmlPage("Your account", "<p>Passkeys are added from a browser that supports them.</p>"),
            "text/html; charset=utf-8");
    });

    // The devices are the account's device tokens; a token's row number is its identifier, never the token.
    app.server().Get("/api/devices", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto rows = app.database().query(
            "SELECT rowid, device, created_at FROM tokens WHERE account = ? ORDER BY created_at, rowid",
            {app.accountOf(request).value_or("")});
        QJsonArray devices;
        // The row number goes out as text and comes back in the path of the DELETE below. "os" and
        // "app_version" are fixed values, and last_seen_at carries the token's created_at with its
        // space replaced, so "2026-03-02 09:00:00" becomes "2026-03-02T09:00:00".
        for (const auto& row : rows.value_or(std::vector<Database::Row>{}))
            devices.append(QJsonObject{{"id", QString::number(Database::integer(row[0]))},
                                       {"device_name", text(row[1])},
                                       {"os", "Linux"},
                                       {"app_version", ""},
                                       {"last_seen_at", text(row[2]).replace(' ', 'T')}});
        ServiceApp::sendJson(response, 200, QJsonObject{{"devices", devices}});
    });

    app.server().Delete(R"(/api/devices/([^/]+))", [&app](const httplib::Request& request,
                                                          httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        bool number = false;
        // Text that is no number, or one too large for 64 bits, gives 0 and leaves the flag false.
        // The query still runs with that 0, so the test of the flag below is what refuses the
        // request.
        const qint64 row = QString::fromStdString(request.matches[1]).toLongLong(&number);
        const auto account = app.accountOf(request).value_or("");
        const auto found = app.database().query("SELECT rowid FROM tokens WHERE rowid = ? AND account = ?",
                                                {std::int64_t(row), account});
        if (!number || !found || found->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        app.database().exec("DELETE FROM tokens WHERE rowid = ? AND account = ?",
                            {std::int64_t(row), account});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });
}

// Listing is open to anyone with a role in the space. Pausing and deleting go through the editable
// check, which ties the routine to the space before anything is written.
void addRoutinePaths(ServiceApp& app) {
    app.server().Get("/api/routines", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto space = spaceOf(app, request, account);
        const auto role = roleIn(app, space, account);
        if (!role)
            return ServiceApp::sendError(response, 404, "Not found");
        const auto rows =
            app.database().query("SELECT id, title, when_text, lands, team, paused, last_label, last_at "
                                 "FROM routines WHERE space = ? ORDER BY title",
                                 {space});
        QJsonArray routines;
        // can_edit comes from the caller's role in the space, so it is the same for each routine
        // in one reply.
        for (const auto& row : rows.value_or(std::vector<Database::Row>{}))
            routines.append(routineObject(row, mayEdit(*role)));
        ServiceApp::sendJson(response, 200, QJsonObject{{"routines", routines}});
    });

    // A routine of a space the account may edit; none with the refusal filled in.
    const auto editable = [&app](const httplib::Request& request, httplib::Response& response) -> bool {
        const auto account = app.accountOf(request).value_or("");
        const auto space = spaceOf(app, request, account);
        const auto role = roleIn(app, space, account);
        // Asking for the id together with the space is what lets the later UPDATE and DELETE name
        // the routine by its id alone.
        const auto found = app.database().query("SELECT id FROM routines WHERE id = ? AND space = ?",
                                                {std::string(request.matches[1]), space});
        // The 404 comes before the 403: someone without a role learns nothing of whether the
        // routine exists, and only a member of its space is told that the right to edit is
        // lacking.
        if (!role || !found || found->empty()) {
            ServiceApp::sendError(response, 404, "Not found");
            return false;
        }
        if (!mayEdit(*role)) {
            ServiceApp::sendError(response, 403, "Only the space's admins can change its routines.");
            return false;
        }
        return true;
    };

    app.server().Patch(R"(/api/routines/([^/]+))", [&app, editable](const httplib::Request& request,
                                                                    httplib::Response& response) {
        // The order of the two checks matters: editable is not run once the sign-in check has
        // failed, so no second answer is written over the first.
        if (!app.authorised(request, response) || !editable(request, response))
            return;
        const auto body = jsonObject(request.body);
        // Only a real JSON flag passes; 1, "true" and a missing key are refused. Other keys in the
        // body are ignored, so pausing is the one change this path makes.
        if (!body || !body->value("paused").isBool())
            return ServiceApp::sendError(response, 400, "\"paused\" must be true or false.");
        // The flag is stored as 1 or 0, and routineObject reads anything but 0 as paused.
        app.database().exec("UPDATE routines SET paused = ? WHERE id = ?",
                            {std::int64_t(body->value("paused").toBool()), std::string(request.matches[1])});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Delete(R"(/api/routines/([^/]+))", [&app, editable](const httplib::Request& request,
                                                                     httplib::Response& response) {
        if (!app.authorised(request, response) || !editable(request, response))
            return;
        app.database().exec("DELETE FROM routines WHERE id = ?", {std::string(request.matches[1])});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });
}

} // namespace

// Returns false with the error filled in when a table or a seed fails, and then no path has been
// added. The space_settings table made here is also read and written by the report code in
// SpaceTabRoutes.cpp.
bool addSettingsRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    // After the first failure the && skips every later statement, so lastError still speaks of the
    // one that failed.
    bool made = true;
    for (const char* table : settingsSchema)
        made = made && db.exec(table);
    const std::string local = ServiceApp::localAccount;
    // The fixed id together with OR IGNORE means that running this again cannot add a second copy
    // of the passkey.
    made = made && seedOnce(db, "passkeys", "passkeys", [&] {
               return db.exec("INSERT OR IGNORE INTO passkeys (id, account, name, created_at, last_used_at) "
                              "VALUES (?, ?, ?, ?, ?)",
                              {std::string("pk-local-1"), local, std::string("This computer's keyring"),
                               std::string("2026-03-03T09:00:00Z"), nullptr});
           });
    // Both routines belong to the space "personal-local", so no other space lists them. The second
    // starts paused and without a last run, which shows the client the null form of "last".
    made = made && seedOnce(db, "routines", "routines", [&] {
               return db.execEach(
                   "INSERT OR IGNORE INTO routines (id, space, title, when_text, lands, team, paused, "
                   "last_label, last_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {{std::string("rt-monday"), std::string("personal-local"), std::string("Monday plan"),
                     std::string("Every Monday at 9:00"), std::string("Chat"), std::int64_t(0),
                     std::int64_t(0), std::string("Sent"), std::string("2026-03-02T09:00:00Z")},
                    {std::string("rt-friday"), std::string("personal-local"), std::string("Friday wrap-up"),
                     std::string("Every Friday at 17:00"), std::string("Chat"), std::int64_t(0),
                     std::int64_t(1), std::string(), nullptr}});
           });
    if (!made) {
        error = "Cannot set up the settings tables: " + db.lastError();
        return false;
    }
    addSettingsPaths(app);
    addMediaPaths(app);
    addAccountPaths(app);
    addRoutinePaths(app);
    return true;
}

} // namespace nolvar::service
