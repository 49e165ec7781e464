#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QString>

#include <httplib.h>

#include <ctime>
#include <string>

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

// The local account's first e-mail address, which the door page offers.
const std::string localEmail = "you@nolvar.local";

// The door's form: an e-mail address to sign in with, the app's parameters carried along; with why the last
// address was refused, when it was.
std::string doorForm(const httplib::Request& request, const std::string& email, const std::string& problem) {
    const auto device = request.get_param_value("device");
    return "<form method=\"post\" action=\"/app/auth/door\">" +
           hiddenField("app", request.get_param_value("app")) +
           hiddenField("challenge", request.get_param_value("challenge")) + hiddenField("device", device) +
           "<p>Signing in " + htmlEscaped(device.empty() ? "this device" : device) + ".</p>" +
           (problem.empty() ? std::string() : "<p role=\"alert\">" + htmlEscaped(problem) + "</p>") +
           "<p><label for=\"email\">E-mail address</label> <input id=\"email\" type=\"email\" name=\"email\" "
           "value=\"" +
           htmlEscaped(email) +
           "\" autocomplete=\"email\" required autofocus></p>"
           "<button type=\"submit\">Continue</button></form>";
}

bool looksLikeEmail(const QString& email) {
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return shape.match(email).hasMatch();
}

// The account of the address, made with a personal space of its own the first time it signs in; empty when
// it could not be written.
std::string accountFor(Database& db, const QString& email) {
    if (email.isEmpty())
        return ServiceApp::localAccount;
    std::string account;
    const bool ok = db.transaction([&] {
        const auto known = db.query("SELECT id FROM accounts WHERE lower(email) = ?", {email.toStdString()});
        if (!known)
            return false;
        if (known->empty()) {
            account = "acct-" + ServiceApp::randomKey().substr(0, 10);
            if (!db.exec("INSERT INTO accounts (id, email, name, workspace) VALUES (?, ?, ?, ?)",
                         {account, email.toStdString(), email.section(u'@', 0, 0).toStdString(),
                          "personal-" + account}))
                return false;
        } else {
            account = Database::text(known->front()[0]);
        }
        // One added to a workspace by address has no personal space until it first signs in.
        const auto personal = db.query(
            "SELECT 1 FROM members m JOIN workspaces w ON w.id = m.workspace WHERE m.account = ? AND "
            "w.kind = 'personal'",
            {account});
        if (!personal)
            return false;
        return !personal->empty() ||
               (db.exec(
                    "INSERT OR IGNORE INTO workspaces (id, name, kind) VALUES (?, 'Personal', 'personal')",
                    {"personal-" + account}) &&
                db.exec("INSERT OR IGNORE INTO members (workspace, account, role) VALUES (?, ?, 'owner')",
                        {"personal-" + account, account}));
    });
    return ok ? account : std::string();
}

} // namespace

bool addAuthRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    bool made = true;
    for (const char* table : authSchema)
        made = made && db.exec(table);
    if (!made || !db.exec(authSeed, {std::string(ServiceApp::localAccount), localEmail,
                                     std::string("Local User"), std::string("personal-local")})) {
        error = "Cannot set up the account tables: " + db.lastError();
        return false;
    }

    // The door page: a form that asks for the e-mail address to sign in with (the local account's at first)
    // and sends the browser back to the app with a one-time code bound to the challenge.
    app.server().Get("/app/auth/door", [&app](const httplib::Request& request, httplib::Response& response) {
        if (const auto problem =
                doorProblem(request.get_param_value("app"), request.get_param_value("challenge"));
            !problem.empty())
            return ServiceApp::sendError(response, 400, QString::fromStdString(problem));
        const auto local = app.database().query("SELECT email FROM accounts WHERE id = ?",
                                                {std::string(ServiceApp::localAccount)});
        const std::string email = local && !local->empty() ? Database::text(local->front()[0]) : localEmail;
        response.set_content(htmlPage("Sign in to Nolvar", doorForm(request, email, {})),
                             "text/html; charset=utf-8");
    });

    app.server().Post("/app/auth/door", [&app](const httplib::Request& request, httplib::Response& response) {
        const auto challenge = request.get_param_value("challenge");
        if (const auto problem = doorProblem(request.get_param_value("app"), challenge); !problem.empty())
            return ServiceApp::sendError(response, 400, QString::fromStdString(problem));
        // No address at all is the local account, as the page offers it.
        const QString email = QString::fromStdString(request.get_param_value("email")).trimmed().toLower();
        if (!email.isEmpty() && !looksLikeEmail(email)) {
            response.status = 400;
            response.set_content(
                htmlPage("Sign in to Nolvar",
                         doorForm(request, email.toStdString(), "That doesn't look like an email address.")),
                "text/html; charset=utf-8");
            return;
        }
        const std::string account = accountFor(app.database(), email);
        const auto code = ServiceApp::randomKey();
        if (account.empty() ||
            !app.database().exec("INSERT INTO sign_in_codes (digest, account, challenge, device, expires) "
                                 "VALUES (?, ?, ?, ?, ?)",
                                 {ServiceApp::digest(code), account, challenge,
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
        // Signing in is being seen: the members list shows when, and the time where the member is.
        db.exec(
            "INSERT INTO account_presence (account, last_seen_at) VALUES (?, strftime('%Y-%m-%dT%H:%M:%SZ', "
            "'now')) ON CONFLICT (account) DO UPDATE SET last_seen_at = excluded.last_seen_at",
            {account});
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
