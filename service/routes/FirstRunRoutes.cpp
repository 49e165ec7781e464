/*
 * Serves a few fixed HTML pages and remembers which accounts have dismissed the welcome. The
 * presence of an account's row is the whole state, and nothing here removes one, so a dismissal
 * stays. addFirstRunRoutes has to succeed before the other two functions are used, because it
 * creates the table they read and write.
 */
#include "FirstRunRoutes.h"
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"

#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// An account greets its user with the first-run welcome until the welcome is dismissed.
const char* const firstRunSchema = R"(
CREATE TABLE IF NOT EXISTS welcome_dismissed (
    account TEXT PRIMARY KEY
))";

struct Page {
    const char* path;
    const char* title;
    const char* body;
};

// The service's pages that the app opens in the browser.
const Page pages[] = {
    {"/privacy", "Privacy",
     "<p>This stand-in service keeps everything on this computer, in its own database file. Nothing is sent "
     "anywhere else.</p><h2 id=\"cookies\">Cookies</h2><p>No cookies are set.</p>"},
    {"/terms", "Terms",
     "<p>The stand-in service is for trying Nolvar on your own computer. It comes with no warranty.</p>"},
    {"/tips", "Help and tips",
     "<ul><li>Press Ctrl+K to search chats and run commands.</li>"
     "<li>Press Ctrl+N for a new chat.</li>"
     "<li>Start a séance to record a meeting or a call; it is transcribed on this computer as you "
     "go.</li></ul>"},
};

} // namespace

// A failed query counts as not dismissed, so a database error shows the welcome again instead of
// hiding it.
bool welcomeDismissed(Database& db, const std::string& account) {
    const auto rows = db.query("SELECT 1 FROM welcome_dismissed WHERE account = ?", {account});
    return rows && !rows->empty();
}

void answerWelcome(ServiceApp& app, const std::string& account, const QJsonObject& body,
                   httplib::Response& response) {
    // Only the string "done" writes; any other value falls through and just reports the current
    // state. OR IGNORE lets a repeated dismissal succeed although the account's row already
    // exists.
    if (body.value("welcome") == QStringLiteral("done") &&
        !app.database().exec("INSERT OR IGNORE INTO welcome_dismissed (account) VALUES (?)", {account}))
        return ServiceApp::sendError(response, 500, "The setting cannot be kept.");
    ServiceApp::sendJson(
        response, 200,
        QJsonObject{{"welcome", welcomeDismissed(app.database(), account) ? QStringLiteral("done")
                                                                          : QStringLiteral("open")}});
}

bool addFirstRunRoutes(ServiceApp& app, std::string& error) {
    if (!app.database().exec(firstRunSchema)) {
        error = "Cannot set up the welcome table: " + app.database().lastError();
        return false;
    }

    for (const Page& page : pages) {
        // The handler runs after the loop has ended, so it holds its own copy of the page; the
        // copied pointers stay valid because they point at string literals.
        app.server().Get(page.path, [page](const httplib::Request&, httplib::Response& response) {
            response.set_content(htmlPage(page.title, page.body), "text/html; charset=utf-8");
        });
    }
    return true;
}

} // namespace nolvar::service
