// The keyboard walk through the places of the sidebar against nolvar-service: the Brain, an entry page,
// tasks, people, the calendar and the event editor. Tab and Shift+Tab go round each and come back; every
// stop is shown, named and in screen order, and every control a mouse can work is a stop. The rows of the
// lists say what they show after their title, and no two of the event editor's stops read alike.

#include "app/Walk.h"
#include "brain/entry/EntryPage.h"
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

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkPlaces : public WalkWindow {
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
    ASSERT_TRUE(spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); }));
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
