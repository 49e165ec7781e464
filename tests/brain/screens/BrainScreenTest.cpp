// The Brain place against the scripted stand-in service: the list request for each set of filters, the
// team-only space, the search's debounce and encoding, the polling while a summary is pending, replies that
// come late or fail after a filter change, list reading, sections, the gathered column and the briefs.

#include "brain/screens/BrainScreen.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/EntryComposer.h"
#include "ask/views/ReceiptView.h"
#include "brain/KeptPictures.h"
#include "brain/model/BrainModel.h"
#include "brain/screens/BrainList.h"
#include "brain/screens/BrainRow.h"
#include "brain/screens/GatheredColumn.h"
#include "brain/screens/ProjectChip.h"
#include "brain/views/SourceMark.h"
#include "client/TokenStore.h"
#include "design/Appearance.h"
#include "design/BriefView.h"
#include "design/Compact.h"
#include "design/Empty.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/Segmented.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"
#include "session/ProfileCache.h"
#include "support/ServiceFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds the body of an /api/me reply. The kind is written twice, for the current workspace and
// for its entry in the list of workspaces, so that the two agree. The arguments are pasted in
// unescaped and must not hold quotes.
std::string profile(const std::string& kind, const std::string& personal = "p1") {
    return R"({"account":{"id":"acc-1","email":"ada@example.com","name":"Ada","analytics":"no"},)"
           R"("personal":")" +
           personal + R"(","workspace":{"id":"w2","name":"Studio","kind":")" + kind +
           R"("},"workspaces":[{"id":"w2","name":"Studio","kind":")" + kind + R"("}]})";
}

// Takes the text of a JSON array and pastes it in as it is, so an empty list is "[]" and not an
// empty string.
std::string entries(const std::string& list) {
    return R"({"memories":)" + list + "}";
}

// Sets only the id and the two dates, which is what the grouping into sections depends on;
// everything else keeps its default.
Memory memory(const QString& id, const QString& day, const QString& created = {}) {
    Memory m;
    m.id = id;
    m.meetingDate = day;
    m.createdAt = created;
    return m;
}

// Writes each section as its key and its number of rows, so two rows under 2026-03-05 give
// "2026-03-05:2". A section without a key starts with the colon.
QStringList sectionKeys(const QList<BrainSection>& sections) {
    QStringList out;
    for (const BrainSection& s : sections)
        out.append(s.key + ":" + QString::number(s.rows.size()));
    return out;
}

} // namespace

class BrainScreenTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // Settings and the cached profile are kept outside the test object, so they are emptied
        // here; otherwise one test could start with what another left behind.
        QSettings().clear();
        ProfileCache::remove();
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        // The default replies are empty but well formed, so loads that a test does not care about
        // can finish without an error.
        service.on("GET", "/api/chats", standin::Reply::json(200, R"({"chats":[]})"));
        service.on("GET", "/api/brain", standin::Reply::json(200, entries("[]")));
        service.on("GET", "/api/brain/projects", standin::Reply::json(200, R"({"projects":[]})"));
        service.on("GET", "/api/brain/gathered", standin::Reply::json(200, "{}"));
        service.on("GET", "/api/brain/brief", standin::Reply::json(200, R"({"briefs":[]})"));
    }
    // The profile reply has to be registered before boot() runs. The kind decides whether the
    // team-only parts, such as the space filter, apply. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    void signIn(const std::string& kind) {
        service.on("GET", "/api/me", standin::Reply::json(200, profile(kind)));
        ASSERT_TRUE(awaitVoid(app.boot()));
        ASSERT_TRUE(app.me().has_value());
    }
    // The path and query of every list request, in order.
    QStringList listRequests() const {
        QStringList out;
        // The path must match exactly, which leaves out /api/brain/projects, /api/brain/gathered
        // and /api/brain/brief. Without a query no question mark is added, so the strings compare
        // directly with what listPath() gives.
        for (const auto& r : service.requests())
            if (r.method == "GET" && r.path == "/api/brain")
                out.append(QString::fromStdString(r.path + (r.query.empty() ? "" : "?" + r.query)));
        return out;
    }
    // The count covers all list requests since the test began, not just new ones. A recorded
    // request only shows that the service was asked, so isLoaded() is needed as well to know that
    // the model has taken in a reply.
    void waitLoads(BrainModel& model, int count) {
        ASSERT_TRUE(spinUntil([&] { return listRequests().size() >= count && model.isLoaded(); }, 10000));
        settle();
    }

    AppModel app{clock};
};

TEST_F(BrainScreenTest, FiltersMakeTheListRequest) {
    struct Case {
        std::string kind; // workspace kind
        // An empty string means that the filter is not set. The order here differs from
        // listPath(), which takes archived before the query.
        QString entryKind, space, project, query;
        bool archived;
        QString url;
    };
    // Parameters come out in the order archived, kind, project, q, space, whatever was set first.
    // The third and fourth rows differ only in the workspace kind: space=personal is dropped
    // outside a team and sent in one.
    const QList<Case> cases = {
        {"personal", "", "", "", "", false, "/api/brain"},
        {"personal", "note", "", "Alpha", "", true, "/api/brain?archived=1&kind=note&project=Alpha"},
        {"personal", "", "personal", "", "", false, "/api/brain"},
        {"team", "", "personal", "", "", false, "/api/brain?space=personal"},
        {"team", "seance", "workspace", "", "x", false, "/api/brain?kind=seance&q=x&space=workspace"},
        // Typed text travels as one value, whatever it holds.
        {"personal", "", "", "a&b", "C++ x&space=personal", false,
         "/api/brain?project=a%26b&q=C%2B%2B%20x%26space%3Dpersonal"},
        {"personal", "", "", "Ünï", "é#?", false, "/api/brain?project=%C3%9Cn%C3%AF&q=%C3%A9%23%3F"},
    };
    for (const Case& c : cases) {
        const bool team = c.kind == "team";
        EXPECT_EQ(BrainModel::listPath(c.entryKind, c.space, c.project, c.archived, c.query, team), c.url)
            << c.url.toStdString();
    }

    // Through the model: the request that goes out when a filter changes.
    signIn("team");
    // Made after the sign-in to a team, since the space would otherwise be missing from the
    // requests expected below.
    BrainModel model(app);
    model.appear();
    waitLoads(model, 1);
    EXPECT_EQ(listRequests().last(), "/api/brain");
    // Four changes without a wait between them. Only the request that carries all four is looked
    // for; requests for the steps on the way are allowed.
    model.setKind("note");
    model.pickProject("Alpha");
    model.toggleArchived();
    model.setSpace("personal");
    // Requests made one after another may reach the stand-in out of order (each on a connection of its own),
    // so the one wanted is looked for among them.
    const auto sentAtLast = [&](const QString& url) {
        return spinUntil([&] { return listRequests().contains(url); }, 20000);
    };
    EXPECT_TRUE(sentAtLast("/api/brain?archived=1&kind=note&project=Alpha&space=personal"))
        << listRequests().join(" ").toStdString();
    // The chip of the project in force clears it.
    model.pickProject("Alpha");
    EXPECT_TRUE(sentAtLast("/api/brain?archived=1&kind=note&space=personal"))
        << listRequests().join(" ").toStdString();
    // The space travels in the query alone, not in a header as well.
    EXPECT_EQ(service.last("GET", "/api/brain")->header("x-nolvar-space"), std::nullopt);
}

TEST_F(BrainScreenTest, SearchIsTakenOnceTypingPausesAndTrimmed) {
    BrainModel model(app);
    model.appear();
    waitLoads(model, 1);
    // q() is the text as typed and query() the text in force. Three changes in a row must end in
    // one request, for the last text without its outer spaces.
    model.setQ(" a");
    model.setQ(" ab");
    model.setQ(" abc ");
    EXPECT_EQ(model.query(), "");
    ASSERT_TRUE(spinUntil([&] { return listRequests().size() >= 2; }));
    // Waits three debounce lengths, so that a late request for " a" or " ab" would have shown up
    // in the exact comparison that follows.
    QTest::qWait(BrainModel::debounceMs * 3);
    EXPECT_EQ(listRequests(), (QStringList{"/api/brain", "/api/brain?q=abc"}));
    model.clearSearch();
    EXPECT_EQ(model.q(), "");
    // Clearing empties the field at once, but the text in force stays "abc" until the pause has
    // passed; only then does a list request without q go out.
    EXPECT_EQ(model.query(), "abc");
    ASSERT_TRUE(spinUntil([&] { return listRequests().size() >= 3; }));
    EXPECT_EQ(listRequests().last(), "/api/brain");
}

TEST_F(BrainScreenTest, PollsWhileASummaryIsPendingAndStopsAfter) {
    // Written by the reply handler and read by the test, so it is atomic and does not depend on
    // which thread the handler runs on.
    std::atomic<int> calls = 0;
    service.on("GET", "/api/brain", [&](const standin::Recorded&) {
        // Counts before comparing: calls 1 and 2 answer pending, call 3 and later ones ready.
        const bool pending = ++calls < 3;
        return standin::Reply::json(200,
                                    entries(std::string(R"([{"id":"m1","title":"Sync","summary_state":")") +
                                            (pending ? "pending" : "ready") + R"(","summary":"Done."}])"));
    });
    BrainModel model(app);
    // Leaves the search pause as it is and shortens the polling to 200 ms, so that the test does
    // not have to sit through the normal interval.
    model.setIntervals(BrainModel::debounceMs, 200);
    model.appear();
    waitLoads(model, 1);
    EXPECT_TRUE(model.hasPending());
    EXPECT_TRUE(model.isPolling());
    ASSERT_TRUE(spinUntil([&] { return !model.hasPending(); }, 10000));
    EXPECT_FALSE(model.isPolling());
    // 700 ms is room for three more polls at 200 ms, so a timer still running would push the count
    // past 3.
    QTest::qWait(700);
    EXPECT_EQ(calls.load(), 3) << "no poll once nothing is pending";
    EXPECT_EQ(model.rows().first().summary, "Done.");
}

TEST_F(BrainScreenTest, AnOlderReplyNeverReplacesANewerOne) {
    // The list of all kinds answers slowly; the notes at once.
    service.on("GET", "/api/brain", [](const standin::Recorded& r) {
        // The handler tells the two loads apart by their query alone. Every list request without
        // kind=note is held back for 800 ms, so its reply lands after the one for the notes.
        if (r.query.find("kind=note") != std::string::npos)
            return standin::Reply::json(200, entries(R"([{"id":"n1","kind":"note"}])"));
        auto reply = standin::Reply::json(200, entries(R"([{"id":"s1"}])"));
        reply.delayMs = 800;
        return reply;
    });
    BrainModel model(app);
    model.appear();
    // Waits for requests to arrive and not for isLoaded(): waiting for the load would let the slow
    // reply land before the filter changes, and there would be no late reply left to test.
    ASSERT_TRUE(service.waitForRequests(3, 5000));
    // A poll-like reload of the old filters is under way when the filter changes.
    model.setKind("note");
    ASSERT_TRUE(spinUntil([&] { return model.isLoaded(); }));
    // Longer than the 800 ms delay, so the reply with s1 has had time to arrive. The row must
    // still be n1.
    QTest::qWait(1500);
    ASSERT_EQ(model.rows().size(), 1);
    EXPECT_EQ(model.rows().first().id, "n1");
}

TEST_F(BrainScreenTest, AFailedLoadForNewFiltersDoesNotLeaveTheOldRows) {
    service.on("GET", "/api/brain", [](const standin::Recorded& r) {
        if (r.query.find("kind=note") != std::string::npos)
            return standin::Reply::json(500, R"({"error":"The Brain could not be read."})");
        return standin::Reply::json(200, entries(R"([{"id":"s1"}])"));
    });
    BrainModel model(app);
    model.appear();
    waitLoads(model, 1);
    ASSERT_EQ(model.rows().size(), 1);
    // A failed reload of the same filters keeps the rows.
    service.on("GET", "/api/brain", standin::Reply::json(500, R"({"error":"Down."})"));
    // Created after the first load, so it counts only later ones: the reload of the same filters
    // is the first, the load for the notes the second. loadFinished is sent for failed loads too,
    // which is what makes these waits end.
    QSignalSpy loads(&model, &BrainModel::loadFinished);
    model.reloadAfterKeep();
    ASSERT_TRUE(spinUntil([&] { return loads.size() > 0; }));
    EXPECT_EQ(model.rows().size(), 1);
    // The rows still belong to the filters in force, so the failure is not shown in their place.
    EXPECT_TRUE(model.failure().isEmpty());
    // Under other filters the old rows go, and the list says why.
    model.setKind("note");
    ASSERT_TRUE(spinUntil([&] { return loads.size() > 1; }));
    EXPECT_TRUE(model.rows().isEmpty());
    // The text is "Down." and not the one about the Brain, because the second service.on()
    // replaced the handler that looked at the kind.
    EXPECT_EQ(model.failure(), "Down.");
}

TEST_F(BrainScreenTest, ReadsListsLeniently) {
    struct Case {
        const char* reply;
        int count;
    };
    // The list may come as an array or as a string that holds the text of an array. Anything else
    // reads as no entries without an error: a number, a string with an object in it, or an array
    // with no "memories" around it.
    for (const Case& c :
         {Case{R"({"memories":[{"id":"a"},{"id":"b"}]})", 2}, Case{R"({"memories":"[{\"id\":\"a\"}]"})", 1},
          Case{R"({"memories":"not json"})", 0}, Case{R"({"memories":"{\"id\":\"a\"}"})", 0},
          Case{R"({"memories":3})", 0}, Case{R"([{"id":"a"}])", 0}, Case{R"({})", 0}})
        EXPECT_EQ(BrainModel::readMembers(JSON::parse(QByteArray(c.reply)), "memories").size(),
                  size_t(c.count))
            << c.reply;

    const auto projects = BrainModel::readProjects(
        JSON::parse(QByteArray(R"({"projects":[{"name":"A","count":3},{"name":"B","count":"x"},4,)"
                               R"({"name":"C","count":true},{"name":"D","count":"7"}]})")));
    // A bad entry is kept rather than skipped, so five items in give five out. The count "x"
    // becomes 0, true becomes 1 and "7" becomes 7, while the bare 4 turns into a project with no
    // name and count 0.
    EXPECT_EQ(projects, (QList<BrainProject>{{"A", 3}, {"B", 0}, {"", 0}, {"C", 1}, {"D", 7}}));
}

TEST_F(BrainScreenTest, SectionsFollowTheReplyOrder) {
    const QList<Memory> rows = {memory("a", "2026-03-05"), memory("b", "2026-03-05"),
                                memory("c", "2026-03-04"), memory("d", "", "2026-03-05T23:10:00Z"),
                                memory("e", "", "")};
    // Only neighbours with the same day share a section. Row d has no meeting day and counts on
    // its creation day, 2026-03-05, but it follows c from the day before, so that key appears a
    // second time instead of d joining a and b. Row e has neither date and gets an empty key.
    EXPECT_EQ(sectionKeys(BrainModel::sections(rows, "")),
              (QStringList{"2026-03-05:2", "2026-03-04:1", "2026-03-05:1", ":1"}));
    // With a search in force the days are dropped and all five rows form one section without a
    // key; with no rows there is no section at all.
    EXPECT_EQ(sectionKeys(BrainModel::sections(rows, "x")), QStringList{":5"});
    EXPECT_TRUE(BrainModel::sections({}, "x").isEmpty());
}

TEST_F(BrainScreenTest, RowsDrawTheirDetailLine) {
    // The entry is stripped step by step to show what wins on the detail line: the bar while
    // pending, even though a summary exists, then the summary, the labels, "Not summarized", and
    // nothing once the state itself is empty.
    Memory m;
    m.summaryState = "pending";
    m.summary = "S";
    m.labels = {"a", "b"};
    EXPECT_EQ(BrainRow::detailOf(m), BrainRow::Detail::bar);
    m.summaryState = "ready";
    EXPECT_EQ(BrainRow::detailOf(m), BrainRow::Detail::summary);
    m.summary.clear();
    EXPECT_EQ(BrainRow::detailText(m), "a, b");
    m.labels.clear();
    EXPECT_EQ(BrainRow::detailText(m), "Not summarized");
    m.summaryState.clear();
    EXPECT_EQ(BrainRow::detailOf(m), BrainRow::Detail::none);
    EXPECT_EQ(BrainRow::titleOf(m), "Untitled");
    m.title = "  ";
    // Only an empty title is replaced; one made of spaces is shown as it is.
    EXPECT_EQ(BrainRow::titleOf(m), "  ");

    SummaryBar bar{42, 0.42, true};
    EXPECT_EQ(bar.text(), "Summarizing, 42%");
    bar.label = false;
    EXPECT_EQ(bar.text(), "42%");

    // The entry page's bar: the bare percentage, creeping from the progress's report time.
    const QDateTime at = QDateTime::currentDateTimeUtc();
    Memory pending;
    pending.summaryState = "pending";
    pending.summaryProgress = {1, 4, at.addSecs(-6)};
    SummaryBarView view(pending, false);
    // One of four steps done is 25%, and the six seconds since the report add 5 points.
    EXPECT_EQ(view.bar().text(), "30%");
    // tick() is given the time, so nothing has to be waited for. Nine seconds after the base is 15
    // after the report, and the creeping now adds 13 points to the 25.
    view.tick(at.addSecs(9));
    EXPECT_EQ(view.bar().text(), "38%");
    // The name stays the same while the bar moves; the changing percentage goes into the
    // description.
    EXPECT_EQ(view.accessibleName(), "Summarizing");
    EXPECT_EQ(view.accessibleDescription(), "38%");
    // Without a report time, from the entry's creation; without either, done over total only.
    pending.summaryProgress = {0, 1, std::nullopt};
    pending.createdAt = at.addSecs(-3).toString(Qt::ISODateWithMs);
    // Nothing is done yet, so the whole 10% comes from the three seconds since the entry was
    // created.
    EXPECT_EQ(SummaryBar::percentOf(pending, at), 10);
    pending.createdAt.clear();
    // With no time to count from, even ten minutes add nothing, and 0 of 1 stays 0%.
    EXPECT_EQ(SummaryBar::percentOf(pending, at.addSecs(600)), 0);
}

TEST_F(BrainScreenTest, AThumbnailThatFailedIsAskedForAgainWhenTheListNextAppears) {
    service.on("GET", "/pic", standin::Reply::json(503, R"({"error":"Busy"})"));
    // Declared before the list, which is handed a pointer to it, so that the cache is destroyed
    // after the list.
    KeptPictures cache;
    BrainList list;
    list.setPictures(&cache);
    Memory memory;
    memory.id = "m1";
    memory.title = "Kept";
    memory.picture = "/pic";
    list.setSections({BrainSection{"2026-03-01", {memory}}}, {});
    list.resize(600, 200);
    list.show();
    // grab() paints the list at once, and it is the painting that asks for the picture.
    list.grab();
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/pic") == 1; }));
    // The failure is known to the list before it is drawn again or appears again.
    ASSERT_TRUE(spinUntil([&] { return !list.fetching("/pic"); }));
    settle();
    // Drawn again while shown: no request per paint.
    list.grab();
    settle();
    EXPECT_EQ(service.count("GET", "/pic"), 1);

    // A real image is encoded in memory, so that the second reply can be decoded and kept. The
    // buffer has to be open for writing before save() puts the PNG into bytes.
    QImage image(8, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    standin::Reply png;
    png.body = bytes.toStdString();
    png.contentType = "image/png";
    service.on("GET", "/pic", png);
    // Hiding and showing is what allows a new try; the repaint further up did not. The two
    // requests counted below are the failed one and this one.
    list.hide();
    list.show();
    list.grab();
    ASSERT_TRUE(spinUntil([&] { return cache.find("/pic").has_value(); }));
    EXPECT_EQ(service.count("GET", "/pic"), 2);
}

// A receipt just made fades in (at once with reduced motion); the one before it stays as it is.
TEST_F(BrainScreenTest, ANewReceiptFadesIn) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // The setting says whether animations are on, so it is the opposite of reduced. It is set
        // before the screen is built, so that the receipts are made under it.
        Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", !reduced);
        BrainScreen screen(app);
        screen.resize(1100, 800);
        screen.show();
        screen.keeping().keep("note", JSON::object({{"kind", "note"}}), 0);
        ASSERT_EQ(screen.receiptViews().size(), 1);
        // The fade is a graphics effect on the receipt. It is there right after the keep when
        // motion is allowed, is removed when the fade ends, and is not set at all with reduced
        // motion.
        EXPECT_EQ(screen.receiptViews()[0]->graphicsEffect() != nullptr, !reduced);
        ASSERT_TRUE(spinUntil([&] { return !screen.receiptViews()[0]->graphicsEffect(); }));
        screen.keeping().keep("note", JSON::object({{"kind", "note"}}), 0);
        ASSERT_EQ(screen.receiptViews().size(), 2);
        // The second keep must not start the fade of the first receipt again.
        EXPECT_EQ(screen.receiptViews()[0]->graphicsEffect(), nullptr);
        EXPECT_EQ(screen.receiptViews()[1]->graphicsEffect() != nullptr, !reduced);
    }
    // Appearance is shared by the whole process, so animations are switched on again for the tests
    // that run later.
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true);
}

// "Try again" on a failed keep is heard to the end of its own click, with the button there, while the
// receipt it is on turns busy under it and is kept again.
TEST_F(BrainScreenTest, TryAgainOutlivesItsOwnClick) {
    signIn("personal");
    service.on("POST", "/api/brain", standin::Reply::json(500, R"({"error":"down"})"));
    BrainScreen screen(app);
    screen.resize(1100, 800);
    screen.show();
    screen.keeping().keep("note", JSON::object({{"kind", "note"}, {"text", "Call the venue"}}), 0);
    // Looks the button up afresh on each call, since the receipt may replace or hide it between
    // two failures. Hidden buttons do not count; null means that no retry is offered at the
    // moment.
    const auto tryAgain = [&]() -> MButton* {
        for (MButton* button : screen.findChildren<MButton*>())
            if (button->text() == "Try again" && button->isVisible())
                return button;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return tryAgain(); }, 10000));
    // A QPointer turns null when its object is destroyed, which lets the slot below tell whether
    // the button still exists.
    QPointer<MButton> button(tryAgain());
    bool heard = false;
    // Qt calls slots in the order they were connected, so this one runs after those connected
    // earlier. A button deleted by one of them would leave heard false.
    QObject::connect(button, &QAbstractButton::clicked, &screen, [&] { heard = bool(button); });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(heard);
    // The first post is the keep itself, the second the one the click sent.
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/brain") == 2; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return tryAgain(); }, 10000)) << "the second failure offers it again";
}

TEST_F(BrainScreenTest, SegmentedFollowsItsValue) {
    Segmented picker(
        QList<SegmentOption>{{"", "All"}, {"note", "Notes"}, {"seance", QString(40, QChar('x'))}}, "x");
    EXPECT_EQ(picker.selected(), -1) << "a value that matches no option chooses none";
    // The label of forty characters is wider than the limit, so the segment stops growing at the
    // maximum text width plus 24.
    EXPECT_EQ(picker.segmentRect(2).width(), Segmented::maxTextWidth + 24);
    QSignalSpy values(&picker, &Segmented::valueChanged);
    // The picker takes its preferred size before it is shown, so that the points taken from
    // segmentRect() lie inside the widget.
    picker.resize(picker.sizeHint());
    picker.show();
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(1).center());
    EXPECT_EQ(picker.value(), "note");
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(1).center());
    EXPECT_EQ(values.size(), 1) << "choosing the chosen segment changes nothing";
    picker.setValue("");
    // An empty value is not the same as no choice: here it belongs to the option "All" and selects
    // index 0, whereas "x" selected -1.
    EXPECT_EQ(picker.selected(), 0);
}

TEST_F(BrainScreenTest, OwnAndPersonalMarksOnlyInATeam) {
    // Three profiles that differ in one field each: a team, the same outside a team, and a team
    // without a personal space id. The mark needs both a team and an id equal to the personal one.
    Me team;
    team.workspace.kind = "team";
    team.personal = "p1";
    Me personal = team;
    personal.workspace.kind = "personal";
    Me teamNoPersonal = team;
    teamNoPersonal.personal = "";
    EXPECT_TRUE(BriefView::isPersonal(team, "p1"));
    EXPECT_FALSE(BriefView::isPersonal(team, "w2"));
    EXPECT_FALSE(BriefView::isPersonal(personal, "p1"));
    EXPECT_FALSE(BriefView::isPersonal(std::nullopt, "p1"));
    // The ids are simply compared, so an empty space id counts as personal when the profile's
    // personal id is empty too.
    EXPECT_TRUE(BriefView::isPersonal(teamNoPersonal, ""));
    EXPECT_TRUE(BrainModel::isOwn(team, "p1"));
    EXPECT_FALSE(BrainModel::isOwn(personal, "p1"));
}

TEST_F(BrainScreenTest, RowsAndSourceMarksSayWhatTheyShow) {
    // For each source and place: the text of the short mark, then the full sentence. The sentence
    // is also the accessible name of the short mark, so a screen reader hears more than is drawn.
    // Without a place the short mark falls back to the name of the source.
    const struct {
        const char* source;
        const char* place;
        const char* shown;
        const char* sentence;
    } marks[] = {
        {"slack", "#launch", "#launch", "From Slack, #launch"},
        {"slack", "", "Slack", "From Slack"},
        {"mac", "Studio", "Studio", "From Studio"},
        {"mac", "", "your computer", "From your computer"},
    };
    for (const auto& m : marks) {
        // sourceLabel() gives an optional that is read here without a check, so every source in
        // the table has to be one with a label.
        const QString name = *sourceLabel(m.source, m.place);
        SourceMark shortMark(m.source, name, m.place, true);
        EXPECT_EQ(shortMark.text(), m.shown) << m.source << m.place;
        EXPECT_EQ(shortMark.accessibleName(), m.sentence);
        SourceMark longMark(m.source, name, m.place, false);
        EXPECT_EQ(longMark.text(), m.sentence);
    }
    Memory memory;
    memory.title = "Launch sync";
    memory.meetingDate = "2026-03-02";
    memory.project = "Launch";
    memory.source = "slack";
    memory.sourcePlace = "#launch";
    memory.summaryState = "pending";
    memory.summary = "Old summary";
    // The flag is the personal mark and the last argument the key of today. While the entry is
    // pending, "Summarizing" takes the place of the old summary.
    EXPECT_EQ(BrainRow::descriptionOf(memory, true, "2026-03-02"),
              "Séance · Today · Personal · Launch · From Slack, #launch · Summarizing");
    memory.kind = "note";
    memory.source = "unknown";
    memory.project.clear();
    memory.summaryState = "ready";
    memory.summary = "  Ship the beta first.\nThen the docs.";
    // The summary is trimmed and cut to its first line. The unknown source and the empty project
    // add no part, not even a separator.
    EXPECT_EQ(BrainRow::descriptionOf(memory, false, "2026-03-02"), "Note · Today · Ship the beta first.");
    memory.summary.clear();
    memory.meetingDate.clear();
    EXPECT_EQ(BrainRow::descriptionOf(memory, false, "2026-03-02"), "Note · Not summarized");
    // The list reads its rows that way: the title as the name, the rest as the description.
    BrainList list;
    memory.source = "slack";
    // The list is not given a day as descriptionOf() is, so the entry is dated on the real today
    // to read "Today". It has no meeting day, so the creation date decides.
    memory.createdAt = todayKey() + "T09:00:00Z";
    list.setSections({BrainSection{"", {memory}}}, [](const QString&) { return true; });
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "Launch sync");
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
              "Note · Today · Personal · From Slack, #launch · Not summarized");
}

TEST_F(BrainScreenTest, GatheredColumnLimitsAndOpensOnlyNamedEntries) {
    QString actions = "[";
    // Ten good actions, each ending in a comma, and then a bare 5 that is no action at all. Both
    // occurrences of %1 take the same number, so task T3 belongs to entry m3.
    for (int i = 0; i < 10; ++i)
        actions += QString(R"({"task":"T%1","owner":"Ann","title":"E","memory_id":"m%1"},)").arg(i);
    actions += "5]";
    const JSON gathered = JSON::parse(
        QString(
            R"({"actions":%1,"decisions":"[{\"text\":\"D\",\"title\":\"\"},{\"text\":\"X\",\"memory_id\":\"m9\"}]"})")
            .arg(actions));
    const auto lines = GatheredColumn::actions(gathered);
    // Eleven items go in and the column stops at eight.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], (GatheredLine{"T0", "Ann · E", "m0"}));
    // The decisions came as a string holding an array and are read all the same. A missing title
    // leaves the second text empty, and a missing memory_id leaves no entry to open.
    EXPECT_EQ(GatheredColumn::decisions(gathered), (QList<GatheredLine>{{"D", "", ""}, {"X", "", "m9"}}));
    EXPECT_TRUE(GatheredColumn::actions(JSON::parse(QByteArray(R"({"actions":3})"))).isEmpty());

    GatheredColumn column;
    column.resize(280, 600);
    QStringList opened;
    QObject::connect(&column, &GatheredColumn::openRequested, [&](const QString& id) { opened << id; });
    column.setGathered(gathered);
    column.show();
    EXPECT_TRUE(column.isVisible());
    const QList<QWidget*> widgets = column.lineWidgets();
    // Eight actions come first and the two decisions after them, so index 8 is "D" and index 9 is
    // "X".
    ASSERT_EQ(widgets.size(), 10);
    QTest::mouseClick(widgets[8], Qt::LeftButton); // "D" names no entry
    QTest::mouseClick(widgets[9], Qt::LeftButton);
    QTest::mouseClick(widgets[0], Qt::LeftButton);
    // The ids come in the order of the clicks, and the click on "D" left nothing between or before
    // them.
    EXPECT_EQ(opened, (QStringList{"m9", "m0"}));
    // With nothing gathered the column hides itself rather than standing empty.
    column.setGathered(JSON());
    EXPECT_FALSE(column.isVisible());
}

TEST_F(BrainScreenTest, BriefsLoadPerQueryAndReadLeniently) {
    struct Case {
        const char* reply;
        int count;
    };
    for (const Case& c : {Case{R"({"briefs":[]})", 0}, Case{R"({})", 0}, Case{R"([{"body":"x"}])", 0},
                          Case{R"({"briefs":"[{\"body\":\"x\"}]"})", 1}, Case{R"({"briefs":"x"})", 0}})
        EXPECT_EQ(BriefModel::readBriefs(JSON::parse(QByteArray(c.reply))).size(), size_t(c.count))
            << c.reply;

    service.on("GET", "/api/brain/brief", [](const standin::Recorded& r) {
        // Only this exact query succeeds; every other one fails, which the second load relies on.
        // The time "bad" cannot be read as a date, yet the brief is still shown.
        if (r.query == "project=Alpha")
            return standin::Reply::json(200, R"({"briefs":[{"body":"**Alpha** is on track","at":"bad"}]})");
        return standin::Reply::json(500, R"({"error":"no"})");
    });
    BriefModel model;
    BriefView view(32);
    view.resize(600, 400);
    // The view learns of changes through this signal alone, so the empty view at the end also
    // shows that a failed load announces its change.
    QObject::connect(&model, &BriefModel::briefsChanged, &view,
                     [&] { view.setBriefs(model.briefs(), app.me()); });
    QSignalSpy loads(&model, &BriefModel::loadFinished);
    model.setQuery({{"project", "Alpha"}});
    ASSERT_TRUE(spinUntil([&] { return loads.size() == 1; }));
    EXPECT_EQ(view.bodies(), QStringList{"**Alpha** is on track"});
    EXPECT_FALSE(view.isHidden());
    model.setQuery({{"project", "Alpha"}});
    // Gives an unwanted second request time to arrive before the count is taken.
    QTest::qWait(200);
    EXPECT_EQ(service.count("GET", "/api/brain/brief"), 1) << "the same query asks nothing";
    model.setQuery({{"project", "Beta"}, {"space", "personal"}});
    ASSERT_TRUE(spinUntil([&] { return loads.size() == 2; }));
    EXPECT_EQ(service.last("GET", "/api/brain/brief")->query, "project=Beta&space=personal");
    // The brief about Alpha must not stay under the query for Beta. The failure empties the list,
    // and a view with no briefs hides itself.
    EXPECT_TRUE(view.bodies().isEmpty());
    EXPECT_TRUE(view.isHidden());
}

TEST_F(BrainScreenTest, ScreenShowsStatesAndTakesAddRequests) {
    signIn("personal");
    service.on("GET", "/api/brain",
               standin::Reply::json(200, entries(R"([{"id":"a","title":"A","meeting_date":"2026-03-05"},)"
                                                 R"({"id":"b","title":"B","meeting_date":"2026-03-04"}])")));
    QString projects = R"({"projects":[)";
    // Fifteen projects are offered, three more than the twelve chips the screen is expected to
    // show.
    for (int i = 0; i < 15; ++i)
        projects += QString(R"(%1{"name":"P%2","count":%2})").arg(i ? "," : "").arg(i);
    service.on("GET", "/api/brain/projects", standin::Reply::json(200, (projects + "]}").toStdString()));
    BrainScreen screen(app);
    screen.resize(1100, 800);
    screen.show();
    // Checked before any waiting, while the first load is still under way; the line must be gone
    // once the list is there.
    EXPECT_TRUE(screen.readingLine()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return screen.model().isLoaded() && screen.chips().size() == 12; }));
    EXPECT_FALSE(screen.take(PlaceRequest::add("task"))) << "left for the screen that takes it";
    EXPECT_FALSE(screen.readingLine()->isVisible());
    // The two entries have different meeting days, so each gets a header of its own.
    EXPECT_EQ(screen.list()->headerTexts().size(), 2);
    EXPECT_FALSE(screen.spacePicker()) << "no space picker outside a team";
    EXPECT_FALSE(screen.searchAbove());
    // The search is held to 420 here. In the compact layout below it must grow past that width.
    EXPECT_EQ(screen.searchField()->parentWidget()->maximumWidth(), 420);

    // A compact window puts the search above the filters, as wide as the page.
    setCompact(&screen, true);
    screen.resize(600, 800);
    ASSERT_TRUE(spinUntil([&] { return screen.searchAbove(); }));
    settle();
    EXPECT_GT(screen.searchField()->parentWidget()->width(), 420);
    setCompact(&screen, false);
    screen.resize(1100, 800);
    ASSERT_TRUE(spinUntil([&] { return !screen.searchAbove(); }));

    EXPECT_TRUE(screen.take(PlaceRequest::add("note")));
    EXPECT_EQ(screen.entry(), "note");
    ASSERT_TRUE(screen.composer());

    // The archive view that is empty says so.
    service.on("GET", "/api/brain", standin::Reply::json(200, entries("[]")));
    // The empty reply and the spy are both in place before the click, so the load it starts gets
    // the new reply and its end cannot be missed.
    QSignalSpy loads(&screen.model(), &BrainModel::loadFinished);
    QTest::mouseClick(screen.archiveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return loads.size() > 0; }));
    settle();
    EXPECT_EQ(screen.archiveButton()->label(), "Back to the Brain");
    EXPECT_EQ(screen.emptyState()->titleLabel()->text(), "Nothing archived");
}

// A press anywhere on the note card that no control takes puts the caret in its text, so that what is typed
// next is not lost: its padding above and below, and the room of its send row.
TEST_F(BrainScreenTest, APressOnTheNoteCardPutsTheCaretInItsText) {
    signIn("personal");
    BrainScreen screen(app);
    screen.resize(1100, 800);
    screen.show();
    // A widget has keyboard focus only in an active window, so without this the hasFocus() checks
    // below would fail whatever the card does.
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    ASSERT_TRUE(screen.take(PlaceRequest::add("note")));
    EntryComposer* composer = screen.composer();
    ASSERT_TRUE(composer);
    QWidget* card = composer->parentWidget();
    QWidget* keep = composer->keepButton();
    // The spots are worked out from the positions of the widgets, so the button must be laid out
    // first.
    ASSERT_TRUE(spinUntil([&] { return keep->isVisible() && keep->width() > 0; }));
    settle();
    // The middle of the button's left edge, in the card's coordinates. Half of its x then gives a
    // point in the same row, to the left of the button.
    const QPoint send = keep->mapTo(card, QPoint(0, keep->height() / 2));
    const std::pair<const char*, QPoint> spots[] = {
        {"the card's top padding", QPoint(card->width() / 2, 3)},
        {"the card's bottom padding", QPoint(card->width() / 2, card->height() - 3)},
        {"the send row", QPoint(send.x() / 2, send.y())}};
    for (const auto& [what, at] : spots) {
        SCOPED_TRACE(what);
        // Moves the focus away before each press. Without this the caret left by the previous spot
        // would make the next check pass on its own.
        screen.searchField()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(spinUntil([&] { return !composer->textField()->hasFocus(); }));
        // mouseClick() delivers to the widget it is given and does not look for the one under the
        // point, so the child there is found first and the point turned into its own coordinates.
        QWidget* target = card->childAt(at) ? card->childAt(at) : card;
        // Guards the test itself: a spot that landed on a control after a layout change would no
        // longer show what a press on the bare card does.
        ASSERT_EQ(target->focusPolicy(), Qt::NoFocus) << target->metaObject()->className() << " is a control";
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(card, at));
        EXPECT_TRUE(spinUntil([&] { return composer->textField()->hasFocus(); }));
    }
}
