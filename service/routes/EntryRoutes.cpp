// The page of one Brain entry: the entry with its tasks, voices, share link and related entries, its
// one-key corrections, summary, share link, word replacement, archive, follow-up cards and deletion.

#include "EntryStore.h"
#include "FollowUpCards.h"
#include "Owned.h"
#include "Routes.h"

#include "../Database.h"
#include "../RoutedServer.h"
#include "../ServiceApp.h"
#include "BrainScope.h"
#include "RouteKit.h"
#include "SpaceTabRoutes.h"
#include "Spaces.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <httplib.h>

#include <algorithm>
#include <iterator>

namespace nolvar::service {

namespace {

// The fields are one JSON object for each entry, holding what the Brain list's own table has no
// column for, along with copies of some columns it has. In a share, an empty expires_at means the
// link has no end.
const char* const entrySchema[] = {R"(
CREATE TABLE IF NOT EXISTS brain_entries (
    memory_id TEXT PRIMARY KEY,
    fields TEXT NOT NULL
))",
                                   R"(
CREATE TABLE IF NOT EXISTS brain_shares (
    memory_id TEXT PRIMARY KEY,
    visibility TEXT NOT NULL,
    transcript INTEGER NOT NULL,
    expires_at TEXT NOT NULL,
    url TEXT NOT NULL
))"};

// How long a séance's summary stays pending.
constexpr qint64 entrySummaryMs = 6000;

// UTC in ISO form with milliseconds, so times written this way also sort by time when compared as
// text.
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Text that is empty, broken or not a JSON object gives an empty object. readEntry relies on this
// to notice an entry that has no stored fields.
QJsonObject parsed(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string encoded(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Title and text come from the brain row; the fields are the stored JSON with that row's columns
// laid over it. The id is not held here, so it is passed beside the entry.
struct Entry {
    std::string title;
    std::string text;
    QJsonObject fields;
};

// Reads an entry from its list row, its JSON fields and, where needed, the gathered points.
// Nothing is returned for a missing row or a failed query alike, and the routes answer both with
// 404.
std::optional<Entry> readEntry(Database& db, const std::string& id) {
    // The left join keeps an entry that has no fields row. The columns are read by number below,
    // so a new one belongs at the end of the list.
    const auto rows =
        db.query("SELECT b.title, b.text, e.fields, b.kind, b.meeting_date, b.project, b.summary, "
                 "b.summary_state, b.created_at, b.archived_at, b.workspace_id FROM brain b "
                 "LEFT JOIN brain_entries e "
                 "ON e.memory_id = b.id WHERE b.id = ?",
                 {id});
    if (!rows || rows->empty())
        return std::nullopt;
    const auto& row = rows->front();
    Entry entry{Database::text(row[0]), Database::text(row[1]), parsed(Database::text(row[2]))};
    if (entry.fields.isEmpty()) {
        // Entries kept before their fields were: a typed note whose text is its summary.
        entry.fields = QJsonObject{{"kind", "note"},
                                   {"summary", QString::fromStdString(entry.text)},
                                   {"summary_state", "ready"},
                                   {"created_at", now()},
                                   {"meeting_date", QDate::currentDate().toString(Qt::ISODate)}};
    }
    // The Brain list's row is the one record of what the list and the page both show: the kind, the day,
    // the project, a written summary, the archive and the space.
    const auto column = [&](int i) { return QString::fromStdString(Database::text(row[i])); };
    // An empty kind, day or creation time in the row leaves the JSON's own value standing.
    if (!column(3).isEmpty())
        entry.fields.insert("kind", column(3));
    if (!column(4).isEmpty())
        entry.fields.insert("meeting_date", column(4));
    // Inserted even when empty, unlike the kind and the day, so that a project cleared in the row
    // does not come back from older JSON.
    entry.fields.insert("project", column(5));
    if (!column(8).isEmpty())
        entry.fields.insert("created_at", column(8));
    // An entry that is not archived has no archived_at key at all, rather than an empty one.
    if (column(9).isEmpty())
        entry.fields.remove("archived_at");
    else
        entry.fields.insert("archived_at", column(9));
    entry.fields.insert("workspace_id", column(10));
    // While the row is pending, the JSON keeps its own state and due time, which memoryOf needs to
    // tell when to write the summary. Once the row is ready its text wins, and the due time is
    // dropped with the pending state.
    if (column(7) == QLatin1String("ready") && !column(6).isEmpty()) {
        entry.fields.insert("summary", column(6));
        entry.fields.insert("summary_state", "ready");
        entry.fields.remove("summary_due");
    }
    // The Brain gathers the action points and decisions of every entry; an entry that keeps none of its
    // own shows those, so its page and the Brain agree.
    if (!entry.fields.contains("action_items") || !entry.fields.contains("decisions")) {
        // Each of the two lists is filled in only if its key is absent; a list that is present but
        // empty counts as the entry's own and stays empty.
        QJsonArray actions;
        QJsonArray decisions;
        // A failed query is treated as no points. Rows of kind "action" become objects with task
        // and owner, and other kinds become plain decision texts.
        for (const auto& point :
             db.query("SELECT kind, text, owner FROM brain_points WHERE memory_id = ? ORDER BY position",
                      {id})
                 .value_or(std::vector<Database::Row>{})) {
            const QString text = QString::fromStdString(Database::text(point[1]));
            if (Database::text(point[0]) == "action")
                actions.append(
                    QJsonObject{{"task", text}, {"owner", QString::fromStdString(Database::text(point[2]))}});
            else
                decisions.append(text);
        }
        // A caller that writes these fields back with writeFields thereby turns the gathered
        // points into the entry's own.
        if (!entry.fields.contains("action_items"))
            entry.fields.insert("action_items", actions);
        if (!entry.fields.contains("decisions"))
            entry.fields.insert("decisions", decisions);
    }
    return entry;
}

// The gathered points of an entry follow its own: its action points and decisions, in order.
bool writePoints(Database& db, const std::string& id, const QJsonObject& fields) {
    // Pairs each key of the JSON with the kind its points carry in brain_points.
    const std::pair<const char*, const char*> kinds[] = {{"action_items", "action"},
                                                         {"decisions", "decision"}};
    bool ok = true;
    for (const auto& [key, kind] : kinds) {
        // A missing key leaves the gathered points of that kind alone, whereas an empty list goes
        // on to delete them.
        if (!fields.contains(QLatin1String(key)))
            continue;
        // The old points of this kind go first, then the list is numbered afresh from 0. Blank
        // items take no number: "a", "", "b" are stored at positions 0 and 1.
        ok = ok &&
             db.exec("DELETE FROM brain_points WHERE memory_id = ? AND kind = ?", {id, std::string(kind)});
        std::int64_t position = 0;
        for (const QJsonValue& item : fields.value(QLatin1String(key)).toArray()) {
            // A plain text item gives an empty object here, so its owner below is stored as an
            // empty text.
            const QJsonObject point = item.toObject();
            // A point may be a plain text, an object with "task" or an object with "text", tried
            // in that order.
            const QString text = item.isString()          ? item.toString()
                                 : point.contains("task") ? point.value("task").toString()
                                                          : point.value("text").toString();
            if (text.trimmed().isEmpty())
                continue;
            ok = ok && db.exec("INSERT INTO brain_points (memory_id, position, kind, text, owner) "
                               "VALUES (?, ?, ?, ?, ?)",
                               {id, position++, std::string(kind), text.toStdString(),
                                point.value("owner").toString().toStdString()});
        }
    }
    return ok;
}

// One transaction: two writes of the same entry at once would otherwise interleave their points.
bool writeFields(Database& db, const std::string& id, const QJsonObject& fields) {
    // The object replaces the stored one whole, so callers read the entry, change a key and pass
    // everything back; a partial object would lose the rest. Some routes below call this inside a
    // transaction of their own, so transaction has to keep accepting a nested call.
    return db.transaction([&] {
        return db.exec("INSERT OR REPLACE INTO brain_entries (memory_id, fields) VALUES (?, ?)",
                       {id, encoded(fields)}) &&
               writePoints(db, id, fields);
    });
}

// "00:07 Name: words" (as the app sends a séance's lines; "[00:07]" or no time at all read too) → the
// speaker and the words; no speaker for a line without such a prefix.
std::pair<QString, QString> speakerOf(const QString& line) {
    // One expression per call: handlers run on several threads at once.
    const QRegularExpression time(QStringLiteral(R"(^\s*(?:\[[^\]]*\]|\d{1,3}(?::\d{2}){1,2})\s+)"));
    // A speaker is 1 to 30 characters without colon or square bracket, up to the first colon.
    // "00:07 Speaker 1: We ship it: today" gives "Speaker 1" and "We ship it: today".
    const QRegularExpression prefix(QStringLiteral(R"(^([^:\[\]]{1,30}):\s*(.*)$)"));
    // The time has to go before the speaker is looked for, since its own colon would otherwise end
    // the name and make "00" the speaker.
    const QString words = QString(line).remove(time);
    const auto match = prefix.match(words);
    if (!match.hasMatch())
        return {QString(), words.trimmed()};
    return {match.captured(1).trimmed(), match.captured(2).trimmed()};
}

// The stand-in's summary: the first words as the summary, sentences that decide as decisions, sentences
// that promise as action points (with their speaker and line), the speakers as the people.
void writeSummary(ServiceApp& app, const std::string& id, Entry& entry) {
    // The index in this list is kept with each action point as its line, so it counts from 0 and
    // includes blank lines.
    const QStringList lines = entry.fields.value("transcript").toString().split(QLatin1Char('\n'));
    QStringList said;
    QJsonArray decisions;
    QJsonArray actions;
    QStringList people;
    for (int i = 0; i < lines.size(); ++i) {
        const std::pair<QString, QString> parts = speakerOf(lines[i]);
        const QString speaker = parts.first;
        const QString words = parts.second;
        // A line with a speaker but no words is skipped before the speaker is noted, so someone
        // who said nothing is not listed among the people.
        if (words.isEmpty())
            continue;
        said << words;
        if (!speaker.isEmpty() && !people.contains(speaker))
            people << speaker;
        const QString lower = words.toLower();
        if (lower.contains(QLatin1String("decide")) || lower.contains(QLatin1String("agree")))
            decisions.append(words);
        else if (lower.contains(QLatin1String("will ")) || lower.contains(QLatin1String("i'll ")))
            actions.append(QJsonObject{{"task", words}, {"owner", speaker}, {"said", words}, {"line", i}});
    }
    if (said.isEmpty()) {
        // Nothing to read again (an entry kept without its transcript): the summary it has stands.
        const auto kept = app.database().query("SELECT summary FROM brain WHERE id = ?", {id});
        // The row is asked directly because readEntry passes on its summary only when the row is
        // ready, and here it may still be pending.
        const QString written =
            kept && !kept->empty() ? QString::fromStdString(Database::text(kept->front()[0])) : QString();
        // Only the state changes on this path: the analysis, decisions, action points and people
        // stay as they were. Without a kept summary the code goes on and writes the text for an
        // entry in which nothing was said.
        if (!written.isEmpty()) {
            entry.fields.insert("summary", written);
            entry.fields.insert("summary_state", "ready");
            entry.fields.remove("summary_due");
            app.database().exec("UPDATE brain SET summary_state = 'ready' WHERE id = ?", {id});
            writeFields(app.database(), id, entry.fields);
            return;
        }
    }
    // Up to three lines that have words, joined by spaces. Two such lines, "Hello." and "We
    // start.", give "Hello. We start.".
    QString summary = said.mid(0, 3).join(QLatin1Char(' '));
    if (summary.isEmpty())
        summary = QStringLiteral("Nothing was said.");
    entry.fields.insert("summary", summary);
    // The analysis is plain text built line by line: a heading, the same first lines as bullets,
    // then an empty line and the speakers if there are any.
    QStringList analysis{QStringLiteral("What stood out")};
    for (const QString& line : said.mid(0, 3))
        analysis << QStringLiteral("- ") + line;
    if (said.isEmpty())
        analysis << QStringLiteral("- Nothing was said yet");
    if (!people.isEmpty())
        analysis << QString() << QStringLiteral("Who spoke")
                 << QStringLiteral("- Voices: ") + people.join(QStringLiteral(", "));
    entry.fields.insert("key_takeaways", analysis.join(QLatin1Char('\n')));
    // Both lists are set even when empty. That replaces the results of an earlier summary and
    // makes writePoints clear the gathered points that came from them.
    entry.fields.insert("decisions", decisions);
    entry.fields.insert("action_items", actions);
    entry.fields.insert("people", QJsonArray::fromStringList(people));
    // The state and the due time change together, so the next read finds the summary ready and
    // does not write it again.
    entry.fields.insert("summary_state", "ready");
    entry.fields.remove("summary_due");
    // The list shows the same summary.
    app.database().exec("UPDATE brain SET summary = ?, summary_state = 'ready' WHERE id = ?",
                        {summary.toStdString(), id});
    // The first action point becomes a task of the entry's own space, whoever's reading wrote the summary.
    const auto made =
        actions.isEmpty()
            ? std::nullopt
            : app.database().query("SELECT 1 FROM tasks WHERE memory_id = ? AND title = ? AND deleted = 0",
                                   {id, actions.first().toObject().value("task").toString().toStdString()});
    // A summary written again makes no second task of the same point.
    if (!actions.isEmpty() && made && made->empty()) {
        // Reached only when the lookup succeeded and found no such task; a failed lookup adds none
        // rather than risk a duplicate. The lookup passes over deleted tasks, so a summary written
        // again after its task was deleted adds the task once more.
        const QJsonObject first = actions.first().toObject();
        // The title is stored exactly as the lookup compares it, otherwise a later summary would
        // not recognise the task. The id is "t" and the first 12 hex digits of a new UUID.
        app.database().exec("INSERT INTO tasks (id, workspace, title, owner, memory_id, memory_title, said) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {"t" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString(),
                             entry.fields.value("workspace_id").toString().toStdString(),
                             first.value("task").toString().toStdString(),
                             first.value("owner").toString().toStdString(), id, entry.title,
                             first.value("said").toString().toStdString()});
    }
    // Last, so that the stored JSON and the gathered points both receive the finished lists.
    writeFields(app.database(), id, entry.fields);
}

// Groups what was said by speaker and adds the name given to each label. Voices come from the
// transcript, so a stored name whose label no longer occurs there is not listed.
QJsonArray voicesOf(Database& db, const std::string& id, const QString& transcript) {
    QMap<QString, QString> names;
    for (const auto& row : db.query("SELECT label, name FROM brain_voices WHERE memory_id = ?", {id})
                               .value_or(std::vector<Database::Row>{}))
        names.insert(QString::fromStdString(Database::text(row[0])),
                     QString::fromStdString(Database::text(row[1])));
    QList<QPair<QString, QStringList>> said; // in the order the voices first speak
    for (const QString& line : transcript.split(QLatin1Char('\n'))) {
        const std::pair<QString, QString> parts = speakerOf(line);
        if (parts.first.isEmpty() || parts.second.isEmpty())
            continue;
        // A search through the list instead of a map keeps the voices in the order they first
        // speak.
        auto voice =
            std::find_if(said.begin(), said.end(), [&](const auto& v) { return v.first == parts.first; });
        if (voice == said.end()) {
            said.append({parts.first, QStringList()});
            // The append can move the list's storage, so the iterator is taken anew from the end
            // and not reused.
            voice = said.end() - 1;
        }
        voice->second.append(parts.second);
    }
    QJsonArray voices;
    // A voice nobody has named yet is sent with an empty name, and the reader still has its label.
    for (const auto& [label, lines] : said)
        voices.append(QJsonObject{
            {"label", label}, {"name", names.value(label)}, {"said", QJsonArray::fromStringList(lines)}});
    return voices;
}

// Gives JSON null both for an entry without a share and for a failed query. The share route tells
// an existing link from none by testing whether this is an object.
QJsonValue shareOf(Database& db, const std::string& id) {
    const auto rows = db.query(
        "SELECT visibility, transcript, expires_at, url FROM brain_shares WHERE memory_id = ?", {id});
    if (!rows || rows->empty())
        return QJsonValue::Null;
    const auto& row = rows->front();
    QJsonObject share{{"visibility", QString::fromStdString(Database::text(row[0]))},
                      {"transcript", Database::integer(row[1]) != 0},
                      {"url", QString::fromStdString(Database::text(row[3]))}};
    const std::string expires = Database::text(row[2]);
    // The table's empty text for a link without end becomes JSON null on the way out.
    share.insert("expires_at",
                 expires.empty() ? QJsonValue::Null : QJsonValue(QString::fromStdString(expires)));
    return share;
}

// The account that kept the entry.
std::string keeperOf(Database& db, const std::string& id) {
    // An entry that is missing or cannot be read gives an empty account.
    const auto rows = db.query("SELECT account FROM brain WHERE id = ?", {id});
    return rows && !rows->empty() ? Database::text(rows->front()[0]) : std::string();
}

// The entry as its page shows it, its summary written when its time has come.
QJsonObject memoryOf(ServiceApp& app, const std::string& id, Entry& entry) {
    // No timer writes the summary here: the first read at or after the due time does. Requested at
    // 10000 ms, it is due at 16000; a read at 15999 still shows it pending and one at 16000 writes
    // it. A missing due time reads as 0 and is therefore due at once.
    if (entry.fields.value("summary_state").toString() == QLatin1String("pending") &&
        QDateTime::currentMSecsSinceEpoch() >= qint64(entry.fields.value("summary_due").toDouble()))
        writeSummary(app, id, entry);
    // Copied only now, because writeSummary changes the entry's fields in place.
    QJsonObject memory = entry.fields;
    memory.insert("id", QString::fromStdString(id));
    memory.insert("title", QString::fromStdString(entry.title));
    // The progress is a fixed one of three for as long as the summary is pending; it does not
    // measure any work.
    if (memory.value("summary_state").toString() == QLatin1String("pending"))
        memory.insert("summary_progress", QJsonObject{{"done", 1}, {"total", 3}});
    return memory;
}

QJsonObject reply(ServiceApp& app, const std::string& id, Entry& entry, const std::string& account) {
    auto& db = app.database();
    // This comes before the queries below, because it may write the summary and with it the first
    // task, which the task list then already shows.
    const QJsonObject memory = memoryOf(app, id, entry);
    QJsonArray tasks;
    // Deleted tasks are left out, and so are tasks in spaces outside the account's. The parameters
    // follow the order of the conditions: the entry first, then the account.
    for (const auto& row :
         db.query("SELECT id, title, done_at FROM tasks WHERE memory_id = ? AND deleted = 0 AND " +
                      inSpacesOf("workspace") + " ORDER BY created_at",
                  {id, account})
             .value_or(std::vector<Database::Row>{}))
        tasks.append(QJsonObject{{"id", QString::fromStdString(Database::text(row[0]))},
                                 {"title", QString::fromStdString(Database::text(row[1]))},
                                 {"done_at", QString::fromStdString(Database::text(row[2]))}});
    // Related among the entries the reader's Brain lists.
    std::string near = "SELECT id, title, meeting_date FROM brain WHERE id <> ?";
    // The text and its parameters grow together: the entry's own id is bound first, and
    // appendScope is handed both to add the reader's limits. The order and the limit must be added
    // after that.
    std::vector<Database::Value> params{id};
    appendScope(app, account, BrainScope{}, near, params);
    QJsonArray related;
    // The three entries with the highest row ids; nothing compares their contents with this entry.
    for (const auto& row :
         db.query(near + " ORDER BY rowid DESC LIMIT 3", params).value_or(std::vector<Database::Row>{}))
        related.append(QJsonObject{{"id", QString::fromStdString(Database::text(row[0]))},
                                   {"title", QString::fromStdString(Database::text(row[1]))},
                                   {"meeting_date", QString::fromStdString(Database::text(row[2]))}});
    // Who kept it: in a team space the other members read it too.
    const std::string keeper = keeperOf(db, id);
    // Stays empty when the keeper has no account row or the query fails; the page is still
    // answered.
    std::string author;
    if (const auto rows = db.query("SELECT name FROM accounts WHERE id = ?", {keeper});
        rows && !rows->empty())
        author = Database::text(rows->front()[0]);
    // can_write, drawn and trail are the same for every entry. The voices are read from the
    // transcript in memory, so they match the fields sent beside them.
    return QJsonObject{{"memory", memory},
                       {"can_write", true},
                       {"mine", keeper == account},
                       {"drawn", false},
                       {"author", QString::fromStdString(author)},
                       {"share", shareOf(db, id)},
                       {"voices", voicesOf(db, id, memory.value("transcript").toString())},
                       {"tasks", tasks},
                       {"trail", QJsonArray{}},
                       {"related", related}};
}

// What is kept of an entry beside its row, by its id.
const char* const entryParts[] = {"brain_entries", "brain_points", "brain_shares", "brain_voices",
                                  "brain_pictures"};

// The keys one correction may carry, and whether each is a text.
const char* const textKeys[] = {"summary", "key_takeaways", "notes", "meeting_date", "project"};

} // namespace

// Builds the first fields of a new entry from the request that kept it. It writes the JSON and no
// list row, so a caller that needs the row has to insert it separately.
void rememberEntry(Database& db, const std::string& id, const QJsonObject& body) {
    // Any kind other than "note", a missing one included, is kept as a séance.
    const bool note = body.value("kind").toString() == QLatin1String("note");
    QJsonObject fields{{"kind", note ? "note" : "seance"},
                       {"created_at", now()},
                       {"meeting_date", QDate::currentDate().toString(Qt::ISODate)}};
    // A value that is no text is skipped, and its key then stays absent rather than empty.
    for (const char* key : {"transcript", "notes", "picture_text", "page_url", "page_title", "source"})
        if (body.value(key).isString())
            fields.insert(key, body.value(key).toString());
    if (body.value("seen").isString())
        fields.insert("picture_seen", body.value("seen").toString());
    if (body.value("labels").isArray())
        fields.insert("labels", body.value("labels"));
    // A note brings its summary along and is ready at once; a séance gets a due time and waits for
    // a later read to write its summary.
    if (note) {
        fields.insert("summary", body.value("summary").toString().trimmed());
        fields.insert("summary_state", "ready");
    } else {
        fields.insert("summary_state", "pending");
        // JSON numbers are doubles, which hold a count of milliseconds of this size exactly.
        fields.insert("summary_due", double(QDateTime::currentMSecsSinceEpoch() + entrySummaryMs));
    }
    // The fields carry no action points or decisions yet, so writePoints leaves alone what
    // brain_points may already hold for this id, and readEntry goes on showing those.
    writeFields(db, id, fields);
}

// Reading through this can write: a summary that is due is made first, along with its points and
// its task.
std::optional<QJsonObject> shownEntry(ServiceApp& app, const std::string& id) {
    auto entry = readEntry(app.database(), id);
    if (!entry)
        return std::nullopt;
    return memoryOf(app, id, *entry);
}

// The reading without side effects: a summary that is due stays pending, and no progress is added.
// It takes the database alone, so it cannot call writeSummary, which needs the app.
std::optional<QJsonObject> keptEntry(Database& db, const std::string& id) {
    const auto entry = readEntry(db, id);
    if (!entry)
        return std::nullopt;
    QJsonObject memory = entry->fields;
    memory.insert("id", QString::fromStdString(id));
    memory.insert("title", QString::fromStdString(entry->title));
    return memory;
}

// Writes the waiting summaries that are due in the spaces of one account, so that a list can show
// them before any entry's page is opened.
void writeDueSummaries(ServiceApp& app, const std::string& account) {
    // Only the reader's: another account's entries wait for a reader of theirs.
    const auto rows = app.database().query(
        "SELECT id FROM brain WHERE summary_state = 'pending' AND summary_due <= ? AND " +
            inSpacesOf("workspace_id"),
        {std::int64_t(QDateTime::currentMSecsSinceEpoch()), account});
    // A failed query gives no rows, and the summaries simply wait for the next call.
    for (const auto& row : rows.value_or(std::vector<Database::Row>{})) {
        const std::string id = Database::text(row[0]);
        auto entry = readEntry(app.database(), id);
        // The entry is read again and its own state tested, since another request may have deleted
        // it or written its summary after the query ran.
        if (entry && entry->fields.value("summary_state").toString() == QLatin1String("pending"))
            writeSummary(app, id, *entry);
    }
}

bool addEntryRoutes(ServiceApp& app, std::string& error) {
    // The tables come before the routes, so no handler is registered against tables that could not
    // be made. The first failure ends the setup.
    for (const char* statement : entrySchema) {
        if (!app.database().exec(statement)) {
            error = "Cannot set up the entry tables: " + app.database().lastError();
            return false;
        }
    }
    if (!followups::setUp(app.database())) {
        error = "Cannot set up the follow-up cards: " + app.database().lastError();
        return false;
    }
    auto& server = app.server();

    // The pattern takes a single path segment, so addresses with a further part, such as the share
    // or the cards, do not end up here. Although it is a GET, it can write a due summary through
    // reply.
    server.Get(R"(/api/brain/([^/]+))", [&app](const httplib::Request& request, httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response, "This entry is gone from the Brain."))
            return;
        const std::string id = request.matches[1];
        auto entry = readEntry(app.database(), id);
        // The access check and this read are separate queries, so the entry can still be missing
        // here.
        if (!entry)
            return ServiceApp::sendError(response, 404, "This entry is gone from the Brain.");
        ServiceApp::sendJson(response, 200, reply(app, id, *entry, app.accountOf(request).value_or("")));
    });

    // One correction: exactly one key. A voice's name goes to the names of the voices.
    server.Patch(R"(/api/brain/([^/]+))", [&app](const httplib::Request& request,
                                                 httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const std::string id = request.matches[1];
        const auto body = jsonObject(request.body);
        // The code below takes the first key as the change, which is right only when there is
        // exactly one.
        if (!body || body->size() != 1)
            return ServiceApp::sendError(response, 400, "Send one change at a time.");
        auto entry = readEntry(app.database(), id);
        if (!entry)
            return ServiceApp::sendError(response, 404, "Not found");
        auto& db = app.database();
        const QString key = body->begin().key();
        const QJsonValue value = body->begin().value();
        bool ok = true;
        // The inner object is held to one pair as well. A value that is no object turns into an
        // empty one, so looking at its first pair has to wait for the size test.
        if (key == QLatin1String("voices")) {
            const QJsonObject voices = value.toObject();
            if (!value.isObject() || voices.size() != 1 || !voices.begin().value().isString())
                return ServiceApp::sendError(response, 400,
                                             "Send one voice's name as {\"voices\": {voice: name}}.");
            const std::string label = voices.begin().key().toStdString();
            const std::string name = voices.begin().value().toString().trimmed().toStdString();
            // An empty name, or one of spaces only, removes the row, and the voice goes back to
            // showing its label alone.
            ok = name.empty()
                     ? db.exec("DELETE FROM brain_voices WHERE memory_id = ? AND label = ?", {id, label})
                     : db.exec("INSERT OR REPLACE INTO brain_voices (memory_id, label, name) "
                               "VALUES (?, ?, ?)",
                               {id, label, name});
        } else if (key == QLatin1String("title")) {
            // The title lives in the brain row and not in the JSON fields, so this branch does not
            // write them. A blank title is refused, whereas the texts below may be emptied.
            const QString title = value.toString().trimmed();
            if (!value.isString() || title.isEmpty())
                return ServiceApp::sendError(response, 400, "Give the entry a title.");
            ok = db.exec("UPDATE brain SET title = ? WHERE id = ?", {title.toStdString(), id});
        } else if (std::find(std::begin(textKeys), std::end(textKeys), key.toStdString()) !=
                   std::end(textKeys)) {
            if (!value.isString())
                return ServiceApp::sendError(response, 400, "That change must be a text.");
            // The change goes into the full fields just read, because writeFields replaces the
            // stored object whole.
            entry->fields.insert(key, value.toString().trimmed());
            ok = writeFields(db, id, entry->fields);
            // What the list shows too changes there as well.
            const std::string text = value.toString().trimmed().toStdString();
            // readEntry lays the row over the JSON, so without these updates the old value would
            // return at the next read. Setting the summary's state to ready also ends a wait: a
            // summary typed while one was pending is kept and not written over. The analysis and
            // notes have no column in the row.
            if (ok && key == QLatin1String("summary"))
                ok =
                    db.exec("UPDATE brain SET summary = ?, summary_state = 'ready' WHERE id = ?", {text, id});
            else if (ok && key == QLatin1String("meeting_date"))
                ok = db.exec("UPDATE brain SET meeting_date = ? WHERE id = ?", {text, id});
            else if (ok && key == QLatin1String("project"))
                ok = db.exec("UPDATE brain SET project = ? WHERE id = ?", {text, id});
        } else if (key == QLatin1String("decisions") || key == QLatin1String("action_items")) {
            if (!value.isArray())
                return ServiceApp::sendError(response, 400, "That change must be a list.");
            // The list is stored as sent, and writeFields rebuilds the gathered points of both
            // kinds from it.
            entry->fields.insert(key, value);
            ok = writeFields(db, id, entry->fields);
        } else if (key == QLatin1String("people")) {
            if (!value.isString())
                return ServiceApp::sendError(response, 400, "Send the people as one text.");
            QStringList people;
            // Commas, semicolons and line breaks all separate, and blank pieces are dropped: "A;
            // B, ,C" gives A, B and C.
            for (const QString& name :
                 value.toString().split(QRegularExpression(QStringLiteral("[,;\n]")), Qt::SkipEmptyParts))
                if (!name.trimmed().isEmpty())
                    people << name.trimmed();
            // Stored as a list of texts, the same form that writeSummary gives the people.
            entry->fields.insert("people", QJsonArray::fromStringList(people));
            ok = writeFields(db, id, entry->fields);
        } else if (key == QLatin1String("space")) {
            const std::string account = app.accountOf(request).value_or("");
            // Moved by another member, it could leave the space its keeper reads it in.
            if (keeperOf(db, id) != account)
                return ServiceApp::sendError(response, 403, "Only who kept this entry can move it.");
            // "workspace" stands for the space that is current for this account at the moment of
            // the request, so the same change can lead to different spaces at different times.
            const Spaces spaces = spacesOf(app, account);
            if (value.toString() != QLatin1String("personal") &&
                value.toString() != QLatin1String("workspace"))
                return ServiceApp::sendError(response, 400, "The space is personal or workspace.");
            const std::string space =
                value.toString() == QLatin1String("personal") ? spaces.personal : spaces.current;
            entry->fields.insert("workspace_id", QString::fromStdString(space));
            // Both places change in one transaction. The row decides where the entry is listed and
            // read, and the JSON holds a copy that must not disagree.
            ok = db.transaction([&] {
                return writeFields(db, id, entry->fields) &&
                       db.exec("UPDATE brain SET workspace_id = ? WHERE id = ?", {space, id});
            });
        } else {
            return ServiceApp::sendError(response, 400, "That part of an entry cannot be changed.");
        }
        // The branches for single changes report a failed write through this one flag, while bad
        // input has already been answered above.
        if (!ok)
            return ServiceApp::sendError(response, 500, "The change could not be kept.");
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    server.Delete(R"(/api/brain/([^/]+))",
                  [&app](const httplib::Request& request, httplib::Response& response) {
                      if (!reached(app, Owned::entry, request, response))
                          return;
                      const std::string id = request.matches[1];
                      auto& db = app.database();
                      // Deleting rows that do not exist succeeds, so a missing entry has to be
                      // found out beforehand to get its 404.
                      if (!readEntry(db, id))
                          return ServiceApp::sendError(response, 404, "Not found");
                      // Nothing of it stays behind: a sample of the same id kept again starts afresh.
                      const bool ok = db.transaction([&] {
                          // all_of stops at the first table that fails, and the false result
                          // reaches the transaction. A new table with rows for each entry must be
                          // added to entryParts and have a memory_id column to be cleared here.
                          return std::all_of(std::begin(entryParts), std::end(entryParts),
                                             [&](const char* table) {
                                                 return db.exec(std::string("DELETE FROM ") + table +
                                                                    " WHERE memory_id = ?",
                                                                {id});
                                             }) &&
                                 db.exec("DELETE FROM brain WHERE id = ?", {id});
                      });
                      if (!ok)
                          return ServiceApp::sendError(response, 500, "The entry could not be deleted.");
                      ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                  });

    // A new summary: pending again for a few seconds (a note is summarised at once).
    server.Post(R"(/api/brain/([^/]+)/summarize)", [&app](const httplib::Request& request,
                                                          httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const std::string id = request.matches[1];
        auto entry = readEntry(app.database(), id);
        if (!entry)
            return ServiceApp::sendError(response, 404, "Not found");
        // A note keeps the summary it was written with: the request succeeds and changes nothing.
        if (entry->fields.value("kind").toString() != QLatin1String("note")) {
            // One due time goes to both places: memoryOf reads it from the JSON, and
            // writeDueSummaries selects by the row.
            const qint64 due = QDateTime::currentMSecsSinceEpoch() + entrySummaryMs;
            entry->fields.insert("summary_state", "pending");
            entry->fields.insert("summary_due", double(due));
            writeFields(app.database(), id, entry->fields);
            // The row must turn pending too, otherwise readEntry would lay its ready summary over
            // the new state. The old summary text stays in the row, where writeSummary finds it if
            // there is no transcript to read.
            app.database().exec("UPDATE brain SET summary_state = 'pending', summary_due = ? WHERE id = ?",
                                {std::int64_t(due), id});
        }
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
    });

    // Both routes share one handler and differ in the flag. It is captured by value because the
    // handler is called long after this loop has ended.
    for (const char* verb : {"archive", "unarchive"}) {
        const bool archive = std::string(verb) == "archive";
        server.Post(std::string(R"(/api/brain/([^/]+)/)") + verb,
                    [&app, archive](const httplib::Request& request, httplib::Response& response) {
                        if (!reached(app, Owned::entry, request, response))
                            return;
                        const std::string id = request.matches[1];
                        auto entry = readEntry(app.database(), id);
                        if (!entry)
                            return ServiceApp::sendError(response, 404, "Not found");
                        // An empty text in the row means the entry is not archived, which is how
                        // readEntry takes it. Archiving an archived entry again moves its time to
                        // now.
                        const QString at = archive ? now() : QString();
                        if (archive)
                            entry->fields.insert("archived_at", at);
                        else
                            entry->fields.remove("archived_at");
                        auto& db = app.database();
                        const bool ok = db.transaction([&] {
                            // The row is what readEntry goes by, and the JSON copy changes with it
                            // or not at all.
                            return writeFields(db, id, entry->fields) &&
                                   db.exec("UPDATE brain SET archived_at = ? WHERE id = ?",
                                           {at.toStdString(), id});
                        });
                        if (!ok)
                            return ServiceApp::sendError(response, 500, "The entry could not be changed.");
                        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                    });
    }

    server.Post(R"(/api/brain/([^/]+)/share)", [&app](const httplib::Request& request,
                                                      httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const std::string id = request.matches[1];
        const auto body = jsonObject(request.body);
        if (!body)
            return ServiceApp::sendError(response, 400, "The share must be a JSON object.");
        const QString visibility = body->value("visibility").toString();
        const QString expires = body->value("expires").toString();
        // "keep" leaves the expiry as it is, the numbers are days and "never" removes it. A
        // missing value reads as an empty text, which is not in the list and is refused.
        const QStringList expiries{"keep", "1", "7", "30", "90", "never"};
        if ((visibility != QLatin1String("private") && visibility != QLatin1String("public")) ||
            !expiries.contains(expires))
            return ServiceApp::sendError(response, 400, "Choose who can open it and when it stops working.");
        if (!readEntry(app.database(), id))
            return ServiceApp::sendError(response, 404, "Not found");
        auto& db = app.database();
        // Read before the replacement below, which would otherwise lose the link's address and its
        // expiry.
        const QJsonValue before = shareOf(db, id);
        // An existing address is used again, so a link already handed out goes on working when its
        // settings change.
        std::string url = before.isObject() ? before["url"].toString().toStdString() : std::string();
        if (url.empty())
            url = app.origin() + "/s/" + ServiceApp::randomKey().substr(0, 16);
        // JSON null reads as an empty text, so "keep" on a link without end leaves it without end.
        // On a first share "keep" has nothing to keep and gives the same result.
        std::string expiresAt =
            before.isObject() ? before["expires_at"].toString().toStdString() : std::string();
        // Days count from now and not from the old expiry: "7" on a link with two days left makes
        // it end seven days from now.
        if (expires == QLatin1String("never"))
            expiresAt.clear();
        else if (expires != QLatin1String("keep"))
            expiresAt =
                QDateTime::currentDateTimeUtc().addDays(expires.toInt()).toString(Qt::ISODate).toStdString();
        // The entry's id is the key, so an entry has one link at a time. A missing transcript flag
        // counts as false.
        if (!db.exec(
                "INSERT OR REPLACE INTO brain_shares (memory_id, visibility, transcript, expires_at, url) "
                "VALUES (?, ?, ?, ?, ?)",
                {id, visibility.toStdString(), std::int64_t(body->value("transcript").toBool() ? 1 : 0),
                 expiresAt, url}))
            return ServiceApp::sendError(response, 500, "The link could not be kept.");
        // The share is read back from the table, so the answer has the same form as on the entry's
        // page.
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}, {"share", shareOf(db, id)}});
    });

    server.Delete(R"(/api/brain/([^/]+)/share)",
                  [&app](const httplib::Request& request, httplib::Response& response) {
                      if (!reached(app, Owned::entry, request, response))
                          return;
                      // Removing the share of an entry that has none succeeds as well, so the
                      // request can be repeated.
                      if (!app.database().exec("DELETE FROM brain_shares WHERE memory_id = ?",
                                               {std::string(request.matches[1])}))
                          return ServiceApp::sendError(response, 500, "The link could not be removed.");
                      ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}});
                  });

    // Replaces a word everywhere in the entry's texts, as typed (case-sensitive); the count of places.
    server.Post(R"(/api/brain/([^/]+)/replace)", [&app](const httplib::Request& request,
                                                        httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const std::string id = request.matches[1];
        const auto body = jsonObject(request.body);
        // Trimming serves this test only. A word to find must not be blank, since an empty text
        // would match at every position.
        if (!body || body->value("find").toString().trimmed().isEmpty())
            return ServiceApp::sendError(response, 400, "Say which word was heard.");
        auto entry = readEntry(app.database(), id);
        if (!entry)
            return ServiceApp::sendError(response, 404, "Not found");
        // Taken with its spaces as typed, so a search for " an " leaves "plan" alone.
        const QString find = body->value("find").toString();
        const QString by = body->value("replace").toString();
        qint64 count = 0;
        // Counts before it replaces, because afterwards the word can no longer be found. With
        // "cat" to "dog", the text "cat and cat" adds 2 and becomes "dog and dog".
        const auto swap = [&](QString text) {
            count += text.count(find);
            return text.replace(find, by);
        };
        // The test for a text keeps keys the entry lacks from being added as empty ones.
        for (const char* key : {"transcript", "summary", "key_takeaways", "notes"})
            if (entry->fields.value(key).isString())
                entry->fields.insert(key, swap(entry->fields.value(key).toString()));
        // The action points and decisions the page lists, whether kept as texts or as objects.
        for (const char* key : {"action_items", "decisions"}) {
            // readEntry has filled both lists, from brain_points if need be, so gathered points
            // are replaced too and are then stored as the entry's own.
            QJsonArray points = entry->fields.value(key).toArray();
            for (qsizetype i = 0; i < points.size(); ++i) {
                if (points[i].isString()) {
                    points[i] = swap(points[i].toString());
                    continue;
                }
                // The object is changed and put back whole, so its other keys, such as owner and
                // line, survive.
                QJsonObject parts = points[i].toObject();
                for (const char* part : {"task", "text"})
                    if (parts.value(part).isString())
                        parts.insert(part, swap(parts.value(part).toString()));
                // The quoted line is the transcript's, counted there.
                if (parts.value("said").isString())
                    parts.insert("said", parts.value("said").toString().replace(find, by));
                points[i] = parts;
            }
            entry->fields.insert(key, points);
        }
        // The title is counted like the other texts, though it is stored in the row and not in the
        // fields.
        const QString title = swap(QString::fromStdString(entry->title));
        // The row's text mirrors the transcript and notes: replaced, not counted again.
        const QString text = QString::fromStdString(entry->text).replace(find, by);
        auto& db = app.database();
        // A written summary is read from the list's row before the entry's fields: it is replaced there too.
        const std::string summary = entry->fields.value("summary").toString().toStdString();
        // Remembered in the personal dictionary that the settings list, and in this computer's own
        // corrections, which the app fetches after a replacement.
        const bool remember = body->value("dictionary").toBool() && count > 0;
        const std::string account = app.accountOf(request).value_or("");
        // The dictionary keeps the words without outer spaces, although the replacement used them
        // as typed: " wrod " is remembered as "wrod".
        const std::string heard = find.trimmed().toStdString();
        const std::string meant = by.trimmed().toStdString();
        // Looked up only when there is something to remember. It stays empty if the account has no
        // personal space, and then the settings' dictionary is passed over while the correction is
        // still stored.
        const std::string personal = remember ? spacesOf(app, account).personal : std::string();
        // The texts, the row and the remembered words are one transaction, and each step runs only
        // if the one before it succeeded. The row's summary changes only when it is ready and not
        // empty, so an old text behind a pending summary is left alone.
        const bool ok = db.transaction([&] {
            return writeFields(db, id, entry->fields) &&
                   db.exec(
                       "UPDATE brain SET title = ?, text = ?, summary = CASE WHEN summary_state = 'ready' "
                       "AND summary <> '' THEN ? ELSE summary END WHERE id = ?",
                       {title.toStdString(), text.toStdString(), summary, id}) &&
                   (!remember ||
                    ((personal.empty() || rememberCorrection(app, personal, heard, meant)) &&
                     db.exec("INSERT OR REPLACE INTO lexicon_corrections (account, heard, meant) "
                             "VALUES (?, ?, ?)",
                             {account, heard, meant})));
        });
        if (!ok)
            return ServiceApp::sendError(response, 500, "The words could not be replaced.");
        // The count may be 0: a word that occurs nowhere still gets a success, and the dictionary
        // is then left unchanged.
        ServiceApp::sendJson(response, 200, QJsonObject{{"ok", true}, {"count", count}});
    });

    // Follow-up cards: one task card per action point that is no task yet.
    server.Get(R"(/api/brain/([^/]+)/cards)", [&app](const httplib::Request& request,
                                                     httplib::Response& response) {
        if (!reached(app, Owned::entry, request, response))
            return;
        const std::string id = request.matches[1];
        auto entry = readEntry(app.database(), id);
        if (!entry)
            return ServiceApp::sendError(response, 404, "Not found");
        // Titles are compared in lower case and with runs of spaces made one, so a task "Send  the
        // Offer" already covers the point "send the offer".
        QStringList tasks;
        for (const auto& row : app.database()
                                   .query("SELECT title FROM tasks WHERE memory_id = ? AND deleted = 0", {id})
                                   .value_or(std::vector<Database::Row>{}))
            tasks << QString::fromStdString(Database::text(row[0])).simplified().toLower();
        const std::string account = app.accountOf(request).value_or("");
        QJsonArray cards;
        for (const auto& item : entry->fields.value("action_items").toArray()) {
            // A point kept as plain text, or as an object with only "text", gives an empty task
            // here and gets no card.
            const QString task = item.toObject().value("task").toString();
            if (task.isEmpty() || tasks.contains(task.simplified().toLower()))
                continue;
            // Kept, so that the decision, which names no chat, finds its entry.
            const QString card =
                QString::fromStdString(followups::propose(app.database(), account, id, task));
            // An empty id is taken as a failure and ends the request; cards proposed earlier in
            // the loop are not taken back here.
            if (card.isEmpty())
                return ServiceApp::sendError(response, 500, "The follow-ups could not be proposed.");
            // The task appears twice, as the card's title and as the value of its one field, whose
            // key is "title".
            cards.append(QJsonObject{
                {"id", card},
                {"verb", "create_task"},
                {"title", task},
                {"confirm", "Add the task"},
                {"cancel", "Not now"},
                {"fields", QJsonArray{QJsonObject{{"key", "title"}, {"label", "Task"}, {"value", task}}}},
                {"state", "open"}});
        }
        // An entry whose points are all tasks already, or that has none, gets an empty list and
        // not an error.
        ServiceApp::sendJson(response, 200, QJsonObject{{"cards", cards}});
    });
    return true;
}

} // namespace nolvar::service
