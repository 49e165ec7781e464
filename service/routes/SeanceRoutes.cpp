/*
 * Keeps new séances and notes as rows of the brain table, and serves the vocabulary of an account:
 * plain words, and corrections from what was heard to what was meant. Only the two lexicon tables
 * are created here; the brain table with its summary, space and account columns must exist by the
 * time a request arrives. A note is complete when stored, while a séance is stored as pending with
 * a due time and gets its summary later. Lexicon requests that name a space in their header are
 * handed to the space's own dictionary before any account row is touched.
 */
#include "Routes.h"
#include "SpaceTabRoutes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "BrainScope.h"
#include "EntryStore.h"
#include "RouteKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <httplib.h>

namespace nolvar::service {

namespace {

// The key over account and word lets the same word be added again without a second row, which the
// INSERT OR IGNORE below relies on.
const char* const wordsSchema = R"(
CREATE TABLE IF NOT EXISTS lexicon_words (
    account TEXT NOT NULL,
    word TEXT NOT NULL,
    PRIMARY KEY (account, word)
))";

// The key leaves out the meaning, so an account has one meaning for each heard text and a later
// one replaces it.
const char* const correctionsSchema = R"(
CREATE TABLE IF NOT EXISTS lexicon_corrections (
    account TEXT NOT NULL,
    heard TEXT NOT NULL,
    meant TEXT NOT NULL,
    PRIMARY KEY (account, heard)
))";

// The time is in UTC with whole seconds, such as 2024-05-01T09:30:00Z, so ordering these texts
// also orders the times.
std::string nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// The non-empty strings of a JSON array, in their order; ["a", "", 3] gives just "a". A missing
// key or a value that is no array gives an empty list, so a change may leave out the lists it
// doesn't need.
std::vector<std::string> strings(const QJsonValue& value) {
    std::vector<std::string> out;
    for (const auto& item : value.toArray())
        if (item.isString() && !item.toString().isEmpty())
            out.push_back(item.toString().toStdString());
    return out;
}

} // namespace

// A séance becomes a Brain entry whose summary is pending; the lexicon holds words and corrections per
// account.
bool addSeanceRoutes(ServiceApp& app, std::string& error) {
    // The second table is tried only when the first succeeded, so lastError belongs to the
    // statement that failed.
    if (!app.database().exec(wordsSchema) || !app.database().exec(correctionsSchema)) {
        error = "Cannot set up the lexicon tables: " + app.database().lastError();
        return false;
    }

    app.server().Post("/api/brain", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        const std::string account = app.accountOf(request).value_or("");
        // The body is checked only further down, so it may still be absent here; the space named
        // in it then counts as empty, and the header's is passed along as well.
        const std::string space =
            keepingSpace(app, account, body ? body->value("space").toString().toStdString() : std::string(),
                         request.get_header_value("X-Nolvar-Space"));
        // Notes are answered completely in this branch, which has to come before the check below
        // that turns away anything but a séance.
        if (body && body->value("kind").toString() == QLatin1String("note")) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            QString title = body->value("title").toString().trimmed();
            if (title.isEmpty())
                title = QStringLiteral("Note");
            // A missing day becomes today in the computer's local time, while created_at is in
            // UTC; close to midnight the two can show different dates.
            QString day = body->value("meeting_date").toString();
            if (day.isEmpty())
                day = QDate::currentDate().toString(Qt::ISODate);
            // A note's words are its summary, in the list as on its page.
            const std::string summary = body->value("summary").toString().trimmed().toStdString();
            // The same words go into text and summary, and the state is ready at once, so no due
            // time is set for a note.
            if (!app.database().exec(
                    "INSERT INTO brain (id, title, text, kind, created_at, meeting_date, project, "
                    "summary, summary_state, workspace_id, account) VALUES (?, ?, ?, 'note', ?, ?, ?, ?, "
                    "'ready', "
                    "?, ?)",
                    {id.toStdString(), title.toStdString(), summary, nowText(), day.toStdString(),
                     body->value("project").toString().trimmed().toStdString(), summary, space, account}))
                return ServiceApp::sendError(response, 500, "The note could not be kept.");
            // Reached only once the row exists, with the whole body passed on, not just the fields
            // read above.
            rememberEntry(app.database(), id.toStdString(), *body);
            return ServiceApp::sendJson(
                response, 200,
                QJsonObject{{"ok", true},
                            {"memory", QJsonObject{{"id", id}, {"title", title}, {"kind", "note"}}}});
        }
        // A body that is not a JSON object ends here too, so everything after this line may use it
        // unchecked.
        if (!body || body->value("kind").toString() != QLatin1String("seance"))
            return ServiceApp::sendError(response, 400, "Only séances and notes are kept here.");
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString title = body->value("title").toString().trimmed();
        if (title.isEmpty())
            title = QStringLiteral("Séance");
        // Notes come before the transcript, with a blank line between them. Blank parts are
        // dropped before joining: notes "A" with a transcript of spaces gives just "A". With both
        // blank the séance is still kept, with an empty text.
        QStringList parts;
        for (const char* key : {"notes", "transcript"}) {
            const QString part = body->value(key).toString().trimmed();
            if (!part.isEmpty())
                parts << part;
        }
        // Its summary is written a little later, so a list shows it pending first.
        QString day = body->value("meeting_date").toString();
        if (day.isEmpty())
            day = QDate::currentDate().toString(Qt::ISODate);
        // The due time, in milliseconds since the epoch, is fixed when the row is written. The
        // literal 'pending' here and the summary_state in the reply must stay the same.
        if (!app.database().exec(
                "INSERT INTO brain (id, title, text, kind, created_at, meeting_date, project, "
                "summary_state, summary_due, workspace_id, account) VALUES (?, ?, ?, 'seance', ?, ?, ?, "
                "'pending', ?, ?, ?)",
                {id.toStdString(), title.toStdString(), parts.join("\n\n").toStdString(), nowText(),
                 day.toStdString(), body->value("project").toString().trimmed().toStdString(),
                 std::int64_t(brainSummaryDue()), space, account}))
            return ServiceApp::sendError(response, 500, "The séance could not be kept.");
        rememberEntry(app.database(), id.toStdString(), *body);
        ServiceApp::sendJson(response, 200,
                             QJsonObject{{"ok", true},
                                         {"memory", QJsonObject{{"id", id},
                                                                {"title", title},
                                                                {"kind", "seance"},
                                                                {"summary_state", "pending"}}}});
    });

    app.server().Get("/api/lexicon", [&app](const httplib::Request& request, httplib::Response& response) {
        // With a space it is that space's dictionary; without, this computer's own vocabulary.
        if (!request.get_header_value("X-Nolvar-Space").empty())
            return answerSpaceLexicon(app, request, response);
        if (!app.authorised(request, response))
            return;
        const std::string account = app.accountOf(request).value_or("");
        QJsonArray words;
        // A failed query counts as no rows, so the reply has both arrays in any case. value_or
        // returns the rows by value, which keeps them alive for the whole loop.
        for (const auto& row :
             app.database()
                 .query("SELECT word FROM lexicon_words WHERE account = ? ORDER BY word", {account})
                 .value_or(std::vector<Database::Row>{}))
            words.append(text(row[0]));
        QJsonArray corrections;
        for (const auto& row :
             app.database()
                 .query("SELECT heard, meant FROM lexicon_corrections WHERE account = ? ORDER BY heard",
                        {account})
                 .value_or(std::vector<Database::Row>{}))
            corrections.append(QJsonObject{{"heard", text(row[0])}, {"meant", text(row[1])}});
        ServiceApp::sendJson(response, 200, QJsonObject{{"words", words}, {"corrections", corrections}});
    });

    // One queued change of the device.
    app.server().Post("/api/lexicon", [&app](const httplib::Request& request, httplib::Response& response) {
        // With a space it is that space's dictionary; without, this computer's own vocabulary.
        if (!request.get_header_value("X-Nolvar-Space").empty())
            return answerSpaceLexicon(app, request, response);
        if (!app.authorised(request, response))
            return;
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The change must be a JSON object.");
        const std::string account = app.accountOf(request).value_or("");
        auto& db = app.database();
        // Additions run before removals, so a word in both lists of one change ends up removed.
        // Sending the same change again leaves the same rows: a known word is ignored, and
        // deleting an absent one does nothing.
        for (const auto& word : strings(body->value("add_words")))
            db.exec("INSERT OR IGNORE INTO lexicon_words (account, word) VALUES (?, ?)", {account, word});
        for (const auto& word : strings(body->value("remove_words")))
            db.exec("DELETE FROM lexicon_words WHERE account = ? AND word = ?", {account, word});
        // An item that is not an object reads as two empty texts and is skipped for its empty
        // heard text. An empty meant text is stored as it is.
        for (const auto& item : body->value("add_corrections").toArray()) {
            const auto heard = item.toObject().value("heard").toString();
            const auto meant = item.toObject().value("meant").toString();
            if (!heard.isEmpty())
                db.exec("INSERT OR REPLACE INTO lexicon_corrections (account, heard, meant) VALUES (?, ?, ?)",
                        {account, heard.toStdString(), meant.toStdString()});
        }
        // Removal goes by the heard text alone, which is enough because the account has at most
        // one correction for it.
        for (const auto& heard : strings(body->value("remove_corrections")))
            db.exec("DELETE FROM lexicon_corrections WHERE account = ? AND heard = ?", {account, heard});
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });
    return true;
}

} // namespace nolvar::service
