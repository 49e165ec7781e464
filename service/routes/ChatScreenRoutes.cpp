// What the chat screen asks of the service besides the question itself: the home's suggestion chips, the
// decision on an action card and its undo, and a chat's share link.

#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "ChatCards.h"
#include "ChatStore.h"
#include "FollowUpCards.h"
#include "Owned.h"
#include "RouteKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <httplib.h>

namespace nolvar::service {

namespace {

// One row per confirmed card, keyed by the undo id the reply hands out. The account limits who may
// undo it, and the chat and card let the undo find the message again. A cancelled card gets no
// row.
const char* const decisionsSchema = R"(
CREATE TABLE IF NOT EXISTS card_decisions (
    undo_id TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    card TEXT NOT NULL,
    chat TEXT NOT NULL,
    undone INTEGER NOT NULL DEFAULT 0
))";
// The chat is the primary key, so a chat has at most one link. An end that never comes is stored
// as an empty string.
const char* const sharesSchema = R"(
CREATE TABLE IF NOT EXISTS chat_shares (
    chat TEXT PRIMARY KEY,
    token TEXT NOT NULL,
    visibility TEXT NOT NULL,
    expires_at TEXT,
    for_space INTEGER NOT NULL DEFAULT 0
))";
// A private chat link reads "Only you, signed in" unless it was made in a team workspace, where it reads
// "People in this workspace, signed in"; the link keeps which one its maker was shown. A link from before
// kept nothing: it stays its chat's account's alone, the narrower of the two.
const char* const sharesForSpace = "ALTER TABLE chat_shares ADD COLUMN for_space INTEGER NOT NULL DEFAULT 0";

// Id128 gives 32 hex digits without braces or dashes, so the token fits into a URL path as it is.
// It serves both share links and undo ids.
std::string newToken() {
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

// Reads the row by place, token, visibility, then end, so it depends on the column order in
// shareOf's SELECT. An empty end becomes JSON null.
QJsonObject shareObject(ServiceApp& app, const Database::Row& row) {
    const std::string expires = Database::text(row[2]);
    return QJsonObject{
        {"url", QString::fromStdString(app.origin() + "/s/" + Database::text(row[0]))},
        {"visibility", QString::fromStdString(Database::text(row[1]))},
        {"expires_at", expires.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(expires))}};
}

// Empty both when the chat has no link and when the read fails.
std::optional<Database::Row> shareOf(ServiceApp& app, const std::string& chat) {
    const auto rows =
        app.database().query("SELECT token, visibility, expires_at FROM chat_shares WHERE chat = ?", {chat});
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front();
}

} // namespace

bool addChatScreenRoutes(ServiceApp& app, std::string& error) {
    // A table made by sharesSchema already has for_space, so the ALTER runs just for one from
    // before; running it on a table that has the column would be an error and stop the setup.
    if (!app.database().exec(decisionsSchema) || !app.database().exec(sharesSchema) ||
        (!hasColumn(app.database(), "chat_shares", "for_space") && !app.database().exec(sharesForSpace)) ||
        !chatcards::setUp(app.database())) {
        error = "Cannot set up the chat screen tables: " + app.database().lastError();
        return false;
    }

    // The chips are fixed and the same for each account.
    app.server().Get("/api/home", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        ServiceApp::sendJson(
            response, 200,
            QJsonObject{{"chips",
                         QJsonArray{QJsonObject{{"icon", "calendar"}, {"text", "What is on my week?"}},
                                    QJsonObject{{"icon", "list-todo"}, {"text", "What do I owe people?"}},
                                    QJsonObject{{"icon", "brain"}, {"text", "Sum up my last séance"}},
                                    QJsonObject{{"icon", "sparkles"}, {"text", "Remind me to follow up"}}}}});
    });

    // Settles a card by its id. Cancelling only marks the card; confirming makes the thing,
    // records the decision and then marks the card, all under one undo id that the reply returns.
    app.server().Post("/api/ask/card", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        const QString card = body ? body->value("id").toString() : QString();
        const QString action = body ? body->value("action").toString() : QString();
        // This also covers a body that couldn't be read: card is then empty, so the code below can
        // use body without testing it again.
        if (card.isEmpty() || (action != "confirm" && action != "cancel"))
            return ServiceApp::sendError(response, 400, "That card needs an id and a decision.");
        const std::string account = app.accountOf(request).value_or("");
        const std::string chat = body->value("chat").toString().toStdString();
        // Someone else's chat gets the same plain 404 text as an unknown undo id does, without
        // saying that the chat exists.
        if (!chat.empty() && !reaches(app, Owned::chat, chat, account))
            return ServiceApp::sendError(response, 404, "Not found");
        // A card of an entry's follow-ups comes without a chat.
        if (chat.empty() && followups::decide(app, account, card.toStdString(), action,
                                              body->value("payload").toObject(), response))
            return;
        // The card is decided once; the decision stays in its message, so the chat reopens with it.
        const auto found = chatcards::find(app.database(), chat, card);
        // A card without a state counts as open. "off", "done" and "undone" are all refused, so a
        // card that was undone can't be confirmed a second time.
        if (found && found->card().value("state").toString("open") != QLatin1String("open"))
            return ServiceApp::sendError(response, 409, "That card was already decided.");
        if (action == "cancel") {
            // The card keeps an empty receipt and undo id, as cancelling leaves nothing to take
            // back.
            if (found && !chatcards::settle(app.database(), chat, *found, "off", QString(), QString()))
                return ServiceApp::sendError(response, 500, "The card could not be put aside.");
            return ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
        }
        // Created before anything is made, because card_made and card_decisions must hold the same
        // id for the undo to find both.
        const std::string undo = newToken();
        const QJsonObject values = body->value("payload").toObject();
        if (found) {
            // Goes first because it can refuse the user's values. With an empty title, for
            // example, the reply is a 400, no decision is recorded and the card stays open for
            // another try.
            const QString problem = chatcards::carryOut(app, account, undo, found->card(), values);
            if (!problem.isEmpty())
                return ServiceApp::sendError(response, 400, problem);
        }
        if (!app.database().exec(
                "INSERT INTO card_decisions (undo_id, account, card, chat) VALUES (?, ?, ?, ?)",
                {undo, account, card.toStdString(), chat}))
            return ServiceApp::sendError(response, 500, "The action could not be carried out.");
        // The receipt prefers the confirmed title and falls back to the proposed one. A payload
        // title of " Call Bob " gives Added “Call Bob”; without any title the receipt is just
        // Done.
        QString title = values.value("title").toString().trimmed();
        if (title.isEmpty() && found)
            for (const QJsonValue& field : found->card().value("fields").toArray())
                if (field.toObject().value("key").toString() == QLatin1String("title"))
                    title = field.toObject().value("value").toString().trimmed();
        const QString receipt = title.isEmpty() ? QStringLiteral("Done") : "Added “" + title + "”";
        // The receipt and undo id go into the stored card too, so a chat reopened later has what
        // it needs to show the result and offer the undo.
        if (found &&
            !chatcards::settle(app.database(), chat, *found, "done", receipt, QString::fromStdString(undo)))
            return ServiceApp::sendError(response, 500, "The action could not be carried out.");
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"text", receipt}, {"undo_id", QString::fromStdString(undo)}});
    });

    app.server().Post(R"(/api/undo/([^/]+))", [&app](const httplib::Request& request,
                                                     httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const std::string undo = request.matches[1];
        const std::string account = app.accountOf(request).value_or("");
        // Follow-up cards have their own undo and are asked first; when it returns true, nothing
        // more is done here.
        if (followups::undo(app, account, undo, response))
            return;
        // Matching on the account as well makes another account's undo id look the same as one
        // that doesn't exist.
        const auto rows = app.database().query(
            "SELECT undone, card, chat FROM card_decisions WHERE undo_id = ? AND account = ?",
            {undo, account});
        if (!rows || rows->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        if (Database::text(rows->front()[0]) == "1")
            return ServiceApp::sendError(response, 409, "That was already undone.");
        const std::string chat = Database::text(rows->front()[2]);
        // The card may be gone, for instance when its chat was deleted after the confirmation,
        // since that leaves card_decisions alone. The task or event is then still taken back, and
        // only the marking of the card is skipped.
        const auto found =
            chatcards::find(app.database(), chat, QString::fromStdString(Database::text(rows->front()[1])));
        // The steps run in this order and stop at the first failure. Settling with an empty undo
        // id removes the old one from the card, so a reopened chat has none left to send.
        if (!app.database().exec("UPDATE card_decisions SET undone = 1 WHERE undo_id = ?", {undo}) ||
            !chatcards::takeBack(app.database(), undo) ||
            (found && !chatcards::settle(app.database(), chat, *found, "undone", "Undone", QString())))
            return ServiceApp::sendError(response, 500, "It could not be undone.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // A chat without a link is no error: the reply is 200 with share set to null.
    app.server().Get(
        R"(/api/chats/([^/]+)/share)", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::chat, request, response))
                return;
            const std::string chat = request.matches[1];
            const auto share = shareOf(app, chat);
            ServiceApp::sendJson(
                response, 200,
                QJsonObject{{"share", share ? QJsonValue(shareObject(app, *share)) : QJsonValue()}});
        });

    // Makes the chat's link or changes the one it has. The visibility and the end have to be sent
    // each time; "keep" leaves the end as it was.
    app.server().Post(R"(/api/chats/([^/]+)/share)", [&app](const httplib::Request& request,
                                                            httplib::Response& response) {
        if (!reached(app, Owned::chat, request, response))
            return;
        const std::string chat = request.matches[1];
        const auto body = jsonObject(request.body);
        const QString visibility = body ? body->value("visibility").toString() : QString();
        const QString expires = body ? body->value("expires").toString() : QString();
        static const QStringList ends{"keep", "1", "7", "30", "90", "never"};
        // A missing or unreadable body leaves both strings empty, and neither check accepts an
        // empty string.
        if ((visibility != "private" && visibility != "public") || !ends.contains(expires))
            return ServiceApp::sendError(response, 400,
                                         "Choose who can open the link and when it stops working.");
        const auto existing = shareOf(app, chat);
        // Starts from the stored end, which "keep" leaves untouched. For a chat without a link
        // that is empty, so "keep" then means no end, the same as "never". A number counts days
        // from now: "7" at 2026-03-01T09:00:00Z gives 2026-03-08T09:00:00Z.
        std::string end = existing ? Database::text((*existing)[2]) : std::string();
        if (expires == "never")
            end.clear();
        else if (expires != "keep")
            end =
                QDateTime::currentDateTimeUtc().addDays(expires.toInt()).toString(Qt::ISODate).toStdString();
        // Keeping the token means a URL already handed out goes on naming this chat after its
        // visibility or end changes.
        const std::string token = existing ? Database::text((*existing)[0]) : newToken();
        // What its maker was shown, as the app words it from the workspace it is in.
        const auto inTeam = app.database().query("SELECT 1 FROM accounts a JOIN workspaces w ON w.id = "
                                                 "a.workspace WHERE a.id = ? AND w.kind = 'team'",
                                                 {app.accountOf(request).value_or("")});
        // Worked out anew on each save from the workspace the account is in at that moment, so a
        // change of the end alone can also change this value.
        const std::int64_t forSpace = inTeam && !inTeam->empty() ? 1 : 0;
        // The whole row is replaced, so each column has to be given here; one left out would fall
        // back to its default.
        if (!app.database().exec("INSERT OR REPLACE INTO chat_shares (chat, token, visibility, expires_at, "
                                 "for_space) VALUES (?, ?, ?, ?, ?)",
                                 {chat, token, visibility.toStdString(), end, forSpace}))
            return ServiceApp::sendError(response, 500, "The link could not be made.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"share", shareObject(app, *shareOf(app, chat))}});
    });

    app.server().Delete(R"(/api/chats/([^/]+)/share)",
                        [&app](const httplib::Request& request, httplib::Response& response) {
                            if (!reached(app, Owned::chat, request, response))
                                return;
                            const std::string chat = request.matches[1];
                            // Deleting a link that isn't there succeeds as well. The token goes
                            // with the row, so a link made later gets a new URL.
                            if (!app.database().exec("DELETE FROM chat_shares WHERE chat = ?", {chat}))
                                return ServiceApp::sendError(response, 500, "The link could not be removed.");
                            ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                        });
    return true;
}

} // namespace nolvar::service
