// The keyboard walk through the places of the sidebar against nolvar-service: the Brain, an entry page,
// tasks, people, the calendar and the event editor. Tab and Shift+Tab go round each and come back; every
// stop is shown, named and in screen order, and every control a mouse can work is a stop. The rows of the
// lists say what they show after their title, and no two of the event editor's stops read alike.

#include "app/Walk.h"
#include "brain/entry/EntryPage.h"
#include "brain/screens/BrainList.h"
#include "brain/screens/BrainScreen.h"
#include "brain/screens/GatheredColumn.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventForm.h"
#include "calendar/EventList.h"
#include "client/API.h"
#include "design/MButton.h"
#include "people/views/PeopleGrid.h"
#include "people/views/PeopleScreen.h"
#include "people/views/PersonForm.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"
#include "session/Toasts.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkPlaces : public WalkWindow {
public:
    // The rows of the tables below drive the fixture.
    using WalkWindow::model;
    using WalkWindow::openFromSidebar;
    using WalkWindow::press;
    using WalkWindow::service;
    using WalkWindow::shownScreen;
    using WalkWindow::tabInto;
    using WalkWindow::waitStill;
    using WalkWindow::window;

protected:
    void SetUp() override {
        WalkWindow::SetUp();
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO tasks (id, workspace, title, owner) VALUES "
                            "('t-budget', 'personal-local', 'Send the budget', ''), "
                            "('t-offsite', 'personal-local', 'Plan the offsite', ''), "
                            "('t-notes', 'personal-local', 'Draft the notes', 'Ann')"));
        ASSERT_TRUE(db.exec("INSERT INTO people (id, workspace, name, role) VALUES "
                            "('p-hedy', 'personal-local', 'Hedy Lamarr', 'Inventor'), "
                            "('p-joan', 'personal-local', 'Joan Clarke', 'Cryptanalyst')"));
        const std::string tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
        ASSERT_TRUE(
            db.exec("INSERT INTO events (id, account, title, start_at, end_at) VALUES "
                    "('e-review', 'local', 'Budget review', ?, ?), ('e-lunch', 'local', 'Lunch', ?, ?)",
                    {tomorrow + "T09:00", tomorrow + "T10:00", tomorrow + "T12:00", tomorrow + "T13:00"}));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    // Keeps a note in the Brain; its id.
    QString keep(const QString& title, const QString& summary) {
        const auto reply = await(API().post(
            "/api/brain", JSON::object({{"kind", "note"}, {"title", title}, {"summary", summary}})));
        return reply && reply->ok() ? (**reply)["memory"]["id"].text() : QString();
    }
};

TEST_F(WalkPlaces, Brain) {
    ASSERT_FALSE(keep("Launch ideas", "A film, a demo and a waiting list.").isEmpty());
    ASSERT_FALSE(keep("Budget", "Three lines.").isEmpty());
    openFromSidebar("Brain");
    // The walk starts on the screen as it settles: both notes listed, the gathered points in their place.
    BrainScreen* brain = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        brain = shownScreen<BrainScreen>();
        return brain && brain->isVisible() && brain->list()->rowCount() >= 2 && !brain->gathered()->isEmpty();
    }));
    ASSERT_TRUE(settled([&] {
        return std::make_pair(brain->list()->mapTo(window, QPoint()),
                              brain->gathered()->mapTo(window, QPoint()));
    }));
    expectRowsDescribed(expectSoundWalk(placePlan(), sidebarRow("Brain")));
}

TEST_F(WalkPlaces, AnEntryPage) {
    const QString id = keep("Launch ideas", "A film, a demo and a waiting list.");
    ASSERT_FALSE(id.isEmpty());
    model().setPlace(Place::entry(id));
    EntryPage* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = shownScreen<EntryPage>()) && page->isVisible(); }));
    expectSoundWalk(placePlan(), sidebarRow("Brain"));
}

TEST_F(WalkPlaces, Tasks) {
    openFromSidebar("Tasks");
    ASSERT_TRUE(spinUntil([&] {
        auto* tasks = shownScreen<TasksScreen>();
        return tasks && tasks->isLoaded() && !tasks->list()->rows().isEmpty();
    }));
    expectRowsDescribed(expectSoundWalk(placePlan(), sidebarRow("Tasks")));
}

TEST_F(WalkPlaces, PeopleAndAPerson) {
    openFromSidebar("People");
    PeopleScreen* people = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        people = shownScreen<PeopleScreen>();
        return people && people->isLoaded() && !people->grid()->people().isEmpty();
    }));
    {
        SCOPED_TRACE("the people");
        expectRowsDescribed(expectSoundWalk(placePlan(), sidebarRow("People")));
    }
    const QRect card = people->grid()->cardRect(QStringLiteral("p-hedy"));
    QTest::mouseClick(people->grid(), Qt::LeftButton, {}, card.center());
    ASSERT_TRUE(spinUntil([&] { return people->form() && people->form()->isVisible(); }));
    // A dialog holds the keys: the walk starts and ends inside it.
    SCOPED_TRACE("a person's form");
    expectSoundWalk(placePlan(), people->form()->findChild<QLineEdit*>());
}

// A list with nothing in it is no stop of zero size that Tab lands on unseen: the places walk sound with
// their list empty, as they come or once the user has ticked off the last row.
TEST_F(WalkPlaces, PlacesWithAnEmptyList) {
    struct Case {
        const char* place;
        // Leaves the place's list empty once it shows.
        std::function<void(WalkPlaces&)> empty;
    };
    const Case cases[] = {
        {"People",
         [](WalkPlaces& f) {
             ASSERT_TRUE(f.service->database().exec("DELETE FROM people"));
             f.openFromSidebar("People");
             ASSERT_TRUE(spinUntil([&] {
                 auto* people = f.shownScreen<PeopleScreen>();
                 return people && people->isLoaded() && people->grid()->people().isEmpty();
             }));
         }},
        {"Tasks",
         [](WalkPlaces& f) {
             ASSERT_TRUE(f.service->database().exec("DELETE FROM tasks WHERE id <> 't-budget'"));
             f.openFromSidebar("Tasks");
             TasksScreen* tasks = nullptr;
             ASSERT_TRUE(spinUntil([&] {
                 tasks = f.shownScreen<TasksScreen>();
                 return tasks && tasks->isLoaded() && tasks->list()->rows().size() == 1;
             }));
             f.waitStill(f.window);
             // The last task ticked off from the keys.
             f.tabInto(tasks->list());
             f.press(Qt::Key_Space);
             ASSERT_TRUE(spinUntil([&] { return tasks->list()->rows().isEmpty(); }, 10000));
             // The toast of the tick goes first, as its time would end.
             const QList<Toasts::Toast> told = f.model().toasts().items();
             for (const Toasts::Toast& toast : told)
                 f.model().toasts().dismiss(toast.id);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        c.empty(*this);
        ASSERT_FALSE(HasFatalFailure());
        expectSoundWalk(placePlan(), sidebarRow(c.place));
    }
}

TEST_F(WalkPlaces, TheCalendarAndTheEventEditor) {
    openFromSidebar("Calendar");
    CalendarScreen* calendar = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        calendar = shownScreen<CalendarScreen>();
        return calendar && calendar->isVisible() && !calendar->list()->days().isEmpty();
    }));
    {
        SCOPED_TRACE("the calendar");
        expectSoundWalk(placePlan(), sidebarRow("Calendar"));
    }
    click(calendar->newButton());
    ASSERT_TRUE(spinUntil([&] { return calendar->editor() && calendar->editor()->isVisible(); }));
    SCOPED_TRACE("the event editor");
    expectStopsReadApart(expectSoundWalk(placePlan(), calendar->editor()->findChild<QLineEdit*>()));
}

} // namespace
