#include "service/ServiceApp.h"
#include "service/Database.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using nolvar::service::Database;
using nolvar::service::ServiceApp;
using nolvar::test::fetch;
using nolvar::test::receive;

namespace {

// Anything that does not parse, and a top-level array too, becomes an empty object. A bad reply
// therefore shows up as missing values in the checks that follow, not as a crash.
QJsonObject object(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// A header that is absent reads as an empty string, which is how the export cases state that no
// Content-Disposition is expected. The lookup is in httplib's detail namespace, so it is not part
// of that library's public interface.
std::string header(const nolvar::test::Received& received, const char* name) {
    return httplib::detail::get_header_value(received.headers, name, 0, "");
}

// The app, its token and startApp() come from the base class; this one adds shorthands that read
// them afresh at each call.
class ServiceAppTest : public nolvar::test::ServiceAppSetup {
protected:
    // The header of a signed-in device, which every /api/ path but the analytics needs.
    httplib::Headers bearer() const { return {{"Authorization", "Bearer " + m_token}}; }

    // Asked of the current app every time, so requests made after a restart reach the new one. It
    // must not be called between m_app.reset() and startApp(), when there is no app to ask.
    int port() const { return m_app->port(); }

    // Rows come in id order, so a test can compare them by index with the batch it sent. A failed
    // query is recorded as a test failure and then gives an empty list, so a test that expects no
    // events cannot pass on a broken query.
    std::vector<Database::Row> storedEvents() {
        const auto rows = m_app->database().query(
            "SELECT name, props, at, surface, version FROM analytics_events ORDER BY id");
        EXPECT_TRUE(rows) << m_app->database().lastError();
        return rows.value_or(std::vector<Database::Row>{});
    }
};

TEST_F(ServiceAppTest, StoresEachAnalyticsEventAndKeepsThem) {
    // The second event's props mix a number, a boolean and a nested object with an array, to show
    // that props are kept whole and not only as flat strings.
    const auto body = R"({"events":[)"
                      R"({"name":"screen","props":{"path":"/brain"},"at":"2026-03-01T09:30:00.250Z"},)"
                      R"({"name":"welcome_done","props":{"connected":2,"skipped":false,"extra":{"a":[1]}},)"
                      R"("at":"2026-03-01T09:30:01.000Z"}],"surface":"mac","version":"1.4"})";
    const auto got = receive(port(), "POST", "/api/analytics", body);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(object(got.body()), QJsonObject({{"ok", true}}));

    // The state outlives the process.
    m_app.reset();
    // The old app has to be gone before the new one starts; the rows read below can then only come
    // from what was stored, not from memory.
    startApp();
    const auto rows = storedEvents();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Database::text(rows[0][0]), "screen");
    // Props are parsed before they are compared, so the key order and spacing of the stored text
    // do not matter.
    EXPECT_EQ(object(Database::text(rows[0][1])), QJsonObject({{"path", "/brain"}}));
    EXPECT_EQ(Database::text(rows[0][2]), "2026-03-01T09:30:00.250Z");
    EXPECT_EQ(Database::text(rows[0][3]), "mac");
    EXPECT_EQ(Database::text(rows[0][4]), "1.4");
    EXPECT_EQ(Database::text(rows[1][0]), "welcome_done");
    EXPECT_EQ(object(Database::text(rows[1][1])),
              object(R"({"connected":2,"skipped":false,"extra":{"a":[1]}})"));

    // A batch may be empty.
    EXPECT_EQ(
        receive(port(), "POST", "/api/analytics", R"({"events":[],"surface":"mac","version":"1"})").status,
        200);
    // The empty batch was accepted but added no row: the count is still the two events sent first.
    EXPECT_EQ(storedEvents().size(), 2u);
}

TEST_F(ServiceAppTest, RefusesBodiesThatAreNotABatch) {
    // A well-formed event, used only in the last body, where it stands before a broken one.
    const std::string good = R"({"name":"screen","props":{},"at":"2026-03-01T09:30:00.250Z"})";
    // The bodies go from the outside in: text that is not JSON, an array at the top, events
    // missing or not an array, surface missing, version as a number, then single events with a
    // wrong type, no name, an empty name, and props or time missing or of the wrong type.
    const std::vector<std::string> bodies = {
        "not json",
        "[]",
        R"({"surface":"mac","version":"1"})",
        R"({"events":{},"surface":"mac","version":"1"})",
        R"({"events":[],"version":"1"})",
        R"({"events":[],"surface":"mac","version":1})",
        R"({"events":[3],"surface":"mac","version":"1"})",
        R"({"events":[{"props":{},"at":"x"}],"surface":"mac","version":"1"})",
        R"({"events":[{"name":"","props":{},"at":"x"}],"surface":"mac","version":"1"})",
        R"({"events":[{"name":"a","props":[],"at":"x"}],"surface":"mac","version":"1"})",
        R"({"events":[{"name":"a","at":"x"}],"surface":"mac","version":"1"})",
        R"({"events":[{"name":"a","props":{},"at":12}],"surface":"mac","version":"1"})",
        // One bad event refuses the whole batch, the good one before it included.
        R"({"events":[)" + good + R"(,{"name":"a","props":{}}],"surface":"mac","version":"1"})",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        const auto got = receive(port(), "POST", "/api/analytics", body);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.status, 400);
        // Only the presence of an error text is required; its wording is free to change.
        EXPECT_FALSE(object(got.body()).value("error").toString().isEmpty()) << got.body();
    }
    // Looked at once after all the bodies, so a row left behind by any of them fails the test,
    // including the good event of the last batch.
    EXPECT_TRUE(storedEvents().empty());
}

TEST_F(ServiceAppTest, StreamsAskAnswersWordByWord) {
    // A Qt client is used here because fetch counts how often data arrived, which the check on
    // got.reads below needs. The time limit is spelled out only because the authorization argument
    // comes after it.
    QNetworkAccessManager manager;
    const auto origin = QStringLiteral("http://127.0.0.1:%1").arg(port());
    const auto got = fetch(manager, "POST", origin + "/api/ask", R"({"question":"Hello?"})", 5000,
                           QByteArray::fromStdString("Bearer " + m_token));
    ASSERT_EQ(got.error, QNetworkReply::NoError);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.contentType, "text/event-stream");
    EXPECT_GT(got.reads, 1); // written over time, not in one go

    QString answer;
    QStringList payloads;
    // Blank lines separate the events. Every other line must start with "data: ", whose six
    // characters are cut off to leave the payload.
    for (const auto& line : got.body.split('\n')) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.startsWith("data: ")) << line.toStdString();
        payloads << QString::fromUtf8(line.mid(6));
    }
    // The order is the chat, the deltas, the final event, then [DONE]. At least five payloads
    // means at least two deltas, and it keeps the indexes used below in range.
    ASSERT_GT(payloads.size(), 4);
    EXPECT_EQ(payloads.last(), "[DONE]");
    // The chat is named before the answer comes, as the final event names it.
    const auto named = QJsonDocument::fromJson(payloads.first().toUtf8()).object();
    ASSERT_EQ(named.keys(), QStringList{"chat"}) << payloads.first().toStdString();
    // Starts after the chat and stops before the last two payloads. With five payloads, i takes
    // the values 1 and 2, leaving 3 for the final event and 4 for [DONE].
    for (qsizetype i = 1; i + 2 < payloads.size(); ++i) {
        const auto delta = QJsonDocument::fromJson(payloads[i].toUtf8()).object();
        // A delta may carry nothing besides its piece of text, so a final event sent too early
        // would fail here.
        ASSERT_EQ(delta.keys(), QStringList{"d"}) << payloads[i].toStdString();
        answer += delta.value("d").toString();
    }
    // The deltas make the final event's text, which names the chat the question started.
    const auto last = QJsonDocument::fromJson(payloads[payloads.size() - 2].toUtf8()).object();
    EXPECT_TRUE(last.value("done").toBool());
    EXPECT_EQ(last.value("text").toString(), answer);
    EXPECT_TRUE(answer.contains("Hello?")) << answer.toStdString();
    // Joining the pieces must leave no stray space at either end, however the words were split.
    EXPECT_EQ(answer, answer.trimmed());
    EXPECT_FALSE(last.value("chat").toObject().value("id").toString().isEmpty());
    // The whole chat objects are compared, not just their ids, so the first event and the final
    // one must agree on every field.
    EXPECT_EQ(named.value("chat"), last.value("chat"));
}

// An answer names the level it was written at and offers the higher ones with their cost, so the chat can
// think harder; asked again at a level, the answer is at that level, and the stored chat says the same.
TEST_F(ServiceAppTest, AnAnswerCarriesItsLevelAndTheCostOfTheHigherOnes) {
    // The final event of an answer, before the stream's end.
    const auto ask = [&](const std::string& body) {
        const auto got = receive(port(), "POST", "/api/ask", body, bearer());
        EXPECT_EQ(got.status, 200);
        const QList<QByteArray> lines = QByteArray::fromStdString(got.body()).split('\n');
        QJsonObject last;
        // Each match overwrites the one before, so what remains is the final event. The brace in
        // the prefix keeps out the closing [DONE] line; with no match at all the result is an
        // empty object and the caller's checks fail.
        for (const QByteArray& line : lines)
            if (line.startsWith("data: {"))
                last = QJsonDocument::fromJson(line.mid(6)).object();
        return last;
    };
    // Returns the names of the offered levels in their order and checks each offer on the way.
    // toInt() gives 0 for a number that is not whole, so the cost must be a whole number of at
    // least 2.
    const auto levelsOf = [](const QJsonArray& up) {
        QStringList named;
        for (const auto& level : up) {
            const QJsonObject offered = level.toObject();
            EXPECT_FALSE(offered.value("label").toString().isEmpty());
            EXPECT_TRUE(offered.value("times").isDouble()) << offered.value("level").toString().toStdString();
            EXPECT_GT(offered.value("times").toInt(), 1);
            named << offered.value("level").toString();
        }
        return named;
    };
    // Sent without a chat, so this question starts one; the retries below need its id.
    const QJsonObject first = ask(R"({"question":"Hello?","level":""})");
    const QString chat = first.value("chat").toObject().value("id").toString();
    ASSERT_FALSE(chat.isEmpty());
    // What is asked for, the level the answer must name, and the higher levels it must offer, in
    // order.
    struct Case {
        const char* level; // asked for
        const char* answered;
        QStringList up;
    };
    // An empty or unknown level falls back to standard, and deep has nothing above it. The empty
    // case has to stay first: it reuses the answer already received, which matches the stored chat
    // only until the first retry replaces it.
    const std::vector<Case> cases = {{"", "standard", {"think", "deep"}},
                                     {"think", "think", {"deep"}},
                                     {"deep", "deep", {}},
                                     {"standard", "standard", {"think", "deep"}},
                                     {"no such level", "standard", {"think", "deep"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The other cases ask the same question again in the same chat with the retry flag set.
        const QJsonObject answer =
            std::string(c.level).empty()
                ? first
                : ask(QJsonDocument(
                          QJsonObject{
                              {"question", "Hello?"}, {"chat", chat}, {"retry", 1}, {"level", c.level}})
                          .toJson(QJsonDocument::Compact)
                          .toStdString());
        EXPECT_EQ(answer.value("level").toString().toStdString(), c.answered);
        // Joined into one string, the order of the levels counts too: "think,deep" is not the same
        // as "deep,think". No offers give an empty string.
        EXPECT_EQ(levelsOf(answer.value("up").toArray()).join(u',').toStdString(),
                  c.up.join(u',').toStdString());
        // The reopened chat holds the answer as it was streamed.
        const QJsonArray stored =
            object(receive(port(), "GET", "/api/chats/" + chat.toStdString(), {}, bearer()).body())["chat"]
                .toObject()["msgs"]
                .toArray();
        // The question and one answer. A retry takes the place of the earlier answer, so the count
        // stays at two after every case.
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored[1].toObject().value("level"), answer.value("level"));
        EXPECT_EQ(stored[1].toObject().value("up"), answer.value("up"));
    }
}

TEST_F(ServiceAppTest, ExportsBrainEntriesAsFiles) {
    // Written straight into the table, so the export meets the title with its quotes, slash and
    // line break exactly as given here.
    ASSERT_TRUE(m_app->database().exec(
        "INSERT INTO brain (id, title, text) VALUES (?, ?, ?)",
        {std::string("odd"), std::string("Q3 \"plan\"/draft\r\n"), std::string("Body")}));
    // An empty disposition means the reply must not name a file, and bodyStart is only the
    // beginning of the expected body.
    struct Case {
        std::string target;
        int status;
        std::string disposition, contentType, bodyStart;
    };
    // The title Q3 "plan"/draft with its line break gives the file name Q3 plandraft.txt: both
    // quotes, the slash and the line break are dropped, the inner space stays and the format gives
    // the ending. The body keeps the quotes and the slash. An unknown entry is answered with 404,
    // an unknown format with 400.
    const std::vector<Case> cases = {
        {"/api/brain/welcome/export?format=md&summary=1&transcript=0", 200,
         R"(attachment; filename="Welcome to Nolvar.md")", "text/markdown; charset=utf-8",
         "# Welcome to Nolvar\n\n"},
        // A note has no transcript: its title alone.
        {"/api/brain/welcome/export?format=txt&summary=0&transcript=1", 200,
         R"(attachment; filename="Welcome to Nolvar.txt")", "text/plain; charset=utf-8",
         "Welcome to Nolvar\n"},
        // Quotes, separators and line breaks of a title never reach the header.
        {"/api/brain/odd/export?format=txt&summary=1&transcript=1", 200,
         R"(attachment; filename="Q3 plandraft.txt")", "text/plain; charset=utf-8", "Q3 \"plan\"/draft"},
        {"/api/brain/missing/export?format=md&summary=1&transcript=0", 404, "", "application/json",
         R"({"error":"Not found"})"},
        {"/api/brain/welcome/export?format=pdf&summary=1&transcript=0", 400, "", "application/json",
         R"({"error":)"},
        {"/api/nothing/here", 404, "", "application/json", R"({"error":"Not found"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto got = receive(port(), "GET", c.target, {}, bearer());
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(header(got, "Content-Disposition"), c.disposition);
        EXPECT_EQ(header(got, "Content-Type"), c.contentType);
        // A body shorter than the expected start is compared whole and fails as unequal, since
        // substr from 0 does not throw.
        EXPECT_EQ(got.body().substr(0, c.bodyStart.size()), c.bodyStart);
    }
}

// The Brain list and an entry's page tell one story about an entry: its kind, day, project and summary, the
// séance's written summary in place of the list's placeholder; the séance's lines, sent as "00:07 Me: ...",
// give its speakers; the list's days run newest first.
TEST_F(ServiceAppTest, TheBrainListAndAnEntryPageTellTheSameStory) {
    const auto json = [](const nolvar::test::Received& received) { return object(received.body()); };
    // In the raw string each \n stays a JSON escape, and the service's parser turns it into a line
    // break. Three lines have a time and a speaker, with times both as minutes and seconds and
    // with hours. The fourth has a time but no speaker, and its words are absent from the summary
    // expected below.
    const auto kept =
        receive(port(), "POST", "/api/brain",
                R"({"kind":"seance","title":"Sync","meeting_date":"2026-04-02","project":"Launch",)"
                R"("transcript":"00:07 Me: We decided to ship on Friday.\n00:12 Them: I will )"
                R"(write the notes.\n1:00:03 Me: Thanks.\n1:00:09 so long"})",
                bearer());
    ASSERT_EQ(kept.status, 200) << kept.body();
    const std::string id = json(kept).value("memory").toObject().value("id").toString().toStdString();
    ASSERT_FALSE(id.empty());
    // The summary's time has come.
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0"));
    // The due time is held both in a column of brain and inside the JSON fields of brain_entries,
    // so both are set to 0. This must happen before the list is read, which is expected to show
    // the summary as ready.
    ASSERT_TRUE(
        m_app->database().exec("UPDATE brain_entries SET fields = json_set(fields, '$.summary_due', 0)"));

    const auto list = receive(port(), "GET", "/api/brain", {}, bearer());
    ASSERT_EQ(list.status, 200);
    const QJsonArray memories = json(list).value("memories").toArray();
    QJsonObject row;
    QStringList days;
    for (const QJsonValue& memory : memories) {
        const QJsonObject m = memory.toObject();
        if (m.value("id").toString().toStdString() == id)
            row = m;
        // An entry without a meeting date counts by the day it was made, the first ten characters
        // of its creation time: 2026-03-01T09:30:00Z gives 2026-03-01.
        const QString day = m.value("meeting_date").toString();
        days << (day.isEmpty() ? m.value("created_at").toString().left(10) : day);
    }
    ASSERT_FALSE(row.isEmpty());
    // Dates written year first sort as plain text in time order. Only the days are compared, so
    // entries of the same day may stand in any order among themselves.
    QStringList newestFirst = days;
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<QString>());
    EXPECT_EQ(days, newestFirst);
    EXPECT_EQ(row.value("summary_state").toString(), "ready");
    // The spoken words joined in order, without the times and the speakers' names.
    EXPECT_EQ(row.value("summary").toString(),
              "We decided to ship on Friday. I will write the notes. Thanks.");

    const auto page = receive(port(), "GET", "/api/brain/" + id, {}, bearer());
    ASSERT_EQ(page.status, 200);
    const QJsonObject reply = json(page);
    const QJsonObject memory = reply.value("memory").toObject();
    // The page must give the same values as the list row found above.
    for (const char* key : {"kind", "meeting_date", "project", "summary", "summary_state"})
        EXPECT_EQ(memory.value(key), row.value(key)) << key;
    // Two missing values would also compare equal, so the kind, day and project are checked
    // against what was sent as well.
    EXPECT_EQ(memory.value("kind").toString(), "seance");
    EXPECT_EQ(memory.value("meeting_date").toString(), "2026-04-02");
    EXPECT_EQ(memory.value("project").toString(), "Launch");
    // Me speaks twice but is listed once, and the line without a name adds nobody.
    EXPECT_EQ(memory.value("people").toArray(), (QJsonArray{"Me", "Them"}));
    EXPECT_TRUE(memory.value("key_takeaways").toString().contains("- Voices: Me, Them"))
        << memory.value("key_takeaways").toString().toStdString();
    QStringList voices;
    for (const QJsonValue& voice : reply.value("voices").toArray())
        voices << voice.toObject().value("label").toString();
    EXPECT_EQ(voices, QStringList({"Me", "Them"}));

    // A corrected day and project show in the list as on the page; a note made today sorts first.
    for (const char* change : {R"({"meeting_date":"2026-04-03"})", R"({"project":"Beta"})"})
        ASSERT_EQ(receive(port(), "PATCH", "/api/brain/" + id, change, bearer()).status, 200);
    // This note has no meeting date, so its day in the list is the day it is made.
    ASSERT_EQ(receive(port(), "POST", "/api/brain", R"({"kind":"note","title":"Milk","summary":"Buy milk"})",
                      bearer())
                  .status,
              200);
    const QJsonArray after =
        json(receive(port(), "GET", "/api/brain", {}, bearer())).value("memories").toArray();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first().toObject().value("title").toString(), "Milk");
    EXPECT_EQ(after.first().toObject().value("summary").toString(), "Buy milk");
    for (const QJsonValue& m : after)
        if (m.toObject().value("id").toString().toStdString() == id) {
            EXPECT_EQ(m.toObject().value("meeting_date").toString(), "2026-04-03");
            EXPECT_EQ(m.toObject().value("project").toString(), "Beta");
        }
}

// The action points and decisions the Brain gathers under an entry are those its page shows, both ways; and
// summarizing again an entry kept without a transcript keeps its summary.
TEST_F(ServiceAppTest, AnEntrysPointsAreTheOnesTheBrainGathers) {
    const auto json = [](const nolvar::test::Received& received) { return object(received.body()); };
    // Collects the tasks and then the decisions that belong to one entry, in the order of the
    // reply. pointsOn below uses the same order, so the two lists can be compared directly.
    const auto gatheredOf = [&](const QString& id) {
        QStringList points;
        const QJsonObject gathered = json(receive(port(), "GET", "/api/brain/gathered", {}, bearer()));
        for (const QJsonValue& a : gathered.value("actions").toArray())
            if (a.toObject().value("memory_id").toString() == id)
                points << a.toObject().value("task").toString();
        for (const QJsonValue& d : gathered.value("decisions").toArray())
            if (d.toObject().value("memory_id").toString() == id)
                points << d.toObject().value("text").toString();
        return points;
    };
    const auto pageOf = [&](const QString& id) {
        return json(receive(port(), "GET", "/api/brain/" + id.toStdString(), {}, bearer()))
            .value("memory")
            .toObject();
    };
    // On the page a decision is a plain string, while in the gathered reply it is an object with a
    // text field.
    const auto pointsOn = [](const QJsonObject& memory) {
        QStringList points;
        for (const QJsonValue& a : memory.value("action_items").toArray())
            points << a.toObject().value("task").toString();
        for (const QJsonValue& d : memory.value("decisions").toArray())
            points << d.toString();
        return points;
    };

    // Two action points followed by one decision, as the sample entry has them before any edit.
    const QStringList seeded{"Send the press kit to the printers", "Book the launch venue",
                             "The beta opens on the first of the month"};
    ASSERT_EQ(gatheredOf("weekly-sync"), seeded);
    QJsonObject memory = pageOf("weekly-sync");
    EXPECT_EQ(pointsOn(memory), seeded);
    EXPECT_EQ(memory.value("action_items").toArray().first().toObject().value("owner").toString(), "Ann");

    // A point edited on the page is the one gathered.
    ASSERT_EQ(receive(port(), "PATCH", "/api/brain/weekly-sync",
                      R"({"action_items":[{"task":"Book the launch venue","owner":"Bob"}]})", bearer())
                  .status,
              200);
    // The edit sent action points only. Its single one replaced both earlier ones, and the
    // decision was left as it was.
    EXPECT_EQ(gatheredOf("weekly-sync"),
              QStringList({"Book the launch venue", "The beta opens on the first of the month"}));

    // Summarized again without a transcript: the summary stands, no empty voices.
    const QString summary = memory.value("summary").toString();
    // This is the summary from the page as read before the edit. Were it empty, the later
    // comparison would prove nothing.
    ASSERT_FALSE(summary.isEmpty());
    ASSERT_EQ(receive(port(), "POST", "/api/brain/weekly-sync/summarize", "{}", bearer()).status, 200);
    // Again both copies of the due time are set to 0, this time for this one entry, before its
    // page is read.
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0 WHERE id = 'weekly-sync'"));
    ASSERT_TRUE(
        m_app->database().exec("UPDATE brain_entries SET fields = json_set(fields, '$.summary_due', 0) "
                               "WHERE memory_id = 'weekly-sync'"));
    memory = pageOf("weekly-sync");
    EXPECT_EQ(memory.value("summary_state").toString(), "ready");
    EXPECT_EQ(memory.value("summary").toString(), summary);
    EXPECT_FALSE(memory.value("key_takeaways").toString().contains("Voices:"));
    // Summarizing again must not bring back the action point that the edit removed.
    EXPECT_EQ(pointsOn(memory),
              QStringList({"Book the launch venue", "The beta opens on the first of the month"}));
}

// Each edit replaces the entry's points: edits that arrive at once land whole, one after the other, and
// the points gathered are one edit's.
TEST_F(ServiceAppTest, EditsOfOneEntryAtOnceEachLandWhole) {
    // Counted from six threads at once, hence atomic, and checked only after they have all ended.
    std::atomic<int> refused = 0;
    // Six editors send fifteen edits each, ninety in all. Each thread captures its own copy of e,
    // because the loop goes on changing the variable while the threads run.
    std::vector<std::thread> editors;
    for (int e = 0; e < 6; ++e)
        editors.emplace_back([&, e] {
            for (int i = 0; i < 15; ++i) {
                // Marks all three decisions of one edit: editor 3 on its round 7 writes "First of
                // 3.7", "Second of 3.7" and "Third of 3.7".
                const std::string n = std::to_string(e) + "." + std::to_string(i);
                const std::string body = R"({"decisions":["First of )" + n + R"(","Second of )" + n +
                                         R"(","Third of )" + n + R"("]})";
                if (receive(port(), "PATCH", "/api/brain/weekly-sync", body, bearer()).status != 200)
                    ++refused;
            }
        });
    // The threads use local variables by reference, so they must end before those go out of scope
    // and before the rows are read.
    for (std::thread& editor : editors)
        editor.join();
    EXPECT_EQ(refused.load(), 0);

    const auto rows = m_app->database().query("SELECT text FROM brain_points WHERE memory_id = 'weekly-sync' "
                                              "AND kind = 'decision' ORDER BY position");
    ASSERT_TRUE(rows);
    // Three rows, however many edits ran: points left over from another edit, or lost ones, would
    // change the count.
    ASSERT_EQ(rows->size(), 3u);
    // Which edit comes last is not fixed, so its mark is taken from the first row: "First of 3.7"
    // without its nine leading characters is "3.7". The other two rows must carry the same mark.
    const std::string last = Database::text((*rows)[0][0]).substr(std::string("First of ").size());
    EXPECT_EQ(Database::text((*rows)[1][0]), "Second of " + last);
    EXPECT_EQ(Database::text((*rows)[2][0]), "Third of " + last);
}

TEST_F(ServiceAppTest, StopCutsAnAnswerShort) {
    // Read before the thread starts, so the client does not touch m_app while this thread is
    // stopping it. The headers are copied into the thread for the same reason.
    const int appPort = port();
    // Raised by the client thread and polled by this one, hence atomic. The plain ok is read only
    // after join(), which makes that safe without one.
    std::atomic<int> pieces = 0;
    bool ok = true;
    std::thread client([&, headers = bearer()] {
        httplib::Client http("127.0.0.1", appPort);
        http.set_read_timeout(10);
        httplib::Request request;
        request.method = "POST";
        request.path = "/api/ask";
        request.headers = headers;
        request.body = R"({"question":"Hello?"})";
        request.headers.emplace("Content-Type", "application/json");
        // Called for each piece as it arrives; the count is what tells the main thread that the
        // answer has begun.
        request.content_receiver = [&](const char*, std::size_t, std::uint64_t, std::uint64_t) {
            ++pieces;
            return true;
        };
        ok = static_cast<bool>(http.send(request));
    });
    // Stop once the answer is streaming.
    const bool streaming = nolvar::test::spinUntil([&] { return pieces.load() > 0; }, 10000);

    QElapsedTimer clock;
    clock.start();
    m_app->stop();
    // Stopping must not wait for the answer to be written to its end.
    EXPECT_LT(clock.elapsed(), 1000);
    client.join();
    // Checked only after the join: a failed assertion returns from the test, and destroying a
    // thread that was not joined ends the whole program.
    ASSERT_TRUE(streaming);
    // The client must see a cut answer as a failed request, not as a complete but shorter one.
    EXPECT_FALSE(ok);
}

} // namespace

// Stands after the unnamed namespace but can still use the fixture, since names in such a
// namespace are visible in the rest of the same source file.
TEST_F(ServiceAppTest, ANewAccountIsWelcomedUntilItDismissesTheWelcome) {
    // Asks anew at each call and returns the raw value. A missing field would equal neither true
    // nor false, so both checks need it to be there.
    const auto welcome = [&] {
        return object(receive(port(), "GET", "/api/me", {}, bearer()).body()).value("welcome");
    };
    EXPECT_EQ(welcome(), QJsonValue(true));
    // Other settings leave it open; a body that is not an object is refused.
    EXPECT_EQ(receive(port(), "PUT", "/api/settings", R"({"welcome":"later"})", bearer()).status, 200);
    EXPECT_EQ(receive(port(), "PUT", "/api/settings", R"([1])", bearer()).status, 400);
    // Sent without the header. The check below shows that this refused request did not dismiss the
    // welcome, although its body is the one that does.
    EXPECT_EQ(receive(port(), "PUT", "/api/settings", R"({"welcome":"done"})").status, 401);
    EXPECT_EQ(welcome(), QJsonValue(true));
    const auto done = receive(port(), "PUT", "/api/settings", R"({"welcome":"done"})", bearer());
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(object(done.body()), QJsonObject({{"welcome", "done"}}));
    EXPECT_EQ(welcome(), QJsonValue(false));
    // Dismissed for good.
    m_app.reset();
    startApp();
    EXPECT_EQ(welcome(), QJsonValue(false));
}

// The door page asks for an e-mail address: the local account's at first, another to sign a second
// account in, which starts with a personal space of its own and sees nothing of the first one's.
TEST_F(ServiceAppTest, TheDoorSignsInTheAccountOfTheAddressGiven) {
    // The challenge is URL-safe base64 without padding, so it can go into the query as it is;
    // receive sends the path without encoding it.
    const std::string challenge = nolvar::test::doorChallenge();
    const std::string door = "/app/auth/door?app=tesquaar&challenge=" + challenge + "&device=Tests";
    const auto page = receive(port(), "GET", door);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body().find(R"(name="email" value="you@nolvar.local")"), std::string::npos) << page.body();
    EXPECT_NE(page.body().find(R"(<label for="email">)"), std::string::npos) << page.body();

    // The helper returns just the Authorization header, so the first entry is the token. "Bearer "
    // with nothing after it means the sign-in failed.
    const auto signIn = [&](const std::optional<std::string>& email) {
        auto as = nolvar::test::signInThroughDoor(port(), email);
        EXPECT_NE(as.begin()->second, "Bearer ");
        return as;
    };
    const auto me = [&](const httplib::Headers& as) {
        return object(receive(port(), "GET", "/api/me", {}, as).body());
    };
    const auto chats = [&](const httplib::Headers& as) {
        QStringList ids;
        for (const auto& chat :
             object(receive(port(), "GET", "/api/chats", {}, as).body())["chats"].toArray())
            ids << chat.toObject()["id"].toString();
        return ids;
    };
    // Leaving the field out and giving the local address must both lead to the same account.
    for (const auto& email : {std::optional<std::string>(), std::optional<std::string>("you@nolvar.local")}) {
        const QJsonObject local = me(signIn(email));
        EXPECT_EQ(local["account"].toObject()["id"].toString(), "local");
    }
    const httplib::Headers bea = signIn(" Bea@Example.com ");
    const QJsonObject profile = me(bea);
    const QString id = profile["account"].toObject()["id"].toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_NE(id, "local");
    EXPECT_EQ(profile["account"].toObject()["email"].toString(), "bea@example.com");
    EXPECT_FALSE(profile["personal"].toString().isEmpty());
    EXPECT_NE(profile["personal"].toString(), "personal-local");
    // A new account starts out in its personal space.
    EXPECT_EQ(profile["workspace"].toObject()["id"], profile["personal"]);
    EXPECT_EQ(me(signIn("bea@example.COM"))["account"].toObject()["id"].toString(), id);
    // Each account sees its own chats only.
    EXPECT_TRUE(chats(bearer()).contains("welcome-chat"));
    EXPECT_TRUE(chats(bea).isEmpty()) << chats(bea).join(u' ').toStdString();
    // Another account's chat is answered with 404, the same as an entry that does not exist.
    EXPECT_EQ(receive(port(), "GET", "/api/chats/welcome-chat", {}, bea).status, 404);
    EXPECT_TRUE(object(receive(port(), "GET", "/api/brain", {}, bea).body())["memories"].toArray().isEmpty());
    EXPECT_FALSE(
        object(receive(port(), "GET", "/api/brain", {}, bearer()).body())["memories"].toArray().isEmpty());

    // Someone added to a team by address signs in to that account, with a personal space of their own.
    auto& db = m_app->database();
    // The team is made directly in the database with the local account as its owner, who can then
    // add members through the API.
    ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('team-studio', 'Studio', 'team')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', 'owner')"));
    // The extra header names the team as the space for the request, in place of the account's
    // current one.
    auto asOwner = bearer();
    asOwner.emplace("X-Nolvar-Space", "team-studio");
    EXPECT_EQ(receive(port(), "POST", "/api/members", R"({"email":"cai@example.com"})", asOwner).status, 200);
    const QJsonObject cai = me(signIn("cai@example.com"));
    QStringList spaces;
    for (const auto& space : cai["workspaces"].toArray())
        spaces << space.toObject()["kind"].toString() + ":" + space.toObject()["id"].toString();
    // The personal space and the team, nothing else. Each is noted as kind and id, so the team
    // appears as "team:team-studio".
    EXPECT_EQ(spaces.size(), 2) << spaces.join(u' ').toStdString();
    EXPECT_TRUE(spaces.contains("team:team-studio")) << spaces.join(u' ').toStdString();
    EXPECT_FALSE(cai["personal"].toString().isEmpty());
    // Seen at sign-in, so the team's members list shows when.
    for (const auto& member :
         object(receive(port(), "GET", "/api/members", {}, asOwner).body())["members"].toArray())
        EXPECT_FALSE(member.toObject()["last_seen_at"].isNull())
            << member.toObject()["email"].toString().toStdString();

    // An address that is none is asked for again, as typed.
    httplib::Client web("127.0.0.1", port());
    // Posted directly, because signInThroughDoor hands back only a header and the refused page
    // itself is needed here.
    const auto refused =
        web.Post("/app/auth/door",
                 httplib::Params{{"app", "tesquaar"}, {"challenge", challenge}, {"email", "not an address"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("look like an email address."), std::string::npos);
    EXPECT_NE(refused->body.find(R"(value="not an address")"), std::string::npos) << refused->body;
}

TEST_F(ServiceAppTest, ServesThePagesTheAppOpensInTheBrowser) {
    // Asked for without a token: these pages must open for someone who is not signed in.
    for (const char* path : {"/privacy", "/terms", "/tips"}) {
        SCOPED_TRACE(path);
        const auto page = receive(port(), "GET", path);
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(page.body().find("<h1>"), std::string::npos);
    }
    // The anchor that a link to /privacy#cookies jumps to.
    EXPECT_NE(receive(port(), "GET", "/privacy").body().find("id=\"cookies\""), std::string::npos);
}
