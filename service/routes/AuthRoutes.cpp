#include "Routes.h"

#include "../Database.h"
#include "../ServiceApp.h"
#include "RouteKit.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <httplib.h>

#include <ctime>

namespace nolvar::service {

namespace {

const char* const authSchema[] = {R"(
CREATE TABLE IF NOT EXISTS accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    name TEXT NOT NULL,
    pronouns TEXT NOT NULL DEFAULT '',
    craft TEXT NOT NULL DEFAULT '',
    improve INTEGER NOT NULL DEFAULT 0,
    show_model INTEGER NOT NULL DEFAULT 0,
    analytics TEXT NOT NULL DEFAULT '',
    workspace TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1
))",
                                  R"(
CREATE TABLE IF NOT EXISTS tokens (
    digest TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    device TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
))",
                                  R"(
CREATE TABLE IF NOT EXISTS sign_in_codes (
    digest TEXT PRIMARY KEY,
    account TEXT NOT NULL,
    challenge TEXT NOT NULL,
    device TEXT NOT NULL,
    expires INTEGER NOT NULL
))"};

const char* const authSeed =
    "INSERT OR IGNORE INTO accounts (id, email, name, workspace) VALUES (?, ?, ?, ?)";

// The only scheme the door page sends codes to: the app's own.
const std::string appScheme = "tesquaar";
constexpr int codeLifetimeSeconds = 600;

bool isChallenge(const std::string& text) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return shape.match(QString::fromStdString(text)).hasMatch();
}

std::string challengeOf(const std::string& verifier) {
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Why the door's parameters cannot be used, or empty when they can.
std::string doorProblem(const std::string& app, const std::string& challenge) {
    if (app != appScheme)
        return "This app is not known.";
    if (!isChallenge(challenge))
        return "The challenge must be 43 characters of URL-safe Base64.";
    return {};
}

} // namespace

bool addAuthRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    for (const char* table : authSchema)
        made = made && db.exec(table);
    if (!made || !db.exec(authSeed, {std::string(ServiceApp::localAccount), std::string("you@nolvar.local"),
                                     std::string("Local User"), std::string("personal-local")})) {
        error = "Cannot set up the account tables: " + db.lastError();
        return false;
    }

    // The door page: a form that signs the local account in at once and sends the browser back to the app
    // with a one-time code bound to the challenge.
    app.server().Get("/app/auth/door", [](const httplib::Request& request, httplib::Response& response) {
        const auto app = request.get_param_value("app");
        const auto challenge = request.get_param_value("challenge");
        const auto device = request.get_param_value("device");
        if (const auto problem = doorProblem(app, challenge); !problem.empty())
            return ServiceApp::sendError(response, 400, QString::fromStdString(problem));
        const auto form = "<form method=\"post\" action=\"/app/auth/door\">" + hiddenField("app", app) +
                          hiddenField("challenge", challenge) + hiddenField("device", device) +
                          "<p>Signing in " + htmlEscaped(device.empty() ? "this device" : device) +
                          "…</p><button type=\"submit\">Continue</button></form>"
                          "<script>document.forms[0].submit();</script>";
        response.set_content(htmlPage("Sign in to Nolvar", form), "text/html; charset=utf-8");
    });

    app.server().Post("/app/auth/door", [&app](const httplib::Request& request, httplib::Response& response) {
        const auto scheme = request.get_param_value("app");
        const auto challenge = request.get_param_value("challenge");
        if (const auto problem = doorProblem(scheme, challenge); !problem.empty())
            return ServiceApp::sendError(response, 400, QString::fromStdString(problem));
        const auto code = ServiceApp::randomKey();
        if (!app.database().exec("INSERT INTO sign_in_codes (digest, account, challenge, device, expires) "
                                 "VALUES (?, ?, ?, ?, ?)",
                                 {ServiceApp::digest(code), std::string(ServiceApp::localAccount), challenge,
                                  request.get_param_value("device"),
                                  std::int64_t(std::time(nullptr) + codeLifetimeSeconds)}))
            return ServiceApp::sendError(response, 500, "The code could not be stored.");
        response.status = 303;
        response.set_header("Location", appScheme + "://auth?code=" + code);
    });

    // Redeems a code once, with the verifier whose digest is the code's challenge.
    app.server().Post("/app/auth/redeem", [&app](const httplib::Request& request,
                                                 httplib::Response& response) {
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        const auto code = body->value("code").toString().toStdString();
        const auto verifier = body->value("verifier").toString().toStdString();
        auto& db = app.database();
        // A code is good for one attempt, right or wrong: it is taken out as it is read.
        const auto rows =
            db.query("DELETE FROM sign_in_codes WHERE digest = ? RETURNING account, challenge, expires",
                     {ServiceApp::digest(code)});
        if (!rows)
            return ServiceApp::sendError(response, 500, "The code could not be read.");
        if (code.empty() || rows->empty() || Database::integer(rows->front()[2]) < std::time(nullptr))
            return ServiceApp::sendError(response, 400, "This sign-in link has expired. Start again.");
        if (verifier.empty() || challengeOf(verifier) != Database::text(rows->front()[1]))
            return ServiceApp::sendError(response, 400, "This sign-in link does not belong to this device.");
        const auto account = Database::text(rows->front()[0]);
        const auto active = db.query("SELECT active FROM accounts WHERE id = ?", {account});
        if (!active || active->empty() || Database::integer(active->front()[0]) == 0)
            return ServiceApp::sendError(response, 403, "This account can't sign in.");
        const auto device = body->value("device").toString().toStdString();
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"token", QString::fromStdString(app.issueToken(account, device))}});
    });

    app.server().Post("/api/auth/signout",
                      [&app](const httplib::Request& request, httplib::Response& response) {
                          if (!app.authorised(request, response))
                              return;
                          app.revokeToken(request);
                          ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                      });
    return true;
}

} // namespace nolvar::service
