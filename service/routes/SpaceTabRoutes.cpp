/*
 * Answers for the members of a workspace, leaving one, a space's dictionary and its daily report,
 * and supplies the settings routes with the name, handle and Slack facts of a space. Handlers that
 * work on one space begin with memberSpace, which takes the space from a request header and
 * returns it with the caller's role, or has already sent the refusal. The report's choices live in
 * space_settings, a table this code uses but doesn't create, so it must exist before requests
 * arrive. addSpaceTabRoutes makes the tables and adds the member and report paths, while
 * answerSpaceLexicon handles a whole dictionary request for its caller.
 */
#include "SpaceTabRoutes.h"

#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "IntegrationSeed.h"
#include "RouteKit.h"
#include "Spaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>

#include <httplib.h>

// The space tabs of the settings: a workspace's members and leaving it, a space's dictionary, its daily
// report's channels and preview, and what the settings reply adds for them.
namespace nolvar::service {

namespace {

// The space_lexicon table has no key on purpose of its use: equal entries may stand side by side,
// and the rowid gives both their order and the one that removeOne picks. The other three allow one
// row per account, per workspace, and per channel id within a space.
const char* const spaceTabSchema[] = {R"(
CREATE TABLE IF NOT EXISTS account_presence (
    account TEXT PRIMARY KEY,
    last_seen_at TEXT,
    time_zone TEXT NOT NULL DEFAULT ''
))",
                                      R"(
CREATE TABLE IF NOT EXISTS workspace_founders (
    workspace TEXT PRIMARY KEY,
    account TEXT NOT NULL
))",
                                      R"(
CREATE TABLE IF NOT EXISTS space_lexicon (
    space TEXT NOT NULL,
    kind TEXT NOT NULL,
    heard TEXT NOT NULL,
    meant TEXT NOT NULL DEFAULT ''
))",
                                      R"(
CREATE TABLE IF NOT EXISTS report_channels (
    space TEXT NOT NULL,
    id TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (space, id)
))"};

const char* const spaceHeader = "X-Nolvar-Space";
// Takes an optional so that a missing role simply counts as no right to edit.
bool mayEditAs(const std::optional<std::string>& role) {
    return role && (*role == "owner" || *role == "admin");
}

// The space named by the header and the caller's role in it; none (with the refusal sent) otherwise.
std::optional<std::pair<std::string, std::string>>
memberSpace(ServiceApp& app, const httplib::Request& request, httplib::Response& response) {
    // The sign-in check has to come first, because the account read below decides the role.
    if (!app.authorised(request, response))
        return std::nullopt;
    const auto account = app.accountOf(request).value_or("");
    const std::string space = request.get_header_value(spaceHeader);
    const auto role = roleIn(app, space, account);
    // A missing header gives an empty name, which is refused just like a space the caller has no
    // role in. There is no falling back to the account's current space, so a client must always
    // name the one it means.
    if (space.empty() || !role) {
        ServiceApp::sendError(response, 404, "That space is not one of yours.");
        return std::nullopt;
    }
    return std::pair{space, *role};
}

// Asking can also write: the first call for a space may add its starting connections, even from a
// plain GET. If that or the query fails, the answer is false, as if Slack were not linked.
bool slackLinked(ServiceApp& app, const std::string& space) {
    // The space's first connections are the ones the integrations start it with.
    if (!seedIntegrations(app.database(), space))
        return false;
    const auto rows =
        app.database().query("SELECT 1 FROM connections WHERE kind = 'slack' AND space = ? LIMIT 1", {space});
    return rows && !rows->empty();
}

// Gives none when the query fails, when there is no such row, or when its text is not JSON, so the
// caller can supply its own default with value_or. The value is wrapped in brackets to be parsed,
// the same way settingsOf does it.
std::optional<QJsonValue> storedSetting(ServiceApp& app, const std::string& space, const std::string& key) {
    const auto rows =
        app.database().query("SELECT value FROM space_settings WHERE space = ? AND key = ?", {space, key});
    if (!rows || rows->empty())
        return std::nullopt;
    const auto document =
        QJsonDocument::fromJson("[" + QByteArray::fromStdString(Database::text(rows->front()[0])) + "]");
    if (!document.isArray() || document.array().isEmpty())
        return std::nullopt;
    return document.array().first();
}

// The key is stored as given, without the change to camelCase that PUT /api/settings makes, so
// callers must pass the final form, such as "reportChannel". The brackets of the one-element array
// are cut off to match what storedSetting expects.
void storeSetting(ServiceApp& app, const std::string& space, const std::string& key,
                  const QJsonValue& value) {
    const QByteArray encoded = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    app.database().exec("INSERT OR REPLACE INTO space_settings (space, key, value) VALUES (?, ?, ?)",
                        {space, key, encoded.mid(1, encoded.size() - 2).toStdString()});
}

// ---- Members --------------------------------------------------------------------------------------------

// The zone the account's profile sets (its personal space's); else the one last seen from.
QString profileZone(ServiceApp& app, const std::string& account, const QString& seenIn) {
    // Only a zone that was really stored counts here, not the default the settings reply would
    // show. Without a personal space, or with an empty zone, the place last seen is used, and that
    // may itself be empty.
    const std::string personal = spacesOf(app, account).personal;
    const auto zone = personal.empty() ? std::nullopt : storedSetting(app, personal, "timezone");
    return zone && !zone->toString().isEmpty() ? zone->toString() : seenIn;
}

QJsonObject membersOf(ServiceApp& app, const std::string& space, const std::string& role) {
    auto& db = app.database();
    const auto founder = db.query("SELECT account FROM workspace_founders WHERE workspace = ?", {space});
    // Without a founder row this stays empty, and no member with an id is then marked as the
    // founder.
    const std::string founderId = founder && !founder->empty() ? Database::text(founder->front()[0]) : "";
    // The LEFT JOIN keeps members who have no presence row; a plain join would drop them from the
    // list. The inner SELECT gives at most one avatar, since media allows one per owner and kind,
    // and null when there is none. People with the same name are ordered by when they joined.
    const auto rows = db.query("SELECT a.id, a.name, a.email, m.role, p.last_seen_at, p.time_zone, "
                               "(SELECT id FROM media WHERE owner = a.id AND what = 'avatar') "
                               "FROM members m JOIN accounts a ON a.id = m.account "
                               "LEFT JOIN account_presence p ON p.account = a.id "
                               "WHERE m.workspace = ? ORDER BY a.name, m.rowid",
                               {space});
    QJsonArray members;
    for (const auto& row : rows.value_or(std::vector<Database::Row>{})) {
        const bool seen = !std::holds_alternative<std::nullptr_t>(row[4]);
        const bool picture = !std::holds_alternative<std::nullptr_t>(row[6]);
        // A member never seen gets null for last_seen_at, and one without a picture gets an empty
        // avatar. The picture's path ends in the media id that GET /api/pictures looks up.
        members.append(QJsonObject{{"id", text(row[0])},
                                   {"name", text(row[1])},
                                   {"email", text(row[2])},
                                   {"role", text(row[3])},
                                   {"last_seen_at", seen ? QJsonValue(text(row[4])) : QJsonValue()},
                                   {"time_zone", profileZone(app, Database::text(row[0]), text(row[5]))},
                                   {"avatar", picture ? "/api/pictures/" + text(row[6]) : QString()},
                                   {"founder", Database::text(row[0]) == founderId}});
    }
    return QJsonObject{{"members", members}, {"can_edit", mayEditAs(role)}};
}

// Reading the list needs only membership, while adding, changing and removing people need the
// right to edit. Leaving is separate, since members do that for themselves.
void addMemberPaths(ServiceApp& app) {
    app.server().Get("/api/members", [&app](const httplib::Request& request, httplib::Response& response) {
        const auto found = memberSpace(app, request, response);
        if (!found)
            return;
        ServiceApp::sendJson(response, 200, membersOf(app, found->first, found->second));
    });

    app.server().Post("/api/members", [&app](const httplib::Request& request, httplib::Response& response) {
        const auto found = memberSpace(app, request, response);
        if (!found)
            return;
        if (!mayEditAs(found->second))
            return ServiceApp::sendError(response, 403, "Only the workspace's owners can add people.");
        const auto body = jsonObject(request.body);
        // The lower case is needed because the query below compares it with lower(email), and a
        // new account is stored in that form too. A body that isn't an object gives an empty
        // address, which the next check refuses, so the body can be used freely after it.
        const QString email = body ? body->value("email").toString().trimmed().toLower() : QString();
        if (!email.contains(QLatin1Char('@')))
            return ServiceApp::sendError(response, 400, "That doesn't look like an email address.");
        // Anything but "owner", including "admin" or a missing role, quietly becomes "member"
        // here. The PATCH below is stricter and refuses words it doesn't know.
        QString role = body->value("role").toString();
        if (role != QLatin1String("owner"))
            role = QStringLiteral("member");
        auto& db = app.database();
        // An address that is already known reuses its account, so one person can belong to several
        // workspaces. Otherwise an account is made first, because the membership row needs its id.
        const auto known = db.query("SELECT id FROM accounts WHERE lower(email) = ?", {email.toStdString()});
        std::string account;
        if (known && !known->empty()) {
            account = Database::text(known->front()[0]);
        } else {
            account = "acct-" + ServiceApp::randomKey().substr(0, 10);
            // Without a name, the part of the address before the @ is used.
            QString name = body->value("name").toString().trimmed();
            if (name.isEmpty())
                name = email.section(QLatin1Char('@'), 0, 0);
            if (!db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES (?, ?, ?, ?)",
                         {account, email.toStdString(), name.toStdString(), found->first}))
                return ServiceApp::sendError(response, 500, "They could not be added.");
        }
        // A new account has no role yet, so this can only stop a person whose account was already
        // there.
        if (roleIn(app, found->first, account))
            return ServiceApp::sendError(response, 409, "They are already in the workspace.");
        if (!db.exec("INSERT INTO members (workspace, account, role) VALUES (?, ?, ?)",
                     {found->first, account, role.toStdString()}))
            return ServiceApp::sendError(response, 500, "They could not be added.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // A member of the space that the caller may change; false with the refusal sent.
    const auto changeable = [&app](const httplib::Request& request, httplib::Response& response,
                                   const std::pair<std::string, std::string>& found) {
        // The id is taken from the path, so this check fits only routes whose first match is a
        // member's id.
        const std::string id = request.matches[1];
        if (!mayEditAs(found.second)) {
            ServiceApp::sendError(response, 403, "Only the workspace's owners can change its members.");
            return false;
        }
        if (!roleIn(app, found.first, id)) {
            ServiceApp::sendError(response, 404, "They are not in the workspace.");
            return false;
        }
        // The founder can be neither given another role nor removed, not even by another owner or
        // by their own request. It comes last, so the caller is known to have the right to edit
        // and the person to be a member.
        const auto founder = app.database().query(
            "SELECT 1 FROM workspace_founders WHERE workspace = ? AND account = ?", {found.first, id});
        if (founder && !founder->empty()) {
            ServiceApp::sendError(response, 403, "The workspace's founder stays its owner.");
            return false;
        }
        return true;
    };

    app.server().Patch(R"(/api/members/([^/]+))", [&app, changeable](const httplib::Request& request,
                                                                     httplib::Response& response) {
        const auto found = memberSpace(app, request, response);
        // memberSpace and changeable each send their own refusal, and the || keeps the second from
        // running after the first has answered.
        if (!found || !changeable(request, response, *found))
            return;
        const auto body = jsonObject(request.body);
        const QString role = body ? body->value("role").toString() : QString();
        // An empty role from an unreadable body fails here as well, so no separate check of the
        // body is needed.
        if (role != QLatin1String("owner") && role != QLatin1String("member"))
            return ServiceApp::sendError(response, 400, "A role is \"member\" or \"owner\".");
        app.database().exec("UPDATE members SET role = ? WHERE workspace = ? AND account = ?",
                            {role.toStdString(), found->first, std::string(request.matches[1])});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    app.server().Delete(R"(/api/members/([^/]+))",
                        [&app, changeable](const httplib::Request& request, httplib::Response& response) {
                            const auto found = memberSpace(app, request, response);
                            if (!found || !changeable(request, response, *found))
                                return;
                            // Only the membership row goes; the account stays and can be added
                            // again by its address.
                            app.database().exec("DELETE FROM members WHERE workspace = ? AND account = ?",
                                                {found->first, std::string(request.matches[1])});
                            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                        });

    // Leaving never names a space in the header: the body says which.
    app.server().Post(
        "/api/workspaces/leave", [&app](const httplib::Request& request, httplib::Response& response) {
            // memberSpace cannot be used here because it insists on the header, so the sign-in and
            // the role are checked by hand.
            if (!app.authorised(request, response))
                return;
            const auto account = app.accountOf(request).value_or("");
            const auto body = jsonObject(request.body);
            const std::string id = body ? body->value("id").toString().toStdString() : std::string();
            auto& db = app.database();
            const auto kind = db.query("SELECT kind FROM workspaces WHERE id = ?", {id});
            // An empty id, an unknown workspace and one the caller doesn't belong to all get the
            // same 404.
            if (id.empty() || !roleIn(app, id, account) || !kind || kind->empty())
                return ServiceApp::sendError(response, 404, "This workspace is not one of yours.");
            // Besides the promise in the message, the UPDATE below relies on this: it looks for
            // the personal space among the account's memberships to make it the current one.
            if (Database::text(kind->front()[0]) == "personal")
                return ServiceApp::sendError(response, 400, "Your personal space stays yours.");
            // The membership goes first. The statement after it changes the account only if the
            // workspace just left was its current one, so leaving some other workspace doesn't
            // move the caller.
            if (!db.exec("DELETE FROM members WHERE workspace = ? AND account = ?", {id, account}))
                return ServiceApp::sendError(response, 500, "You could not leave the workspace.");
            // An account never stays in a workspace it left: its personal space becomes its current one.
            db.exec("UPDATE accounts SET workspace = (SELECT w.id FROM workspaces w JOIN members m ON "
                    "m.workspace = w.id WHERE m.account = accounts.id AND w.kind = 'personal' LIMIT 1) "
                    "WHERE id = ? AND workspace = ?",
                    {account, id});
            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        });
}

// ---- The space's dictionary -----------------------------------------------------------------------------

QJsonObject lexiconOf(ServiceApp& app, const std::string& space) {
    // Entries come out in the order they were added. Whatever is not of the kind "word" is listed
    // as a correction, with what was heard and what was meant.
    QJsonArray words;
    QJsonArray corrections;
    const auto rows = app.database().query(
        "SELECT kind, heard, meant FROM space_lexicon WHERE space = ? ORDER BY rowid", {space});
    for (const auto& row : rows.value_or(std::vector<Database::Row>{})) {
        if (Database::text(row[0]) == "word")
            words.append(text(row[1]));
        else
            corrections.append(QJsonObject{{"heard", text(row[1])}, {"meant", text(row[2])}});
    }
    return QJsonObject{{"words", words}, {"corrections", corrections}};
}

// Removes the first entry of a kind with that text: of two equal entries, one goes.
void removeOne(Database& db, const std::string& space, const char* kind, const std::string& heard) {
    // Deleting by text alone would take every equal entry, so the inner SELECT picks the oldest
    // row first. The text must match exactly, and when nothing does, no row is removed.
    db.exec("DELETE FROM space_lexicon WHERE rowid = (SELECT rowid FROM space_lexicon WHERE space = ? AND "
            "kind = ? AND heard = ? ORDER BY rowid LIMIT 1)",
            {space, std::string(kind), heard});
}

// ---- The daily report -----------------------------------------------------------------------------------

QJsonObject previewOf(ServiceApp& app, const std::string& space) {
    auto& db = app.database();
    QJsonArray lines;
    const auto members = db.query("SELECT COUNT(*) FROM members WHERE workspace = ?", {space});
    const auto count = members && !members->empty() ? Database::integer(members->front()[0]) : 0;
    // A space with a single member, or a failed count, gets no line about people.
    if (count > 1)
        lines.append(QStringLiteral("%1 people in the workspace today.").arg(count));
    // These two fallbacks, "Europe/Paris" and "9", repeat the defaults in settingsOf. If they
    // drift apart, the preview shows another time than the settings do.
    const QString zone =
        storedSetting(app, space, "timezone").value_or(QJsonValue("Europe/Paris")).toString();
    const QJsonValue hourValue = storedSetting(app, space, "reportHour").value_or(QJsonValue("9"));
    // The hour is accepted both as text, the way the default is written, and as a JSON number.
    const int hour = hourValue.isString() ? hourValue.toString().toInt() : hourValue.toInt();
    // An unknown zone or an hour out of range gives an invalid time, and the line is left out. The
    // zone's time is worked out from the instant and not from the chosen hour, so on a day when
    // the clocks skip that hour the line shows when the report really goes out.
    const QDateTime due = reportSendsAt(QDate::currentDate(), hour, zone);
    if (due.isValid())
        lines.append(QStringLiteral("Goes out at %1 HQ time (%2 UTC).")
                         .arg(due.toTimeZone(QTimeZone(zone.toUtf8())).toString(QStringLiteral("HH:mm")),
                              due.toUTC().toString(QStringLiteral("HH:mm"))));
    const bool slack = slackLinked(app, space);
    QJsonArray slackLines;
    if (slack)
        slackLines.append(QStringLiteral("Nothing new in the channels since yesterday."));
    // Slack is always listed, with "ok" false and no lines when it isn't linked, so the client can
    // show it either way.
    QJsonArray products{QJsonObject{{"label", "Slack"}, {"ok", slack}, {"lines", slackLines}}};
    return QJsonObject{{"lines", lines}, {"products", products}};
}

void addReportPaths(ServiceApp& app) {
    app.server().Get(
        "/api/report/channels", [&app](const httplib::Request& request, httplib::Response& response) {
            const auto found = memberSpace(app, request, response);
            if (!found)
                return;
            // The channels are only of use with a Slack connection, so its absence is answered
            // before the table is read, with a status the client can tell from an empty list.
            if (!slackLinked(app, found->first))
                return ServiceApp::sendError(response, 409, "Link Slack first.");
            QJsonArray channels;
            const auto rows = app.database().query(
                "SELECT id, name FROM report_channels WHERE space = ? ORDER BY name", {found->first});
            for (const auto& row : rows.value_or(std::vector<Database::Row>{}))
                channels.append(QJsonObject{{"id", text(row[0])}, {"name", text(row[1])}});
            ServiceApp::sendJson(response, 200, QJsonObject{{"channels", channels}});
        });

    // The empty object makes "#daily" (or takes the one there is); else the channel named by its id.
    app.server().Post("/api/report/channel", [&app](const httplib::Request& request,
                                                    httplib::Response& response) {
        const auto found = memberSpace(app, request, response);
        if (!found)
            return;
        if (!mayEditAs(found->second))
            return ServiceApp::sendError(response, 403, "Only the space's admins can choose the channel.");
        if (!slackLinked(app, found->first))
            return ServiceApp::sendError(response, 409, "Link Slack first.");
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        auto& db = app.database();
        // A "channel" that isn't text becomes an empty id, and the lookup further down then
        // answers 404 unless a channel has such an id.
        std::string id = body->value("channel").toString().toStdString();
        // The test is whether the key is there, not whether it holds something: {} asks for
        // "daily", while an empty "channel" doesn't.
        if (!body->contains("channel")) {
            const auto daily =
                db.query("SELECT id FROM report_channels WHERE space = ? AND name = 'daily'", {found->first});
            if (daily && !daily->empty()) {
                id = Database::text(daily->front()[0]);
            } else {
                // The new id is stored at once, so the shared lookup below finds it like any
                // other. If the insert failed, that lookup finds nothing and the request ends in a
                // 404.
                id = "C" + ServiceApp::randomKey().substr(0, 8);
                db.exec("INSERT INTO report_channels (space, id, name) VALUES (?, ?, 'daily')",
                        {found->first, id});
            }
        }
        // The id is checked against this space, so a channel of another space cannot be chosen,
        // and the name is taken from the table and not from the request.
        const auto channel =
            db.query("SELECT id, name FROM report_channels WHERE space = ? AND id = ?", {found->first, id});
        if (!channel || channel->empty())
            return ServiceApp::sendError(response, 404, "That channel is not there any more.");
        // The id and the name are kept as two settings, so the settings reply carries both without
        // a look at the channel table.
        storeSetting(app, found->first, "reportChannel", text(channel->front()[0]));
        storeSetting(app, found->first, "reportChannelName", text(channel->front()[1]));
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"ok", true},
                                         {"channel", QJsonObject{{"id", text(channel->front()[0])},
                                                                 {"name", text(channel->front()[1])}}}});
    });

    app.server().Get("/api/report/preview",
                     [&app](const httplib::Request& request, httplib::Response& response) {
                         const auto found = memberSpace(app, request, response);
                         if (!found)
                             return;
                         ServiceApp::sendJson(response, 200, previewOf(app, found->first));
                     });
}

} // namespace

// Gives the UTC instant at which the wall clock in the zone shows the hour: 9 in "Europe/Paris" is
// 08:00 UTC in winter and 07:00 in summer. An unknown zone, an invalid day or an hour outside 0 to
// 23 gives an invalid QDateTime, which callers must test with isValid.
QDateTime reportSendsAt(const QDate& day, int hour, const QString& zone) {
    const QTimeZone hq(zone.toUtf8());
    if (!hq.isValid() || hour < 0 || hour > 23 || !day.isValid())
        return {};
    QDateTime local(day, QTime(hour, 0), hq);
    // A wall time that the change of clocks skipped is moved on by Qt; the instant is what it gives.
    return local.toUTC();
}

// Changes the reply in place and expects "settings" to be in it already. If the workspace has no
// row, name and handle are left out and not sent empty.
void addSpaceFacts(ServiceApp& app, const std::string& space, QJsonObject& reply) {
    const auto rows = app.database().query("SELECT name, handle FROM workspaces WHERE id = ?", {space});
    if (rows && !rows->empty()) {
        reply.insert("name", text(rows->front()[0]));
        reply.insert("handle", text(rows->front()[1]));
    }
    reply.insert("slack", slackLinked(app, space));
    // This is a copy, so nothing below shows in the reply until it is put back at the end.
    QJsonObject settings = reply.value("settings").toObject();
    // The switches are written as "" for on and "off" for off, and read back as flags.
    for (const char* key : {"general", "openai", "claude"}) {
        // A key that was never set is not a string and stays absent, and a value already stored as
        // a flag is left alone. Of the texts, only "off" becomes false.
        const QJsonValue value = settings.value(key);
        if (value.isString())
            settings.insert(key, value.toString() != QLatin1String("off"));
    }
    // take removes the stored name as it hands over the value, so the client sees "length" and no
    // "answerLength". The table keeps the stored name.
    if (settings.contains("answerLength"))
        settings.insert("length", settings.take("answerLength"));
    reply.insert("settings", settings);
}

// Returns true when there was nothing to do or the facts were taken. On false, a filled error is a
// refusal to show the caller, and an empty one means the name could not be written.
bool takeSpaceFacts(ServiceApp& app, const std::string& space, QJsonObject& changes, QString& error) {
    const bool name = changes.contains("name");
    const bool handle = changes.contains("handle");
    if (!name && !handle)
        return true;
    // Taking the keys out keeps them from being saved as settings afterwards. Whether each was
    // sent had to be noted before this, since a missing key and an empty text look the same from
    // here on.
    const QString newName = changes.take("name").toString().trimmed();
    const QString newHandle = changes.take("handle").toString();
    if (name && newName.isEmpty()) {
        error = QStringLiteral("Give the workspace a name.");
        return false;
    }
    auto& db = app.database();
    if (name && !db.exec("UPDATE workspaces SET name = ? WHERE id = ?", {newName.toStdString(), space}))
        return false;
    if (handle) {
        // Many workspaces may have no handle, so the empty one never counts as taken. The
        // workspace's own row is left out, which lets it send its present handle again.
        const auto taken = db.query("SELECT 1 FROM workspaces WHERE handle = ? AND id != ? AND handle != ''",
                                    {newHandle.toStdString(), space});
        if (taken && !taken->empty()) {
            error = QStringLiteral("Another workspace has that handle.");
            return false;
        }
        db.exec("UPDATE workspaces SET handle = ? WHERE id = ?", {newHandle.toStdString(), space});
    }
    return true;
}

// Every request that is not a GET is treated as a change. One body can hold up to four lists, and
// a list that is missing reads as empty and does nothing. Membership is enough here, whatever the
// role.
void answerSpaceLexicon(ServiceApp& app, const httplib::Request& request, httplib::Response& response) {
    const auto found = memberSpace(app, request, response);
    if (!found)
        return;
    if (request.method == "GET")
        return ServiceApp::sendJson(response, 200, lexiconOf(app, found->first));
    const auto body = jsonObject(request.body);
    if (!body)
        return ServiceApp::sendError(response, 400, "The change must be a JSON object.");
    auto& db = app.database();
    const std::string& space = found->first;
    // Blank words are skipped, but the others are stored just as sent, with any spaces around
    // them, so removing one needs the same text.
    for (const auto& word : body->value("add_words").toArray())
        if (!word.toString().trimmed().isEmpty())
            db.exec("INSERT INTO space_lexicon (space, kind, heard) VALUES (?, 'word', ?)",
                    {space, word.toString().toStdString()});
    // Removals run after the additions: a word sent in both lists is added and then one entry of
    // it goes, the oldest, which leaves as many as before.
    for (const auto& word : body->value("remove_words").toArray())
        removeOne(db, space, "word", word.toString().toStdString());
    // A correction needs both sides, and one with a blank half is passed over without an error.
    // Nothing looks for an earlier correction of the same text, so this can leave two for it;
    // rememberCorrection replaces instead.
    for (const auto& item : body->value("add_corrections").toArray()) {
        const QString heard = item.toObject().value("heard").toString();
        const QString meant = item.toObject().value("meant").toString();
        if (!heard.trimmed().isEmpty() && !meant.trimmed().isEmpty())
            db.exec("INSERT INTO space_lexicon (space, kind, heard, meant) VALUES (?, 'correction', ?, ?)",
                    {space, heard.toStdString(), meant.toStdString()});
    }
    // Corrections are removed by what was heard alone, whatever they were meant to become.
    for (const auto& heard : body->value("remove_corrections").toArray())
        removeOne(db, space, "correction", heard.toString().toStdString());
    // The whole dictionary is read again, so the reply also shows the client which of its entries
    // were skipped.
    ServiceApp::sendJson(response, 200, lexiconOf(app, space));
}

// Leaves exactly one correction for the heard text when it succeeds, even if several stood there
// before. The delete and the insert share one transaction, whose callback gives false as soon as
// either fails, and the insert is not tried after a failed delete.
bool rememberCorrection(ServiceApp& app, const std::string& space, const std::string& heard,
                        const std::string& meant) {
    auto& db = app.database();
    return db.transaction([&] {
        return db.exec("DELETE FROM space_lexicon WHERE space = ? AND kind = 'correction' AND heard = ?",
                       {space, heard}) &&
               db.exec("INSERT INTO space_lexicon (space, kind, heard, meant) VALUES (?, 'correction', ?, ?)",
                       {space, heard, meant});
    });
}

// Returns false with the error set if a table or the local account's presence row cannot be made,
// and adds no path in that case.
bool addSpaceTabRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    for (const char* table : spaceTabSchema)
        made = made && db.exec(table);
    // OR IGNORE leaves a row from an earlier start as it is, so neither the time nor the zone is
    // renewed here. The time is written in UTC in the form "2026-03-02T09:00:00Z", which the
    // members list passes on unchanged.
    made = made && db.exec("INSERT OR IGNORE INTO account_presence (account, last_seen_at, time_zone) VALUES "
                           "(?, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'Europe/Paris')",
                           {std::string(ServiceApp::localAccount)});
    if (!made) {
        error = "Cannot set up the space tab tables: " + db.lastError();
        return false;
    }
    addMemberPaths(app);
    addReportPaths(app);
    return true;
}

} // namespace nolvar::service
