/*
 * Takes batches of usage events over HTTP and stores one table row per event. A body is first
 * checked and turned into rows as a whole, and only then handed to the database, so one malformed
 * event refuses its entire batch with a 400 before anything is written. A failure to store is
 * answered with a 500.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <variant>

namespace nolvar::service {

namespace {

// Runs at each start, and IF NOT EXISTS leaves a table already in the state file as it is, so a
// column added here does not reach existing files. The database fills in received_at itself, in
// UTC with milliseconds, apart from the time the client claims in "at".
const char* const analyticsSchema = R"(
CREATE TABLE IF NOT EXISTS analytics_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    props TEXT NOT NULL,
    at TEXT NOT NULL,
    surface TEXT NOT NULL,
    version TEXT NOT NULL,
    received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
))";

// The placeholders are filled by position: readBatch must build each row in this column order.
const char* const insertEvent =
    "INSERT INTO analytics_events (name, props, at, surface, version) VALUES (?, ?, ?, ?, ?)";

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The rows of a batch {"events": [{"name", "props", "at"}], "surface", "version"}, or why the body is not
// one.
std::variant<std::vector<std::vector<Database::Value>>, QString> readBatch(const std::string& body) {
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The body must be a JSON object.");
    const auto batch = document.object();
    if (!batch.value("events").isArray())
        return QStringLiteral("\"events\" must be an array.");
    if (!batch.value("surface").isString())
        return QStringLiteral("\"surface\" must be a string.");
    if (!batch.value("version").isString())
        return QStringLiteral("\"version\" must be a string.");
    const auto surface = utf8(batch.value("surface").toString());
    const auto version = utf8(batch.value("version").toString());

    std::vector<std::vector<Database::Value>> rows;
    const auto events = batch.value("events").toArray();
    // Events are counted from 1 in the messages, so a fault in events[0] is reported as "Event 1".
    // An empty array passes and gives no rows.
    for (qsizetype i = 0; i < events.size(); ++i) {
        const auto number = QString::number(i + 1);
        if (!events[i].isObject())
            return QStringLiteral("Event %1 must be an object.").arg(number);
        const auto event = events[i].toObject();
        if (!event.value("name").isString() || event.value("name").toString().isEmpty())
            return QStringLiteral("Event %1 needs a \"name\" text.").arg(number);
        if (!event.value("props").isObject())
            return QStringLiteral("Event %1 needs a \"props\" object.").arg(number);
        if (!event.value("at").isString())
            return QStringLiteral("Event %1 needs an \"at\" text.").arg(number);
        // The properties are kept as compact JSON text, whatever keys they hold. The time is
        // stored as sent; only its being a string is checked. Surface and version belong to the
        // batch and are repeated in each row.
        const auto props = QJsonDocument(event.value("props").toObject()).toJson(QJsonDocument::Compact);
        rows.push_back({utf8(event.value("name").toString()), props.toStdString(),
                        utf8(event.value("at").toString()), surface, version});
    }
    return rows;
}

} // namespace

// The handler keeps a reference to the app, so the app must outlive the serving of requests. When
// the table cannot be made, no route is added.
bool addAnalyticsRoutes(ServiceApp& app, std::string& error) {
    if (!app.database().exec(analyticsSchema)) {
        error = "Cannot set up the analytics table: " + app.database().lastError();
        return false;
    }
    // Usage batches are taken whoever sends them: the client posts them before and after sign-in alike.
    app.server().Post("/api/analytics", [&app](const httplib::Request& request, httplib::Response& response) {
        auto batch = readBatch(request.body);
        // A QString in the result means a refusal, and its text goes to the client as it stands;
        // past this check the variant is sure to hold the rows.
        if (const auto* problem = std::get_if<QString>(&batch))
            return ServiceApp::sendError(response, 400, *problem);
        if (!app.database().execEach(insertEvent, std::get<0>(batch)))
            return ServiceApp::sendError(response, 500, "The events could not be stored.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });
    return true;
}

} // namespace nolvar::service
