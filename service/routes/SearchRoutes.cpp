/*
 * Answers a search over chat titles and Brain entries with one flat list, chats first. Each kind
 * has its own query and limit, and both are mapped to objects with the same id, title, snippet and
 * at keys, so a client tells them apart by kind. If either query fails, the whole request is
 * answered with an error instead of a partial list.
 */
#include "SearchRoutes.h"

#include "BrainScope.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <httplib.h>

namespace nolvar::service {

namespace {

// The limit holds for each kind, so a search over both can return up to 40 results.
constexpr int maxResults = 20;

} // namespace

bool addSearchRoutes(ServiceApp& app, std::string&) {
    // "in" narrows to "chats" or "brain"; other tabs have nothing in the stand-in.
    app.server().Get("/api/search", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const std::string q = request.get_param_value("q");
        const std::string in = request.get_param_value("in");
        QJsonArray results;
        // An empty search answers with an empty list before any query is run.
        if (q.empty())
            return ServiceApp::sendJson(response, 200, QJsonObject{{"results", results}});
        const std::string pattern = likePattern(q);
        if (in.empty() || in == "all" || in == "chats") {
            // The join keeps the chats to the account's current workspace, and the account
            // condition to its own. The escape character named here, a single backslash once C++
            // has read the literal, must match the one likePattern uses.
            const auto rows = app.database().query(
                "SELECT c.id, c.title, c.snippet, c.updated_at FROM chats c JOIN accounts a ON a.workspace = "
                "c.workspace WHERE a.id = ? AND c.account = a.id AND c.title LIKE ? ESCAPE '\\' ORDER BY "
                "c.updated_at DESC LIMIT "
                "?",
                {app.accountOf(request).value_or(""), pattern, std::int64_t(maxResults)});
            if (!rows)
                return ServiceApp::sendError(response, 500, "The search could not be run.");
            for (const auto& row : *rows)
                results.append(QJsonObject{{"kind", "chat"},
                                           {"id", QString::fromStdString(Database::text(row[0]))},
                                           {"title", QString::fromStdString(Database::text(row[1]))},
                                           {"snippet", QString::fromStdString(Database::text(row[2]))},
                                           {"at", QString::fromStdString(Database::text(row[3]))}});
        }
        if (in.empty() || in == "all" || in == "brain") {
            // The entries the Brain list finds with the same words, in the same spaces.
            std::string sql = "SELECT id, title, kind, project, meeting_date FROM brain WHERE 1";
            std::vector<Database::Value> params;
            // Adds the conditions and their values together; the WHERE 1 above gives them
            // something to follow even when there are no others.
            appendScope(app, app.accountOf(request).value_or(""),
                        BrainScope{{}, false, QString::fromStdString(q).trimmed().toStdString()}, sql,
                        params);
            // Values are bound in order, so the limit must be added after those of the scope, just
            // as its placeholder ends the statement.
            params.emplace_back(std::int64_t(maxResults));
            const auto rows = app.database().query(sql + " ORDER BY title LIMIT ?", params);
            if (!rows)
                return ServiceApp::sendError(response, 500, "The search could not be run.");
            // An entry has its project as the snippet and its meeting date as the time.
            for (const auto& row : *rows)
                results.append(QJsonObject{{"kind", "brain"},
                                           {"id", QString::fromStdString(Database::text(row[0]))},
                                           {"title", QString::fromStdString(Database::text(row[1]))},
                                           {"note", Database::text(row[2]) == "note"},
                                           {"snippet", QString::fromStdString(Database::text(row[3]))},
                                           {"at", QString::fromStdString(Database::text(row[4]))}});
        }
        ServiceApp::sendJson(response, 200, QJsonObject{{"results", results}});
    });
    return true;
}

} // namespace nolvar::service
