/*
 * Serves the signed-in account's own profile at /api/me, to read it with GET and change it with
 * PATCH. Both handlers end in profileOf, which puts one JSON object together from the account's
 * row, its memberships, its pictures, its previews and the fixed list of crafts. A PATCH first
 * passes its body through applyChange, then reads the profile afresh, so the reply shows what is
 * stored and not what was asked for. addMeRoutes creates the previews table before it registers
 * either handler, because profileOf reads that table on each request.
 */
#include "FirstRunRoutes.h"
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"

#include <QJsonArray>
#include <QJsonObject>

#include <httplib.h>

#include <algorithm>
#include <initializer_list>

namespace nolvar::service {

namespace {
// The path of the account's picture, empty when it has none (the settings routes keep the pictures).
QString avatarOf(Database& db, const std::string& account) {
    const auto rows = db.query("SELECT id FROM media WHERE owner = ? AND what = 'avatar'", {account});
    // A failed query and a missing row both give the empty path, so a profile is still answered
    // when the picture cannot be looked up.
    return rows && !rows->empty() ? QStringLiteral("/api/pictures/") + text(rows->front()[0]) : QString();
}

// The path of a space's logo, empty when it has none.
QString logoOf(Database& db, const std::string& space) {
    // Accounts and spaces share the owner column; the "space:" prefix keeps them apart, so space
    // "personal-local" is looked up as "space:personal-local".
    const auto rows = db.query("SELECT id FROM media WHERE owner = ? AND what = 'logo'", {"space:" + space});
    return rows && !rows->empty() ? QStringLiteral("/api/pictures/") + text(rows->front()[0]) : QString();
}

// The previews the account has joined, such as "context" for keeping parts of the screen.
QJsonArray previewsOf(Database& db, const std::string& account) {
    QJsonArray previews;
    // A failed query counts as no previews. value_or returns the vector by value, which keeps the
    // rows alive for the whole loop.
    for (const auto& row : db.query("SELECT name FROM previews WHERE account = ? ORDER BY name", {account})
                               .value_or(std::vector<Database::Row>{}))
        previews.append(text(row[0]));
    return previews;
}

// The lines of work an account may say it does, each with the connectors the welcome suggests for it first.
struct Craft {
    // The value kept in the account's craft column and sent back by a PATCH; the label is only for
    // showing.
    const char* id;
    const char* label;
    // An initializer_list does not own its elements. That holds here because the table below lives
    // as long as the program; a Craft built inside a function and returned would point at a list
    // already gone.
    std::initializer_list<const char*> connect;
};
// The order here is the order the client receives, both for the crafts and for the connectors
// within each.
const Craft crafts[] = {
    {"engineering", "Engineering", {"veskan", "slack", "notion"}},
    {"design", "Design", {"figma", "slack", "notion"}},
    {"product", "Product", {"notion", "veskan", "slack"}},
    {"sales", "Sales", {"google", "slack", "notion"}},
    {"marketing", "Marketing", {"notion", "slack", "google"}},
    {"support", "Customer support", {"slack", "veskan", "notion"}},
    {"operations", "Operations", {"google", "tidwelt", "slack"}},
    {"research", "Research", {"notion", "tidwelt", "google"}},
    {"leadership", "Leading a team", {"google", "slack", "notion"}},
    {"other", "Something else", {}},
};

QJsonArray craftList() {
    QJsonArray list;
    for (const Craft& craft : crafts) {
        QJsonArray connect;
        for (const char* kind : craft.connect)
            connect.append(QString::fromLatin1(kind));
        list.append(QJsonObject{{"id", craft.id}, {"label", craft.label}, {"connect", connect}});
    }
    return list;
}

// Compares with the ids, case included: "design" passes and "Design" does not. The empty text
// passes too, so that an account can have no craft or clear the one it had.
bool isCraft(const QString& id) {
    return id.isEmpty() || std::any_of(std::begin(crafts), std::end(crafts),
                                       [&](const Craft& craft) { return id == QLatin1String(craft.id); });
}

// The profile of an account: the account, its current workspace, its workspaces and its personal space.
std::optional<QJsonObject> profileOf(Database& db, const std::string& account) {
    // The columns are read by position below, with the workspace as row[8], so a column added in
    // the middle shifts every index after it.
    const auto rows =
        db.query("SELECT id, email, name, pronouns, craft, improve, show_model, analytics, workspace "
                 "FROM accounts WHERE id = ?",
                 {account});
    if (!rows || rows->empty())
        return std::nullopt;
    const auto& row = rows->front();
    // The comparison w.kind = 'personal' is 1 or 0 in SQLite, so sorting it downwards puts the
    // personal space first and the others after it by name.
    const auto spaces = db.query(std::string("SELECT ") + spaceColumns +
                                     " FROM workspaces w JOIN members m ON m.workspace = w.id "
                                     "WHERE m.account = ? ORDER BY w.kind = 'personal' DESC, w.name",
                                 {account});
    QJsonArray workspaces;
    // Stays an empty object when the account's stored workspace is not among its memberships; the
    // role below is taken from it and so belongs to the current workspace only.
    QJsonObject current;
    QString personal;
    for (const auto& space : spaces.value_or(std::vector<Database::Row>{})) {
        auto object = spaceObject(space);
        object.insert("logo", logoOf(db, Database::text(space[0])));
        workspaces.append(object);
        if (Database::text(space[0]) == Database::text(row[8]))
            current = object;
        if (Database::text(space[3]) == "personal")
            personal = text(space[0]);
    }
    const QJsonObject accountObject{{"id", text(row[0])},
                                    {"email", text(row[1])},
                                    {"name", text(row[2])},
                                    {"pronouns", text(row[3])},
                                    {"craft", text(row[4])},
                                    {"improve", Database::integer(row[5]) != 0},
                                    {"show_model", Database::integer(row[6]) != 0},
                                    {"analytics", text(row[7])},
                                    {"role", current.value("role")},
                                    {"avatar", avatarOf(db, account)}};
    return QJsonObject{{"account", accountObject},
                       {"workspace", current},
                       {"workspaces", workspaces},
                       {"personal", personal},
                       {"crafts", craftList()},
                       {"welcome", !welcomeDismissed(db, account)},
                       {"previews", previewsOf(db, account)}};
}

// Applies the members of a profile change that the service keeps; others (such as "where") are ignored.
// Why the change cannot be made, or empty when it was.
QString applyChange(Database& db, const std::string& account, const QJsonObject& patch) {
    // Checked before the loop because the loop writes as it goes: name and pronouns would already
    // be stored by the time it came to craft. A craft that is missing or not a text reads as empty
    // here and passes; the loop then skips it or refuses it.
    if (!isCraft(patch.value("craft").toString()))
        return QStringLiteral("That line of work is not one of those offered.");
    for (const char* key : {"name", "pronouns", "craft"}) {
        if (!patch.contains(key))
            continue;
        if (!patch.value(key).isString())
            return QStringLiteral("\"%1\" must be a text.").arg(key);
        // A column name cannot be bound as a parameter, so it is joined into the statement; it
        // comes from the fixed list above, while the value from the body is bound.
        db.exec(std::string("UPDATE accounts SET ") + key + " = ? WHERE id = ?",
                {patch.value(key).toString().toStdString(), account});
    }
    for (const char* key : {"improve", "show_model"}) {
        if (!patch.contains(key))
            continue;
        if (!patch.value(key).isBool())
            return QStringLiteral("\"%1\" must be true or false.").arg(key);
        // The flags are stored as 1 or 0, which profileOf turns back into true or false.
        db.exec(std::string("UPDATE accounts SET ") + key + " = ? WHERE id = ?",
                {std::int64_t(patch.value(key).toBool()), account});
    }
    if (patch.contains("analytics")) {
        // Anything but a text reads as empty here and is refused with the same message.
        const auto consent = patch.value("analytics").toString();
        if (consent != "yes" && consent != "no")
            return QStringLiteral("\"analytics\" must be \"yes\" or \"no\".");
        db.exec("UPDATE accounts SET analytics = ? WHERE id = ?", {consent.toStdString(), account});
    }
    return {};
}

} // namespace

bool addMeRoutes(ServiceApp& app, std::string& error) {
    if (!app.database().exec(
            "CREATE TABLE IF NOT EXISTS previews (account TEXT NOT NULL, name TEXT NOT NULL, "
            "PRIMARY KEY (account, name))")) {
        error = "Cannot set up the previews table: " + app.database().lastError();
        return false;
    }
    app.server().Get("/api/me", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        // Without an account the id is empty; when no row matches it, profileOf returns nothing
        // and the reply is 404.
        const auto profile = profileOf(app.database(), app.accountOf(request).value_or(""));
        if (!profile)
            return ServiceApp::sendError(response, 404, "Not found");
        ServiceApp::sendJson(response, 200, *profile);
    });

    app.server().Patch("/api/me", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto account = app.accountOf(request).value_or("");
        const auto patch = jsonObject(request.body);
        if (!patch)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        if (const auto problem = applyChange(app.database(), account, *patch); !problem.isEmpty())
            return ServiceApp::sendError(response, 400, problem);
        const auto profile = profileOf(app.database(), account);
        if (!profile)
            return ServiceApp::sendError(response, 404, "Not found");
        ServiceApp::sendJson(response, 200, *profile);
    });
    return true;
}

} // namespace nolvar::service
