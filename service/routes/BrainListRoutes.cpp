/*
 * Serves the reading side of the Brain: the entry list, the projects with their counts, the points
 * gathered from entries, and the briefs. Setup brings the tables to shape and seeds samples before
 * any route is registered. Each handler checks authorisation, builds its SQL and its parameter
 * list side by side, narrows both to the reader's spaces, and turns the rows into JSON. No timer
 * finishes summaries here: the list and gathered handlers settle the due ones just before they
 * select, so these GET requests also write. The due time handed out for a new entry and the
 * progress shown while it is pending rest on the same duration constant.
 */
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "BrainScope.h"
#include "Owned.h"
#include "RouteKit.h"
#include "Samples.h"
#include "Spaces.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <httplib.h>

#include <algorithm>

namespace nolvar::service {

namespace {

// What the Brain list shows of an entry besides its title, text, kind, day and project. Columns are added
// once to a table made before them. A pending summary is written once `summary_due` (ms since the epoch)
// has passed, the next time the list or the gathered points are read.
const char* const listColumns[][2] = {
    {"summary", "ALTER TABLE brain ADD COLUMN summary TEXT NOT NULL DEFAULT ''"},
    {"summary_state", "ALTER TABLE brain ADD COLUMN summary_state TEXT NOT NULL DEFAULT ''"},
    {"summary_due", "ALTER TABLE brain ADD COLUMN summary_due INTEGER NOT NULL DEFAULT 0"},
    {"created_at", "ALTER TABLE brain ADD COLUMN created_at TEXT NOT NULL DEFAULT ''"},
    {"archived_at", "ALTER TABLE brain ADD COLUMN archived_at TEXT NOT NULL DEFAULT ''"},
    {"workspace_id", "ALTER TABLE brain ADD COLUMN workspace_id TEXT NOT NULL DEFAULT 'personal-local'"},
    {"labels", "ALTER TABLE brain ADD COLUMN labels TEXT NOT NULL DEFAULT '[]'"},
    {"source", "ALTER TABLE brain ADD COLUMN source TEXT NOT NULL DEFAULT ''"},
    {"source_place", "ALTER TABLE brain ADD COLUMN source_place TEXT NOT NULL DEFAULT ''"},
};

// Who kept the entry. A state file from before kept no keeper: each entry's is the account of the space that
// holds it.
const char* const entryKeeper = "ALTER TABLE brain ADD COLUMN account TEXT NOT NULL DEFAULT 'local'";

// The key includes the kind, so positions count separately for actions and decisions: the sample
// weekly-sync entry has an action 0 and a decision 0 side by side.
const char* const pointsSchema = R"(
CREATE TABLE IF NOT EXISTS brain_points (
    memory_id TEXT NOT NULL,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL,
    text TEXT NOT NULL,
    owner TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (memory_id, kind, position)
))";

// A brief is filed under a project or a person, and the unused one stays an empty string rather
// than NULL, because the brief route compares both columns with "=".
const char* const briefsSchema = R"(
CREATE TABLE IF NOT EXISTS briefs (
    id TEXT PRIMARY KEY,
    project TEXT NOT NULL DEFAULT '',
    person TEXT NOT NULL DEFAULT '',
    workspace_id TEXT NOT NULL,
    body TEXT NOT NULL,
    at TEXT NOT NULL
))";

// How long the stand-in takes to write a séance's summary, and in how many steps it reports it.
constexpr qint64 pointsSummaryMs = 10000;
// Four steps over 10000 ms make one step every 2500 ms. The type is qint64 like the times it is
// combined with, which std::min in memoryObject needs to deduce a single type.
constexpr qint64 summarySteps = 4;
// UTC to the whole second, so these strings sort as text in time order and their first ten
// characters are the day, which the list's ordering cuts out. A negative offset gives a past
// moment.
std::string isoNow(qint64 offsetSeconds = 0) {
    return QDateTime::currentDateTimeUtc().addSecs(offsetSeconds).toString(Qt::ISODate).toStdString();
}

// The samples came with the points.
bool brainListSeed(Database& db) {
    const auto today = QDate::currentDate();
    // Gives a plain date such as 2024-05-01, the form in which meeting_date is compared and
    // sorted.
    const auto day = [&](int back) { return today.addDays(-back).toString(Qt::ISODate).toStdString(); };
    // Rows that predate the created_at column hold its empty default; they get a date nine days
    // back so that the list can place them. Rows that already have a date are left alone.
    bool ok = db.exec("UPDATE brain SET created_at = ? WHERE created_at = ''", {isoNow(-86400 * 9)});
    // Each step runs only if the ones before it succeeded, so the first failure ends the seeding
    // and is what the function returns. An update whose entry does not exist simply changes no
    // row.
    ok = ok && db.exec("UPDATE brain SET summary = ?, summary_state = 'ready', "
                       "labels = '[\"launch\",\"plan\"]' WHERE id = 'weekly-sync'",
                       {std::string("Ann and Bob agreed on the launch plan: the beta opens on the "
                                    "first of the month, the press kit goes out a week before.")});
    ok = ok && db.exec("UPDATE brain SET summary = ?, summary_state = 'ready', source = "
                       "'slack', source_place = '#roadmap' WHERE id = 'roadmap-review'",
                       {std::string("The spring roadmap, quarter by quarter, with the search work "
                                    "moved ahead of the mobile app.")});
    ok = ok && db.exec("UPDATE brain SET labels = '[\"books\",\"reading\"]' WHERE id = 'reading-list'");
    // The one sample that is archived: made 40 days ago and put away 30 days ago. An existing
    // entry with this id is kept as it is.
    ok = ok && db.exec("INSERT OR IGNORE INTO brain (id, title, text, kind, meeting_date, project, summary, "
                       "summary_state, created_at, archived_at) VALUES ('old-offsite', 'Offsite notes', "
                       "'Where we went and what we said.', 'note', ?, '', 'The offsite of last year.', "
                       "'ready', ?, ?)",
                       {day(40), isoNow(-86400 * 40), isoNow(-86400 * 30)});
    // Points refer to their entries by id. An empty owner means that nobody is named for the
    // point.
    ok = ok && db.execEach("INSERT OR IGNORE INTO brain_points (memory_id, position, kind, text, owner) "
                           "VALUES (?, ?, ?, ?, ?)",
                           {{std::string("weekly-sync"), std::int64_t(0), std::string("action"),
                             std::string("Send the press kit to the printers"), std::string("Ann")},
                            {std::string("weekly-sync"), std::int64_t(1), std::string("action"),
                             std::string("Book the launch venue"), std::string("Bob")},
                            {std::string("roadmap-review"), std::int64_t(0), std::string("action"),
                             std::string("Write up the search plan"), std::string("")},
                            {std::string("weekly-sync"), std::int64_t(0), std::string("decision"),
                             std::string("The beta opens on the first of the month"), std::string("")},
                            {std::string("roadmap-review"), std::int64_t(0), std::string("decision"),
                             std::string("Search comes before the mobile app"), std::string("")}});
    // Fixed ids together with OR IGNORE keep a repeated run from adding the same briefs twice.
    ok = ok &&
         db.execEach("INSERT OR IGNORE INTO briefs (id, project, workspace_id, body, at) "
                     "VALUES (?, ?, ?, ?, ?)",
                     {{std::string("brief-launch"), std::string("Launch"), std::string("personal-local"),
                       std::string("The launch is on track: the beta opens on the first of the month "
                                   "and the press kit goes out a week before. The venue is still "
                                   "to be booked."),
                       isoNow(-3600)},
                      {std::string("brief-roadmap"), std::string("Roadmap"), std::string("personal-local"),
                       std::string("Search moved ahead of the mobile app for the spring."), isoNow(-86400)}});
    return ok;
}

// Needs the brain table to exist already, since it only alters it. The order matters: the seed
// writes to the added columns and to both new tables, so it comes last.
bool setUpBrainList(Database& db) {
    // SQLite has no "ADD COLUMN IF NOT EXISTS", so each column is looked for first. That makes the
    // loop repeatable: a start that stopped halfway adds just the columns still missing next time.
    for (const auto& column : listColumns)
        if (!hasColumn(db, "brain", column[0]) && !db.exec(column[1]))
            return false;
    // Adding the column and filling it must succeed together. If the column stayed while the fill
    // failed, the next start would find it, skip this block, and leave every older entry kept by
    // 'local'.
    if (!hasColumn(db, "brain", "account") && !db.transaction([&] {
            return db.exec(entryKeeper) &&
                   db.exec("UPDATE brain SET account = " + spaceKeeper("brain.workspace_id"));
        }))
        return false;
    return db.exec(pointsSchema) && db.exec(briefsSchema) &&
           seedOnce(db, "brain-list", "brain_points", [&] { return brainListSeed(db); });
}

// Writes the summaries whose time has come of the entries in the reader's spaces.
void settleSummaries(Database& db, const std::string& account) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A summary already stored is kept; only an empty one gets the sentence built from the title.
    // The result is not checked: after a failure the rows stay pending and the next read tries
    // again. The time is bound before the account because inSpacesOf adds its placeholder at the
    // end.
    db.exec("UPDATE brain SET summary_state = 'ready', summary = CASE WHEN summary <> '' THEN summary "
            "ELSE 'What was said in ' || title || ', in a few lines.' END "
            "WHERE summary_state = 'pending' AND summary_due <= ? AND " +
                inSpacesOf("workspace_id"),
            {std::int64_t(now), account});
}

// Text that is not valid JSON, or is not an array, comes out as an empty array, so a bad labels
// value does not fail the whole list.
QJsonArray jsonArray(const QString& textOfArray) {
    return QJsonDocument::fromJson(textOfArray.toUtf8()).array();
}

// Reads the row by position, so the list handler's SELECT must keep exactly this column order. The
// entry's text is selected but not sent, and summary_due shows only through the progress of a
// pending summary.
QJsonObject memoryObject(const Database::Row& row) {
    // id, title, text, kind, meeting_date, project, summary, summary_state, summary_due, created_at,
    // archived_at, workspace_id, labels, source, source_place
    QJsonObject memory{{"id", text(row[0])},
                       {"title", text(row[1])},
                       {"kind", text(row[3])},
                       {"meeting_date", text(row[4])},
                       {"project", text(row[5])},
                       {"summary", text(row[6])},
                       {"summary_state", text(row[7])},
                       {"created_at", text(row[9])},
                       {"archived_at", text(row[10])},
                       {"workspace_id", text(row[11])},
                       {"labels", jsonArray(text(row[12]))},
                       {"source", text(row[13])},
                       {"source_place", text(row[14])}};
    if (text(row[7]) == QLatin1String("pending")) {
        const qint64 due = Database::integer(row[8]);
        // Only the due time is stored, so the start is worked out backwards. This holds for due
        // times made by brainSummaryDue, which adds the same constant.
        const qint64 start = due - pointsSummaryMs;
        // The clamp covers a clock that was set back, which would give a negative time, and an
        // entry still pending after its due time.
        const qint64 elapsed =
            std::clamp<qint64>(QDateTime::currentMSecsSinceEpoch() - start, 0, pointsSummaryMs);
        // Multiplying before dividing keeps the integer division from dropping to 0. With 6000 ms
        // elapsed, 6000 * 4 / 10000 gives 2 steps. At the full 10000 ms it would give 4, but the
        // cap holds it at 3, so a pending summary is never reported as complete.
        const qint64 done = std::min(summarySteps - 1, elapsed * summarySteps / pointsSummaryMs);
        // The moment the current step was reached, not the present one: for 2 steps done it is
        // start + 5000 ms. It therefore stays the same between polls until the next step.
        const QDateTime at =
            QDateTime::fromMSecsSinceEpoch(start + done * pointsSummaryMs / summarySteps, Qt::UTC);
        memory["summary_progress"] = QJsonObject{
            {"done", done}, {"total", qint64(summarySteps)}, {"at", at.toString(Qt::ISODateWithMs)}};
    }
    return memory;
}

// The action points the reader's tasks have ticked off, as (entry, point): an entry page links a point to
// the first of the entry's tasks whose title differs from it only in letter case and runs of whitespace.
QSet<QPair<QString, QString>> donePoints(ServiceApp& app, const std::string& account) {
    // "linked" holds each point that has met its first task, open or done; "done" holds those
    // whose first task is finished. With two tasks of the same title, the older open and the newer
    // done, the point counts as open.
    QSet<QPair<QString, QString>> linked;
    QSet<QPair<QString, QString>> done;
    const auto rows =
        app.database().query("SELECT memory_id, title, done_at FROM tasks WHERE memory_id <> '' "
                             "AND deleted = 0 AND " +
                                 inSpacesOf("workspace") + " ORDER BY created_at, rowid",
                             {account});
    // If the query fails the loop sees no rows, so no point counts as done and the gathered list
    // shows them all.
    for (const auto& row : rows.value_or(std::vector<Database::Row>{})) {
        // Trims the title, collapses inner whitespace and lowers the case: " Book  the Venue "
        // becomes "book the venue". The gathered handler must build its key the same way, or
        // finished points would reappear.
        const QPair<QString, QString> point{text(row[0]), text(row[1]).simplified().toLower()};
        if (linked.contains(point))
            continue;
        // Recorded before done_at is looked at, so that an open first task also shuts out later
        // ones.
        linked.insert(point);
        if (!text(row[2]).isEmpty())
            done.insert(point);
    }
    return done;
}

} // namespace

// The handlers keep a reference to app, so it must outlive the server's use of them. When the
// tables cannot be set up, no route is registered and the reason is left in error.
bool addBrainListRoutes(ServiceApp& app, std::string& error) {
    if (!setUpBrainList(app.database())) {
        error = "Cannot set up the Brain list's tables: " + app.database().lastError();
        return false;
    }

    // The Brain list, newest day first: by kind, project, space ("personal" or "workspace"), archive and
    // words in the title or summary; at most "limit" (1 to 1000, 500 by default).
    app.server().Get("/api/brain", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        // Both calls come before the SELECT so that this answer already shows the summaries that
        // fell due. settleSummaries goes second because it marks every due pending entry in the
        // reader's spaces as ready, leaving none pending for a step after it.
        writeDueSummaries(app, app.accountOf(request).value_or(""));
        settleSummaries(app.database(), app.accountOf(request).value_or(""));
        // "WHERE 1" lets every later filter start with " AND". Each placeholder added to the text
        // needs its value pushed to params at the same point, as the two are matched by order
        // alone.
        std::string sql = "SELECT id, title, text, kind, meeting_date, project, summary, summary_state, "
                          "summary_due, created_at, archived_at, workspace_id, labels, source, source_place "
                          "FROM brain WHERE 1";
        std::vector<Database::Value> params;
        // Only the exact value "1" asks for the archive. The search words are trimmed, so a query
        // of spaces counts as no query.
        const BrainScope scope{request.get_param_value("space"), request.get_param_value("archived") == "1",
                               QString::fromStdString(request.get_param_value("q")).trimmed().toStdString()};
        appendScope(app, app.accountOf(request).value_or(""), scope, sql, params);
        if (const auto kind = request.get_param_value("kind"); !kind.empty()) {
            sql += " AND kind = ?";
            params.emplace_back(kind);
        }
        if (const auto project = request.get_param_value("project"); !project.empty()) {
            sql += " AND project = ?";
            params.emplace_back(project);
        }
        // toInt gives 0 for text that is not a number, which the clamp raises to 1: "abc" returns
        // one entry, "5000" returns 1000, and a missing parameter 500.
        const int limit = std::clamp(request.has_param("limit")
                                         ? QString::fromStdString(request.get_param_value("limit")).toInt()
                                         : 500,
                                     1, 1000);
        // By the day the list's sections show: the meeting's, else the day the entry was made.
        sql += " ORDER BY CASE WHEN meeting_date <> '' THEN meeting_date ELSE substr(created_at, 1, 10) END "
               "DESC, created_at DESC, rowid DESC LIMIT ?";
        params.emplace_back(std::int64_t(limit));
        const auto rows = app.database().query(sql, params);
        if (!rows)
            return ServiceApp::sendError(response, 500, "The Brain could not be read.");
        QJsonArray memories;
        for (const auto& row : *rows)
            memories.append(memoryObject(row));
        ServiceApp::sendJson(response, 200, QJsonObject{{"memories", memories}});
    });

    // The projects, known ones and those of current entries, each with its count of current entries.
    app.server().Get("/api/brain/projects", [&app](const httplib::Request& request,
                                                   httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        // Counted as the list shows them, of the spaces the list shows.
        const std::string account = app.accountOf(request).value_or("");
        // Three pieces of SQL share one parameter list, so they must be built in the order they
        // appear in the final statement: the count, then the known projects, then those of current
        // entries. The count runs once per name, through names.name.
        std::string count = "SELECT COUNT(*) FROM brain b WHERE b.project = names.name";
        std::vector<Database::Value> params;
        appendScope(app, account, BrainScope{}, count, params);
        std::string known = "SELECT name FROM projects WHERE 1";
        appendSpaces(app, account, {}, "space", known, params);
        std::string current = "SELECT project FROM brain WHERE project <> ''";
        appendScope(app, account, BrainScope{}, current, params);
        // UNION drops duplicates, so a project that is both known and in use appears once. A known
        // project without current entries is still listed, with a count of 0.
        const auto rows = app.database().query("SELECT name, (" + count + ") FROM (" + known + " UNION " +
                                                   current + ") AS names ORDER BY 1",
                                               params);
        if (!rows)
            return ServiceApp::sendError(response, 500, "The projects could not be read.");
        QJsonArray projects;
        for (const auto& row : *rows)
            projects.append(
                QJsonObject{{"name", text(row[0])}, {"count", qint64(Database::integer(row[1]))}});
        ServiceApp::sendJson(response, 200, QJsonObject{{"projects", projects}});
    });

    // The action points and decisions of current entries, newest entries first.
    app.server().Get(
        "/api/brain/gathered", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!app.authorised(request, response))
                return;
            // The summaries due are written with their points first, as the list writes them.
            writeDueSummaries(app, app.accountOf(request).value_or(""));
            settleSummaries(app.database(), app.accountOf(request).value_or(""));
            // Of the entries the list shows.
            std::string sql = "SELECT p.kind, p.text, p.owner, b.title, b.id FROM brain_points p JOIN brain b "
                              "ON b.id = p.memory_id WHERE 1";
            std::vector<Database::Value> params;
            appendScope(app, app.accountOf(request).value_or(""), BrainScope{}, sql, params);
            // Sorts by the meeting day alone, without the list's fallback to the creation day, so
            // entries with no meeting come last. Positions of the two kinds interleave here, but
            // each kind keeps its own order once split into two arrays.
            const auto rows = app.database().query(
                sql + " ORDER BY b.meeting_date DESC, b.rowid DESC, p.position", params);
            if (!rows)
                return ServiceApp::sendError(response, 500, "The gathered points could not be read.");
            // The open ones: a point whose task is done (its page ticks it) is not gathered.
            const auto done = donePoints(app, app.accountOf(request).value_or(""));
            QJsonArray actions;
            QJsonArray decisions;
            for (const auto& row : *rows) {
                // Only actions can be ticked off; a decision stays even when a finished task has
                // the same title.
                if (text(row[0]) == QLatin1String("action") &&
                    done.contains({text(row[4]), text(row[1]).simplified().toLower()}))
                    continue;
                if (text(row[0]) == QLatin1String("action"))
                    actions.append(QJsonObject{{"task", text(row[1])},
                                               {"owner", text(row[2])},
                                               {"title", text(row[3])},
                                               {"memory_id", text(row[4])}});
                else
                    decisions.append(QJsonObject{
                        {"text", text(row[1])}, {"title", text(row[3])}, {"memory_id", text(row[4])}});
            }
            ServiceApp::sendJson(response, 200, QJsonObject{{"actions", actions}, {"decisions", decisions}});
        });

    // The briefs of a project (within "space": "personal" or "workspace") or of a person, newest first.
    app.server().Get(
        "/api/brain/brief", [&app](const httplib::Request& request, httplib::Response& response) {
            if (!app.authorised(request, response))
                return;
            // Both columns must match, and an absent parameter is an empty string. Asking for
            // project "Launch" alone therefore finds the briefs whose person is empty, not those
            // that also name a person.
            std::string sql = "SELECT body, workspace_id, at FROM briefs WHERE project = ? AND person = ?";
            std::vector<Database::Value> params{request.get_param_value("project"),
                                                request.get_param_value("person")};
            appendSpaces(app, app.accountOf(request).value_or(""), request.get_param_value("space"),
                         "workspace_id", sql, params);
            const auto rows = app.database().query(sql + " ORDER BY at DESC", params);
            if (!rows)
                return ServiceApp::sendError(response, 500, "The briefs could not be read.");
            QJsonArray briefs;
            // With neither parameter given, the query would match briefs filed under nothing; the
            // answer is then an empty list instead.
            if (!request.get_param_value("project").empty() || !request.get_param_value("person").empty())
                for (const auto& row : *rows)
                    briefs.append(QJsonObject{
                        {"body", text(row[0])}, {"workspace_id", text(row[1])}, {"at", text(row[2])}});
            ServiceApp::sendJson(response, 200, QJsonObject{{"briefs", briefs}});
        });
    return true;
}

// When a séance kept now is summarised: used by the séance's own path.
long long brainSummaryDue() {
    // Ten seconds from now, in the milliseconds that summary_due holds. memoryObject subtracts the
    // same constant to find the start, so the two must change together.
    return QDateTime::currentMSecsSinceEpoch() + pointsSummaryMs;
}

} // namespace nolvar::service
