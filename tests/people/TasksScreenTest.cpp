// The task list against the stand-in service on a manual clock: the tick's wait and reload, putting back,
// deleting and undoing, adding, editing, and that a load made for the other list changes neither the list
// shown nor the widgets.

#include "people/views/TasksScreen.h"
#include "client/GlanceStore.h"
#include "client/TokenStore.h"
#include "design/DayPicker.h"
#include "design/DialogHost.h"
#include "design/Empty.h"
#include "design/HeldInput.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/OwnToggle.h"
#include "design/Popover.h"
#include "people/FakeDirectory.h"
#include "people/WidgetFeed.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskLine.h"
#include "people/views/TaskListView.h"
#include "session/AppModel.h"
#include "session/PlaceRequest.h"
#include "support/ServiceFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Due and done time go out as empty strings when not given, so an open task without a date has
// both keys. The owner is "Ann" for every row made here, which the edit test counts on when it
// compares a whole request body.
QJsonObject taskRow(const QString& id, const QString& title, const QString& due = {},
                    const QString& doneAt = {}) {
    return {{"id", id}, {"title", title}, {"due", due}, {"done_at", doneAt}, {"owner", "Ann"}};
}

// Holds the answer back by ms of real time, so a test can act while the request is still out. The
// manual clock has no part in it.
standin::Reply delayed(int status, const std::string& body, int ms) {
    standin::Reply reply = standin::Reply::json(status, body);
    reply.delayMs = ms;
    return reply;
}

// Keeps the order of the rows, so a comparison with a list of ids checks their order as well.
QStringList taskIds(const QList<TaskRow>& rows) {
    QStringList out;
    for (const TaskRow& row : rows)
        out.append(row.id);
    return out;
}

} // namespace

// The order of the members matters, since they are destroyed in reverse. The window goes first and
// takes the screen with it while the model still exists, and the model goes before the feed it was
// given as its port. The group is built from the path of dir, so dir has to stand above it.
class TasksScreenTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        store->items.insert(TokenStore::deviceTokenKey, "tok-1");
        // Two open tasks, one without a date and one long overdue, and one done. Many counts below
        // rest on these three: two open rows in the sections "Late" and "No date", and one row in
        // the done list.
        fake.addTask(taskRow("t1", "Write the plan"));
        fake.addTask(taskRow("t2", "Call the printer", "2020-01-01"));
        fake.addTask(taskRow("d1", "Old thing", "", "2026-03-01T10:00:00Z"));
        // The open list reaches the widgets through the app model's feed.
        model.setWidgetFeedPort(&feed);
        window.resize(900, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent; adding it to the layout makes the window its owner. The test that
        // deletes the screen itself relies on a widget's destructor taking it out of its parent.
        screen = new TasksScreen(model, clock);
        layout->addWidget(screen);
        new DialogHost(&window);
    }

    // Showing the window is what gets the first load going. A failed ASSERT in here ends only this
    // helper, and the test that called it runs on.
    void open() {
        window.show();
        ASSERT_TRUE(spinUntil([&] { return screen->isLoaded(); }));
    }
    // Waits for the next load of the list to finish.
    void waitLoad(const std::function<void()>& action) {
        // The spy is connected before the action runs, so a load that finishes inside the action
        // is counted too.
        QSignalSpy loads(screen, &TasksScreen::loadFinished);
        action();
        ASSERT_TRUE(spinUntil([&] { return loads.size() > 0; }));
    }
    // Texts in the order the model holds the toasts. A toast that has run out or been dismissed is
    // no longer among them, so tests look while it is up.
    QStringList toastTexts() {
        QStringList out;
        for (const auto& t : model.toasts().items())
            out.append(t.text);
        return out;
    }

    FakeDirectory fake{service};
    QTemporaryDir dir;
    AppGroup group{dir.path()};
    WidgetFeed feed{clock, group};
    AppModel model{clock};
    QWidget window;
    // Not an owning pointer: the window deletes the screen.
    TasksScreen* screen = nullptr;
};

// "Add" ends the add row's bar: beside the title when the card is wide, at the end of its own line below the
// title when it is narrow.
TEST(TaskAddRowLayout, AddEndsTheBar) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new TaskAddRow(std::nullopt);
    column->addWidget(row, 0, Qt::AlignTop);
    window.show();
    // The two widths lie on either side of the point where the row changes its layout, and one row
    // is resized through both, so the change itself is exercised and not just two fresh layouts.
    for (const int width : {900, 420}) {
        SCOPED_TRACE(width);
        window.resize(width, 300);
        // Handling a resize can post further layout events, so one pass may leave the geometry
        // half done. Several passes let it settle before anything is measured.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QWidget* add = row->addButton();
        // The button's grandparent serves as the common frame: both rectangles are mapped into it,
        // so they can be compared although the two widgets need not share a parent.
        QWidget* inside = add->parentWidget()->parentWidget();
        const QRect at(add->mapTo(inside, QPoint(0, 0)), add->size());
        // QRect::right() is the last pixel inside, one less than the edge: a button at x 800 that
        // is 100 wide has right() 899, and 899 + 1 is the edge at 900. One pixel of rounding is
        // allowed.
        EXPECT_NEAR(at.right() + 1, inside->width(), 1);
        const QRect title(row->titleEdit()->mapTo(inside, QPoint(0, 0)), row->titleEdit()->size());
        if (width == 900)
            EXPECT_LT(at.top(), title.bottom()) << "on the title's line";
        else
            EXPECT_GT(at.top(), title.bottom()) << "on a line of its own";
    }
}

TEST_F(TasksScreenTest, TickWaitsThenReloadsAndOffersUndo) {
    open();
    // tasks() has t1 first although the section "Late", which holds t2, is named before "No date".
    // The sections are a sorting of their own and leave this order alone.
    EXPECT_EQ(taskIds(screen->tasks()), QStringList({"t1", "t2"}));
    EXPECT_EQ(screen->sectionNames(), QStringList({"Late", "No date"}));
    ASSERT_TRUE(spinUntil([&] { return readGlance(group).tasks.size() == 2; }))
        << "the open list reaches the widgets";

    // Counted after the first load, so the checks below see just the reload that the tick causes.
    const int loadsBefore = service.count("GET", "/api/tasks");
    TaskListView* list = screen->list();
    // The click goes to the list widget, at the place the list itself reports for the tick of this
    // line.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->tickRect("t1").center());
    ASSERT_TRUE(spinUntil([&] { return screen->ticking().contains("t1"); }));
    EXPECT_TRUE(list->line("t1")->ticking);
    ASSERT_TRUE(spinUntil([&] { return service.count("PATCH", "/api/tasks/t1") == 1; }));
    // The tick does nothing more while it plays.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->tickRect("t1").center());
    // A second request would need real time to arrive, so the count is read after a short wait.
    // Without it the check could pass too early.
    QTest::qWait(50);
    EXPECT_EQ(service.count("PATCH", "/api/tasks/t1"), 1);
    EXPECT_EQ(service.last("PATCH", "/api/tasks/t1")->body, R"({"done":true})");

    // However fast the service answers, the list waits 0.8 s of its clock.
    QTest::qWait(200);
    // One millisecond short of the wait. The real pause after it gives a reload that came too soon
    // the time to reach the service and be counted.
    clock->advance(TasksScreen::tickWaitMs - 1);
    QTest::qWait(100);
    EXPECT_EQ(service.count("GET", "/api/tasks"), loadsBefore);
    clock->advance(1);
    // The checks after this do not wait. The line may therefore stop ticking only when the reload
    // is done, the new rows are in place and the shorter list has been written for the widgets.
    ASSERT_TRUE(spinUntil([&] { return screen->ticking().isEmpty(); }));
    EXPECT_EQ(service.count("GET", "/api/tasks"), loadsBefore + 1);
    EXPECT_EQ(taskIds(screen->tasks()), QStringList({"t2"}));
    EXPECT_EQ(readGlance(group).tasks.size(), 1);
    ASSERT_EQ(model.toasts().items().size(), 1);
    // A copy, so that its text and its action stay usable whatever happens to the model's own
    // list.
    const Toasts::Toast toast = model.toasts().items()[0];
    EXPECT_EQ(toast.text, "Ticked off: Write the plan");
    EXPECT_EQ(toast.action, "Undo");
    EXPECT_FALSE(toast.danger);

    // Undo posts the empty object and reloads; the toast stays 7000 ms.
    toast.run();
    // The undo makes t1 open again at the service, and the reload brings it back to its old place
    // before t2.
    ASSERT_TRUE(spinUntil([&] { return taskIds(screen->tasks()) == QStringList({"t1", "t2"}); }));
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->body, "{}");
    // The clock has stood still since the toast appeared, so 6999 + 1 reaches 7000 ms exactly.
    // That the toast is still there at 6999 also shows that running its action does not take it
    // away.
    clock->advance(6999);
    EXPECT_EQ(model.toasts().items().size(), 1);
    clock->advance(1);
    EXPECT_TRUE(model.toasts().items().isEmpty());
}

TEST_F(TasksScreenTest, AtMidnightOnItsClockTheListIsSortedIntoDaysAgain) {
    // One task is due on the day the test starts and one on the day after, so passing midnight
    // moves both: t3 from "Today" to "Late" and t4 into "Today".
    fake.addTask(taskRow("t3", "Send the deck", "2026-03-01"));
    fake.addTask(taskRow("t4", "Book the room", "2026-03-02"));
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Half a minute before midnight in the system's time zone. This screen has a scheduler of its
    // own, so its day can turn while the fixture's clock, which the model uses, stands still.
    auto night = std::make_shared<ManualScheduler>(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 30), zone));
    auto* late = new TasksScreen(model, night);
    window.layout()->addWidget(late);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return late->isLoaded(); }));
    // Asks the screen for its groups anew on each call, so one lambda serves before and after
    // midnight. A group that is not there gives an empty list, the same as one without rows.
    const auto named = [&](const QString& name) {
        for (const TaskGroup& group : late->groups())
            if (group.name == name)
                return taskIds(group.rows);
        return QStringList();
    };
    EXPECT_EQ(named("Today"), QStringList{"t3"});
    // t2 from the fixture has been overdue since 2020 and sits in "Late" throughout, so this group
    // is asked for single ids and not compared whole.
    EXPECT_FALSE(named("Late").contains("t3"));
    // 23:59:30 plus 40 s is 00:00:10 on 2 March. No reload is asked for here; the turn of the day
    // alone has to sort the rows anew.
    night->advance(40 * 1000);
    EXPECT_EQ(named("Today"), QStringList{"t4"});
    EXPECT_TRUE(named("Late").contains("t3"));
    // The list on screen follows, not only the groups asked for.
    EXPECT_EQ(late->list()->sectionNames(), late->sectionNames());
    // And again the night after.
    night->advance(24 * 3600 * 1000);
    // A full day on from 00:00:10 it is 3 March, and t4, due on the 2nd, is overdue. The screen
    // must therefore set itself up for the next midnight after each one, and not just for the
    // first.
    EXPECT_TRUE(named("Late").contains("t4"));
}

TEST_F(TasksScreenTest, TheTickAndTheOptionsOfALineAreNamedControls) {
    open();
    TaskListView* list = screen->list();
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(shown);
    QAccessibleInterface* item = nullptr;
    // The line is found by its title, which its accessible name contains. A fixed index would
    // depend on how the sections order the lines.
    for (int k = 0; k < shown->childCount(); ++k)
        if (shown->child(k)->text(QAccessible::Name).contains("Write the plan"))
            item = shown->child(k);
    ASSERT_TRUE(item);
    ASSERT_EQ(item->childCount(), 2);
    QAccessibleInterface* tick = item->child(0);
    QAccessibleInterface* options = item->child(1);
    EXPECT_EQ(tick->role(), QAccessible::Button);
    EXPECT_EQ(tick->text(QAccessible::Name), "Mark done");
    EXPECT_EQ(options->text(QAccessible::Name), "Task options");
    // Assistive tools walk the tree both ways, so parent() and indexOfChild() must agree with what
    // child() handed out.
    EXPECT_EQ(tick->parent(), item);
    EXPECT_EQ(item->indexOfChild(options), 1);
    const QRect tickArea = list->tickRect("t1");
    // Accessible rectangles are in screen coordinates, while tickRect() is in the list's own,
    // hence the mapping. childAt() takes screen coordinates as well.
    EXPECT_EQ(tick->rect(), QRect(list->mapToGlobal(tickArea.topLeft()), tickArea.size()));
    EXPECT_EQ(item->childAt(tick->rect().center().x(), tick->rect().center().y()), tick);

    QStringList toggled;
    QObject::connect(list, &TaskListView::toggleRequested, list,
                     [&toggled](const TaskRow& row) { toggled.append(row.id); });
    // Pressing the options must open the menu and toggle nothing. The comparison at the end, with
    // exactly one id, would show a toggle from this press too.
    options->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(list->openMenu());
    list->openMenu()->close();
    tick->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggled, QStringList{"t1"});
}

TEST_F(TasksScreenTest, PutBackDeleteAndFailures) {
    open();
    // Changing the list starts a load of its own, so the change is made inside waitLoad() and the
    // rows read afterwards belong to the done list.
    waitLoad([&] { screen->setShowsDone(true); });
    EXPECT_EQ(screen->sectionNames(), QStringList({"Done"}));
    EXPECT_TRUE(TaskLine::factsOf(screen->list()->line("d1")->row, "2026-03-10").contains("Done 1 Mar"));

    // Putting back does not wait on the clock.
    fake.sendUndoIds = false;
    screen->toggle(screen->tasks()[0]);
    // The clock is not advanced, so this would run into its time limit if putting back went
    // through the tick's wait.
    ASSERT_TRUE(spinUntil([&] { return toastTexts().contains("Back on the list"); }));
    EXPECT_EQ(service.last("PATCH", "/api/tasks/d1")->body, R"({"done":false})");
    // The service sent no undo id, so there is nothing an Undo could name, and the toast comes
    // without an action.
    EXPECT_FALSE(model.toasts().items().last().action.has_value());
    // d1 was the one done task, so putting it back empties this list and brings up the empty
    // state.
    EXPECT_TRUE(screen->tasks().isEmpty());
    EXPECT_EQ(screen->emptyState()->isVisible(), true);

    // Deleting an open task, with Undo.
    fake.sendUndoIds = true;
    waitLoad([&] { screen->setShowsDone(false); });
    screen->remove(screen->tasks()[0]);
    ASSERT_TRUE(spinUntil([&] { return toastTexts().contains("Deleted"); }));
    EXPECT_FALSE(taskIds(screen->tasks()).contains("t1"));
    EXPECT_EQ(model.toasts().items().last().action, "Undo");

    // A failed tick reloads and shows the service's sentence; the line comes back.
    service.on("PATCH", "/api/tasks/:id", standin::Reply::json(500, R"({"error":"The task is locked."})"));
    // A copy, because the reloads below replace the rows it is taken from while the test goes on
    // using its id and title.
    const TaskRow row = screen->tasks()[0];
    screen->toggle(row);
    // Ends the tick's wait at once; otherwise the manual clock would stand still and the wait
    // would never run out.
    clock->advance(TasksScreen::tickWaitMs);
    ASSERT_TRUE(spinUntil([&] {
        return toastTexts().contains(
            QString::fromUtf8("“%1” wasn't ticked off. The task is locked.").arg(row.title));
    }));
    EXPECT_TRUE(model.toasts().items().last().danger);
    // A 500 leaves unknown whether the tick was stored: the list is read again, and the line stops ticking.
    EXPECT_TRUE(spinUntil([&] { return screen->ticking().isEmpty(); }));
    // line() gives an optional, so the test first waits for the row to be there and only then
    // reads from it.
    ASSERT_TRUE(spinUntil([&] { return screen->list()->line(row.id).has_value(); }));
    EXPECT_FALSE(screen->list()->line(row.id)->ticking);

    // A refused delete stored nothing and does not reload; one whose outcome is unknown (a 503) reads the
    // list again, so it shows what the service holds.
    struct Refusal {
        int status;
        // How many further reads of the list the refusal may cause.
        int reloads;
    };
    for (const Refusal refusal : {Refusal{409, 0}, Refusal{503, 1}}) {
        SCOPED_TRACE(refusal.status);
        service.on("DELETE", "/api/tasks/:id", standin::Reply::json(refusal.status, "{}"));
        const int loads = service.count("GET", "/api/tasks");
        // The toasts on screen are few: a new one can take an old one's place.
        const QUuid lastToast = model.toasts().items().last().id;
        screen->remove(row);
        ASSERT_TRUE(spinUntil([&] { return model.toasts().items().last().id != lastToast; }));
        EXPECT_TRUE(model.toasts().items().last().danger);
        // For the 409 this holds from the start, as no reload is expected. The pause and the
        // second count are what would catch an unwanted reload, or a second one after the 503.
        EXPECT_TRUE(spinUntil([&] { return service.count("GET", "/api/tasks") == loads + refusal.reloads; }));
        QTest::qWait(100);
        EXPECT_EQ(service.count("GET", "/api/tasks"), loads + refusal.reloads);
        ASSERT_TRUE(spinUntil([&] { return screen->list()->line(row.id).has_value(); }));
    }
}

// A load of the done list that answers after the user went back to the open list leaves the open rows on
// screen and in the widgets.
TEST_F(TasksScreenTest, ALoadForTheOtherListIsDropped) {
    open();
    ASSERT_TRUE(spinUntil([&] { return readGlance(group).tasks.size() == 2; }));
    // This first load of the done list runs before the delay is set, so the delay falls on the
    // reload below alone.
    waitLoad([&] { screen->setShowsDone(true); });
    fake.doneListDelayMs = 600;
    QSignalSpy loads(screen, &TasksScreen::loadFinished);
    // Counted before: the request may reach the service before this thread looks again.
    const int before = int(service.requests().size());
    // Waiting until the service has this request makes sure that the switch to the open list
    // happens while the done list is on its way, and not before it was asked for.
    screen->reload();
    ASSERT_TRUE(service.waitForRequests(before + 1, 5000));
    screen->setShowsDone(false);
    // Two finishes are awaited: the open list's load and the late one for the done list, which
    // must report its end even though its rows are dropped. Stopping at the first would check the
    // screen before the late answer came. The lambda builds its log only when the assertion fails.
    ASSERT_TRUE(spinUntil([&] { return loads.size() >= 2; }, 20000)) << [&] {
        std::string log = std::to_string(loads.size()) + " loads;";
        for (const auto& r : service.requests())
            log += " " + r.method + " " + r.path + "?" + r.query;
        return log;
    }();
    QTest::qWait(100);
    EXPECT_FALSE(screen->showsDone());
    EXPECT_EQ(taskIds(screen->tasks()), QStringList({"t1", "t2"}));
    EXPECT_EQ(screen->sectionNames(), QStringList({"Late", "No date"}));
    // Had the done list been published, no open task would be left in the glance, since done rows
    // are not kept there.
    EXPECT_EQ(readGlance(group).tasks.size(), 2);
}

TEST_F(TasksScreenTest, AddSendsWhatWasTypedAndClearsTheRow) {
    open();
    // take() says whether the screen accepts the request: it adds tasks, and turns down a request
    // to add a person.
    EXPECT_TRUE(screen->take(PlaceRequest::add("task")));
    EXPECT_FALSE(screen->take(PlaceRequest::add("person")));
    TaskAddRow* row = screen->addRow();
    QTest::keyClicks(row->titleEdit(), "   ");
    EXPECT_FALSE(row->addButton()->isEnabled());
    // Return is a second way to add, beside the button, so the disabled button alone would not
    // keep a blank title from being sent.
    QTest::keyClick(row->titleEdit(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(service.count("POST", "/api/tasks"), 0);

    row->titleEdit()->setText("  Buy paper ");
    row->ownerEdit()->setText("Bo");
    EXPECT_TRUE(row->addButton()->isEnabled());
    QTest::mouseClick(row->addButton(), Qt::LeftButton);
    // The two open tasks from the fixture and the new one.
    ASSERT_TRUE(spinUntil([&] { return screen->tasks().size() == 3; }));
    // Compared as exact text: the title goes out with its outer spaces as typed, and the fields
    // left empty are sent as empty strings. Blankness decides whether a task may be added, not
    // what is sent.
    EXPECT_EQ(service.last("POST", "/api/tasks")->body,
              R"({"due":"","owner":"Bo","space":"","title":"  Buy paper "})");
    EXPECT_EQ(row->title(), "");
    EXPECT_EQ(row->owner(), "");
    EXPECT_TRUE(model.toasts().items().isEmpty());
}

// The next task, typed while the last one was on its way, stays in the row and holds when that one lands.
TEST_F(TasksScreenTest, ATaskTypedWhileTheLastOneIsAddedStays) {
    open();
    service.on("POST", "/api/tasks", delayed(200, R"({"id":"t9","title":"Buy paper"})", 300));
    TaskAddRow* row = screen->addRow();
    QTest::keyClicks(row->titleEdit(), "Buy paper");
    // Set up before Return is pressed, so the load that follows the added task cannot be missed.
    QSignalSpy loads(screen, &TasksScreen::loadFinished);
    QTest::keyClick(row->titleEdit(), Qt::Key_Return);
    // The answer takes 300 ms, so this replaces the text while the first task is still out.
    row->titleEdit()->selectAll();
    QTest::keyClicks(row->titleEdit(), "Call Bo");
    ASSERT_TRUE(spinUntil([&] { return loads.size() > 0; }));
    EXPECT_EQ(service.count("POST", "/api/tasks"), 1);
    // Clearing the row whenever a task lands would lose this text. The row may be emptied only if
    // it still holds what was sent.
    EXPECT_EQ(row->title(), "Call Bo");
    EXPECT_EQ(HeldInput::shared().heldIn(screen), row->titleEdit());
}

TEST_F(TasksScreenTest, EditSavesTheFourTextsThenCloses) {
    open();
    screen->edit(screen->tasks()[0]);
    // The pointer is tested first, because there is no dialog object until one has been opened.
    ASSERT_TRUE(screen->editDialog() && screen->editDialog()->isPresented());
    TaskForm* form = screen->editForm();
    EXPECT_EQ(form->titleField()->text(), "Write the plan");
    // The dialog opens in the title with the caret after its text, where typing goes on.
    EXPECT_EQ(form->window()->focusWidget(), form->titleField()->editor());
    EXPECT_EQ(form->titleField()->editor()->cursorPosition(), form->titleField()->text().size());
    form->titleField()->setText(" ");
    EXPECT_FALSE(form->saveButton()->isEnabled());
    form->titleField()->setText("Write the plan v2");
    form->projectField()->setText("Q2");
    form->dueField()->setValue("2026-04-01");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !screen->editDialog(); }));
    // The owner was not touched and is sent all the same: a save carries all four texts, not just
    // the changed ones.
    EXPECT_EQ(service.last("PATCH", "/api/tasks/t1")->body,
              R"({"due":"2026-04-01","owner":"Ann","project":"Q2","title":"Write the plan v2"})");
    ASSERT_TRUE(spinUntil([&] { return screen->tasks()[0].title == "Write the plan v2"; }));

    // A refused save keeps the dialog and what was typed.
    service.on("PATCH", "/api/tasks/:id", standin::Reply::json(400, R"({"error":"Too long."})"));
    screen->edit(screen->tasks()[0]);
    screen->editForm()->titleField()->setText("X");
    // Saves directly instead of through the button. The toast then names the title as typed, "X",
    // not the one the service still holds.
    screen->editForm()->save();
    ASSERT_TRUE(spinUntil([&] {
        return toastTexts().contains(QString::fromUtf8("“X” wasn't saved. Too long."));
    })) << toastTexts().join(" | ").toStdString();
    EXPECT_TRUE(screen->editDialog()->isPresented());
    EXPECT_EQ(screen->editForm()->titleField()->text(), "X");
}

TEST_F(TasksScreenTest, LinesShowTheirFacts) {
    const QString today = "2026-03-10";
    // The fields are filled by position. After the title come owner, due day, project, the entry's
    // id, the done time, the entry's title and the quote. They are all given as strings, so
    // swapping two of them still compiles.
    TaskRow row{"x", "",       "Plan", "Ann", "2026-03-09", "Launch", "m1", "2026-03-03T10:00:00.123Z",
                "",  "ship it"};
    EXPECT_EQ(TaskLine::factsOf(row, today),
              QStringList({"Ann", "Yesterday", "Launch", "From a séance", "Done 3 Mar"}));
    // The entry's own title takes the place of the general "From a séance". A done time that
    // cannot be read gives no done fact at all, where the spoken description further down still
    // says "Done".
    row.memoryTitle = "Kickoff";
    row.doneAt = "not a date";
    EXPECT_EQ(TaskLine::factsOf(row, today), QStringList({"Ann", "Yesterday", "Launch", "Kickoff"}));
    EXPECT_TRUE(TaskLine::factsOf(TaskRow{"y", "", "Bare", "", "", "", "", "", "", ""}, today).isEmpty());

    TaskLine late;
    late.row = TaskRow{"z", "", "Late", "", "2020-01-01", "", "", "", "", ""};
    late.today = today;
    EXPECT_TRUE(late.dueIsLate());
    EXPECT_EQ(late.tickLabel(), "Mark done");
    TaskLine doneLate = late;
    // Finished a day after it was due, and still not late: being done settles it, whatever the
    // dates say.
    doneLate.row.doneAt = "2020-01-02";
    EXPECT_FALSE(doneLate.dueIsLate());
    EXPECT_EQ(doneLate.tickLabel(), "Mark not done");

    // A line grows with its facts and its quote, and the options button sits at its trailing end.
    TaskLine bare;
    bare.row = TaskRow{"b", "", "Bare", "", "", "", "", "", "", ""};
    TaskLine full = bare;
    full.row = row;
    full.today = today;
    // The geometry is worked out from the width alone, so no widget has to be shown to check it.
    const TaskLine::Geometry small = bare.geometry(600);
    const TaskLine::Geometry big = full.geometry(600);
    EXPECT_GT(big.height, small.height);
    EXPECT_EQ(big.facts.size(), 4);
    // The index, counted from 0, of the fact that links to the entry. The facts are Ann,
    // Yesterday, Launch and Kickoff, so "Kickoff" is number 3.
    EXPECT_EQ(big.link, 3);
    EXPECT_FALSE(big.quote.isEmpty());
    EXPECT_EQ(big.options.right(), 600 - TaskLine::insetX);
    EXPECT_GT(full.geometry(120).height, big.height) << "the facts wrap in a narrow line";
}

// A reader hears a line's title, then what the line shows: its due day, owner, project, the entry it came
// from and whether it is done.
TEST_F(TasksScreenTest, LinesSayWhatTheyShowAfterTheirTitle) {
    const QString today = "2026-03-10";
    // The first row has every part and shows the order: due day, owner, project, entry, state. The
    // others leave parts out, and no empty separator may remain; the last row is down to its
    // state. Seen from 10 March, the 9th is "yesterday", while the 13th is given with weekday and
    // date.
    const struct {
        TaskRow row;
        const char* said;
    } cases[] = {
        {{"a", "", "Plan", "Ann", "2026-03-09", "Launch", "m1", "2026-03-03T10:00:00.123Z", "", ""},
         "Due yesterday · Ann · Launch · From a séance · Done 3 Mar"},
        {{"b", "", "Plan", "", "2026-03-13", "", "m1", "not a date", "Kickoff", ""},
         "Due Friday 13 March · From Kickoff · Done"},
        {{"c", "", "Plan", "Sam", "2026-12-25", "", "", "", "", ""}, "Due Friday 25 December · Sam · Open"},
        {{"d", "", "Bare", "", "", "", "", "", "", ""}, "Open"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskLine::description(c.row, today).toStdString(), c.said) << c.row.id.toStdString();
}

// The screen may go while its work is under way: the tick and the delete still finish, nothing touches the
// screen afterwards, their toasts reach the user wherever they are, and a toast's Undo still posts.
TEST_F(TasksScreenTest, LeavingDuringATickAndUndoingAfterwards) {
    open();
    service.on("PATCH", "/api/tasks/:id", delayed(200, R"({"undo_id":"u-late"})", 300));
    const int before = int(service.requests().size());
    // t1 is ticked and t2 deleted. Both requests must have reached the service before the screen
    // goes, or the test would not be about work under way.
    screen->toggle(screen->tasks()[0]);
    screen->remove(screen->tasks()[1]);
    ASSERT_TRUE(service.waitForRequests(before + 2, 5000));
    delete screen;
    screen = nullptr;
    // The answer to the tick is still held back at this point. The wait therefore has to run
    // beside the request: if it began when the answer came, this clock would not move again and
    // the toast would not appear.
    clock->advance(TasksScreen::tickWaitMs);
    ASSERT_TRUE(spinUntil([&] { return toastTexts().contains("Ticked off: Write the plan"); }));
    EXPECT_EQ(service.count("PATCH", "/api/tasks/:id"), 1);
    EXPECT_TRUE(toastTexts().contains("Deleted"));
    EXPECT_EQ(model.toasts().items().last().action, "Undo");
    // Copied, because dismissing a toast changes the list the loop would otherwise be running
    // over.
    const QList<Toasts::Toast> shown = model.toasts().items();
    for (const Toasts::Toast& toast : shown)
        model.toasts().dismiss(toast.id);

    // This screen has no parent and belongs to the pointer, so reset() destroys it at a moment the
    // test chooses.
    auto survivor = std::make_unique<TasksScreen>(model, clock);
    fake.addTask(taskRow("t9", "Another"));
    survivor->show();
    ASSERT_TRUE(spinUntil([&] { return survivor->isLoaded(); }));
    service.on("DELETE", "/api/tasks/:id", standin::Reply::json(200, R"({"undo_id":"u-gone"})"));
    survivor->remove(survivor->tasks()[0]);
    ASSERT_TRUE(spinUntil([&] { return !model.toasts().items().isEmpty(); }));
    // Copied while the screen exists and run after it is gone, so the action may not lean on the
    // screen.
    const Toasts::Toast toast = model.toasts().items().last();
    survivor.reset();
    service.on("POST", "/api/undo/:id", standin::Reply::json(200, "{}"));
    toast.run();
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/undo/:id") == 1; }));
    // The count above goes by the route's pattern; the real path shows that the id is the one from
    // the answer to the delete.
    EXPECT_EQ(service.last("POST", "/api/undo/:id")->path, "/api/undo/u-gone");
}

// In a team workspace the add row offers the personal space, and tasks kept there carry the lock.
TEST_F(TasksScreenTest, TeamWorkspaceOffersThePersonalSpace) {
    // The current workspace, w2, is a team and differs from the personal one, p1. That difference
    // is what makes the add row offer a choice.
    service.on(
        "GET", "/api/me",
        standin::Reply::json(200, R"({"account":{"id":"a1","email":"ada@example.com","name":"Ada"},)"
                                  R"("personal":"p1","workspace":{"id":"w2","name":"Studio","kind":"team"},)"
                                  R"("workspaces":[{"id":"p1","name":"Personal","kind":"personal"},)"
                                  R"({"id":"w2","name":"Studio","kind":"team"}]})"));
    service.on("GET", "/api/chats", standin::Reply::json(200, R"({"chats":[]})"));
    // The account must be known before the screen opens, since both the lock on a line and the
    // switch in the add row depend on it.
    ASSERT_TRUE(awaitVoid(model.boot()));
    ASSERT_TRUE(model.me().has_value());
    // Its workspace id equals the account's personal "p1", so the line counts as the user's own.
    // t1 carries no workspace id and does not.
    fake.addTask({{"id", "mine"}, {"title", "Private"}, {"workspace_id", "p1"}});
    open();
    EXPECT_TRUE(screen->list()->line("mine")->own);
    EXPECT_FALSE(screen->list()->line("t1")->own);

    OwnToggle* toggle = screen->addRow()->ownToggle();
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->label(), "In Studio");
    QTest::mouseClick(toggle->button(), Qt::LeftButton);
    EXPECT_EQ(toggle->label(), "In your personal space");
    screen->addRow()->titleEdit()->setText("Secret");
    screen->add();
    ASSERT_TRUE(spinUntil([&] { return service.count("POST", "/api/tasks") == 1; }));
    // With the switch untouched, the earlier test saw an empty "space" here.
    EXPECT_NE(service.last("POST", "/api/tasks")->body.find(R"("space":"personal")"), std::string::npos);
    ASSERT_TRUE(spinUntil([&] { return screen->addRow()->title().isEmpty(); }));
    EXPECT_TRUE(screen->addRow()->personal()) << "the switch keeps its position";
}

// The list works from the keyboard: arrows move between lines, Space ticks, Return edits, Delete deletes.
TEST_F(TasksScreenTest, TheListWorksFromTheKeyboard) {
    open();
    TaskListView* list = screen->list();
    list->setFocus();
    // The platform may not give a test window the focus. In that case it is enough that no line is
    // marked yet, as the focus event below is sent by hand.
    ASSERT_TRUE(spinUntil([&] { return list->hasFocus() || QApplication::focusWidget() == list; }, 2000) ||
                list->keyboardLine() == -1);
    // By Tab, a key pressed since any click.
    QTest::keyClick(list, Qt::Key_Shift);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(list, &focusIn);
    EXPECT_EQ(list->keyboardLine(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->keyboardLine(), 1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->keyboardLine(), 1) << "the last line stays the last";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->keyboardLine(), 0);

    // rows() follows the lines as the keyboard counts them, which need not be the order of the
    // screen's tasks(). The id is taken now, before the tick removes the line.
    const QString first = list->rows()[0].id;
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen->editDialog() != nullptr; }));
    EXPECT_EQ(screen->editForm()->titleField()->text(), list->rows()[0].title);
    screen->editDialog()->dismiss();

    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return screen->ticking().contains(first); }));
    clock->advance(TasksScreen::tickWaitMs);
    // Waits for the line to be gone too, so that Delete below meets the list after its reload.
    ASSERT_TRUE(spinUntil([&] { return screen->ticking().isEmpty() && !list->contains(first); }));

    // No arrow key is pressed in between: after the ticked line left, the keyboard's line must
    // rest on the one that remains. One task ticked and one deleted leaves none.
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return screen->tasks().isEmpty(); }));
}
