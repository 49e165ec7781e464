// The sweep of the tasks and people places: tasks added, ticked off, edited and deleted; people added,
// edited and removed. Each change refused by nolvar-service, tried again, answered late after the person
// left, and late at sign-out (see Sweep.h).

#include "app/Sweep.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Page.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskAddRow.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// ---- Tasks -----------------------------------------------------------------------------------------------

TasksScreen* tasks(Sweep& s) {
    // This can be null while another place is on screen, which is why openTasks tests it inside
    // its wait. The other task helpers use the result directly and so need openTasks to have
    // succeeded first.
    return s.shownScreen<TasksScreen>();
}

void openTasks(Sweep& s) {
    s.openFromSidebar(QStringLiteral("Tasks"));
    // Loaded alone isn't enough: the helpers look tasks up by title in the rows, so the wait also
    // asks for at least one row. An empty task list would make it time out, and arrange adds four
    // tasks to prevent that.
    ASSERT_TRUE(
        spinUntil([&] { return tasks(s) && tasks(s)->isLoaded() && !tasks(s)->list()->rows().isEmpty(); }));
}

QString shownTasks(Sweep& s) {
    QStringList titles;
    for (const TaskRow& row : tasks(s)->list()->rows())
        titles.append(row.title);
    // Sorting takes the list's own order out of the comparison and matches the ORDER BY title in
    // heldTasks.
    titles.sort();
    return titles.join(QStringLiteral(", "));
}
QString heldTasks(Sweep& s) {
    // Open tasks only: both a deleted task and one with a done_at drop out. That lets the same
    // query serve the cases that add, tick off and delete.
    return s.column("SELECT title FROM tasks WHERE deleted = 0 AND done_at = '' ORDER BY title");
}

// The id of the open task with this title.
QString taskId(Sweep& s, const QString& title) {
    // The first row with the title wins, and an empty id means there is none. Callers assert on
    // the id before they ask the list for a rectangle.
    for (const TaskRow& row : tasks(s)->list()->rows())
        if (row.title == title)
            return row.id;
    return {};
}

// Scrolls the page so that a part of the list is in view, then clicks it.
void clickInList(TasksScreen* screen, const std::function<QRect()>& part) {
    // The part is passed as a function because its rectangle can change while the page scrolls; a
    // rectangle taken once could lead to a click in the wrong place. An empty one means there is
    // nothing to click.
    ASSERT_FALSE(part().isEmpty());
    const QRect first = part();
    // ensureVisible works in the coordinates of the page's inner widget, so the centre is mapped
    // there from the list's own.
    const QPoint centre = screen->list()->mapTo(screen->page()->widget(), first.center());
    // The vertical margin is the part's full height, counted from its centre. A part 40 high gets
    // 40 on either side where it needs 20, so it comes into view whole where the page has room.
    screen->page()->ensureVisible(centre.x(), centre.y(), 0, first.height());
    // The rectangle is measured again after the scroll.
    ASSERT_TRUE(spinUntil([&] { return screen->list()->visibleRegion().contains(part().center()); }));
    QTest::mouseMove(screen->list(), part().center());
    QTest::mouseClick(screen->list(), Qt::LeftButton, {}, part().center());
}

void menuOfTask(Sweep& s, const QString& title, const QString& entry) {
    TasksScreen* screen = tasks(s);
    const QString id = taskId(s, title);
    ASSERT_FALSE(id.isEmpty()) << title.toStdString();
    clickInList(screen, [&] { return screen->list()->lineRect(id); });
    // Measured after clickInList, which may have scrolled the page and moved the line.
    const QPoint at = screen->list()->lineRect(id).center();
    // The event is sent straight to the list, with the point in both the list's and the screen's
    // coordinates. sendEvent returns only once it has been handled, so the event may live on the
    // stack, and the menu must open without blocking for pick to be reached.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, screen->list()->mapToGlobal(at));
    QApplication::sendEvent(screen->list(), &menuEvent);
    pick(entry);
}

// ---- People ----------------------------------------------------------------------------------------------

PeopleScreen* people(Sweep& s) {
    return s.shownScreen<PeopleScreen>();
}

void openPeople(Sweep& s) {
    s.openFromSidebar(QStringLiteral("People"));
    // openPerson searches the grid once without waiting, so the people have to be there before
    // this returns.
    ASSERT_TRUE(spinUntil(
        [&] { return people(s) && people(s)->isLoaded() && !people(s)->grid()->people().isEmpty(); }));
}

QString shownPeople(Sweep& s) {
    QStringList names;
    // The role is part of the text, so a changed role shows as well as a changed name: "Hedy
    // Lamarr (Inventor)" becomes "Hedy Lamarr (Director)". An empty role leaves the brackets out,
    // as with "Mary Somerville".
    for (const PersonRow& row : people(s)->grid()->people())
        names.append(row.role.isEmpty() ? row.name : row.name + " (" + row.role + ")");
    names.sort();
    return names.join(QStringLiteral(", "));
}
QString heldPeople(Sweep& s) {
    // Builds the same text as shownPeople, brackets included. ORDER BY 1 sorts by that finished
    // text and not by the bare name, just as the sort over there does.
    return s.column("SELECT CASE WHEN role = '' THEN name ELSE name || ' (' || role || ')' END FROM people "
                    "WHERE deleted = 0 ORDER BY 1");
}

void openPerson(Sweep& s, const QString& name) {
    PeopleScreen* screen = people(s);
    QString id;
    for (const PersonRow& row : screen->grid()->people())
        if (row.name == name)
            id = row.id;
    ASSERT_FALSE(id.isEmpty()) << name.toStdString();
    // There is no scrolling here, unlike in clickInList, so the card must already lie in the
    // visible part of the grid.
    const QRect card = screen->grid()->cardRect(id);
    QTest::mouseMove(screen->grid(), card.center());
    QTest::mouseClick(screen->grid(), Qt::LeftButton, {}, card.center());
    // The form object can exist while hidden, so both its presence and its visibility are tested.
    ASSERT_TRUE(spinUntil([&] { return screen->form() && screen->form()->isVisible(); }));
}

// The task cases set away to People, a place other than the one under test; the people cases leave
// it at its default. Cases with a typed callback also give typedText, the entry of attempts 0 and
// 1, as the text the refused form or field is expected to keep.
std::vector<SweepCase> placeCases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Add a task";
        c.method = "POST";
        c.path = "/api/tasks";
        c.away = QStringLiteral("People");
        c.open = openTasks;
        c.change = [](Sweep& s, int attempt) {
            static const char* const titles[] = {"Order the badges", "Order the badges", "Print the map",
                                                 "Book the bus"};
            TaskAddRow* add = tasks(s)->addRow();
            // Attempt 1 finds "Order the badges" still in the row after the refusal and only
            // presses Return. Writing it again unconditionally would cover up a row that had been
            // emptied.
            if (add->title() != titles[attempt])
                typeInto(add->titleEdit(), titles[attempt]);
            QTest::keyClick(add->titleEdit(), Qt::Key_Return);
        };
        c.shown = shownTasks;
        c.held = heldTasks;
        c.typed = [](Sweep& s) { return tasks(s)->addRow()->title(); };
        c.typedText = QStringLiteral("Order the badges");
        c.records = [](Sweep& s) {
            // There is no filter on deleted or done_at, so a second copy is counted whatever state
            // it is in.
            return std::stoi(s.query("SELECT COUNT(*) FROM tasks WHERE title = 'Order the badges'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Tick a task off";
        c.method = "PATCH";
        c.path = "/api/tasks/:id";
        c.away = QStringLiteral("People");
        c.open = openTasks;
        c.change = [](Sweep& s, int attempt) {
            // The retry looks the same title up again, so a refused tick has to put its task back
            // in the list, or the assertion on the id fails. The late attempts take tasks that are
            // still open.
            static const char* const titles[] = {"Send the budget", "Send the budget", "Plan the offsite",
                                                 "Read the summary"};
            TasksScreen* screen = tasks(s);
            const QString id = taskId(s, titles[attempt]);
            ASSERT_FALSE(id.isEmpty()) << titles[attempt];
            clickInList(screen, [&] { return screen->list()->tickRect(id); });
            // The tick plays on the app's clock before the change is sent.
            ASSERT_TRUE(spinUntil([&] { return screen->ticking().contains(id); }));
            // The wait above has to come first. Advancing the clock before the tick has begun
            // would leave it unfinished, and the change would not be sent.
            s.clock->advance(1000);
        };
        c.shown = shownTasks;
        c.held = heldTasks;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Edit a task";
        c.method = "PATCH";
        c.path = "/api/tasks/:id";
        c.away = QStringLiteral("People");
        c.open = openTasks;
        c.change = [](Sweep& s, int attempt) {
            static const char* const owners[] = {"Bea", "Bea", "Cy", "Dee"};
            TasksScreen* screen = tasks(s);
            // The form is opened through the menu only when it isn't showing already. After a
            // refusal it is expected to be open still, with the owner that was typed.
            if (!screen->editForm() || !screen->editForm()->isVisible()) {
                menuOfTask(s, QStringLiteral("Draft the notes"), QStringLiteral("Edit"));
                ASSERT_TRUE(spinUntil([&] { return screen->editForm() && screen->editForm()->isVisible(); }));
            }
            TaskForm* form = screen->editForm();
            // The owner goes from the seeded Ann to Bea, then to Cy and Dee, so each attempt after
            // the retry asks for a value that isn't stored yet.
            if (form->ownerField()->text() != owners[attempt])
                typeInto(form->ownerField()->editor(), owners[attempt]);
            click(form->saveButton());
        };
        c.shown = [](Sweep& s) {
            // The title is a steady key here because this case changes only the owner. For the
            // same reason the owner is compared and not the list of titles, which would look the
            // same before and after.
            const auto line = tasks(s)->list()->line(taskId(s, QStringLiteral("Draft the notes")));
            return line ? line->row.owner : QStringLiteral("no line");
        };
        c.held = [](Sweep& s) {
            return QString::fromStdString(s.query("SELECT owner FROM tasks WHERE id = 't-notes'"));
        };
        c.typed = [](Sweep& s) {
            TaskForm* form = tasks(s)->editForm();
            return form && form->isVisible() ? form->ownerField()->text() : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("Bea");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Delete a task";
        c.method = "DELETE";
        c.path = "/api/tasks/:id";
        c.away = QStringLiteral("People");
        c.open = openTasks;
        c.change = [](Sweep& s, int attempt) {
            // Attempt 1 repeats the refused delete, which needs the task back in the list. Once
            // the late deletes have gone through too, "Draft the notes" is the one seeded task
            // left.
            static const char* const titles[] = {"Send the budget", "Send the budget", "Plan the offsite",
                                                 "Read the summary"};
            menuOfTask(s, titles[attempt], QStringLiteral("Delete"));
        };
        c.shown = shownTasks;
        c.held = heldTasks;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Add a person";
        c.method = "POST";
        c.path = "/api/people";
        c.open = openPeople;
        c.change = [](Sweep& s, int attempt) {
            static const char* const names[] = {"Margaret Hamilton", "Margaret Hamilton", "Katherine Johnson",
                                                "Dorothy Vaughan"};
            PeopleScreen* screen = people(s);
            // A refused form is reused, and the add button is clicked only when no form is
            // showing. The name is then typed only if it differs, so the retry saves "Margaret
            // Hamilton" as the refusal left it.
            if (!screen->form() || !screen->form()->isVisible()) {
                click(screen->addButton());
                ASSERT_TRUE(spinUntil([&] { return screen->form() && screen->form()->isVisible(); }));
            }
            PersonForm* form = screen->form();
            if (form->field("Name")->text() != names[attempt])
                typeInto(form->field("Name")->editor(), names[attempt]);
            click(form->saveButton());
        };
        c.shown = shownPeople;
        c.held = heldPeople;
        c.typed = [](Sweep& s) {
            PersonForm* form = people(s)->form();
            return form && form->isVisible() ? form->field("Name")->text() : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("Margaret Hamilton");
        c.records = [](Sweep& s) {
            // The retry should leave one live row of this name; two would mean that both the
            // refused and the repeated request were stored.
            return std::stoi(
                s.query("SELECT COUNT(*) FROM people WHERE name = 'Margaret Hamilton' AND deleted = 0"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Edit a person";
        c.method = "PATCH";
        c.path = "/api/people/:id";
        c.open = openPeople;
        c.change = [](Sweep& s, int attempt) {
            static const char* const roles[] = {"Director", "Director", "Professor", "Fellow"};
            PeopleScreen* screen = people(s);
            if (!screen->form() || !screen->form()->isVisible())
                openPerson(s, QStringLiteral("Hedy Lamarr"));
            // An ASSERT inside openPerson returns from openPerson only. This check stops the
            // callback as well, before it uses a form that may not have opened.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            PersonForm* form = screen->form();
            if (form->field("Role")->text() != roles[attempt])
                typeInto(form->field("Role")->editor(), roles[attempt]);
            click(form->saveButton());
        };
        c.shown = shownPeople;
        c.held = heldPeople;
        c.typed = [](Sweep& s) {
            PersonForm* form = people(s)->form();
            return form && form->isVisible() ? form->field("Role")->text() : QStringLiteral("<closed>");
        };
        c.typedText = QStringLiteral("Director");
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove a person";
        c.method = "DELETE";
        c.path = "/api/people/:id";
        c.open = openPeople;
        c.change = [](Sweep& s, int attempt) {
            // These are the three people that arrange inserts, one for each removal that goes
            // through. A name can't be used again after its removal, because openPerson would find
            // no card for it.
            static const char* const names[] = {"Joan Clarke", "Joan Clarke", "Mary Somerville",
                                                "Hedy Lamarr"};
            PeopleScreen* screen = people(s);
            if (!screen->form() || !screen->form()->isVisible())
                openPerson(s, names[attempt]);
            // Needed because openPerson can fail and still return here, and the next line uses the
            // form without a null check.
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            click(screen->form()->removeButton());
        };
        c.shown = shownPeople;
        c.held = heldPeople;
        all.push_back(c);
    }
    return all;
}

class PlacesSweep : public Sweep {
protected:
    // The rows go in before startApp, so the app's first load already finds them. Their titles,
    // names and the id t-notes are what the cases look for, so a change here has to be made there
    // too.
    void arrange() override {
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO tasks (id, workspace, title, owner) VALUES "
                            "('t-budget', 'personal-local', 'Send the budget', ''), "
                            "('t-offsite', 'personal-local', 'Plan the offsite', ''), "
                            "('t-summary', 'personal-local', 'Read the summary', ''), "
                            "('t-notes', 'personal-local', 'Draft the notes', 'Ann')"));
        ASSERT_TRUE(db.exec("INSERT INTO people (id, workspace, name, role) VALUES "
                            "('p-hedy', 'personal-local', 'Hedy Lamarr', 'Inventor'), "
                            "('p-joan', 'personal-local', 'Joan Clarke', 'Cryptanalyst'), "
                            "('p-mary', 'personal-local', 'Mary Somerville', '')"));

        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }
};

TEST_P(PlacesSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

// sweepCaseName supplies the test names, and gtest wants them unique within a suite, so two cases
// here must not come out with the same name.
INSTANTIATE_TEST_SUITE_P(Places, PlacesSweep, ::testing::ValuesIn(placeCases()), sweepCaseName);

} // namespace
