/*
 * Stores a sent séance as a brain row of id, title and text, and answers requests to summarise an
 * entry. The summarise handler only checks that the entry exists and writes nothing, so its ok
 * means the request was accepted, not that a summary is there.
 */
#include "Routes.h"

#include "../Database.h"
#include "../ServiceApp.h"
#include "RouteKit.h"

#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

// A sent séance becomes an entry of the Brain (the brain routes' table), its transcript and notes as the
// entry's text; its summary is asked for and kept as pending, since the stand-in writes no summaries.
bool addSeanceUploadRoutes(ServiceApp& app, std::string&) {
    app.server().Post("/api/brain", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The body must be a JSON object.");
        // The title is trimmed only for this test; it is stored and sent back with its spaces.
        if (body->value("kind") != QStringLiteral("seance") || !body->value("title").isString() ||
            body->value("title").toString().trimmed().isEmpty())
            return ServiceApp::sendError(response, 400, "A séance needs \"kind\" \"seance\" and a title.");
        // A missing or non-string field reads as empty, so a séance with only a title is accepted.
        const QString transcript = body->value("transcript").toString();
        const QString notes = body->value("notes").toString();
        // Notes "N" and transcript "T" give "N", a blank line, then "T"; blank notes leave the
        // transcript alone, without leading empty lines.
        const QString text =
            notes.trimmed().isEmpty() ? transcript : notes + QStringLiteral("\n\n") + transcript;
        const std::string id = "m-" + ServiceApp::randomKey().substr(0, 12);
        if (!app.database().exec("INSERT INTO brain (id, title, text) VALUES (?, ?, ?)",
                                 {id, body->value("title").toString().toStdString(), text.toStdString()}))
            return ServiceApp::sendError(response, 500, "The entry cannot be kept.");
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"memory", QJsonObject{{"id", QString::fromStdString(id)},
                                                                {"title", body->value("title")},
                                                                {"summary_state", "pending"}}}});
    });

    // The group takes a single path segment, without slashes, and the handler reads it as the
    // entry's id.
    app.server().Post(R"(/api/brain/([^/]+)/summarize)",
                      [&app](const httplib::Request& request, httplib::Response& response) {
                          if (!app.authorised(request, response))
                              return;
                          const auto rows = app.database().query("SELECT 1 FROM brain WHERE id = ?",
                                                                 {std::string(request.matches[1])});
                          // A failed lookup is answered like an unknown id.
                          if (!rows || rows->empty())
                              return ServiceApp::sendError(response, 404, "Not found");
                          ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                      });
    return true;
}

} // namespace nolvar::service
