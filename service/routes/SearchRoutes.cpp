#include "SearchRoutes.h"

#include "../Database.h"
#include "../ServiceApp.h"

#include <QJsonArray>
#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// A LIKE pattern that matches the text literally anywhere ("\" escapes the wildcards).
std::string containing(const std::string& text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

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
        if (q.empty())
            return ServiceApp::sendJson(response, 200, QJsonObject{{"results", results}});
        const std::string pattern = containing(q);
        if (in.empty() || in == "all" || in == "chats") {
            const auto rows = app.database().query(
                "SELECT c.id, c.title, c.snippet, c.updated_at FROM chats c JOIN accounts a ON a.workspace = "
                "c.workspace WHERE a.id = ? AND c.title LIKE ? ESCAPE '\\' ORDER BY c.updated_at DESC LIMIT "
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
            const auto rows = app.database().query(
                "SELECT id, title FROM brain WHERE title LIKE ? ESCAPE '\\' ORDER BY title LIMIT ?",
                {pattern, std::int64_t(maxResults)});
            if (!rows)
                return ServiceApp::sendError(response, 500, "The search could not be run.");
            for (const auto& row : *rows)
                results.append(QJsonObject{{"kind", "brain"},
                                           {"id", QString::fromStdString(Database::text(row[0]))},
                                           {"title", QString::fromStdString(Database::text(row[1]))},
                                           {"snippet", ""}});
        }
        ServiceApp::sendJson(response, 200, QJsonObject{{"results", results}});
    });
    return true;
}

} // namespace nolvar::service
