#include "shell/PaletteList.h"
#include "shell/SearchPalette.h"

#include "design/Lucide.h"
#include "design/SpaceMark.h"
#include "design/wording/Format.h"

#include "ShellFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

QStringList ids(const QList<SearchPalette::Item>& items) {
    QStringList out;
    for (const auto& item : items)
        out << item.id;
    return out;
}

QStringList labels(const QList<SearchPalette::Item>& items) {
    QStringList out;
    for (const auto& item : items)
        out << item.label;
    return out;
}

} // namespace

class PaletteTest : public ShellFixture {
protected:
    // Types the query and lets the search run (nothing scripted answers it).
    static void typeInto(SearchPalette& palette, const QString& q) { palette.setQuery(q); }
};

TEST_F(PaletteTest, EmptyQueryRows) {
    signInAs();
    SearchPalette palette(*model);
    // Six commands come first, then the two recent chats. A row's id is its kind and the entry's
    // id run together, so chat c1 becomes "chatc1".
    EXPECT_EQ(ids(palette.items()), QStringList({"new-chat", "add-seance", "add-note", "new-task",
                                                 "add-someone", "new-event", "chatc1", "chatc2"}));
    EXPECT_EQ(palette.items()[0].trailing, "Ctrl+Shift+O");
    // The current chat among the recents brings its share and delete rows first.
    model->setPlace(Place::chat("c2"));
    const auto rows = palette.items();
    EXPECT_EQ(ids(rows).mid(0, 2), QStringList({"share", "delete"}));
    EXPECT_EQ(rows[1].label, "Delete “Launch notes”");
    EXPECT_TRUE(rows[1].danger);
    // Its share names the chat.
    QSignalSpy shares(&model->commands(), &Commands::shareChatRequested);
    // Calling run directly skips runItem, so this checks the row's action without the closing of
    // the palette.
    rows[0].run();
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares[0][0].toString(), "c2");
    // This chat is not among the recents, so the share and delete rows go away although a chat is
    // still the current place.
    model->setPlace(Place::chat("elsewhere"));
    EXPECT_EQ(palette.items()[0].id, "new-chat");

    palette.setTab("chats");
    EXPECT_EQ(ids(palette.items()), QStringList({"chatc1", "chatc2"}));
    palette.setTab("tasks");
    EXPECT_TRUE(palette.items().isEmpty());
}

TEST_F(PaletteTest, WorkspaceMarksAreMadeOncePerProfile) {
    signInAs();
    SearchPalette palette(*model);
    palette.setQuery("switch");
    // Looks through every widget of the application, so a mark counts wherever it is parented.
    auto marks = [] {
        QSet<QWidget*> found;
        for (QWidget* widget : QApplication::allWidgets())
            if (qobject_cast<SpaceMark*>(widget))
                found.insert(widget);
        return found;
    };
    const QSet<QWidget*> made = marks();
    // The current workspace has its mark too, although it gets no "switch" row.
    ASSERT_EQ(made.size(), 2); // one per workspace
    // Counting destroyed signals catches a mark that was deleted and made again at the same
    // address, which comparing the pointer sets would miss.
    int gone = 0;
    for (QWidget* mark : made)
        QObject::connect(mark, &QObject::destroyed, [&] { ++gone; });
    // Keys and typing reuse them; none is made anew.
    for (int i = 0; i < 5; ++i)
        palette.handleKey(Qt::Key_Down, Qt::NoModifier);
    palette.setQuery("switch to");
    palette.setQuery("");
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(marks(), made);
    // A new profile makes them again.
    std::string renamed = shellProfile();
    // The 11 is the length of "Studio Team". If the profile did not hold that name, find would
    // return npos and replace would throw.
    renamed.replace(renamed.find("Studio Team"), 11, "Studio");
    service.on("GET", "/api/me", standin::Reply::json(200, renamed));
    awaitVoid(model->refresh());
    // Both old marks go, although only one workspace was renamed.
    EXPECT_EQ(gone, 2);
}

TEST_F(PaletteTest, CommandsMatchEveryWord) {
    // The superadmin role is what brings the "Staff" row expected below.
    signInAs(shellProfile("superadmin"));
    SearchPalette palette(*model);
    struct Case {
        const char* q;
        QStringList labels;
    };
    // A query also matches words that are not in the label: "go" finds the places, and "SETTINGS"
    // finds "Account". Case and accents do not count, so "seance" finds "Add a séance", and with
    // "switch studio" both words have to match.
    const Case cases[] = {
        {"brain", {"Brain"}},
        {"go", {"Brain", "Tasks", "People", "Calendar", "Settings", "Staff"}},
        {"seance", {"Add a séance"}},
        {"SETTINGS",
         {"Settings", "Account", "Calendars", "This computer", "Workspace", "Nolvar", "Integrations",
          "Dictionary"}},
        {"switch studio", {"Switch to Studio Team"}},
        {"dark", {"Dark"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        palette.setQuery(c.q);
        EXPECT_EQ(labels(palette.items()), c.labels);
    }
    palette.setQuery("dark");
    EXPECT_FALSE(palette.items()[0].checked);
    // Written straight to the settings with no signal to the palette; the next items() call has to
    // read it anew.
    QSettings().setValue("nolvar-theme", "dark");
    EXPECT_TRUE(palette.items()[0].checked);
    // Removed again so that the theme does not carry over into other tests.
    QSettings().remove("nolvar-theme");
    // The current workspace is never listed; other tabs list results only.
    palette.setQuery("workspace");
    EXPECT_FALSE(ids(palette.items()).contains("switch-w1"));
    EXPECT_TRUE(ids(palette.items()).contains("switch-w2"));
    palette.setTab("brain");
    EXPECT_TRUE(palette.items().isEmpty());
}

// The rows that show a service page open it through the app model's opener.
TEST_F(PaletteTest, ServicePagesOpenThroughTheAppsOpener) {
    signInAs(shellProfile("superadmin"));
    // Each pair is the query and the id of the row it should find. They differ for "help", whose
    // row is "tips".
    for (const auto& [query, id] :
         {std::pair{"staff", "staff"}, std::pair{"help", "tips"}, std::pair{"privacy", "privacy"}}) {
        SearchPalette palette(*model);
        palette.setQuery(query);
        // A query may bring several rows, so the row is looked up by id and not by position.
        const int index = ids(palette.items()).indexOf(id);
        ASSERT_GE(index, 0) << id;
        palette.items()[index].run();
    }
    QStringList paths;
    for (const QUrl& page : browser.opened)
        paths << page.path();
    EXPECT_EQ(paths, QStringList({"/admin", "/tips", "/privacy"}));
}

TEST_F(PaletteTest, QueryWordsAndHighlights) {
    // Blanks at the ends and between words are dropped, and the words come out in lower case
    // without accents.
    EXPECT_EQ(SearchPalette::queryWords("  Séance  NOTES "), QStringList({"seance", "notes"}));
    // Each pair is a start and a length in the label as shown: "séance" begins at 6 and is 6 long,
    // although the word it is matched with has no accent.
    EXPECT_EQ(SearchPalette::highlights("Add a séance", {"seance"}), (QList<std::pair<int, int>>{{6, 6}}));
    // Only the first place a word occurs is marked, so the second "Brain" at 6 stays plain, and a
    // word that is not found adds nothing.
    EXPECT_EQ(SearchPalette::highlights("Brain Brain", {"brain", "zzz"}),
              (QList<std::pair<int, int>>{{0, 5}}));
}

TEST_F(PaletteTest, Keys) {
    signInAs();
    SearchPalette palette(*model);
    int closes = 0;
    QObject::connect(&palette, &SearchPalette::closeRequested, [&] { ++closes; });
    const int n = int(palette.items().size());
    // Row 0 is lit at the start, so Up goes round to the last row and Down comes back to the
    // first.
    EXPECT_TRUE(palette.handleKey(Qt::Key_Up, {}));
    EXPECT_EQ(palette.lit(), n - 1);
    EXPECT_TRUE(palette.handleKey(Qt::Key_Down, {}));
    EXPECT_EQ(palette.lit(), 0);
    // Tab walks the controls; Ctrl+Tab and Ctrl+Page Down switch the scope, round the ends.
    palette.setTab("events");
    // False means the palette did not take the key, which leaves it to Qt's own focus handling.
    EXPECT_FALSE(palette.handleKey(Qt::Key_Tab, {}));
    EXPECT_FALSE(palette.handleKey(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(palette.tab(), "events");
    // "events" is the last tab and "all" the first, so one step forward goes round the end. With
    // Shift held, Qt reports Tab as Backtab, which is why the way back uses that key.
    EXPECT_TRUE(palette.handleKey(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(palette.tab(), "all");
    EXPECT_TRUE(palette.handleKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(palette.tab(), "events");
    EXPECT_TRUE(palette.handleKey(Qt::Key_PageUp, Qt::ControlModifier));
    EXPECT_EQ(palette.tab(), "people");
    EXPECT_TRUE(palette.handleKey(Qt::Key_PageDown, Qt::ControlModifier));
    EXPECT_EQ(palette.tab(), "events");
    // Empty list: the arrows are still taken.
    EXPECT_TRUE(palette.items().isEmpty());
    // Taken even with nothing to move to, and the lit row stays at 0.
    EXPECT_TRUE(palette.handleKey(Qt::Key_Down, {}));
    EXPECT_EQ(palette.lit(), 0);
    EXPECT_FALSE(palette.handleKey(Qt::Key_A, {}));
    // Return beyond the list does nothing.
    palette.runItem(5);
    // The list is empty, so index 5 has no row: nothing runs and the palette does not ask to
    // close.
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(palette.handleKey(Qt::Key_Escape, {}));
    EXPECT_EQ(closes, 1);

    // A row closes the palette, then runs; "New workspace" keeps it open.
    palette.setTab("all");
    palette.setQuery("new event");
    palette.runItem(0);
    // The second close; the first came from Escape. The place and the adding state below show that
    // the row's action ran as well.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(model->place(), Place::calendar());
    EXPECT_EQ(model->adding(), "event");
    palette.setQuery("new workspace");
    const auto rows = palette.items();
    const auto at = ids(rows).indexOf("new-workspace");
    ASSERT_GE(at, 0);
    palette.runItem(int(at));
    // Still two: this row asks for the new workspace's name inside the palette instead of closing
    // it.
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(palette.asking(), "workspace");
}

// A chat named while the palette is open moves the rows: Return still opens the chat the user arrowed to.
TEST_F(PaletteTest, TheLitRowStaysLitWhenTheListMovesUnderIt) {
    signInAs();
    SearchPalette palette(*model);
    // Up from the first row lights the last one, which is the second recent chat.
    palette.handleKey(Qt::Key_Up, {});
    ASSERT_EQ(palette.items()[palette.lit()].id, "chatc2");
    service.on("GET", "/api/chats",
               standin::Reply::json(
                   200, R"({"chats":[{"id":"c9","title":"Named just now"},)"
                        R"({"id":"c1","title":"Quarterly plan"},{"id":"c2","title":"Launch notes"}]})"));
    ASSERT_TRUE(awaitVoid(model->loadRecents()));
    // The new chat c9 comes before c1 and c2 and pushes c2 down one row. The light follows the
    // row's id, not its index; by index it would now be on c1.
    EXPECT_EQ(palette.items()[palette.lit()].id, "chatc2");
    palette.runItem(palette.lit());
    EXPECT_EQ(model->place(), Place::chat("c2"));
    // New words light the first row again.
    palette.setQuery("named");
    palette.setTab("chats");
    EXPECT_EQ(palette.lit(), 0);
}

TEST_F(PaletteTest, SearchWaitsForAPause) {
    signInAs();
    service.on("GET", "/api/search",
               standin::Reply::json(
                   200, R"({"results":[{"kind":"chat","id":"c9","title":"Roadmap","snippet":"Q3"},)"
                        R"({"kind":"task","id":"t1","title":"Ship","done":"TRUE","at":"2020-01-02"}]})"));
    SearchPalette palette(*model);
    // Forgets the requests made while signing in and opening, so the counts below start from
    // nothing.
    service.clearLog();
    // Three changes with no pause between them: only the last text may reach the service.
    palette.setQuery("r");
    palette.setQuery("ro");
    palette.setQuery("roa");
    ASSERT_TRUE(spinUntil([&] { return palette.results().size() == 2; }));
    // Waits on after the results are in, so that a late request for "r" or "ro" would show in the
    // count.
    QTest::qWait(250);
    EXPECT_EQ(service.count("GET", "/api/search"), 1);
    EXPECT_EQ(service.last("GET", "/api/search")->query, "q=roa");
    const auto rows = palette.items();
    // Search results come after the other rows, in the order the service gave them.
    EXPECT_EQ(rows.last().id, "taskt1");
    // The reply has "done" as the text "TRUE", not as a JSON boolean, and it still counts as done.
    EXPECT_EQ(rows.last().icon->name, "circle-check");
    EXPECT_TRUE(rows.last().done);
    // Worked out with the same helpers because the wording depends on today's date.
    EXPECT_EQ(rows.last().trailing, shortDayLabel("2020-01-02", dayKey(QDateTime::currentDateTimeUtc(),
                                                                       QTimeZone::systemTimeZone())));

    // Another tab searches again with "in"; clearing the field empties the results without a request.
    palette.setTab("chats");
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/search") == 2; }));
    EXPECT_EQ(service.last("GET", "/api/search")->query, "in=chats&q=roa");
    // Two blanks hold no word, so this counts as an empty query. The results go at once, without
    // waiting for a reply.
    palette.setQuery("  ");
    EXPECT_TRUE(palette.results().empty());
    QTest::qWait(250);
    EXPECT_EQ(service.count("GET", "/api/search"), 2);

    // A failing search keeps the previous results.
    palette.setQuery("roa");
    // This is the third request; the one for "road" below is the fourth.
    ASSERT_TRUE(spinUntil([&] { return palette.results().size() == 2; }));
    service.on("GET", "/api/search", standin::Reply::json(500, R"({"error":"down"})"));
    palette.setQuery("road");
    ASSERT_TRUE(spinUntil([&] { return service.count("GET", "/api/search") == 4; }));
    // The count rises when the request reaches the service, which is before the palette has the
    // error reply. The wait gives the failure time to arrive.
    QTest::qWait(100);
    EXPECT_EQ(palette.results().size(), 2);

    // Running a chat result opens that chat.
    palette.setTab("all");
    palette.openResult("chat", "c9");
    EXPECT_EQ(model->place(), Place::chat("c9"));
}

TEST_F(PaletteTest, TabListsBecomeRows) {
    signInAs();
    // Only the event in 2999 should become a row: one of the others is over and the other has no
    // start.
    service.on("GET", "/api/events",
               standin::Reply::json(
                   200,
                   R"({"events":[{"id":"old","title":"Past","start_at":"2001-01-01T10:00:00Z"},)"
                   R"({"id":"new","title":"Review","start_at":"2999-01-01T10:00:00Z","location":"Room 4"},)"
                   R"({"id":"none","title":"Undated"}]})"));
    // "memories" is a string that itself holds a JSON array, so it has to be parsed a second time.
    service.on("GET", "/api/brain",
               standin::Reply::json(
                   200, R"({"memories":"[{\"id\":\"m1\",\"title\":\"Notes\",\"kind\":\"note\"}]"})"));
    SearchPalette palette(*model);
    palette.setTab("events");
    // The tab's list arrives on its own request, apart from search, so the wait is on lists() and
    // not on results().
    ASSERT_TRUE(spinUntil([&] { return palette.lists().contains("events"); }));
    const auto rows = palette.items();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, "eventnew");
    EXPECT_EQ(rows[0].hint, "Room 4");
    palette.setTab("brain");
    ASSERT_TRUE(spinUntil([&] { return palette.lists().contains("brain"); }));
    EXPECT_EQ(service.last("GET", "/api/brain")->query, "limit=40");
    EXPECT_EQ(palette.items()[0].icon->name, "notebook-pen");
    // A tab is loaded once per opening.
    palette.setTab("events");
    // Gives a second request time to show up in the count, should coming back to the tab send one.
    QTest::qWait(50);
    EXPECT_EQ(service.count("GET", "/api/events"), 1);

    // An empty project is left out of the snippet, so only "Ada" remains; "due" becomes "at", and
    // a filled "done_at" becomes a plain true.
    EXPECT_EQ(
        SearchPalette::listEntryAsResult(
            JSON::parse(QByteArray(
                R"({"id":"t","title":"T","owner":"Ada","project":"","due":"2026-01-02","done_at":"x"})")),
            "tasks"),
        JSON::parse(QByteArray(
            R"({"kind":"task","id":"t","title":"T","snippet":"Ada","at":"2026-01-02","done":true})")));
    // A person's name becomes the title, and role and company are joined with a comma. There is no
    // date, so neither "at" nor "done" is added.
    EXPECT_EQ(
        SearchPalette::listEntryAsResult(
            JSON::parse(QByteArray(R"({"id":"p","name":"Bo","role":"CTO","company":"Acme"})")), "people"),
        JSON::parse(QByteArray(R"({"kind":"person","id":"p","title":"Bo","snippet":"CTO, Acme"})")));
}

TEST_F(PaletteTest, AtWording) {
    // Today is passed in, so the wording does not depend on the clock.
    const QString today = "2026-03-10";
    EXPECT_EQ(SearchPalette::atWording("", today), "");
    EXPECT_EQ(SearchPalette::atWording("2026-03-10", today), "Today");
    // A full timestamp is turned into a local day first: 23:30 UTC on the 11th is already the 12th
    // east of Greenwich. The expected text goes through the same conversion, so the test holds in
    // any time zone.
    EXPECT_EQ(
        SearchPalette::atWording("2026-03-11T23:30:00.000+00:00", today),
        shortDayLabel(dayKey(*JSON::readDate("2026-03-11T23:30:00.000+00:00"), QTimeZone::systemTimeZone()),
                      today));
    // This is no valid timestamp, but the day at its start is enough to word it.
    EXPECT_EQ(SearchPalette::atWording("2026-03-09 garbage", today), "Yesterday");
}
