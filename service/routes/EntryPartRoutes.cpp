/*
 * Keeps one picture for each entry and creates the table of voice names that the entry page reads
 * and changes. An upload is checked for access, type and size, then stored as base64 text with its
 * type; a download looks up the same row and decodes it. The tables are created before the routes
 * are registered, and a failure there stops the setup with an error text.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "Owned.h"
#include "RouteKit.h"

#include <QByteArray>
#include <QJsonObject>

#include <httplib.h>

namespace nolvar::service {

namespace {

// The entry's id is the whole key, so a second upload replaces the first picture.
const char* const picturesSchema = R"(
CREATE TABLE IF NOT EXISTS brain_pictures (
    memory_id TEXT PRIMARY KEY,
    type TEXT NOT NULL,
    data TEXT NOT NULL
))";

// The label is the speaker as the transcript writes it, and the key allows one name for each label
// within an entry.
const char* const voicesSchema = R"(
CREATE TABLE IF NOT EXISTS brain_voices (
    memory_id TEXT NOT NULL,
    label TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (memory_id, label)
))";

// The limit is on the bytes as sent. A full 8388608 bytes take 11184812 characters once encoded as
// base64.
constexpr std::size_t largestPicture = 8 * 1024 * 1024;

} // namespace

// The picture kept with an entry (stored as sent, served under the entry's path) and the table of the names
// given to the voices heard in a séance (named through PATCH /api/brain/<id>, EntryRoutes).
bool addEntryPartRoutes(ServiceApp& app, std::string& error) {
    if (!app.database().exec(picturesSchema) || !app.database().exec(voicesSchema)) {
        error = "Cannot set up the entry picture and voice tables: " + app.database().lastError();
        return false;
    }

    app.server().Put(R"(/api/brain/([^/]+)/picture)", [&app](const httplib::Request& request,
                                                             httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const std::string id = request.matches[1];
        const std::string type = request.get_header_value("Content-Type");
        // The header must equal one of these exactly; a type with parameters behind it is refused.
        if (type != "image/jpeg" && type != "image/png")
            return ServiceApp::sendError(response, 415, "A picture is sent as image/jpeg or image/png.");
        if (request.body.empty() || request.body.size() > largestPicture)
            return ServiceApp::sendError(response, 400, "The picture is empty or too large.");
        // The column is text, and base64 carries zero bytes and other binary values through it
        // unchanged.
        const std::string data = QByteArray::fromStdString(request.body).toBase64().toStdString();
        if (!app.database().exec(
                "INSERT OR REPLACE INTO brain_pictures (memory_id, type, data) VALUES (?, ?, ?)",
                {id, type, data}))
            return ServiceApp::sendError(response, 500, "The picture could not be kept.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // Query items (such as a size) are accepted and the picture is served as stored.
    app.server().Get(R"(/api/brain/([^/]+)/picture)", [&app](const httplib::Request& request,
                                                             httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const auto rows = app.database().query("SELECT type, data FROM brain_pictures WHERE memory_id = ?",
                                               {std::string(request.matches[1])});
        // No result means the query failed, while an empty one means the entry has no picture;
        // they get different answers.
        if (!rows)
            return ServiceApp::sendError(response, 500, "The picture could not be read.");
        if (rows->empty())
            return ServiceApp::sendError(response, 404, "Not found");
        const QByteArray bytes =
            QByteArray::fromBase64(QByteArray::fromStdString(Database::text(rows->front()[1])));
        // The type sent is the one stored at upload, which the upload limited to JPEG or PNG.
        response.set_content(bytes.toStdString(), Database::text(rows->front()[0]));
    });

    return true;
}

} // namespace nolvar::service
