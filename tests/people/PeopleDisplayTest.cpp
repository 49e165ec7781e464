// Tasks and people as a person uses them in the app's real main window on a real X server, against the
// stand-in service: reached from the sidebar, everything done with the mouse and the keyboard. Screenshots
// of both places, light and dark, land in the build folder.

#include "app/AppScreens.h"
#include "client/GlanceStore.h"
#include "client/TokenStore.h"
#include "design/Compact.h"
#include "design/DayPicker.h"
#include "design/DialogCard.h"
#include "design/DialogHost.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/MonthGrid.h"
#include "design/Page.h"
#include "design/Popover.h"
#include "design/RailRow.h"
#include "design/Segmented.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "people/FakeDirectory.h"
#include "people/WidgetFeed.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonCard.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskLine.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"
#include "session/AppModel.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/NolvarApp.h"
#include "shell/PlaceView.h"
#include "shell/Rail.h"
#include "shell/RootView.h"
#include "shell/Theme.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Points at a person's card in the directory's grid until it shows its hover, then clicks it.
void clickCard(PeopleGrid* grid, const QString& id) {
    // The rect is passed as a function, not a value, so it can be asked for again if the grid is
    // laid out anew between the hover and the click.
    const auto card = [=] { return grid->cardRect(id); };
    // A failed assertion here leaves only this helper; the calling test goes on to its own next
    // check.
    ASSERT_TRUE(hoverOver(grid, card, [=] {
        const std::optional<PersonCard> shown = grid->card(id);
        return shown && shown->hover;
    })) << id.toStdString();
    clickOn(grid, card);
}

// Days are counted from the current local date, so the seeded tasks fall in the same sections on
// whatever day the tests run. On 1 March 2026, -2 gives "2026-02-27".
QString dayOffset(int days) {
    return QDate::currentDate().addDays(days).toString("yyyy-MM-dd");
}

} // namespace

class PeopleDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        // Empties the stored glance first, so what the task test reads at its end must have been
        // written during this run.
        writeGlance({}, {}, {}, false);

        // The five open tasks are due two days ago, today, in 3 days, in 20 days and on no day:
        // one for each section the task test expects.
        fake.addTask({{"id", "late"},
                      {"title", "Send the revised budget"},
                      {"owner", "Me"},
                      {"due", dayOffset(-2)},
                      {"project", "Planning"}});
        fake.addTask({{"id", "today"},
                      {"title", "Book the room for the review"},
                      {"due", dayOffset(0)},
                      {"memory_id", "m1"},
                      {"memory_title", "Weekly sync"},
                      {"said", "Could someone book the big room?"}});
        fake.addTask(
            {{"id", "week"}, {"title", "Draft the launch notes"}, {"owner", "Sam"}, {"due", dayOffset(3)}});
        fake.addTask({{"id", "later"}, {"title", "Plan the offsite"}, {"due", dayOffset(20)}});
        fake.addTask({{"id", "nodate"}, {"title", "Read the research summary"}});
        // Its done_at keeps it out of the open list, so adding one task there makes six and not
        // seven.
        fake.addTask({{"id", "done"}, {"title", "Renew the domain"}, {"done_at", "2026-03-03T10:00:00Z"}});
        // Name, role and company; an empty string leaves that detail blank on the card. Eight is
        // the largest count these tests see without the search box.
        const char* names[][3] = {
            {"Grace Hopper", "Rear admiral", "Navy"}, {"Alan Turing", "Researcher", ""},
            {"Ada Byron", "", "Analytical"},          {"Edsger Dijkstra", "Professor", ""},
            {"Barbara Liskov", "Professor", "MIT"},   {"Donald Knuth", "Author", ""},
            {"Frances Allen", "Fellow", "IBM"},       {"Ken Thompson", "Engineer", "Bell Labs"}};
        int i = 0;
        // The fields are evaluated in order, so the website line sees i already raised by the id
        // line: p1, p3, p5 and p7 get a website and the others none.
        for (const auto& n : names)
            fake.addPerson({{"id", QString("p%1").arg(++i)},
                            {"name", n[0]},
                            {"role", n[1]},
                            {"company", n[2]},
                            {"email", QString(n[0]).split(' ')[0].toLower() + "@example.com"},
                            {"website", i % 2 ? "https://www.example.com/" : ""}});

        // The seed is in place before the app starts, so the first load of either place finds it.
        Start start;
        start.configure = [this](NolvarApp& app) { app.model().setWidgetFeedPort(&feed); };
        startApp(start);
    }

    // The feed is a member and outlives TearDown, so it is stopped by hand before the fixture
    // takes down what it was connected to.
    void TearDown() override {
        feed.stopWidgetFeed();
        StandInWindowFixture::TearDown();
    }

    QWidget* shown() const { return shownScreen(); }

    // The service belongs to the base class, so it is built before this and destroyed after it, as
    // the reference kept here needs.
    FakeDirectory fake{service};
    // The app's feed, as main() hands it to the app model.
    WidgetFeed feed;
};

// One added task is followed by its id through every step: ticked, put back, edited, deleted and
// restored. Each step needs the state the one before it left, so a step cannot be moved or dropped
// alone.
TEST_F(PeopleDisplay, TasksAddTickPutBackEditDeleteAndUndo) {
    openFromSidebar("Tasks");
    TasksScreen* screen = nullptr;
    // The screen is looked up anew on each try, because the cast gives null until the tasks place
    // is the one shown.
    ASSERT_TRUE(spinUntil([&] {
        screen = qobject_cast<TasksScreen*>(shown());
        return screen && screen->isLoaded();
    }));
    EXPECT_EQ(screen->sectionNames(), QStringList({"Late", "Today", "This week", "Later", "No date"}));
    shootBoth("tasks", "buckets");

    // Add a task from the card at the top.
    TaskAddRow* add = screen->addRow();
    typeInto(add->titleEdit(), "Order the badges");
    typeInto(add->ownerEdit(), "Ann");
    // Return in the title field sends the whole card, so the owner has to be typed before it.
    QTest::keyClick(add->titleEdit(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen->tasks().size() == 6; }));
    // The service appends new tasks, so the last one is the one just added. Its id comes from the
    // service and is what the rest of the test looks for.
    const QString added = screen->tasks().last().id;
    EXPECT_EQ(screen->tasks().last().title, "Order the badges");
    EXPECT_EQ(add->title(), "");

    // Tick it: it erases, leaves, and the toast says so.
    TaskListView* list = screen->list();
    ASSERT_TRUE(list->contains(added));
    clickOn(list, [&] { return list->tickRect(added); });
    // Ticking is a passing state: it must be caught before the wait for the line to leave, or it
    // could be over unseen.
    ASSERT_TRUE(spinUntil([&] { return list->line(added) && list->line(added)->ticking; }));
    // Lets the erasing get partway, so that the pictures show it in progress.
    QTest::qWait(300);
    shootBoth("tasks", "ticking");
    ASSERT_TRUE(spinUntil([&] { return !list->contains(added); }));
    ASSERT_TRUE(spinUntil([&] { return hasToast("Ticked off: Order the badges"); }));

    // The done list, and put it back from there.
    Segmented* lists = screen->listSwitch();
    QTest::mouseClick(lists, Qt::LeftButton, {}, lists->segmentRect(1).center());
    // The switch and the rows are waited for together, since the done list is a request of its own
    // and its rows can come after the switch has turned.
    ASSERT_TRUE(spinUntil([&] { return screen->showsDone() && list->contains(added); }));
    EXPECT_EQ(screen->sectionNames(), QStringList({"Done"}));
    QTest::qWait(100);
    shootBoth("tasks", "done");
    // On the done list the same tick box puts the task back: the line leaves this list and returns
    // to the open one, which the next switch checks.
    clickOn(list, [&] { return list->tickRect(added); });
    ASSERT_TRUE(spinUntil([&] { return hasToast("Back on the list") && !list->contains(added); }));
    QTest::mouseClick(lists, Qt::LeftButton, {}, lists->segmentRect(0).center());
    ASSERT_TRUE(spinUntil([&] { return !screen->showsDone() && list->contains(added); }));

    // Edit its owner and due day through the options menu that shows on hover.
    clearToasts();
    // The options button shows only on a hovered line, so the hover is waited for before the
    // click.
    ASSERT_TRUE(hoverOver(
        list, [&] { return list->lineRect(added); },
        [&] {
            // The line is read once into a local and tested, because it is empty whenever the list
            // does not hold that id.
            const std::optional<TaskLine> line = list->line(added);
            return line && line->hover;
        }));
    clickOn(list, [&] { return list->optionsRect(added); });
    pick("Edit");
    ASSERT_TRUE(spinUntil([&] { return screen->editForm() && screen->editForm()->isVisible(); }));
    TaskForm* form = screen->editForm();
    typeInto(form->ownerField()->editor(), "Bea");
    click(form->dueField());
    // The field's grid is there to use only while its popover is open, so both are checked before
    // the today button is reached.
    ASSERT_TRUE(spinUntil([&] { return form->dueField()->isOpen() && form->dueField()->grid(); }));
    click(form->dueField()->grid()->todayButton());
    ASSERT_TRUE(spinUntil([&] { return form->dueField()->value() == dayOffset(0); }));
    // Gives the popover and the dialog time to settle before the pictures.
    QTest::qWait(350);
    shootBoth("tasks", "editor");
    click(form->saveButton());
    ASSERT_TRUE(spinUntil([&] { return !screen->editDialog(); }));
    // The dialog closing does not yet show that the row is new, so the list is polled until it
    // holds both the new owner and the new day.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<TaskLine> l = list->line(added);
        return l && l->row.owner == "Bea" && l->row.due == dayOffset(0);
    }));
    EXPECT_TRUE(TaskLine::factsOf(list->line(added)->row, list->line(added)->today).contains("Today"));

    // Delete from the context menu, then Undo from the toast.
    const std::optional<QPoint> onLine = pointOver(list, [&] { return list->lineRect(added); });
    ASSERT_TRUE(onLine);
    // Mouse clicks made by QTest bring no context menu event, so one is sent directly. It needs
    // the point twice, in the list's own coordinates and in the screen's. sendEvent delivers it
    // before returning, so an event on the stack will do.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, list->mapFromGlobal(*onLine), *onLine);
    QApplication::sendEvent(list, &menuEvent);
    pick("Delete");
    ASSERT_TRUE(spinUntil([&] { return !list->contains(added) && hasToast("Deleted"); }));
    clickToastAction("Deleted");
    // Undo brings the row back under its old id, so the same id finds it again.
    ASSERT_TRUE(spinUntil([&] { return list->contains(added); }));

    // The widgets' glance holds the open tasks, the new one among them.
    ASSERT_TRUE(spinUntil([&] {
        // The glance is read afresh on each try, as it is written some time after the list
        // changes. Six is the five seeded open tasks and the added one; the done task is not
        // counted.
        const Glance glance = readGlance();
        return glance.tasks.size() == 6 &&
               std::any_of(glance.tasks.begin(), glance.tasks.end(),
                           [](const GlanceTask& t) { return t.title == "Order the badges"; });
    }));
    EXPECT_TRUE(readGlanceSignedIn());
    // The overdue task leads the glance.
    EXPECT_EQ(readGlance().tasks[0].title, "Send the revised budget");
}

// Here too the steps build on each other: the person added first is searched for, edited and
// removed, and the search text stays in the field until after the removal.
TEST_F(PeopleDisplay, PeopleAddFindEditAndRemove) {
    openFromSidebar("People");
    PeopleScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = qobject_cast<PeopleScreen*>(shown());
        return screen && screen->isLoaded();
    }));
    // With eight people the search box stays hidden; the ninth, added next, brings it.
    EXPECT_EQ(screen->grid()->people().size(), 8);
    EXPECT_FALSE(screen->searchBox()->isVisible());

    // Add someone: the ninth person brings the search box.
    click(screen->addButton());
    ASSERT_TRUE(spinUntil([&] { return screen->form() && screen->form()->isVisible(); }));
    PersonForm* form = screen->form();
    typeInto(form->field("Name")->editor(), "Margaret Hamilton");
    typeInto(form->field("Role")->editor(), "Director");
    typeInto(form->field("Company")->editor(), "MIT");
    typeInto(form->field("Email")->editor(), "margaret@example.com");
    QTest::qWait(350);
    shootBoth("people", "add-editor");
    click(form->saveButton());
    // Both are needed: the new row shows that the service answered, and the closed dialog that the
    // form has finished with it.
    ASSERT_TRUE(spinUntil([&] { return screen->grid()->people().size() == 9 && !screen->dialog(); }));
    ASSERT_TRUE(spinUntil([&] { return screen->searchBox()->isVisible(); }));
    waitForNoDialog();
    shootBoth("people", "grid-three-columns");

    // Find her by search.
    typeInto(screen->searchField(), "hamilton");
    ASSERT_TRUE(spinUntil([&] { return screen->grid()->people().size() == 1; }));
    // A copy, so her id stays usable for the later clicks after the grid's rows are replaced.
    const PersonRow margaret = screen->grid()->people()[0];
    EXPECT_EQ(margaret.name, "Margaret Hamilton");
    QTest::qWait(100);
    shootBoth("people", "search");

    // Edit her.
    clickCard(screen->grid(), margaret.id);
    ASSERT_TRUE(spinUntil([&] { return screen->form() && screen->form()->isVisible(); }));
    // The form is fetched again, since the pointer from adding belonged to a dialog that has
    // closed.
    form = screen->form();
    EXPECT_FALSE(form->isAdding());
    typeInto(form->field("Role")->editor(), "Director of software engineering");
    typeInto(form->field("Website")->editor(), "https://www.example.org/");
    QTest::qWait(350);
    shootBoth("people", "editor");
    click(form->saveButton());
    // The search still filters the grid, so one row is expected and not nine.
    ASSERT_TRUE(spinUntil([&] {
        return !screen->dialog() && screen->grid()->people().size() == 1 &&
               screen->grid()->people()[0].role == "Director of software engineering";
    }));
    EXPECT_EQ(PersonCard::contacts(screen->grid()->people()[0]),
              QStringList({"margaret@example.com", "example.org"}));

    // Remove her, then see the directory in one column.
    clickCard(screen->grid(), margaret.id);
    ASSERT_TRUE(spinUntil([&] { return screen->form() && screen->form()->isVisible(); }));
    click(screen->form()->removeButton());
    // This counts the screen's whole directory, not the grid's rows: the grid is still filtered by
    // "hamilton", which now matches nobody.
    ASSERT_TRUE(
        spinUntil([&] { return hasToast("Removed Margaret Hamilton") && screen->people().size() == 8; }));
    typeInto(screen->searchField(), "");
    QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
    // Eight rows in the grid show that the filter has gone, not only that she was removed.
    ASSERT_TRUE(spinUntil([&] { return screen->grid()->people().size() == 8; }));
    // Compact is set on the screen directly, without resizing the window, and relayout() applies
    // it at once so the column count can be read on the next line.
    setCompact(screen, true);
    screen->relayout();
    EXPECT_EQ(screen->columns(), 1);
    waitForNoDialog();
    shootBoth("people", "grid-one-column");
}
