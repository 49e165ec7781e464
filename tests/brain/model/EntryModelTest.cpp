// The entry page's requests against the stand-in: one-key PATCH bodies, the summary poll, ticks with their
// toasts and undo, the share link, replace, export and delete, read from the stand-in's request log.

#include "brain/model/EntryModel.h"
#include "brain/model/EntrySaves.h"
#include "session/SeancePort.h"
#include "shell/ShellFixture.h"
#include "support/HeldReply.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;
using standin::Reply;

namespace {

// Builds the JSON of one entry with two tasks: t1 is open because its done_at is empty, t2 is done
// because it holds a date. `state` lands in summary_state, which decides whether the page polls.
// `extra` is pasted in raw after the tasks, so it has to bring its own leading comma.
std::string entryReply(const std::string& state = "ready", const std::string& extra = "") {
    return R"({"memory":{"id":"e1","title":"Q3 plan","kind":"seance","summary_state":")" + state +
           R"(","summary":"We planned.","transcript":"Ana: hello\nBen: I'll send the deck"},"can_write":true,)"
           R"("tasks":[{"id":"t1","title":"Send the deck","done_at":""},{"id":"t2","title":"Book","done_at":"2025-01-01"}])" +
           extra + "}";
}

} // namespace

class EntryModelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        service.on("GET", "/api/brain/:id", Reply::json(200, entryReply()));
    }
    // The entry was built on *model, so it goes before the base fixture takes its own parts down.
    void TearDown() override {
        entry.reset();
        ShellFixture::TearDown();
    }

    // Builds the page, loads it and waits for an outcome. A failed load ends the wait too, so
    // tests of error replies can use this as well. The reference points into `entry` and dangles
    // once a test calls entry.reset() or opens another page.
    EntryModel& open(const QString& id = QStringLiteral("e1")) {
        entry = std::make_unique<EntryModel>(*model, id, poll);
        entry->load();
        EXPECT_TRUE(spinUntil([&] { return entry->loaded() || entry->failed(); }));
        return *entry;
    }

    // Waits until the stand-in has seen `n` requests matching.
    bool seen(const std::string& method, const std::string& path, int n = 1) {
        // The count runs from the start of the test or the last clearLog(), so callers pass a
        // running total, not the number of new requests. Extra requests also satisfy it; a test
        // that forbids them compares the count exactly.
        return spinUntil([&] { return service.count(method, path) >= n; });
    }

    // Lists the text of every toast still held, not just the newest, so comparing the whole list
    // also shows that nothing else was said.
    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& toast : model->toasts().items())
            texts << toast.text;
        return texts;
    }

    std::shared_ptr<ManualScheduler> poll = std::make_shared<ManualScheduler>();
    // Held by pointer so that a test can end the page in the middle of a request or a wait.
    std::unique_ptr<EntryModel> entry;
};

// Runs the cases one after another on the same page. Each must send exactly its own key, then load
// the entry again.
TEST_F(EntryModelTest, EachCorrectionSendsOneKeyAndReloads) {
    service.on("PATCH", "/api/brain/:id", Reply::json(200, R"({"ok":true})"));
    EntryModel& page = open();
    const struct {
        QString key;
        JSON value;
        const char* body;
    } cases[] = {
        {"title", JSON("New title"), R"({"title":"New title"})"},
        {"summary", JSON("Short"), R"({"summary":"Short"})"},
        {"key_takeaways", JSON("## A"), R"({"key_takeaways":"## A"})"},
        {"decisions", JSON::fromStrings({"Ship", "Wait"}), R"({"decisions":["Ship","Wait"]})"},
        {"people", JSON("Ana, Ben"), R"({"people":"Ana, Ben"})"},
        {"notes", JSON("typed"), R"({"notes":"typed"})"},
        {"meeting_date", JSON("2025-03-04"), R"({"meeting_date":"2025-03-04"})"},
        {"project", JSON(""), R"({"project":""})"},
    };
    int patches = 0;
    for (const auto& c : cases) {
        // Taken before the save, so that loads + 1 below can only be met by the reload this save
        // causes.
        const int loads = service.count("GET", "/api/brain/:id");
        page.saveKey(c.key, c.value);
        ASSERT_TRUE(seen("PATCH", "/api/brain/:id", ++patches)) << c.body;
        // Both sides are parsed first, so the spacing and escaping of the body don't matter, only
        // its keys and values.
        EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("PATCH", "/api/brain/:id")->body)),
                  JSON::parse(QByteArray(c.body)));
        EXPECT_TRUE(seen("GET", "/api/brain/:id", loads + 1)) << c.body;
    }
    // Action points go as task, owner and said only.
    page.saveKey("action_items", JSON::parse(QByteArray(R"([{"task":"A","owner":"B","said":"C"}])")));
    ASSERT_TRUE(seen("PATCH", "/api/brain/:id", ++patches));
    // An empty title sends nothing; an unchanged day sends nothing.
    page.saveTitle(QString());
    page.saveMeetingDate("2025-03-04", "2025-03-04");
    // A null day next to a set one is also no change to send.
    page.saveMeetingDate(QString(), "2025-03-04");
    QCoreApplication::processEvents();
    // By now `patches` is 9: the eight cases and the action items. One more would mean that one of
    // the three calls above sent something.
    EXPECT_EQ(service.count("PATCH", "/api/brain/:id"), patches);
}

TEST_F(EntryModelTest, AFailedSaveIsAToastAndNoReload) {
    service.on("PATCH", "/api/brain/:id", Reply::json(400, R"({"error":"Send one change at a time."})"));
    EntryModel& page = open();
    const int loads = service.count("GET", "/api/brain/:id");
    // It names what was not saved, in the plural for a part of many things, then says why.
    const std::vector<std::pair<const char*, const char*>> parts = {
        {"summary", "The summary of \u201CQ3 plan\u201D wasn't saved."},
        {"action_items", "The action items of \u201CQ3 plan\u201D weren't saved."},
        {"decisions", "The decisions of \u201CQ3 plan\u201D weren't saved."},
    };
    for (const auto& [key, said] : parts) {
        SCOPED_TRACE(key);
        // Toasts pile up over the loop, so each round waits for the list to grow past its size
        // before the save; waiting for a non-empty list would pass at once from the second round
        // on.
        const auto shown = model->toasts().items().size();
        page.saveKey(key, JSON("x"));
        ASSERT_TRUE(spinUntil([&] { return model->toasts().items().size() > shown; }));
        EXPECT_TRUE(model->toasts().items().last().danger);
        EXPECT_EQ(model->toasts().items().last().text,
                  QString::fromUtf8(said) + " Send one change at a time.");
    }
    // Three refused saves later the count is still that of the first load: only a save that went
    // through reloads the page.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), loads);
}

// The id is escaped before it goes into the path. In `a/../b?x` the slashes become %2F and the
// question mark %3F, so the id can neither climb to another route nor start a query. The 404 is
// expected; open() returns on the failure.
TEST_F(EntryModelTest, IdsTravelAsOneSegmentAndAnEmptyIdIsNeverAsked) {
    service.on("GET", "/api/brain/:id", Reply::json(404, R"({"error":"Not found"})"));
    open(QStringLiteral("a/../b?x"));
    ASSERT_TRUE(seen("GET", "/api/brain/:id"));
    EXPECT_EQ(service.last("GET", "/api/brain/:id")->path, "/api/brain/a%2F..%2Fb%3Fx");
    // Drops the requests of the page above, so that the empty log checked below speaks for the
    // model without an id alone.
    service.clearLog();
    EntryModel empty(*model, QString(), poll);
    empty.load();
    empty.saveKey("title", JSON("x"));
    empty.summarize();
    empty.deleteEntry();
    empty.setDialog("export:1:0:md");
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/brain"), 0);
    EXPECT_TRUE(service.requests().empty());
    // load() without an id ends in the failed state by itself, with no reply to wait for.
    EXPECT_TRUE(empty.failed());
}

// Checks both edges of the wait: at 3999 ms nothing is asked, and one millisecond later the second
// load goes out. Once a load brings "ready", no further wait is armed.
TEST_F(EntryModelTest, APendingSummaryIsPolledEveryFourSecondsUntilDone) {
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("pending")));
    EntryModel& page = open();
    EXPECT_TRUE(page.pending());
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 1);
    poll->advance(3999);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 1);
    poll->advance(1);
    ASSERT_TRUE(seen("GET", "/api/brain/:id", 2));
    // The next wait is armed only after the reply has been taken in. Advancing before that would
    // find nothing to fire, and the third load would not come.
    ASSERT_TRUE(spinUntil([&] { return poll->pendingCount() == 1; }));
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("ready")));
    poll->advance(4000);
    ASSERT_TRUE(seen("GET", "/api/brain/:id", 3));
    ASSERT_TRUE(spinUntil([&] { return !page.pending(); }));
    EXPECT_EQ(poll->pendingCount(), 0u);
}

// The wait for the next poll starts when a load ends, not when it begins, so a slow service is not
// asked twice at once. A failed load arms the next wait as well.
TEST_F(EntryModelTest, TheNextPollWaitsForTheLoadBeforeItAndOutlastsAFailure) {
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("pending")));
    EntryModel& page = open();
    Reply slow = Reply::json(200, entryReply("pending"));
    // These are real milliseconds, unlike those of `poll`: long enough for the checks below to run
    // while the reply is still out.
    slow.delayMs = 600;
    service.on("GET", "/api/brain/:id", slow);
    poll->advance(4000);
    ASSERT_TRUE(seen("GET", "/api/brain/:id", 2));
    // While the slow load runs no wait is armed, and time passing asks nothing more.
    EXPECT_EQ(poll->pendingCount(), 0u);
    // Two full poll periods pass on the manual clock, yet the count stays at 2 because the running
    // load has left no wait behind.
    poll->advance(8000);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 2);
    ASSERT_TRUE(spinUntil([&] { return poll->pendingCount() == 1; }));
    // A poll whose load fails shows the failure and keeps polling; the page comes back by itself.
    service.on("GET", "/api/brain/:id", Reply::json(500, R"({"error":"Busy."})"));
    poll->advance(4000);
    // Both must hold together: the failure is shown and the next wait is armed. Otherwise the
    // advance below could come too early to trigger the load that recovers the page.
    ASSERT_TRUE(spinUntil([&] { return page.failed().has_value() && poll->pendingCount() == 1; }));
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("ready")));
    poll->advance(4000);
    ASSERT_TRUE(spinUntil([&] { return !page.failed() && !page.pending(); }));
    EXPECT_EQ(poll->pendingCount(), 0u);
}

// A wait can lose its purpose in two ways, by another load that finds the summary ready or by the
// page going away. In both cases it must end quietly.
TEST_F(EntryModelTest, AStoppedPollNeverTurnsThePageIntoAFailure) {
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("pending")));
    EntryModel& page = open();
    ASSERT_EQ(poll->pendingCount(), 1u);
    // Another load ends the pending state during the wait: the wait is dropped, nothing more is asked.
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("ready")));
    page.load();
    ASSERT_TRUE(spinUntil([&] { return !page.pending(); }));
    EXPECT_EQ(poll->pendingCount(), 0u);
    const int loads = service.count("GET", "/api/brain/:id");
    // Had the dropped wait survived, this would cover it twice over, and the load count would
    // rise.
    poll->advance(8000);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), loads);
    EXPECT_FALSE(page.failed());
    // Leaving the page with a wait under way runs nothing later.
    service.on("GET", "/api/brain/:id", Reply::json(200, entryReply("pending")));
    page.load();
    ASSERT_TRUE(spinUntil([&] { return page.pending(); }));
    // The page goes with its wait still armed. Advancing afterwards must not run a callback into
    // the destroyed model, nor arm another wait.
    entry.reset();
    poll->advance(4000);
    EXPECT_EQ(poll->pendingCount(), 0u);
}

// The cards arrive here as a string that itself holds JSON, while the next test sends them as a
// plain array; the model reads both forms.
TEST_F(EntryModelTest, SummarizeClearsTheCardsAndReloads) {
    service.on("POST", "/api/brain/:id/summarize", Reply::json(200, R"({"ok":true})"));
    service.on("GET", "/api/brain/:id/cards",
               Reply::json(200, R"({"cards":"[{\"id\":\"c1\",\"title\":\"Add\"}]"})"));
    EntryModel& page = open();
    page.loadCards();
    ASSERT_TRUE(spinUntil([&] { return page.cards().has_value(); }));
    EXPECT_EQ(page.cards()->size(), 1);
    EXPECT_EQ(page.busy(), "");
    page.summarize();
    // Set by the call itself, before any reply, so the page can show the work at once.
    EXPECT_TRUE(page.summarizing());
    ASSERT_TRUE(spinUntil([&] { return !page.summarizing(); }));
    EXPECT_EQ(service.last("POST", "/api/brain/:id/summarize")->body, "{}");
    // The cards go back to "not asked for", which is different from an empty list: cards() holds
    // no value at all.
    EXPECT_FALSE(page.cards().has_value());
    // One load from open() and one after the summary. The count is read without waiting, so the
    // reload must have been sent by the time summarizing() turns false.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 2);
}

TEST_F(EntryModelTest, ASettledCardIsKeptOnlyForACardOfTheList) {
    service.on("GET", "/api/brain/:id/cards", Reply::json(200, R"({"cards":[{"id":"c1","title":"Add"}]})"));
    EntryModel& page = open();
    int settled = 0;
    QObject::connect(&page, &EntryModel::cardSettled, [&](const QString& id) {
        EXPECT_EQ(id, "c1");
        ++settled;
    });
    // Before the cards are asked for there is nothing to keep.
    page.settleCard("c1", "done", "Added", "u1");
    EXPECT_FALSE(page.cards().has_value());
    page.loadCards();
    ASSERT_TRUE(spinUntil([&] { return page.cards().has_value(); }));
    // Of these three calls one counts. c9 is not in the list, the first c1 settles the card, and
    // the second c1 finds it already settled, so the signal fires once.
    page.settleCard("c9", "done", "Added", "u1");
    page.settleCard("c1", "done", "Added", "u1");
    page.settleCard("c1", "done", "Added", "u1");
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(page.cards()->at(0).state, "done");
    EXPECT_EQ(page.cards()->at(0).undoId, "u1");
    // Neither a decision nor its report reloads the entry.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 1);
}

// A tick sends the opposite of what the task's done_at says: t1 has none and sends done true, t2
// has a date and sends done false.
TEST_F(EntryModelTest, TicksSayWhatChangedAfterTheReload) {
    service.on("PATCH", "/api/tasks/:id", Reply::json(200, R"({"id":"t1","undo_id":"task-u1"})"));
    service.on("POST", "/api/undo/:id", Reply::json(409, R"({"error":"Too late"})"));
    EntryModel& page = open();
    // A copy from before any reload, so both tasks keep the state they are ticked from throughout
    // the test.
    const QList<JSON> tasks = page.tasks();
    page.tick(tasks[0]);
    // The ticked id is held from the call until the reload, so the row can show its new state
    // while the request is out.
    EXPECT_EQ(page.ticked(), std::optional<QString>("t1"));
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }));
    EXPECT_EQ(service.last("PATCH", "/api/tasks/:id")->body, R"({"done":true})");
    // Checked right after the toast appears: the reload comes first and the toast second, so the
    // words match what the page already shows.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 2);
    EXPECT_FALSE(page.ticked()) << "the reloaded task tells the tick's state from here";
    const auto toast = model->toasts().items().last();
    EXPECT_EQ(toast.text, "Ticked off: Send the deck");
    EXPECT_EQ(toast.action, std::optional<QString>("Undo"));
    // Undo posts to the undo path and reloads whatever came of it, saying nothing.
    toast.run();
    ASSERT_TRUE(seen("GET", "/api/brain/:id", 3));
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->path, "/api/undo/task-u1");
    EXPECT_EQ(toastTexts(), QStringList{"Ticked off: Send the deck"});

    // No undo_id in this reply, so the toast below has to come without an Undo action.
    service.on("PATCH", "/api/tasks/:id", Reply::json(200, R"({"id":"t2"})"));
    page.tick(tasks[1]);
    // Only ticking off is marked ahead of the reply; putting a task back on the list leaves
    // ticked() empty.
    EXPECT_FALSE(page.ticked());
    ASSERT_TRUE(spinUntil([&] { return model->toasts().items().size() == 2; }));
    EXPECT_EQ(service.last("PATCH", "/api/tasks/:id")->body, R"({"done":false})");
    EXPECT_EQ(model->toasts().items().last().text, "Back on the list");
    EXPECT_FALSE(model->toasts().items().last().action);
}

// Four requests are started and the page destroyed before any is sent. The three that change
// something must still go out; the cards, a mere read for the page, must not.
TEST_F(EntryModelTest, ChangesOutliveTheModelWhileReadsEndWithIt) {
    service.on("PATCH", "/api/brain/:id", Reply::json(200, R"({"ok":true})"));
    service.on("PATCH", "/api/tasks/:id", Reply::json(200, R"({"undo_id":"u1"})"));
    service.on("POST", "/api/brain/:id/archive", Reply::json(200, R"({"ok":true})"));
    service.on("GET", "/api/brain/:id/cards", Reply::json(200, R"({"cards":[]})"));
    EntryModel& page = open();
    const QList<JSON> tasks = page.tasks();
    // The keychain is slow: every request is still waiting for its token when the page goes.
    store->readDelayMs = 100;
    page.saveTitle("Kept title");
    page.tick(tasks[0]);
    page.archive(false);
    page.loadCards();
    entry.reset();
    ASSERT_TRUE(seen("PATCH", "/api/brain/:id"));
    ASSERT_TRUE(seen("PATCH", "/api/tasks/:id"));
    ASSERT_TRUE(seen("POST", "/api/brain/:id/archive"));
    EXPECT_EQ(service.last("PATCH", "/api/brain/:id")->body, R"({"title":"Kept title"})");
    // What the user did is still told, with its Undo; nothing is reloaded for a page that is gone.
    ASSERT_TRUE(spinUntil([&] { return toastTexts().size() == 2; }));
    EXPECT_TRUE(toastTexts().contains("Ticked off: Send the deck"));
    EXPECT_TRUE(toastTexts().contains("Archived"));
    EXPECT_EQ(service.count("GET", "/api/brain/:id/cards"), 0);
    // The one load is that of open(). None of the three changes may ask for the entry again.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), 1);
}

// A title waiting its turn behind another when the session ends ends with that session: in the next one,
// two titles saved one after the other go out once each, and nothing of before goes with them.
TEST_F(EntryModelTest, ASaveWaitingItsTurnEndsWithItsSession) {
    Reply slow = Reply::json(200, R"({"ok":true})");
    // Keeps "First" under way long enough for "Waiting" to queue behind it and for the session to
    // end meanwhile.
    slow.delayMs = 400;
    service.on("PATCH", "/api/brain/:id", slow);
    EntryModel& page = open();
    page.saveTitle("First");
    ASSERT_TRUE(seen("PATCH", "/api/brain/:id"));
    page.saveTitle("Waiting");
    store->items.remove(TokenStore::deviceTokenKey);
    model->signOutLocally();
    signInAs();
    // Drops "First", which was rightly sent in the old session, so the log holds just what goes
    // out from here.
    service.clearLog();
    page.saveTitle("Third");
    ASSERT_TRUE(seen("PATCH", "/api/brain/:id"));
    page.saveTitle("Fourth");
    // The queue is looked up from the shell model, not from the page, so it can be asked whether
    // writes are still running whichever page made them.
    EntrySaves& saves = EntrySaves::of(*model);
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/brain/:id") >= 2 && !saves.busy(); }));
    // Leaves time for a stray "Waiting" or a repeated title to show up; without it the list could
    // be compared too early to contain one.
    QTest::qWait(200);
    std::vector<std::string> bodies;
    for (const auto& request : service.requests())
        if (request.method == "PATCH")
            bodies.push_back(request.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"title":"Third"})", R"({"title":"Fourth"})"}));
}

TEST_F(EntryModelTest, ShareSavesCopyOnlyARealLink) {
    // A known text, so that a copy made in error would show.
    QGuiApplication::clipboard()->setText("kept on the clipboard");
    service.on("POST", "/api/brain/:id/share",
               Reply::json(200, R"({"ok":true,"share":{"visibility":"public"}})"));
    EntryModel& page = open();
    // The reply to this save carries no url. The page reports that as a danger toast and leaves
    // the clipboard alone. The choice "keep" travels as expires "never".
    page.saveShare("public", true, "keep");
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }));
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/brain/:id/share")->body)),
              JSON::object({{"visibility", "public"}, {"transcript", true}, {"expires", "never"}}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept on the clipboard");
    EXPECT_TRUE(model->toasts().items().last().danger);

    service.on("POST", "/api/brain/:id/share",
               Reply::json(200, R"({"ok":true,"share":{"url":"https://nolvar.example/s/abc"}})"));
    page.saveShare("private", false, "30");
    ASSERT_TRUE(spinUntil([&] { return toastTexts().contains("Link copied"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://nolvar.example/s/abc");
}

TEST_F(EntryModelTest, AFailedLinkRemovalIsReportedAndKeepsTheDialog) {
    service.on("DELETE", "/api/brain/:id/share",
               Reply::json(500, R"({"error":"The link could not be removed."})"));
    EntryModel& page = open();
    page.setDialog("share");
    std::optional<bool> removed;
    // The signal reports both outcomes, so the optional tells "no answer yet" from "answered with
    // false".
    QObject::connect(&page, &EntryModel::linkRemoved, [&](bool ok) { removed = ok; });
    page.removeLink();
    ASSERT_TRUE(spinUntil([&] { return removed.has_value(); }));
    EXPECT_FALSE(*removed);
    EXPECT_EQ(toastTexts(), QStringList{QString::fromUtf8(
                                "The link to “Q3 plan” wasn't removed. The link could not be removed.")});
    EXPECT_EQ(page.dialog(), "share");

    service.on("DELETE", "/api/brain/:id/share", Reply::json(200, R"({"ok":true})"));
    page.removeLink();
    // `removed` still holds false from the first try, so it can be read at once, and the wait ends
    // when the second answer makes it true.
    ASSERT_TRUE(spinUntil([&] { return *removed; }));
    EXPECT_TRUE(toastTexts().contains("Link removed"));
}

TEST_F(EntryModelTest, ReplaceSendsTheWordAsTypedAndRereadsTheVocabularyForTheDictionary) {
    // Stands in for the session side and counts how often the vocabulary is asked for again.
    struct Vocabulary : SeancePort {
        int refreshes = 0;
        void refreshVocabulary() override { ++refreshes; }
    } seance;
    model->setSeancePort(&seance);
    // `seance` lives on this test's stack while the model is used on into TearDown, so the port is
    // unhooked on every way out, a failed ASSERT included.
    const auto restore = qScopeGuard([&] { model->setSeancePort(nullptr); });
    service.on("POST", "/api/brain/:id/replace", Reply::json(200, R"({"ok":true,"count":"2"})"));
    EntryModel& page = open();
    // A word of spaces alone sends nothing, which the count of 1 below confirms. The next call
    // keeps its outer spaces, since they are part of what is searched for. An empty replacement is
    // allowed.
    page.replaceWord("  ", "x", false);
    page.replaceWord(" Nolvarr ", "", false);
    ASSERT_TRUE(spinUntil([&] { return toastTexts().contains("Replaced 2 times"); }));
    EXPECT_EQ(service.count("POST", "/api/brain/:id/replace"), 1);
    EXPECT_EQ(JSON::parse(QByteArray::fromStdString(service.last("POST", "/api/brain/:id/replace")->body)),
              JSON::object({{"find", " Nolvarr "}, {"replace", ""}, {"dictionary", false}}));
    // The first replacement had the dictionary flag off, so the vocabulary is left as it was; the
    // "tess" call below sets it and causes one refresh.
    EXPECT_EQ(seance.refreshes, 0);
    page.replaceWord("tess", "Tess", true);
    ASSERT_TRUE(seen("POST", "/api/brain/:id/replace", 2));
    ASSERT_TRUE(spinUntil([&] { return seance.refreshes == 1; }));
}

// Replace a word and Summarize again rewrite parts on the service's side, so they take their turn among the
// entry's other writes: one waits for a part's save made before it, and a part's save made after it waits for
// it; otherwise a slow save puts back the text from before the rewrite.
TEST_F(EntryModelTest, RewritesTakeTheirTurnAmongTheEntrysSaves) {
    EntryModel& page = open();
    // Gives the place of the first matching request in the log, counted from 1, and 0 when there
    // is none. One helper thus answers both whether something was sent and which came first. The
    // path is matched as a fragment.
    const auto sentIn = [&](const std::string& method, const std::string& path) {
        int at = 0;
        for (const standin::Recorded& request : service.requests()) {
            ++at;
            if (request.method == method && request.path.find(path) != std::string::npos)
                return at;
        }
        return 0;
    };
    const struct {
        const char* name;
        std::function<void()> rewrite;
        std::string path;
    } cases[] = {
        {"replace", [&] { page.replaceWord("Old", "New", false); }, "/replace"},
        {"summarize", [&] { page.summarize(); }, "/summarize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearLog();
        // A part's save under way, then the rewrite: it waits.
        HeldReply patch(Reply::json(200, R"({"ok":true})"));
        service.on("PATCH", "/api/brain/:id", patch.handler());
        service.on("POST", "/api/brain/:id" + c.path, Reply::json(200, R"({"ok":true,"count":"1"})"));
        page.saveKey("summary", JSON("Old words"));
        ASSERT_TRUE(seen("PATCH", "/api/brain/:id"));
        c.rewrite();
        // A wait that must run out: for 300 ms the save is held and the rewrite may not appear.
        // Releasing the save then lets it through.
        EXPECT_FALSE(spinUntil([&] { return sentIn("POST", c.path) != 0; }, 300));
        patch.release();
        ASSERT_TRUE(spinUntil([&] { return sentIn("POST", c.path) != 0; }));
        // For the summarize case, this lets the first rewrite finish before the second half starts
        // another.
        ASSERT_TRUE(spinUntil([&] { return !page.summarizing(); }));

        // The rewrite under way, then a part's save: it waits.
        service.clearLog();
        HeldReply rewrite(Reply::json(200, R"({"ok":true,"count":"1"})"));
        service.on("POST", "/api/brain/:id" + c.path, rewrite.handler());
        service.on("PATCH", "/api/brain/:id", Reply::json(200, R"({"ok":true})"));
        c.rewrite();
        ASSERT_TRUE(spinUntil([&] { return sentIn("POST", c.path) != 0; }));
        page.saveKey("summary", JSON("Later words"));
        // The same the other way round: with the rewrite held, the save made after it has to stay
        // back.
        EXPECT_FALSE(spinUntil([&] { return sentIn("PATCH", "/api/brain/") != 0; }, 300));
        rewrite.release();
        ASSERT_TRUE(spinUntil([&] { return sentIn("PATCH", "/api/brain/") != 0; }));
        EXPECT_LT(sentIn("POST", c.path), sentIn("PATCH", "/api/brain/"));
        ASSERT_TRUE(spinUntil([&] { return !page.summarizing(); }));
    }
}

// The dialog name carries the choice: in `export:1:0:md` the summary is wanted, the transcript is
// not, and the format is md. The query repeats those three values.
TEST_F(EntryModelTest, ExportAsksForTheChosenPartsAndNamesTheFileSafely) {
    Reply named;
    named.body = "# Q3";
    named.contentType = "text/markdown";
    named.headers = {{"Content-Disposition", R"(attachment; filename="../../.bashrc")"}};
    service.on("GET", "/api/brain/:id/export", named);
    EntryModel& page = open();
    page.setDialog("export");
    page.setDialog("export:1:0:md");
    // The dialog closes on the choice itself, before the file has arrived.
    EXPECT_EQ(page.dialog(), "");
    ASSERT_TRUE(spinUntil([&] { return page.exportFile().has_value(); }));
    const auto request = service.last("GET", "/api/brain/:id/export");
    EXPECT_EQ(request->query, "format=md&summary=1&transcript=0");
    EXPECT_EQ(page.exportFile()->data, "# Q3");
    // The service's file name tries to leave the folder and to be a hidden file. What the page
    // hands on has no slash and no leading dot.
    EXPECT_FALSE(page.exportFile()->name.contains('/'));
    EXPECT_FALSE(page.exportFile()->name.startsWith('.'));
    // Without this the next wait for exportFile() would be met at once by the first file.
    page.clearExportFile();

    Reply plain;
    plain.body = "plain";
    plain.contentType = "text/plain";
    service.on("GET", "/api/brain/:id/export", plain);
    page.setDialog("export:0:1:txt");
    ASSERT_TRUE(spinUntil([&] { return page.exportFile().has_value(); }));
    // With no name in the reply's headers, the file takes the entry's title and the chosen format
    // as its ending.
    EXPECT_EQ(page.exportFile()->name, "Q3 plan.txt");
    EXPECT_EQ(page.exportFile()->type, "text/plain");

    const int exports = service.count("GET", "/api/brain/:id/export");
    // The summary flag is empty here, so the choice is incomplete: the dialog still closes, but
    // nothing is asked.
    page.setDialog("export::0:md");
    QCoreApplication::processEvents();
    EXPECT_EQ(page.dialog(), "");
    EXPECT_EQ(service.count("GET", "/api/brain/:id/export"), exports);
}

TEST_F(EntryModelTest, DeleteKeepsItsDialogOnFailureAndLeavesForTheBrainOnSuccess) {
    service.on("DELETE", "/api/brain/:id", Reply::json(500, R"({"error":"Not now"})"));
    EntryModel& page = open();
    // Puts the shell on the entry's page first, so that staying there and leaving it can be told
    // apart.
    model->setPlace(Place::entry("e1"));
    page.setDialog("delete");
    page.deleteEntry();
    ASSERT_TRUE(spinUntil([&] { return !model->toasts().items().isEmpty(); }));
    EXPECT_EQ(page.dialog(), "delete");
    EXPECT_EQ(model->place(), Place::entry("e1"));
    service.on("DELETE", "/api/brain/:id", Reply::json(200, R"({"ok":true})"));
    const int loads = service.count("GET", "/api/brain/:id");
    page.deleteEntry();
    ASSERT_TRUE(spinUntil([&] { return model->place() == Place::brain(); }));
    EXPECT_EQ(page.dialog(), "");
    EXPECT_TRUE(toastTexts().contains("Deleted for good"));
    // A deleted entry is not loaded again on the way out.
    EXPECT_EQ(service.count("GET", "/api/brain/:id"), loads);
}

// A quote lights 80 ms after it is opened and goes dark 2400 ms after that. In the first round it
// lights at 80; opening it again at 2080 does not start the time over, so it is dark at 2480.
TEST_F(EntryModelTest, AQuoteLightsItsLineAMomentThenFades) {
    EntryModel& page = open();
    page.openQuote(1);
    EXPECT_TRUE(page.showTranscript());
    EXPECT_FALSE(page.lit());
    poll->advance(80);
    EXPECT_EQ(page.lit(), std::optional<qint64>(1));
    poll->advance(2000);
    page.openQuote(1); // the same quote again holds the light no longer
    poll->advance(400);
    EXPECT_FALSE(page.lit());
    page.openQuote(0);
    poll->advance(80);
    // Quote 0 lit at 80 and would fade at 2480, counted from its opening. Quote 1 lights at 160
    // and must last until 2560, so the end of the first light, which falls inside the 2399 ms
    // below, may not put out the second.
    page.openQuote(1);
    poll->advance(80);
    EXPECT_EQ(page.lit(), std::optional<qint64>(1));
    poll->advance(2399);
    EXPECT_EQ(page.lit(), std::optional<qint64>(1));
    poll->advance(1);
    EXPECT_FALSE(page.lit());
}

// The reply gives its flags loosely, "TRUE" as text and 1 as a number, and both must read as true.
// Even for the user's own writable entry, the move is held back by the workspace.
TEST_F(EntryModelTest, MoveIsOfferedOnlyForOwnEntriesOfATeam) {
    signInAs(shellProfile());
    service.on("GET", "/api/brain/:id",
               Reply::json(200, R"({"memory":{"workspace_id":"p1"},"mine":"TRUE","can_write":1})"));
    EntryModel& page = open();
    // The signed-in workspace in the shell's profile is personal: no move.
    EXPECT_FALSE(page.moveToWorkspace());
    EXPECT_TRUE(page.canWrite());
    EXPECT_TRUE(page.mine());
}
