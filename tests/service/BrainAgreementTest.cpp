// What one of nolvar-service's paths writes, the others read: an entry archived or moved from its page leaves
// the Brain list's view of it, a word remembered while replacing lands in the dictionary the settings list,
// an export holds what the page shows, the search finds what the list finds, and the profile offers its lines
// of work.

#include "service/Database.h"
#include "service/ServiceApp.h"
#include "support/ServiceAppSetup.h"
#include "tests/service/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using nolvar::service::ServiceApp;
using nolvar::test::receive;

namespace {

// Each test writes through one endpoint of the running service, or straight into its database, and
// then reads the result back through other endpoints, so a disagreement between two views shows as
// a failed comparison. Requests go out as the local account with the token of the base fixture.
// call() does the JSON requests, and page(), listed(), found() and keep() reduce its reply to an
// entry, a set of ids or one id. State is kept between the requests of a test, so the order of its
// steps matters.
class BrainAgreementTest : public nolvar::test::ServiceAppSetup {
protected:
    // The local account works in a team space of its own, beside its personal one; "team-other" is a team
    // space it belongs to but is not working in.
    void workInTeam() {
        // Written straight to the database because the tests rely on fixed ids such as
        // "team-studio", which they name in headers and in expected values. ASSERT_TRUE needs a
        // function returning void, and a failure leaves this helper, not the test that called it.
        auto& db = m_app->database();
        ASSERT_TRUE(
            db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('team-studio', 'Studio', 'team'), "
                    "('team-other', 'Other', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account, role) VALUES ('team-studio', 'local', "
                            "'owner'), ('team-other', 'local', 'member')"));
        // The account's own workspace decides where a request without an X-Nolvar-Space header
        // goes, so from here on such requests mean "team-studio".
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'team-studio' WHERE id = 'local'"));
    }

    // A reply with another status than the expected one fails the test but does not stop it. A
    // body that is no JSON object comes back as an empty object, whose fields then read as empty
    // strings, zeros and empty arrays. Pass the status when a refusal is the right answer, as the
    // profile test does with 400.
    QJsonObject call(const std::string& method, const std::string& target, const std::string& body = {},
                     const std::string& space = {}, int status = 200) {
        httplib::Headers headers{{"Authorization", "Bearer " + m_token}};
        // An empty space sends no header at all, which leaves the choice of space to the account.
        if (!space.empty())
            headers.emplace("X-Nolvar-Space", space);
        const auto got = receive(m_app->port(), method, target, body, headers);
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.status, status) << method << " " << target << ": " << got.body();
        return QJsonDocument::fromJson(QByteArray::fromStdString(got.body())).object();
    }
    // The raw body, for exports, whose text call() would turn into an empty object.
    std::string text(const std::string& target) {
        const auto got = receive(m_app->port(), "GET", target, {}, {{"Authorization", "Bearer " + m_token}});
        EXPECT_EQ(got.status, 200) << target;
        return got.body();
    }
    // A set, so that neither the order of the rows nor an entry named twice matters when two
    // endpoints are compared.
    QSet<QString> ids(const QJsonArray& rows) {
        QSet<QString> out;
        for (const auto& row : rows)
            out << row.toObject()["id"].toString();
        return out;
    }
    // The query carries its own "?", and an empty one asks for the list without filters.
    QSet<QString> listed(const std::string& query) {
        return ids(call("GET", "/api/brain" + query)["memories"].toArray());
    }
    // The words go into the URL as they stand, so the caller encodes them, as in "press%20kit".
    QSet<QString> found(const std::string& words) {
        return ids(call("GET", "/api/search?in=brain&q=" + words)["results"].toArray());
    }
    // Asks the service anew on each call, so it shows what was stored and not what a write
    // replied.
    QJsonObject page(const std::string& id) { return call("GET", "/api/brain/" + id)["memory"].toObject(); }
    // Returns the id of the new entry, or an empty string when the reply holds none. The space
    // given here travels as the header and is not the same as a "space" field within the body: the
    // two may be combined, and the test of where a keep lands does so.
    std::string keep(const std::string& body, const std::string& space = {}) {
        return call("POST", "/api/brain", body, space)["memory"].toObject()["id"].toString().toStdString();
    }
};

// Each step is made on the entry's page; the list's filters, and the page read again, show it.
TEST_F(BrainAgreementTest, TheListShowsAnEntryWhereItsPageArchivedOrMovedIt) {
    workInTeam();
    const std::string id = keep(R"({"kind":"note","title":"Venues","summary":"three halls"})");
    ASSERT_FALSE(id.empty());
    const QString entry = QString::fromStdString(id);
    // One change to the entry and what must hold after it. The path is appended to the entry's
    // URL, and an empty method sends nothing, so the first step checks the entry as it was kept.
    struct Step {
        const char* what;
        std::string method, path, body;
        QString space;   // where the page says it lies
        bool archived;   // whether the page says it is archived
        QStringList in;  // list queries that show it
        QStringList out; // list queries that do not
    };
    // The steps build on each other and cannot be reordered: the project given in the third is
    // still there when the fourth looks for "?archived=1&project=Offsite&kind=note". The empty
    // query shows the entry in both the personal space and the team space, but not while it is
    // archived. The fifth step moves it while archived, which must change its space and leave it
    // archived until the sixth.
    const std::vector<Step> steps = {
        {"kept in the workspace",
         "",
         "",
         "",
         "team-studio",
         false,
         {"", "?space=workspace", "?kind=note"},
         {"?space=personal", "?archived=1"}},
        {"moved to the personal space",
         "PATCH",
         "",
         R"({"space":"personal"})",
         "personal-local",
         false,
         {"", "?space=personal"},
         {"?space=workspace"}},
        {"given a project",
         "PATCH",
         "",
         R"({"project":"Offsite"})",
         "personal-local",
         false,
         {"?project=Offsite", "?space=personal&project=Offsite"},
         {"?project=Launch"}},
        {"archived",
         "POST",
         "/archive",
         "{}",
         "personal-local",
         true,
         {"?archived=1", "?archived=1&space=personal", "?archived=1&project=Offsite&kind=note"},
         {"", "?space=personal", "?project=Offsite"}},
        {"moved back to the workspace while archived",
         "PATCH",
         "",
         R"({"space":"workspace"})",
         "team-studio",
         true,
         {"?archived=1&space=workspace"},
         {"?archived=1&space=personal", "?space=workspace"}},
        {"unarchived",
         "POST",
         "/unarchive",
         "{}",
         "team-studio",
         false,
         {"", "?space=workspace"},
         {"?archived=1"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.method.empty())
            call(step.method, "/api/brain/" + id + step.path, step.body);
        // Read after the request and before the lists, so a step is judged by the stored entry.
        const QJsonObject shown = page(id);
        EXPECT_EQ(shown["workspace_id"].toString(), step.space);
        // The page has no flag for this: an entry counts as archived when archived_at holds any
        // text.
        EXPECT_EQ(!shown["archived_at"].toString().isEmpty(), step.archived);
        for (const QString& query : step.in)
            EXPECT_TRUE(listed(query.toStdString()).contains(entry)) << query.toStdString();
        for (const QString& query : step.out)
            EXPECT_FALSE(listed(query.toStdString()).contains(entry)) << query.toStdString();
    }
    // The archive that the list holds from the start is the page's too.
    EXPECT_TRUE(listed("?archived=1").contains("old-offsite"));
    // This entry was there before the test and was not archived by a request here, so it checks
    // that the starting data agrees in both views as well.
    EXPECT_FALSE(page("old-offsite")["archived_at"].toString().isEmpty());
}

// Where a keep lands: the personal space when it says so, a team space named by the header, else the space
// the account works in.
TEST_F(BrainAgreementTest, AKeptEntryLiesWhereTheListLooksForIt) {
    workInTeam();
    // Each case is the body, the header's space and the space expected. With "team-other" in the
    // header, "workspace" in the body means that space and not the one the account works in.
    // "team-nobody" does not exist, so the keep still succeeds and lands in "team-studio".
    const std::vector<std::tuple<std::string, std::string, QString>> cases = {
        {R"({"kind":"note","title":"A","summary":"a"})", "", "team-studio"},
        {R"({"kind":"note","title":"B","summary":"b","space":"personal"})", "", "personal-local"},
        {R"({"kind":"note","title":"C","summary":"c","space":"workspace"})", "team-other", "team-other"},
        {R"({"kind":"note","title":"D","summary":"d"})", "team-nobody", "team-studio"},
        {R"({"kind":"seance","title":"E","transcript":"Ann: hi","space":"personal"})", "", "personal-local"},
    };
    for (const auto& [body, header, space] : cases) {
        SCOPED_TRACE(body + " " + header);
        const std::string id = keep(body, header);
        // The page opens by id without a header, even for the entry in "team-other", while the
        // list below leaves that same entry out.
        EXPECT_EQ(page(id)["workspace_id"].toString(), space);
        // Another team space than the one worked in is not the Brain's to show.
        EXPECT_EQ(listed("").contains(QString::fromStdString(id)), space != "team-other");
    }
}

// The Brain's gathered points and project counts are those of the entries its list shows.
TEST_F(BrainAgreementTest, TheGatheredPointsAndProjectCountsFollowTheList) {
    workInTeam();
    // Collects the entries behind the points and not the points themselves, so an entry with
    // several actions and decisions appears once.
    const auto gathered = [&] {
        QSet<QString> from;
        const QJsonObject points = call("GET", "/api/brain/gathered");
        for (const char* key : {"actions", "decisions"})
            for (const auto& point : points[key].toArray())
                from << point.toObject()["memory_id"].toString();
        return from;
    };
    // Joins name and count, as in "Launch:1", into a list and not a set, so the order of the
    // projects is compared too.
    const auto counts = [&] {
        QStringList out;
        for (const auto& p : call("GET", "/api/brain/projects")["projects"].toArray())
            out << p.toObject()["name"].toString() + ":" + QString::number(p.toObject()["count"].toInt());
        return out;
    };
    // These values come from the entries the fixture starts with. A change to that data has to be
    // followed here and in the counts below.
    EXPECT_EQ(gathered(), (QSet<QString>{"weekly-sync", "roadmap-review"}));
    EXPECT_EQ(counts(), (QStringList{"Hiring:0", "Launch:1", "Roadmap:1"}));
    // The two entries leave the list in different ways, one archived through the service and the
    // other moved to another team space in the database. Both must take their points and their
    // counts with them.
    call("POST", "/api/brain/weekly-sync/archive", "{}");
    // An entry in a team space the account is not working in.
    ASSERT_TRUE(
        m_app->database().exec("UPDATE brain SET workspace_id = 'team-other' WHERE id = 'roadmap-review'"));
    EXPECT_EQ(gathered(), QSet<QString>{});
    // Launch and Roadmap go from 1 to 0 but stay in the list, as Hiring does from the start: a
    // project without visible entries is still a project.
    EXPECT_EQ(counts(), (QStringList{"Hiring:0", "Launch:0", "Roadmap:0"}));
}

// The dictionary is filled only by way of replacements here, so what it holds afterwards is
// exactly what those requests asked to remember.
TEST_F(BrainAgreementTest, AWordRememberedWhileReplacingIsInThePersonalDictionary) {
    const QJsonObject replaced = call("POST", "/api/brain/weekly-sync/replace",
                                      R"({"find":"press kit","replace":"press pack","dictionary":true})");
    // Makes sure that the phrase was in the entry, so the rest does not rest on a replacement that
    // found nothing.
    ASSERT_GE(replaced["count"].toInt(), 1);
    // Not remembered unless asked.
    call("POST", "/api/brain/weekly-sync/replace", R"({"find":"beta","replace":"Beta","dictionary":false})");
    // One correction and no more: the comparison is of the whole array, so a remembered "beta"
    // would fail it too.
    const QJsonArray expected{QJsonObject{{"heard", "press kit"}, {"meant", "press pack"}}};
    // The settings list the personal space's dictionary; this computer fetches its own corrections.
    EXPECT_EQ(call("GET", "/api/lexicon", {}, "personal-local")["corrections"].toArray(), expected);
    // Without a header the request goes to the account's own workspace, and the answer must be the
    // same list.
    EXPECT_EQ(call("GET", "/api/lexicon")["corrections"].toArray(), expected);

    // Remembered again with another meaning, it stays one correction.
    call("POST", "/api/brain/weekly-sync/replace",
         R"({"find":"press pack","replace":"media kit","dictionary":true})");
    // Puts "press kit" back into the text without remembering it, so that the next request finds
    // it there again. The entry's phrase goes from press pack to media kit, to press kit and to
    // media kit again, while this step leaves the dictionary alone.
    call("POST", "/api/brain/weekly-sync/replace",
         R"({"find":"media kit","replace":"press kit","dictionary":false})");
    call("POST", "/api/brain/weekly-sync/replace",
         R"({"find":"press kit","replace":"media kit","dictionary":true})");
    // "press kit" was first remembered as "press pack" and now means "media kit", with no second
    // row for the old meaning. Arrays compare in order, so the correction made anew is expected
    // after the one for "press pack".
    EXPECT_EQ(call("GET", "/api/lexicon", {}, "personal-local")["corrections"].toArray(),
              (QJsonArray{QJsonObject{{"heard", "press pack"}, {"meant", "media kit"}},
                          QJsonObject{{"heard", "press kit"}, {"meant", "media kit"}}}));
}

// A séance whose summary is due, read first through the gathered points, has the points and the summary
// its page shows.
TEST_F(BrainAgreementTest, TheGatheredPointsWriteADueSummaryAsThePageDoes) {
    // The transcript has one line that agrees on something and one that promises something, which
    // gives the summary a decision and an action to find.
    const std::string id =
        keep(R"({"kind":"seance","title":"Pricing call",)"
             R"("transcript":"00:01 Ann: We agree on two tiers\n00:09 Bob: I will draft it"})");
    // The due mark is stored twice, in a column of brain and within the JSON fields of
    // brain_entries. Both are set, and before anything reads the entry, so that the two records
    // agree that its summary is due.
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0 WHERE id = ?", {id}));
    ASSERT_TRUE(m_app->database().exec(
        "UPDATE brain_entries SET fields = json_set(fields, '$.summary_due', 0) WHERE memory_id = ?", {id}));
    QStringList points;
    // This request has to come before page(): the test is about the gathered points being the
    // first to meet the due summary.
    const QJsonObject gathered = call("GET", "/api/brain/gathered");
    // An action has its words in "task" and a decision in "text". The field that a point lacks
    // reads as an empty string, so adding the two gives the one that is there.
    for (const char* key : {"actions", "decisions"})
        for (const auto& point : gathered[key].toArray())
            if (point.toObject()["memory_id"].toString() == QString::fromStdString(id))
                points << point.toObject()["task"].toString() + point.toObject()["text"].toString();
    // The page is read second, and its actions are taken before its decisions to match the order
    // used for the gathered points.
    const QJsonObject shown = page(id);
    QStringList onPage;
    for (const auto& action : shown["action_items"].toArray())
        onPage << action.toObject()["task"].toString();
    for (const auto& decision : shown["decisions"].toArray())
        onPage << decision.toString();
    EXPECT_EQ(points.join(u'|').toStdString(), onPage.join(u'|').toStdString());
    // Two empty lists would agree as well, so the number is checked: two points from the two lines
    // of the transcript.
    EXPECT_EQ(onPage.size(), 2);
    // This local hides the fixture's listed(), which would return ids and not summaries in any
    // case, so the list is read with call().
    QString listed;
    for (const auto& row : call("GET", "/api/brain")["memories"].toArray())
        if (row.toObject()["id"].toString() == QString::fromStdString(id))
            listed = row.toObject()["summary"].toString();
    EXPECT_EQ(listed.toStdString(), shown["summary"].toString().toStdString());
}

// Replacing a word reaches every text the entry's page shows, its action points and decisions too, the
// points the Brain gathers follow, and the count is of all the places.
TEST_F(BrainAgreementTest, AReplacedWordReachesTheActionPointsAndDecisions) {
    // The word to be replaced is in both lines, so that it ends up in the decision and in the
    // action as well as in the transcript.
    const std::string seance =
        keep(R"({"kind":"seance","title":"Pricing call",)"
             R"("transcript":"00:01 Ann: We agree on the draft tiers\n00:09 Bob: I will draft the page"})");
    // As above, both records of the due mark are set before the first read, because the cases need
    // points to be there already.
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0 WHERE id = ?", {seance}));
    ASSERT_TRUE(m_app->database().exec(
        "UPDATE brain_entries SET fields = json_set(fields, '$.summary_due', 0) WHERE memory_id = ?",
        {seance}));
    // The texts of the page where a replacement shows, the title first.
    const auto shownTexts = [&](const std::string& id) {
        // A field the entry lacks adds an empty text, which holds no places, so the same lambda
        // serves both entries.
        const QJsonObject shown = page(id);
        QStringList texts{shown["title"].toString()};
        for (const char* key : {"transcript", "summary", "key_takeaways", "notes"})
            texts << shown[key].toString();
        for (const auto& action : shown["action_items"].toArray())
            texts << action.toObject()["task"].toString();
        // A decision may be a plain string or an object with its words in "text", and both forms
        // are read.
        for (const auto& decision : shown["decisions"].toArray())
            texts << (decision.isString() ? decision.toString() : decision.toObject()["text"].toString());
        return texts;
    };
    // Joins the points with a bar into one string, so that contains() and count() look at all of
    // them at once without a match running from one point into the next.
    const auto gathered = [&](const std::string& id) {
        QStringList texts;
        const QJsonObject points = call("GET", "/api/brain/gathered");
        for (const auto& action : points["actions"].toArray())
            if (action.toObject()["memory_id"].toString() == QString::fromStdString(id))
                texts << action.toObject()["task"].toString();
        for (const auto& decision : points["decisions"].toArray())
            if (decision.toObject()["memory_id"].toString() == QString::fromStdString(id))
                texts << decision.toObject()["text"].toString();
        return texts.join(u'|');
    };
    // One replacement to make in an entry, with what the gathered points must hold of it
    // afterwards.
    struct Case {
        std::string entry;
        QString find, by;
        qsizetype inPoints; // of the places, how many are action points or decisions
    };
    // The first three cases change the same entry one after the other. A new case needs a
    // replacement that does not contain the word it replaces, since that word must be gone
    // afterwards, and that is not yet in the entry's points, since its places there are counted.
    const std::vector<Case> cases = {{"weekly-sync", "venue", "hall", 1},
                                     {"weekly-sync", "first of the month", "1st", 1},
                                     {"weekly-sync", "printers", "print shop", 1},
                                     {seance, "draft", "sketch", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " " + c.find.toStdString());
        // The places are counted before the request, as afterwards there is nothing left to count.
        // The count is case-sensitive and runs over the title, the long texts, the action points
        // and the decisions.
        const QStringList before = shownTexts(c.entry);
        qsizetype places = 0;
        for (const QString& text : before)
            places += text.count(c.find);
        // With this and the next check, the word is known to be there beforehand. Otherwise its
        // absence after the replacement would prove nothing.
        ASSERT_GE(places, c.inPoints);
        ASSERT_TRUE(gathered(c.entry).contains(c.find))
            << gathered(c.entry).toStdString() << " / " << before.join(u'|').toStdString();
        // Built as JSON and not pasted together, so the words are quoted correctly whatever they
        // contain.
        const std::string body =
            QJsonDocument(QJsonObject{{"find", c.find}, {"replace", c.by}, {"dictionary", false}})
                .toJson()
                .toStdString();
        // The reply must count all places together. For "draft" that is the two in the points on
        // top of those in the transcript and the other texts, so a count of the transcript alone
        // would fall short.
        EXPECT_EQ(call("POST", "/api/brain/" + c.entry + "/replace", body)["count"].toInteger(), places);
        const QStringList after = shownTexts(c.entry);
        for (const QString& text : after)
            EXPECT_FALSE(text.contains(c.find)) << text.toStdString();
        EXPECT_FALSE(gathered(c.entry).contains(c.find)) << gathered(c.entry).toStdString();
        // Checks the new words as well as the missing old ones, so a point that was dropped or
        // emptied does not pass as replaced: "sketch" must be there twice.
        EXPECT_EQ(gathered(c.entry).count(c.by), c.inPoints) << gathered(c.entry).toStdString();
    }
    // The action point keeps the line it was said in, replaced as the transcript was.
    for (const auto& action : page(seance)["action_items"].toArray())
        EXPECT_FALSE(action.toObject()["said"].toString().contains("draft"));
}

// Compares exports with the page for an entry that was there from the start and for one just kept,
// whose summary is still to be written.
TEST_F(BrainAgreementTest, AnExportHoldsWhatThePageShows) {
    const std::string id =
        keep(R"({"kind":"seance","title":"Pricing call",)"
             R"("transcript":"00:01 Ann: We agree on two tiers\n00:09 Bob: I will draft the page"})");
    // Makes the summary due at once, in both records, so that the page can be expected to show it
    // as ready below.
    ASSERT_TRUE(m_app->database().exec("UPDATE brain SET summary_due = 0 WHERE id = ?", {id}));
    ASSERT_TRUE(m_app->database().exec(
        "UPDATE brain_entries SET fields = json_set(fields, '$.summary_due', 0) WHERE memory_id = ?", {id}));
    for (const std::string& entry : {std::string("weekly-sync"), id}) {
        SCOPED_TRACE(entry);
        const QJsonObject shown = page(entry);
        // Reading the page comes before the exports, and without a ready summary there would be
        // nothing to compare them with.
        ASSERT_EQ(shown["summary_state"].toString(), "ready");
        // The two formats also differ in what they ask for: Markdown leaves the transcript out and
        // plain text includes it, so both settings of that switch are covered.
        const QString md =
            QString::fromStdString(text("/api/brain/" + entry + "/export?format=md&summary=1&transcript=0"));
        const QString txt =
            QString::fromStdString(text("/api/brain/" + entry + "/export?format=txt&summary=1&transcript=1"));
        EXPECT_TRUE(md.startsWith("# " + shown["title"].toString() + "\n\n")) << md.toStdString();
        // The parts are taken from the page, so the test follows whatever the summary says and has
        // no wording of its own to maintain.
        QStringList parts{shown["summary"].toString()};
        for (const auto& decision : shown["decisions"].toArray())
            parts << decision.toString();
        for (const auto& action : shown["action_items"].toArray())
            parts << action.toObject()["task"].toString();
        // A summary and at least two points, so that the loop below has more than the summary to
        // look for.
        ASSERT_GE(parts.size(), 3);
        for (const QString& part : parts) {
            EXPECT_TRUE(md.contains(part)) << part.toStdString() << "\n" << md.toStdString();
            EXPECT_TRUE(txt.contains(part)) << part.toStdString() << "\n" << txt.toStdString();
        }
        // The word stands for the section's heading. An entry without a transcript must not get
        // that heading even though transcript=1 was asked for.
        EXPECT_EQ(txt.contains("Transcript"), !shown["transcript"].toString().isEmpty());
        EXPECT_FALSE(md.contains("Transcript"));
    }
    // The transcript alone: no summary.
    const QString said =
        QString::fromStdString(text("/api/brain/" + id + "/export?format=txt&summary=0&transcript=1"));
    // Looks for a spoken line together with its speaker, so the transcript has to keep who said
    // what.
    EXPECT_TRUE(said.contains("Bob: I will draft the page")) << said.toStdString();
    EXPECT_FALSE(said.contains("Summary")) << said.toStdString();
}

// In a team space the search finds, for any words, the entries the Brain list finds for them.
TEST_F(BrainAgreementTest, TheSearchFindsWhatTheListFinds) {
    workInTeam();
    keep(R"({"kind":"note","title":"Hall booking","summary":"The riverside venue holds ninety"})");
    // The header puts this entry into "team-other", where it matches "riverside" but must stay out
    // of both the search and the list.
    keep(R"({"kind":"note","title":"Elsewhere","summary":"riverside too","space":"workspace"})",
         "team-other");
    // Also matches "riverside", in its title, and is archived right away so that neither side may
    // show it.
    const std::string archived = keep(R"({"kind":"note","title":"Old riverside idea","summary":"x"})");
    call("POST", "/api/brain/" + archived + "/archive", "{}");
    // A mix of words from titles, words from summaries and a phrase with an encoded space. "zzz"
    // covers words for which both sides should agree on finding nothing.
    for (const std::string words : {"riverside", "ninety", "Hall", "press%20kit", "quarter", "sync", "zzz"}) {
        SCOPED_TRACE(words);
        EXPECT_EQ(found(words), listed("?q=" + words));
    }
    // Agreement alone would also hold if both were wrong in the same way. Three kept entries
    // mention "riverside", one of them lies in another team and one is archived, which leaves
    // "Hall booking".
    EXPECT_EQ(found("riverside").size(), 1);
}

// An archived entry is offered neither as an answer's source nor as an entry's related entry.
TEST_F(BrainAgreementTest, TheArchiveIsNotOfferedAsSourcesOrRelatedEntries) {
    // Asks the same question each time and returns the ids of the sources that came with the
    // answer.
    const auto sources = [&] {
        const auto got = nolvar::test::receive(m_app->port(), "POST", "/api/ask",
                                               R"({"question":"Which sources say so?"})",
                                               {{"Authorization", "Bearer " + m_token}});
        EXPECT_EQ(got.status, 200);
        QSet<QString> out;
        // The answer is a stream of events, one to a line. Dropping six characters removes the
        // "data: " in front of the JSON, and blank or other lines parse to an empty object, which
        // is passed over. The sources are taken from the event marked as done.
        for (const QByteArray& line : QByteArray::fromStdString(got.body()).split('\n')) {
            const QJsonObject payload = QJsonDocument::fromJson(line.mid(6)).object();
            if (payload["done"].toBool())
                out = ids(payload["sources"].toArray());
        }
        return out;
    };
    const QSet<QString> offered = sources();
    ASSERT_EQ(offered.size(), 2);
    // A set has no fixed order, so this is either of the two sources, and the test must hold for
    // both.
    const QString first = *offered.begin();
    call("POST", "/api/brain/" + first.toStdString() + "/archive", "{}");
    const QSet<QString> after = sources();
    EXPECT_FALSE(after.contains(first));
    // Still two: another entry takes the place of the archived one, so the archive is left out
    // before the sources are picked and not cut from them afterwards.
    EXPECT_EQ(after.size(), 2);

    // A fresh note that is first shown to be related to "weekly-sync", so that its absence after
    // archiving is due to the archiving.
    const std::string latest = keep(R"({"kind":"note","title":"Venues","summary":"three halls"})");
    const auto related = [&] { return ids(call("GET", "/api/brain/weekly-sync")["related"].toArray()); };
    EXPECT_TRUE(related().contains(QString::fromStdString(latest)));
    call("POST", "/api/brain/" + latest + "/archive", "{}");
    EXPECT_FALSE(related().contains(QString::fromStdString(latest)));
}

// The pickers of a space's settings have a value before anyone sets one, and a new team space's
// headquarters start in the time zone its creator set.
TEST_F(BrainAgreementTest, SettingsHaveValuesAndANewTeamTakesItsCreatorsZone) {
    // Read before anything is saved. The names differ between the two directions: "length" and
    // "reportHour" come back for what is sent as "answer_length" and "report_hour", and the hour
    // is a string both ways.
    const QJsonObject fresh = call("GET", "/api/settings")["settings"].toObject();
    EXPECT_EQ(fresh["length"].toString(), "balanced");
    EXPECT_EQ(fresh["reportHour"].toString(), "9");
    call("PUT", "/api/settings", R"({"answer_length":"short","report_hour":"7"})");
    const QJsonObject saved = call("GET", "/api/settings")["settings"].toObject();
    EXPECT_EQ(saved["length"].toString(), "short");
    EXPECT_EQ(saved["reportHour"].toString(), "7");

    // Has to come before the team is created, because the team's zone is expected to start from
    // what the creator has set by then.
    call("PUT", "/api/settings", R"({"timezone":"Asia/Tokyo","timezone_auto":"off"})");
    const std::string team = call("POST", "/api/workspaces", R"({"name":"Studio"})")["workspace"]
                                 .toObject()["id"]
                                 .toString()
                                 .toStdString();
    ASSERT_FALSE(team.empty());
    // The header asks for the new team's settings, while the request further down goes without one
    // and reads the personal space.
    EXPECT_EQ(call("GET", "/api/settings", {}, team)["settings"].toObject()["timezone"].toString(),
              "Asia/Tokyo");
    // The personal space keeps its own.
    EXPECT_EQ(call("GET", "/api/settings")["settings"].toObject()["timezone"].toString(), "Asia/Tokyo");
}

// Takes a line of work from the list the profile itself offers and saves it, so the list and the
// check on saving cannot drift apart unnoticed.
TEST_F(BrainAgreementTest, TheProfileOffersTheLinesOfWorkItTakes) {
    const QJsonArray crafts = call("GET", "/api/me")["crafts"].toArray();
    // Stops here if the list is too short, which also makes sure that the second entry used below
    // exists.
    ASSERT_GE(crafts.size(), 5);
    QSet<QString> seen;
    for (const auto& craft : crafts) {
        const QJsonObject c = craft.toObject();
        EXPECT_FALSE(c["id"].toString().isEmpty());
        EXPECT_FALSE(c["label"].toString().isEmpty());
        EXPECT_TRUE(c["connect"].isArray());
        seen << c["id"].toString();
    }
    // The set drops repeated ids, so it is as large as the array only when no id occurs twice.
    EXPECT_EQ(seen.size(), crafts.size()) << "ids are unique";
    const QString chosen = crafts.at(1).toObject()["id"].toString();
    const std::string body = QJsonDocument(QJsonObject{{"craft", chosen}}).toJson().toStdString();
    EXPECT_EQ(call("PATCH", "/api/me", body)["account"].toObject()["craft"].toString(), chosen);
    // One bad value refuses the whole request: the name sent along with it must not be saved
    // either, which the next read checks.
    call("PATCH", "/api/me", R"({"craft":"astronaut","name":"Kept?"})", {}, 400);
    const QJsonObject account = call("GET", "/api/me")["account"].toObject();
    EXPECT_EQ(account["craft"].toString(), chosen);
    EXPECT_NE(account["name"].toString(), "Kept?");
    // An empty string is accepted although it is not in the list, and clears the choice.
    EXPECT_EQ(call("PATCH", "/api/me", R"({"craft":""})")["account"].toObject()["craft"].toString(), "");
}

// A team space's Slack connection is the same in the integrations, the settings and the daily report,
// whichever of them is opened first, and disconnecting it reaches all three.
TEST_F(BrainAgreementTest, ASpacesSlackIsTheSameWhicheverTabIsOpenedFirst) {
    auto& db = m_app->database();
    // False both when Slack's card says it is not connected and when there is no such card.
    const auto slackIn = [&](const std::string& space) {
        bool connected = false;
        for (const auto& connector : call("GET", "/api/connectors", {}, space)["connectors"].toArray())
            if (connector.toObject()["kind"].toString() == "slack")
                connected = connector.toObject()["connected"].toBool();
        return connected;
    };
    const auto inSettings = [&](const std::string& space) {
        return call("GET", "/api/settings", {}, space)["slack"].toBool();
    };
    // Looks at the first product of the preview alone, so this reading depends on Slack's place in
    // that list.
    const auto inReport = [&](const std::string& space) {
        const QJsonArray products = call("GET", "/api/report/preview", {}, space)["products"].toArray();
        return !products.isEmpty() && products[0].toObject()["ok"].toBool();
    };
    // Goes round call(), which would fail the test on any status but the one expected. Here
    // another status is an answer of its own, meaning that the channels are not open.
    const auto channelsOpen = [&](const std::string& space) {
        const auto got = receive(m_app->port(), "GET", "/api/report/channels", {},
                                 {{"Authorization", "Bearer " + m_token}, {"X-Nolvar-Space", space}});
        return got.status == 200;
    };
    // A reader of the connection and the name that goes into its space's id and the trace.
    struct First {
        const char* tab;
        std::function<bool(const std::string&)> read;
    };
    // One round for each way in, so that none of them depends on another having set the connection
    // up before.
    const std::vector<First> firsts = {{"settings", inSettings},
                                       {"report", inReport},
                                       {"channels", channelsOpen},
                                       {"integrations", slackIn}};
    for (const First& first : firsts) {
        SCOPED_TRACE(first.tab);
        // A space of its own for each round, such as "team-settings". In a shared one, only the
        // first round would meet a space that nothing has read yet.
        const std::string space = std::string("team-") + first.tab;
        ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES (?, ?, 'team')", {space, space}));
        ASSERT_TRUE(
            db.exec("INSERT INTO members (workspace, account, role) VALUES (?, 'local', 'owner')", {space}));
        // Has to be the first request for this space. The reader is then asked again among the
        // four, so a second reading must give the same answer.
        EXPECT_TRUE(first.read(space));
        EXPECT_TRUE(inSettings(space));
        EXPECT_TRUE(inReport(space));
        EXPECT_TRUE(channelsOpen(space));
        EXPECT_TRUE(slackIn(space));
        // After this the four are read once more, which also shows that reading a space does not
        // bring back a connection that was taken away.
        call("DELETE", "/api/connectors/slack", {}, space);
        EXPECT_FALSE(slackIn(space));
        EXPECT_FALSE(inSettings(space));
        EXPECT_FALSE(inReport(space));
        EXPECT_FALSE(channelsOpen(space));
    }
}

// A member's local time is read in the zone their profile sets, picked or automatic, in every workspace.
TEST_F(BrainAgreementTest, AMembersZoneIsTheOneTheirProfileSets) {
    workInTeam();
    // Gives the zone that the member list of a space shows for the local account. The text
    // returned when the account is missing can match no zone, so the failure says what went wrong.
    const auto zoneIn = [&](const std::string& space) {
        for (const auto& member : call("GET", "/api/members", {}, space)["members"].toArray())
            if (member.toObject()["id"].toString() == "local")
                return member.toObject()["time_zone"].toString().toStdString();
        return std::string("(not listed)");
    };
    // First a zone picked by hand, then one set automatically, where timezone_auto is empty. The
    // second overwrites the first, so the account is left in America/Chicago.
    for (const auto& [body, zone] : std::vector<std::pair<std::string, std::string>>{
             {R"({"timezone":"Asia/Tokyo","timezone_auto":"off"})", "Asia/Tokyo"},
             {R"({"timezone":"America/Chicago","timezone_auto":""})", "America/Chicago"}}) {
        SCOPED_TRACE(zone);
        // The header is needed because the account works in "team-studio": its profile zone
        // belongs to the personal space, while the same field sent to a team space sets that
        // team's headquarters.
        call("PUT", "/api/settings", body, "personal-local");
        EXPECT_EQ(zoneIn("team-studio"), zone);
        EXPECT_EQ(zoneIn("team-other"), zone);
        EXPECT_EQ(zoneIn("personal-local"), zone);
    }
    // The team's headquarters are not the member's zone.
    call("PUT", "/api/settings", R"({"timezone":"Pacific/Auckland"})", "team-studio");
    // Still the zone from the last round of the loop, although the team's own settings now say
    // Pacific/Auckland.
    EXPECT_EQ(zoneIn("team-studio"), "America/Chicago");
}

// A connector that cannot be connected now says why on its card.
TEST_F(BrainAgreementTest, AnUnavailableConnectorSaysWhy) {
    workInTeam();
    // Once with the team named in the header and once without a header, where the account's
    // workspace decides.
    for (const std::string& space : {std::string("team-studio"), std::string()}) {
        SCOPED_TRACE(space);
        int unavailable = 0;
        for (const auto& connector : call("GET", "/api/connectors", {}, space)["connectors"].toArray()) {
            const QJsonObject c = connector.toObject();
            // Cards without this field are passed over. Where it is present it must be false, so
            // it marks the connectors that cannot be connected now.
            if (!c.contains("available"))
                continue;
            ++unavailable;
            EXPECT_FALSE(c["available"].toBool());
            EXPECT_FALSE(c["health_note"].toString().isEmpty()) << c["kind"].toString().toStdString();
        }
        // Without at least one such card the loop would have checked nothing and the test would
        // pass empty.
        EXPECT_GE(unavailable, 1);
    }
}

// A nested transaction must neither commit on its own nor end the outer one. The rows left in the
// table at the end show both.
TEST_F(BrainAgreementTest, ATransactionWithinAnotherJoinsIt) {
    auto& db = m_app->database();
    ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER)"));
    // The inner transaction succeeds with 1, then the outer one fails because the table "nowhere"
    // does not exist. The whole must report false and take the 1 back with it.
    EXPECT_FALSE(db.transaction([&] {
        return db.transaction([&] { return db.exec("INSERT INTO t VALUES (1)"); }) &&
               db.exec("INSERT INTO nowhere VALUES (2)");
    }));
    // The other order, with a write before the inner transaction. Both succeed, so 3 and 4 are
    // kept together.
    EXPECT_TRUE(db.transaction([&] {
        return db.exec("INSERT INTO t VALUES (3)") &&
               db.transaction([&] { return db.exec("INSERT INTO t VALUES (4)"); });
    }));
    // Brings all rows into one value: "3,4" means the second pair was stored and the 1 from the
    // failed transaction is gone, where "1,3,4" would mean that the inner one had committed by
    // itself.
    const auto rows = db.query("SELECT group_concat(v) FROM t");
    ASSERT_TRUE(rows);
    EXPECT_EQ(nolvar::service::Database::text(rows->front()[0]), "3,4");
}

} // namespace
