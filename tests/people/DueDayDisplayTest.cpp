// A date field left open across midnight, in the app's real main window on a real X server: the task
// editor's due day says "Tomorrow" before midnight and "Today" after it, and the month grid open over it
// learns the new day. Pictures of the month grid, light and dark, land in the build folder.

#include "design/DayPicker.h"
#include "design/MButton.h"
#include "design/MonthGrid.h"
#include "design/Popover.h"
#include "design/Today.h"
#include "design/TokenLabel.h"
#include "people/FakeDirectory.h"
#include "people/views/TaskForm.h"
#include "people/views/TaskListView.h"
#include "people/views/TasksScreen.h"
#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class DueDayDisplay : public StandInWindowFixture {
protected:
    void SetUp() override {
        StandInWindowFixture::SetUp();
        // Two minutes before midnight on this computer's clock.
        night = std::make_shared<ManualScheduler>(
            QDateTime(QDate(2026, 3, 1), QTime(23, 58), QTimeZone::systemTimeZone()).toUTC());
        Today::shared().setClock(night);
        fake.addTask({{"id", "t1"}, {"title", "Book the room for the review"}, {"due", "2026-03-02"}});
        startApp();
    }
    void TearDown() override {
        StandInWindowFixture::TearDown();
        Today::shared().setClock(Scheduler::system());
    }

    // The window with the field's month grid open over it, light and dark, as <place>/<name>-<theme>.png.
    // The grid is opened in each appearance: a popover keeps the one it opened in.
    void shootGrid(DateField* field, const QString& place, const QString& name) {
        for (const char* theme : {"light", "dark"}) {
            storeTheme(theme);
            QTest::qWait(120);
            click(field);
            ASSERT_TRUE(spinUntil([&] { return field->isOpen() && field->grid(); }));
            QTest::qWait(350);
            QImage picture = window->grab().toImage();
            QPainter painter(&picture);
            Popover* popover = field->popover();
            painter.drawPixmap(window->mapFromGlobal(popover->mapToGlobal(QPoint(0, 0))), popover->grab());
            painter.end();
            EXPECT_TRUE(picture.save(QDir(shotFolder(place)).filePath(name + "-" + theme + ".png")));
            popover->withdraw();
            ASSERT_TRUE(spinUntil([&] { return !field->isOpen(); }));
        }
        storeTheme("light");
        QTest::qWait(50);
    }

    std::shared_ptr<ManualScheduler> night;
    FakeDirectory fake{service};
};

TEST_F(DueDayDisplay, ADateFieldLeftOpenPastMidnightNamesTheNewDay) {
    openFromSidebar("Tasks");
    TasksScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = shownScreen<TasksScreen>();
        return screen && screen->isLoaded();
    }));
    TaskListView* list = screen->list();
    const QRect line = list->lineRect("t1");
    ASSERT_FALSE(line.isEmpty());
    QTest::mouseMove(list, line.center());
    ASSERT_TRUE(spinUntil([&] { return list->line("t1") && list->line("t1")->hover; }));
    QTest::mouseClick(list, Qt::LeftButton, {}, list->optionsRect("t1").center());
    pick("Edit");
    ASSERT_TRUE(spinUntil([&] { return screen->editForm() && screen->editForm()->isVisible(); }));
    DateField* due = screen->editForm()->dueField();
    auto* shown = due->findChild<TokenLabel*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "Tomorrow");

    // The grid open over the field: tomorrow picked, today marked.
    shootGrid(due, "pickers", "month-grid");
    click(due);
    ASSERT_TRUE(spinUntil([&] { return due->isOpen() && due->grid(); }));
    EXPECT_EQ(due->grid()->today(), "2026-03-01");
    // The day whose cell reads "Today" to assistive technologies.
    const auto todayCell = [&] {
        const QList<QAbstractButton*> cells = due->grid()->dayCells();
        const QStringList keys = MonthGrid::monthDays(2026, 3);
        for (qsizetype i = 0; i < cells.size() && i < keys.size(); ++i)
            if (cells[i]->accessibleName() == "Today")
                return keys[i];
        return QString();
    };
    EXPECT_EQ(todayCell(), "2026-03-01");

    // Midnight passes with the editor and the grid still open.
    night->advance(3 * 60 * 1000);
    EXPECT_EQ(shown->text(), "Today");
    // Its label names it; the day it shows is what it holds.
    EXPECT_EQ(due->accessibleName(), "When");
    EXPECT_EQ(due->accessibleDescription(), "Today");
    ASSERT_TRUE(due->grid());
    EXPECT_EQ(due->grid()->today(), "2026-03-02");
    EXPECT_EQ(todayCell(), "2026-03-02");
    click(due->grid()->todayButton());
    ASSERT_TRUE(spinUntil([&] { return !due->isOpen(); }));
    EXPECT_EQ(due->value(), "2026-03-02");
    EXPECT_EQ(shown->text(), "Today");
}
