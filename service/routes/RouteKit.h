#pragma once

#include "../Database.h"
#include "../ServiceApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <optional>
#include <string>

namespace nolvar::service {

inline QString text(const Database::Value& value) {
    return QString::fromStdString(Database::text(value));
}

// A JSON array kept as text in a column; empty when the text is not one.
inline QJsonArray arrayOf(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
}

// A new record's id: the prefix and a random key.
inline std::string newId(const std::string& prefix) {
    return prefix + ServiceApp::randomKey().substr(0, 16);
}

// Whether the table has the column yet: areas add their columns to tables made before them, also to a
// state file kept from an earlier run.
inline bool hasColumn(Database& db, const std::string& table, const std::string& name) {
    const auto rows = db.query("SELECT name FROM pragma_table_info(?)", {table});
    return rows && std::any_of(rows->begin(), rows->end(),
                               [&](const Database::Row& row) { return Database::text(row[0]) == name; });
}

// A request body that must be a JSON object; none when it is not one.
inline std::optional<QJsonObject> jsonObject(const std::string& body) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Text made safe to stand in HTML, in element content and in quoted attribute values alike.
inline std::string htmlEscaped(const std::string& text) {
    return QString::fromStdString(text)
        .toHtmlEscaped()
        .replace(QLatin1Char('\''), QStringLiteral("&#39;"))
        .toStdString();
}

// A small HTML page for the browser steps of the sign-in and the connector authorisation.
inline std::string htmlPage(const std::string& title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlEscaped(title) +
           "</title></head><body><h1>" + htmlEscaped(title) + "</h1>" + body + "</body></html>";
}

inline std::string hiddenField(const std::string& name, const std::string& value) {
    return "<input type=\"hidden\" name=\"" + htmlEscaped(name) + "\" value=\"" + htmlEscaped(value) + "\">";
}

// The columns a space is read with, in this order.
inline constexpr const char* spaceColumns = "w.id, w.name, w.handle, w.kind, m.role";

// A space as the service sends it, from a row of spaceColumns.
inline QJsonObject spaceObject(const Database::Row& row) {
    return QJsonObject{{"id", QString::fromStdString(Database::text(row[0]))},
                       {"name", QString::fromStdString(Database::text(row[1]))},
                       {"handle", QString::fromStdString(Database::text(row[2]))},
                       {"kind", QString::fromStdString(Database::text(row[3]))},
                       {"logo", ""},
                       {"role", QString::fromStdString(Database::text(row[4]))}};
}

} // namespace nolvar::service
