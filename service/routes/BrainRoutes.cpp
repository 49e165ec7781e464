/*
 * Creates the brain table, fills it once with a welcome entry, and serves a single entry as a
 * downloadable Markdown or plain text file. Setup comes before the route is registered, so when it
 * fails the function returns false with the database's last error and the route is not added. A
 * download goes through the reached check, then the format check, then the lookup of the entry,
 * and only then is the body built.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "EntryExport.h"
#include "EntryStore.h"
#include "Owned.h"
#include "Samples.h"

#include <httplib.h>

namespace nolvar::service {

namespace {

const char* const brainSchema = R"(
CREATE TABLE IF NOT EXISTS brain (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    text TEXT NOT NULL
))";

// OR IGNORE leaves a row that already has this id as it is, so running the insert again neither
// fails nor overwrites the entry.
const char* const brainSeed = "INSERT OR IGNORE INTO brain (id, title, text) VALUES (?, ?, ?)";

// A title made fit for a quoted file name: no quotes, backslashes, path separators or control characters.
std::string fileBaseName(const std::string& title) {
    std::string name;
    for (const char c : title) {
        // Plain char may be signed, and then the bytes of accented letters in UTF-8 would be
        // negative, count as below 0x20 and be dropped. The cast keeps them.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\' || c == '/')
            continue;
        name += c;
    }
    // Leading spaces and dots go, and trailing spaces too, so "..notes " becomes "notes". A title
    // with nothing else in it becomes "Untitled".
    const auto first = name.find_first_not_of(" .");
    if (first == std::string::npos)
        return "Untitled";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

} // namespace

bool addBrainRoutes(ServiceApp& app, std::string& error) {
    auto& db = app.database();
    if (!db.exec(brainSchema) || !seedOnce(db, "brain-welcome", "brain", [&] {
            return db.exec(brainSeed, {std::string("welcome"), std::string("Welcome to Nolvar"),
                                       std::string("Everything you keep lands in your Brain.\n\n"
                                                   "- Séances, with their summaries\n"
                                                   "- Notes you type\n"
                                                   "- Pieces of your screen\n")});
        })) {
        error = "Cannot set up the brain table: " + db.lastError();
        return false;
    }

    // The entry as a text file, made of what its page shows: "summary" and "transcript" ("1" or "0") choose
    // the parts, the summary and not the transcript when unsaid, as the export form starts.
    app.server().Get(
        R"(/api/brain/([^/]+)/export)", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!reached(app, Owned::entry, request, response))
                return;
            const auto format = request.get_param_value("format");
            if (format != "md" && format != "txt")
                return ServiceApp::sendError(response, 400, "The format must be md or txt.");
            const auto memory = shownEntry(app, request.matches[1]);
            if (!memory)
                return ServiceApp::sendError(response, 404, "Not found");
            // A missing parameter reads as an empty string, which differs from both "0" and "1"
            // and so gives the two defaults.
            const ExportChoice choice{request.get_param_value("summary") != "0",
                                      request.get_param_value("transcript") == "1", format == "md"};
            const auto title = memory->value("title").toString().toStdString();
            response.set_header("Content-Disposition",
                                "attachment; filename=\"" + fileBaseName(title) + "." + format + "\"");
            response.set_content(exportedEntry(*memory, choice), format == "md"
                                                                     ? "text/markdown; charset=utf-8"
                                                                     : "text/plain; charset=utf-8");
        });
    return true;
}

} // namespace nolvar::service
