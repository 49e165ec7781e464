/*
 * Serves the authorisation of a connector, from the app's first request to a stored connection.
 * Starting writes a row to connector_grants under a random state and answers with the address of a
 * grant page. Allowing on that page puts a code on the row and redirects to the app's callback
 * with state and code; denying redirects with an error. Finishing takes the row out by state, kind
 * and account, compares the code and writes the connection. The grant row is what the steps share,
 * so they must run in that order and within its lifetime.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"
#include "Spaces.h"

#include <QJsonObject>

#include <httplib.h>

#include <ctime>

namespace nolvar::service {

namespace {

// A grant begins with an empty code, which means nobody has allowed it yet. The three-column key
// of connections lets an account connect the same kind in several spaces, but once in each.
const char* const connectorSchema[] = {R"(
CREATE TABLE IF NOT EXISTS connectors (
    kind TEXT PRIMARY KEY,
    label TEXT NOT NULL
))",
                                       R"(
CREATE TABLE IF NOT EXISTS connector_grants (
    state TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    account TEXT NOT NULL,
    space TEXT NOT NULL,
    code TEXT NOT NULL DEFAULT '',
    expires INTEGER NOT NULL
))",
                                       R"(
CREATE TABLE IF NOT EXISTS connections (
    kind TEXT NOT NULL,
    account TEXT NOT NULL,
    space TEXT NOT NULL,
    PRIMARY KEY (kind, account, space)
))"};

const char* const connectorSeed = "INSERT OR IGNORE INTO connectors (kind, label) VALUES (?, ?)";
// Ten minutes, counted from the start request. A grant started at second 1000 expires at 1600:
// finishing at 1600 still works, at 1601 it is refused.
constexpr int grantLifetimeSeconds = 600;
const std::string callback = "tesquaar://connect";

// An unknown kind and a failed query both give an empty string, which the start route and the
// grant page answer with 404.
std::string labelOf(ServiceApp& app, const std::string& kind) {
    const auto rows = app.database().query("SELECT label FROM connectors WHERE kind = ?", {kind});
    return rows && !rows->empty() ? Database::text(rows->front()[0]) : std::string();
}

} // namespace

bool addConnectorRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    // Once one statement fails the rest are skipped, so lastError() is read right after the
    // failure it describes.
    for (const char* table : connectorSchema)
        made = made && db.exec(table);
    // The seed ignores kinds already in the table, so running it at every start adds no duplicates
    // and leaves existing labels alone.
    made = made && db.exec(connectorSeed, {std::string("calendar"), std::string("Calendar")}) &&
           db.exec(connectorSeed, {std::string("mail"), std::string("Mail")});
    if (!made) {
        error = "Cannot set up the connector tables: " + db.lastError();
        return false;
    }

    // Starts an authorisation: a page of the service where the user grants access, bound to a state.
    app.server().Post(R"(/api/connectors/([^/]+)/start)", [&app](const httplib::Request& request,
                                                                 httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const std::string kind = request.matches[1];
        if (labelOf(app, kind).empty())
            return ServiceApp::sendError(response, 404, "Not found");
        const std::string account = app.accountOf(request).value_or("");
        // The connection lands in the space named: only one of the caller's.
        const std::string space = request.get_header_value("X-Nolvar-Space");
        // A request without the header passes this check, and its grant is kept with an empty
        // space.
        if (!space.empty() && !roleIn(app, space, account))
            return ServiceApp::sendError(response, 404, "That space is not one of yours.");
        const auto state = ServiceApp::randomKey();
        // The code column is left out, so it takes its empty default until the grant page is
        // answered with "allow".
        if (!app.database().exec(
                "INSERT INTO connector_grants (state, kind, account, space, expires) "
                "VALUES (?, ?, ?, ?, ?)",
                {state, kind, account, space, std::int64_t(std::time(nullptr) + grantLifetimeSeconds)}))
            return ServiceApp::sendError(response, 500, "The authorisation could not be started.");
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"url", QString::fromStdString(app.origin() + "/app/connect/" +
                                                                        kind + "?state=" + state)}});
    });

    // The grant page, and its answer: back to the app with a code, or with an error when denied.
    app.server().Get(R"(/app/connect/([^/]+))", [&app](const httplib::Request& request,
                                                       httplib::Response& response) {
        const std::string kind = request.matches[1];
        const auto label = labelOf(app, kind);
        if (label.empty())
            return ServiceApp::sendError(response, 404, "Not found");
        // The form names no action, so the browser posts it to this same path, where the handler
        // below reads the state and the button pressed.
        const auto form = "<form method=\"post\">" + hiddenField("state", request.get_param_value("state")) +
                          "<p>Let Nolvar read your " + htmlEscaped(label) +
                          "?</p>"
                          "<button name=\"answer\" value=\"allow\">Allow</button>"
                          "<button name=\"answer\" value=\"deny\">Deny</button></form>";
        response.set_content(htmlPage("Connect " + label, form), "text/html; charset=utf-8");
    });

    app.server().Post(R"(/app/connect/([^/]+))", [&app](const httplib::Request& request,
                                                        httplib::Response& response) {
        const std::string kind = request.matches[1];
        const auto state = request.get_param_value("state");
        // 303 makes the browser follow the redirect with a GET instead of repeating the POST; it
        // holds for both answers.
        response.status = 303;
        // Any answer but "allow", a missing one too, counts as a denial. The grant row is left as
        // it is, with no code, until the app finishes with it.
        if (request.get_param_value("answer") != "allow") {
            response.set_header("Location", callback +
                                                "?state=" + httplib::detail::encode_query_param(state) +
                                                "&error=access_denied");
            return;
        }
        const auto code = ServiceApp::randomKey();
        // The kind must match as well, so the page of one connector cannot put a code on a grant
        // started for another.
        app.database().exec("UPDATE connector_grants SET code = ? WHERE state = ? AND kind = ?",
                            {code, state, kind});
        response.set_header("Location", callback + "?state=" + httplib::detail::encode_query_param(state) +
                                            "&code=" + code);
    });

    // Completes the authorisation that the state names, for the account that started it.
    app.server().Post(R"(/api/connectors/([^/]+)/finish)", [&app](const httplib::Request& request,
                                                                  httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const std::string kind = request.matches[1];
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        const auto state = body->value("state").toString().toStdString();
        const auto code = body->value("code").toString().toStdString();
        auto& db = app.database();
        // Reading and deleting are one statement, so a state can be finished once at most, even
        // when a later check refuses it. Another account finds no row here and leaves the grant in
        // place.
        const auto rows =
            db.query("DELETE FROM connector_grants WHERE state = ? AND kind = ? AND account = ? "
                     "RETURNING space, code, expires",
                     {state, kind, app.accountOf(request).value_or("")});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The authorisation could not be read.");
        // Tested after the delete, so a denial reported by the app also uses up its grant.
        if (!body->value("error").toString().isEmpty())
            return ServiceApp::sendError(response, 400, "Access was not granted.");
        // The empty row set must be ruled out before front() is read. The empty code is refused by
        // itself because a grant not yet allowed holds '' too, and the two would compare equal.
        if (state.empty() || rows->empty() || Database::integer(rows->front()[2]) < std::time(nullptr) ||
            code.empty() || code != Database::text(rows->front()[1]))
            return ServiceApp::sendError(response, 400, "This authorisation has expired. Start again.");
        // The space is the one checked and stored at the start, not one named by this request.
        // Connecting again what is already connected changes nothing.
        db.exec("INSERT OR IGNORE INTO connections (kind, account, space) VALUES (?, ?, ?)",
                {kind, app.accountOf(request).value_or(""), Database::text(rows->front()[0])});
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"label", QString::fromStdString(labelOf(app, kind))}});
    });
    return true;
}

} // namespace nolvar::service
