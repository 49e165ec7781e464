// The pages of the share links handed out for chats and entries: one read-only page per live link, in the
// browser of whoever has it.

#include "ChatStore.h"
#include "EntryStore.h"
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"
#include "Spaces.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// What a link shares, found by the key its address ends with.
struct SharedThing {
    // sharedByKey fills this struct by position, so the order of the fields must not change:
    // several neighbours are plain strings, and a swap would still compile. Just one of chat and
    // entry is set, and the page route tells the two apart by whether entry is empty.
    std::string chat;  // a chat's id, or
    std::string entry; // an entry's id
    std::string space; // where the chat was asked or the entry is kept
    // Only the exact word "public" opens the link to everyone; any other value is treated as
    // private.
    std::string visibility;
    // Empty for a link without an end.
    std::string expiresAt;
    // Only an entry's link can set this; for a chat it stays false.
    bool transcript = false;
    // A private chat link for its account alone ("Only you"): the chat's account.
    std::string onlyFor;
};

std::optional<SharedThing> sharedByKey(Database& db, const std::string& key) {
    // A deleted chat or entry takes its link with it: only a row of the thing itself counts.
    if (const auto chats = db.query("SELECT c.id, c.workspace, s.visibility, s.expires_at, c.account, "
                                    "s.for_space FROM chat_shares s JOIN chats c ON c.id = s.chat "
                                    "WHERE s.token = ?",
                                    {key});
        chats && !chats->empty()) {
        const auto& row = chats->front();
        // The last field turns for_space around: a link for the whole space leaves onlyFor empty,
        // and one that isn't carries the chat's account. It has no effect on a public link, whose
        // account is never asked.
        return SharedThing{Database::text(row[0]),
                           {},
                           Database::text(row[1]),
                           Database::text(row[2]),
                           Database::text(row[3]),
                           false,
                           Database::integer(row[5]) != 0 ? std::string() : Database::text(row[4])};
    }
    // An entry's link is kept whole; its key follows "/s/".
    const auto entries =
        db.query("SELECT b.id, b.workspace_id, s.visibility, s.expires_at, s.transcript FROM "
                 "brain_shares s JOIN brain b ON b.id = s.memory_id "
                 "WHERE substr(s.url, instr(s.url, '/s/') + 3) = ?",
                 {key});
    // The SQL above cuts the key out of the kept address: in "x/s/abc" the "/s/" begins at
    // position 2, so the text from position 5 on, "abc", is compared. Entries are asked only after
    // the chats gave no row, so a chat would win if both held the same key.
    if (!entries || entries->empty())
        return std::nullopt;
    const auto& row = entries->front();
    return SharedThing{{},
                       Database::text(row[0]),
                       Database::text(row[1]),
                       Database::text(row[2]),
                       Database::text(row[3]),
                       Database::integer(row[4]) != 0,
                       {}};
}

// The link ends at the very moment given, not after it. An end that cannot be read as a date
// counts as passed, so a damaged value closes the link and does not leave it open for good.
bool linkStopped(const std::string& expiresAt) {
    if (expiresAt.empty())
        return false;
    const QDateTime end = QDateTime::fromString(QString::fromStdString(expiresAt), Qt::ISODate);
    return !end.isValid() || end <= QDateTime::currentDateTimeUtc();
}

// Each line is escaped by itself and blank lines are dropped, so "a\n\nb" gives two paragraphs.
// Empty text gives an empty string, which titledPart needs to leave out the whole part.
std::string htmlParagraphs(const QString& text) {
    std::string html;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        html += "<p>" + htmlEscaped(line.toStdString()) + "</p>";
    return html;
}

// Neither argument is escaped here: the heading must be fixed text and the content finished HTML.
std::string titledPart(const char* heading, const std::string& content) {
    return content.empty() ? std::string() : std::string("<h2>") + heading + "</h2>" + content;
}

// No items give an empty string and not an empty list, so titledPart shows no lone heading.
std::string bulletList(const QStringList& items) {
    if (items.isEmpty())
        return {};
    std::string html = "<ul>";
    for (const QString& item : items)
        html += "<li>" + htmlEscaped(item.toStdString()) + "</li>";
    return html + "</ul>";
}

std::string sharedEntryPage(const QJsonObject& memory, bool transcript) {
    QStringList actions;
    for (const QJsonValue& item : memory.value("action_items").toArray()) {
        // An action point may be plain text or an object. Text has no object inside, so its owner
        // comes out empty and the task stands alone; a task "Send the plan" with the owner "Sam"
        // becomes "Send the plan (Sam)".
        const QString task = item.isString() ? item.toString() : item.toObject().value("task").toString();
        const QString owner = item.toObject().value("owner").toString();
        actions << (owner.isEmpty() ? task : task + QStringLiteral(" (") + owner + QLatin1Char(')'));
    }
    QStringList decisions;
    for (const QJsonValue& item : memory.value("decisions").toArray())
        decisions << (item.isString() ? item.toString() : item.toObject().value("text").toString());
    // While the summary is pending, the notice takes its place even if the entry already holds
    // some summary text.
    const bool pending = memory.value("summary_state").toString() == QLatin1String("pending");
    std::string body = htmlParagraphs(memory.value("meeting_date").toString());
    body += titledPart("Summary", pending ? std::string("<p>The summary is still being written.</p>")
                                          : htmlParagraphs(memory.value("summary").toString()));
    body += titledPart("What stood out", htmlParagraphs(memory.value("key_takeaways").toString()));
    body += titledPart("Decisions", bulletList(decisions));
    body += titledPart("Action points", bulletList(actions));
    body += titledPart("Notes", htmlParagraphs(memory.value("notes").toString()));
    // The transcript is shown only when the link itself was made with it, even if the entry has
    // one.
    if (transcript)
        body += titledPart("Transcript", htmlParagraphs(memory.value("transcript").toString()));
    return htmlPage(memory.value("title").toString().toStdString(), body);
}

std::string sharedChatPage(Database& db, const std::string& chat) {
    const auto rows = db.query("SELECT title FROM chats WHERE id = ?", {chat});
    const std::string title = rows && !rows->empty() ? Database::text(rows->front()[0]) : std::string();
    std::string body;
    for (const QJsonValue& value : chatstore::messages(db, chat)) {
        const QJsonObject message = value.toObject();
        // Only the role "u" is a question; a message with any other role is shown under
        // "Answered".
        const bool asked = message.value("role").toString() == QLatin1String("u");
        body += std::string("<section><h2>") + (asked ? "Asked" : "Answered") + "</h2>" +
                htmlParagraphs(message.value("text").toString()) + "</section>";
    }
    return htmlPage(title, body);
}

void sendSharePage(httplib::Response& response, int status, const std::string& page) {
    response.status = status;
    response.set_content(page, "text/html; charset=utf-8");
}

} // namespace

// No table is made here, so there is nothing to fail and the error goes unused. The share tables
// must exist before the first request.
bool addSharePageRoutes(ServiceApp& app, std::string&) {
    app.server().Get(R"(/s/([A-Za-z0-9_-]+))", [&app](const httplib::Request& request,
                                                      httplib::Response& response) {
        auto& db = app.database();
        const auto shared = sharedByKey(db, request.matches[1]);
        const auto entry =
            shared && !shared->entry.empty() ? keptEntry(db, shared->entry) : std::optional<QJsonObject>();
        // An unknown key, an ended link and a vanished entry all get the same page, and this comes
        // before the question of who is asking.
        if (!shared || linkStopped(shared->expiresAt) || (!shared->entry.empty() && !entry))
            return sendSharePage(
                response, 404,
                htmlPage("This link doesn't work", "<p>It was stopped, or what it shared is gone.</p>"));
        // A private link opens only for people in its space, signed in; one for its account alone, only
        // for that account.
        if (shared->visibility != "public") {
            // The account is optional here because public links need no sign-in, and a refusal
            // must be a page for a browser. It is tested for being there before it is used in the
            // two checks that follow.
            const auto account = app.accountOf(request);
            if (!account || !roleIn(app, shared->space, *account) ||
                (!shared->onlyFor.empty() && *account != shared->onlyFor))
                return sendSharePage(response, 403,
                                     htmlPage("Sign in to open this link",
                                              "<p>This link is for people in the workspace, signed in.</p>"));
        }
        sendSharePage(response, 200,
                      entry ? sharedEntryPage(*entry, shared->transcript) : sharedChatPage(db, shared->chat));
    });
    return true;
}

} // namespace nolvar::service
