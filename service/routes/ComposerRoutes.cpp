#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "RouteKit.h"
#include "Samples.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <httplib.h>

#include <algorithm>
#include <iterator>

namespace nolvar::service {

namespace {

// What the composer reads of the Brain: each entry's kind, day and project, next to the columns the brain
// table already has. Columns are added once to a table made before them.
const char* const brainColumns[][2] = {
    {"kind", "ALTER TABLE brain ADD COLUMN kind TEXT NOT NULL DEFAULT 'note'"},
    {"meeting_date", "ALTER TABLE brain ADD COLUMN meeting_date TEXT NOT NULL DEFAULT ''"},
    {"project", "ALTER TABLE brain ADD COLUMN project TEXT NOT NULL DEFAULT ''"},
};

// The known projects belong to a space. A state file from before kept them for everyone: they become the
// local account's, whose samples they were.
const char* const projectsSchema = "CREATE TABLE IF NOT EXISTS projects (space TEXT NOT NULL, name TEXT NOT "
                                   "NULL, PRIMARY KEY (space, name))";
const char* const projectsMoved[] = {
    "CREATE TABLE projects_spaced (space TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY (space, name))",
    "INSERT INTO projects_spaced (space, name) SELECT 'personal-local', name FROM projects",
    "DROP TABLE projects",
    "ALTER TABLE projects_spaced RENAME TO projects",
};

bool setUpProjects(Database& db) {
    if (!db.exec(projectsSchema))
        return false;
    if (hasColumn(db, "projects", "space"))
        return true;
    return db.transaction([&] {
        return std::all_of(std::begin(projectsMoved), std::end(projectsMoved),
                           [&](const char* statement) { return db.exec(statement); });
    });
}

const char* const seedEntry = "INSERT OR IGNORE INTO brain (id, title, text, kind, meeting_date, project) "
                              "VALUES (?, ?, ?, ?, ?, ?)";

bool setUpComposer(Database& db) {
    for (const auto& column : brainColumns)
        if (!hasColumn(db, "brain", column[0]) && !db.exec(column[1]))
            return false;
    if (!setUpProjects(db) ||
        !db.exec("CREATE TABLE IF NOT EXISTS limits (position INTEGER PRIMARY KEY, label TEXT NOT NULL, "
                 "part REAL NOT NULL, period_hours INTEGER NOT NULL)"))
        return false;
    const std::vector<std::vector<Database::Value>> entries = {
        {std::string("weekly-sync"), std::string("Weekly sync"),
         std::string("Ann and Bob went over the launch plan."), std::string("seance"),
         std::string("2026-03-05"), std::string("Launch")},
        {std::string("roadmap-review"), std::string("Roadmap review"),
         std::string("The roadmap for the spring, quarter by quarter."), std::string("seance"),
         std::string("2026-02-26"), std::string("Roadmap")},
        {std::string("reading-list"), std::string("Reading list"), std::string("Books to read this year."),
         std::string("note"), std::string("2026-02-20"), std::string("")},
    };
    // The samples came with the limits.
    if (!seedOnce(db, "brain-composer", "limits", [&] {
            return db.execEach(seedEntry, entries) &&
                   db.execEach("INSERT OR IGNORE INTO projects (space, name) VALUES ('personal-local', ?)",
                               {{std::string("Launch")}, {std::string("Roadmap")}, {std::string("Hiring")}});
        }))
        return false;
    return db.execEach(
        "INSERT OR IGNORE INTO limits (position, label, part, period_hours) VALUES (?, ?, ?, ?)",
        {{std::int64_t(1), std::string("Questions this week"), 0.42, std::int64_t(72)},
         {std::int64_t(2), std::string("Deep thinking today"), 0.86, std::int64_t(5)}});
}

} // namespace

bool addComposerRoutes(ServiceApp& app, std::string& error) {
    if (!setUpComposer(app.database())) {
        error = "Cannot set up the composer's tables: " + app.database().lastError();
        return false;
    }

    // The Brain list and the projects with their counts are served with the list's filters
    // (BrainListRoutes.cpp).

    // The plan's limits, each resetting at the end of its period counted from the start of the day (UTC).
    app.server().Get("/api/limits", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto rows =
            app.database().query("SELECT label, part, period_hours FROM limits ORDER BY position");
        if (!rows)
            return ServiceApp::sendError(response, 500, "The limits could not be read.");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime dayStart(now.date(), QTime(0, 0), Qt::UTC);
        QJsonArray list;
        for (const auto& row : *rows) {
            const double part =
                std::get_if<double>(&row[1]) ? std::get<double>(row[1]) : double(Database::integer(row[1]));
            const qint64 hours = std::max<qint64>(1, Database::integer(row[2]));
            QDateTime reset = dayStart;
            while (reset <= now)
                reset = reset.addSecs(hours * 3600);
            list.append(QJsonObject{{"label", QString::fromStdString(Database::text(row[0]))},
                                    {"part", part},
                                    {"resets_at", reset.toString(Qt::ISODate)}});
        }
        ServiceApp::sendJson(response, 200, QJsonObject{{"label", "Pro"}, {"rows", list}});
    });
    return true;
}

} // namespace nolvar::service
