/*
 * Drives the month grid, the date field with its popover, and the segmented picker, mostly with
 * mouse and key events, and reads the outcome from their state and signals. Days travel as
 * yyyy-MM-dd text, and the empty text stands for no day. A DateField opens a Popover holding a
 * MonthGrid; a pick or "Clear" in the grid becomes the field's value and closes the popover. Today
 * is passed in everywhere, so results do not depend on the clock. The last test changes the
 * process-wide Appearance and turns animations on again at its end.
 */
#include "design/Appearance.h"
#include "design/DayPicker.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/MonthGrid.h"
#include "design/Popover.h"
#include "design/Segmented.h"
#include "support/Await.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// The day cell of `key` in a grid (the cells are in grid order).
QAbstractButton* cellOf(MonthGrid& grid, const QString& key) {
    // Builds the same list of days the grid shows and uses the position of the key in it. In the
    // block of March 2026, which starts on 23 February, 2 April is at index 38. A key outside the
    // shown block gives null, and the callers use the result unchecked, so they must pass a day
    // that is on view.
    const QStringList keys = MonthGrid::monthDays(grid.shownYear(), grid.shownMonth());
    const int i = int(keys.indexOf(key));
    return i < 0 ? nullptr : grid.dayCells().at(i);
}

TEST(MonthGridMath, monthDaysStartOnMonday) {
    const QStringList march = MonthGrid::monthDays(2026, 3);
    // Six full weeks whatever the month, so a grid keeps its number of cells.
    ASSERT_EQ(march.size(), 42);
    EXPECT_EQ(march.first(), "2026-02-23"); // 1 March 2026 is a Sunday: six leading days
    EXPECT_EQ(march[6], "2026-03-01");
    EXPECT_EQ(march.last(), "2026-04-05");
    const QStringList june = MonthGrid::monthDays(2026, 6);
    // No leading days here: 30 June is at index 29, and the remaining twelve cells run to 12 July.
    EXPECT_EQ(june.first(), "2026-06-01"); // begins on a Monday
    EXPECT_EQ(june.last(), "2026-07-12");
    // A month out of range gives an empty list and does not roll over into the next year.
    EXPECT_TRUE(MonthGrid::monthDays(2026, 13).isEmpty());
}

TEST(MonthGridMath, shiftMonthsKeepsTheDayAsFarAsItCan) {
    // A day the target month lacks becomes its last day: 31 January plus one month is 28 February,
    // and 29 February in the leap year 2024. Going back 27 months is two years and three months,
    // from March 2026 to December 2023. A key that cannot be read counts as 1 January 2026, so one
    // month on it is 1 February.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"2026-01-31", 1, "2026-02-28"},  {"2024-03-31", -1, "2024-02-29"}, {"2026-01-15", -1, "2025-12-15"},
        {"2026-05-15", 12, "2027-05-15"}, {"2026-12-31", 2, "2027-02-28"},  {"2026-03-10", -27, "2023-12-10"},
        {"garbage", 1, "2026-02-01"},
    };
    for (const auto& [key, delta, expected] : cases)
        EXPECT_EQ(MonthGrid::shiftMonths(key, delta), expected) << key << " " << delta;
    EXPECT_EQ(MonthGrid::daysInMonth(2024, 2), 29);
    EXPECT_EQ(MonthGrid::monthName(3, true), "March");
    EXPECT_EQ(MonthGrid::monthName(3, false), "Mar");
    EXPECT_EQ(MonthGrid::monthName(13, true), "");
    // Both bounds are inclusive, so a day equal to the two of them is inside. An absent bound
    // leaves that side open.
    EXPECT_TRUE(MonthGrid::outOfBounds("2026-03-09", QString("2026-03-10"), std::nullopt));
    EXPECT_FALSE(MonthGrid::outOfBounds("2026-03-10", QString("2026-03-10"), QString("2026-03-10")));
    EXPECT_TRUE(MonthGrid::outOfBounds("2026-03-11", std::nullopt, QString("2026-03-10")));
}

TEST(MonthGrid, opensOnTodaysMonthWithoutAValue) {
    // The first three arguments are the value and the lower and upper bounds; the last is today,
    // which picks the month when the value is empty.
    MonthGrid grid(QString(), std::nullopt, std::nullopt, true, "2026-05-20");
    // A child of a window that is not shown reports itself invisible, so without this the check on
    // "Clear" would pass for any grid.
    grid.show();
    EXPECT_EQ(grid.shownYear(), 2026);
    EXPECT_EQ(grid.shownMonth(), 5);
    EXPECT_EQ(grid.titleButton()->text(), "May 2026");
    EXPECT_FALSE(grid.clearButton()->isVisible()); // no value: no "Clear"
    EXPECT_TRUE(grid.todayButton()->isEnabled());
}

TEST(MonthGrid, valueMonthAndArrows) {
    MonthGrid grid("2026-03-14", std::nullopt, std::nullopt, true, "2026-05-20");
    grid.show();
    EXPECT_EQ(grid.titleButton()->text(), "March 2026");
    EXPECT_TRUE(grid.clearButton()->isVisible());
    EXPECT_EQ(grid.titleButton()->accessibleName(), "Choose a month");
    EXPECT_EQ(grid.previousButton()->label(), "Previous month");
    QTest::mouseClick(grid.nextButton(), Qt::LeftButton);
    EXPECT_EQ(grid.titleButton()->text(), "April 2026");
    // The arrow moves the focused day along with the title, keeping the 14th.
    EXPECT_EQ(grid.focusKey(), "2026-04-14");

    // Stepping on from 31 January moves the anchor to 28 February, by the same rule as
    // shiftMonths.
    MonthGrid end("2026-01-31", std::nullopt, std::nullopt, false, "2026-05-20");
    end.next();
    EXPECT_EQ(end.anchor(), "2026-02-28");
    EXPECT_EQ(end.shownMonth(), 2);
}

TEST(MonthGrid, monthsViewMovesByYearsAndChoosingAMonthReturnsToTheDays) {
    MonthGrid grid("2026-05-15", std::nullopt, std::nullopt, false, "2026-05-20");
    grid.show();
    QSignalSpy picks(&grid, &MonthGrid::picked);
    QTest::mouseClick(grid.titleButton(), Qt::LeftButton);
    EXPECT_TRUE(grid.showsMonths());
    EXPECT_EQ(grid.titleButton()->text(), "2026");
    EXPECT_EQ(grid.titleButton()->accessibleName(), "Back to the days");
    EXPECT_EQ(grid.nextButton()->label(), "Next year");
    // While the months are shown, the arrows step by a year: the anchor goes from 15 May 2026 to
    // 15 May 2027.
    QTest::mouseClick(grid.nextButton(), Qt::LeftButton);
    EXPECT_EQ(grid.anchor(), "2027-05-15");

    MonthGrid other("2025-01-31", std::nullopt, std::nullopt, false, "2026-05-20");
    other.show();
    other.toggleMonths();
    // The month cells count from zero. The anchor was 31 January 2025, so choosing February cuts
    // it to the 28th.
    QTest::mouseClick(other.monthCells().at(1), Qt::LeftButton); // February
    EXPECT_FALSE(other.showsMonths());
    EXPECT_EQ(other.anchor(), "2025-02-28");
    EXPECT_EQ(other.titleButton()->text(), "February 2025");
    EXPECT_EQ(picks.count(), 0); // choosing a month never picks
}

TEST(MonthGrid, boundsHoldTheShownMonthAndDisableCells) {
    // The value lies two months before the lower bound, so the grid opens on the bound's month
    // instead of January.
    MonthGrid grid("2026-01-05", QString("2026-03-10"), std::nullopt, false, "2026-05-20");
    grid.show();
    EXPECT_EQ(grid.titleButton()->text(), "March 2026");
    // February holds no day within the bound, so the step back leaves the grid where it is.
    grid.previous();
    EXPECT_EQ(grid.titleButton()->text(), "March 2026");
    EXPECT_FALSE(cellOf(grid, "2026-03-09")->isEnabled());
    EXPECT_TRUE(cellOf(grid, "2026-03-10")->isEnabled());
    QSignalSpy picks(&grid, &MonthGrid::picked);
    // A disabled button ignores the click, so a day out of bounds cannot be picked even though its
    // cell is on view.
    QTest::mouseClick(cellOf(grid, "2026-03-09"), Qt::LeftButton);
    EXPECT_EQ(picks.count(), 0);
    QTest::mouseClick(cellOf(grid, "2026-03-10"), Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toString(), "2026-03-10");
}

TEST(MonthGrid, todayIsDisabledOutsideTheBounds) {
    // The upper bound is the day before today. In the second grid the lower bound is today itself,
    // which still counts as inside.
    MonthGrid before(QString(), std::nullopt, QString("2026-05-19"), false, "2026-05-20");
    EXPECT_FALSE(before.todayButton()->isEnabled());
    MonthGrid equal(QString(), QString("2026-05-20"), std::nullopt, false, "2026-05-20");
    EXPECT_TRUE(equal.todayButton()->isEnabled());
}

TEST(MonthGrid, facingDaysPickLikeAnyOtherAndTheKeyboardPicksToo) {
    MonthGrid grid("2026-03-14", std::nullopt, std::nullopt, true, "2026-03-20");
    grid.show();
    // Keyboard focus takes effect only in the active window, so the grid is made active before a
    // cell asks for it.
    QApplication::setActiveWindow(&grid);
    QSignalSpy picks(&grid, &MonthGrid::picked);
    QTest::mouseClick(cellOf(grid, "2026-04-02"), Qt::LeftButton);
    // Looked up after the click on 2 April. The block of April starts on 30 March and has no 18
    // March, so this lookup also relies on the grid still showing March after a facing day was
    // picked.
    QAbstractButton* cell = cellOf(grid, "2026-03-18");
    EXPECT_EQ(cell->accessibleName(), "Wednesday"); // two days before today
    cell->setFocus();
    QTest::keyClick(cell, Qt::Key_Space);
    QTest::keyClick(cell, Qt::Key_Return);
    QTest::mouseClick(grid.todayButton(), Qt::LeftButton);
    QTest::mouseClick(grid.clearButton(), Qt::LeftButton);
    QStringList got;
    for (const auto& args : picks)
        got << args.at(0).toString();
    // One entry for each action in order: the facing day, Space, Return, "Today" and "Clear".
    // Picking the same day again is reported again, and "Clear" reports the empty text.
    EXPECT_EQ(got, QStringList({"2026-04-02", "2026-03-18", "2026-03-18", "2026-03-20", ""}));
}

// A date field in a shown window, set to 14 March 2026 with no bounds.
class DayPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        field = new DateField("2026-03-14", QStringLiteral("Pick a day"), std::nullopt, std::nullopt, true,
                              &window);
        // Today is fixed at the day before the value, which is what makes the field read
        // "Tomorrow".
        field->setTodayProvider([] { return QStringLiteral("2026-03-13"); });
        // The field sits at (10, 10) and is 240 by 38. The positions in the screen edge test are
        // worked out from this size.
        field->setGeometry(10, 10, 240, 38);
        window.resize(400, 200);
        window.show();
    }
    QWidget window;
    // Owned by `window`, its parent, which deletes it.
    DateField* field = nullptr;
};

TEST_F(DayPickerTest, showsTheDayInWordsAndPicksFromTheGrid) {
    EXPECT_EQ(field->shownText(), "Tomorrow");
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->isOpen());
    MonthGrid* grid = field->grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->titleButton()->text(), "March 2026");
    QTest::mouseClick(cellOf(*grid, "2026-03-20"), Qt::LeftButton);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->value(), "2026-03-20");
    // 20 March is seven days after the fixed today and is written as a date, while the next day
    // had a word of its own.
    EXPECT_EQ(field->shownText(), "Fri 20 Mar");
}

TEST_F(DayPickerTest, clearWritesTheEmptyTextAndShowsThePlaceholder) {
    field->open();
    // Set up once the field is open, so the count covers the clearing alone.
    QSignalSpy changes(field, &DayPicker::valueChanged);
    QTest::mouseClick(field->grid()->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->value(), "");
    EXPECT_EQ(field->shownText(), "Pick a day");
    EXPECT_EQ(changes.count(), 1);
}

// Near an edge of the screen the popover stays on it, whole: over its field where there is no room below,
// with "Today" and the last rows in view.
TEST_F(DayPickerTest, staysOnTheScreenAndOpensUpwardWhereThereIsNoRoomBelow) {
    // The part of the screen left free by panels and docks, within which the popover has to stay.
    const QRect area = window.screen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint fieldAt; // the field's top left on the screen
        bool above;
    };
    // The field is 240 wide and 38 high. At 60 above the bottom edge it leaves about 22 pixels
    // under it, at 45 about 7, so the popover has to go above. At 250 from the right edge it
    // leaves about 10, which forces the popover sideways but not upwards.
    const Case cases[] = {
        {"top left", area.topLeft() + QPoint(10, 10), false},
        {"bottom", QPoint(area.left() + 100, area.bottom() - 60), true},
        {"bottom right", QPoint(area.right() - 250, area.bottom() - 45), true},
        {"right", QPoint(area.right() - 250, area.top() + 40), false},
    };
    for (const Case& c : cases) {
        // The window is moved, not the field, so the field's place inside the window is taken off.
        window.move(c.fieldAt - field->pos());
        // Lets the move take effect before the popover is placed against the field's position on
        // the screen.
        QCoreApplication::processEvents();
        field->open();
        ASSERT_TRUE(field->isOpen()) << c.name;
        Popover* popover = field->popover();
        const QRect shown = popover->frameGeometry();
        EXPECT_TRUE(area.contains(shown)) << c.name << " " << shown.y() << "+" << shown.height();
        EXPECT_EQ(popover->opensAbove(), c.above) << c.name;
        // Measured anew from the screen instead of trusting the requested point. Popover::margin
        // is taken off the popover's edge before the comparison, and an overlap of two pixels with
        // the field is allowed.
        const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
        if (c.above)
            EXPECT_LE(shown.bottom() - Popover::margin, fieldRect.top() + 2) << c.name;
        else
            EXPECT_GE(shown.top() + Popover::margin, fieldRect.bottom() - 2) << c.name;
        QAbstractButton* today = field->grid()->todayButton();
        EXPECT_TRUE(area.contains(QRect(today->mapToGlobal(QPoint(0, 0)), today->size()))) << c.name;
        // Closes the popover so that the next row opens it afresh at its new place.
        QTest::keyClick(popover, Qt::Key_Escape);
        EXPECT_FALSE(field->isOpen()) << c.name;
    }
}

TEST_F(DayPickerTest, reopeningStartsAgainOnTheValuesMonth) {
    field->open();
    // Two steps lead from March to May. This is browsing only, and the value must still be 14
    // March after the popover closes.
    field->grid()->next();
    field->grid()->next();
    EXPECT_EQ(field->grid()->titleButton()->text(), "May 2026");
    // Escape (or a click outside) closes without a choice.
    QTest::keyClick(field->popover(), Qt::Key_Escape);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->value(), "2026-03-14");
    field->open();
    // Asks the field for its grid again instead of keeping the earlier pointer, so the check holds
    // whether or not the grid is rebuilt on opening.
    EXPECT_EQ(field->grid()->titleButton()->text(), "March 2026");
    EXPECT_FALSE(field->grid()->showsMonths());
}

// Each segment reads as a page tab of a page tab list, selected while it is the chosen one, whoever chose
// it; pressing it chooses it.
TEST(Segmented, eachSegmentTellsWhetherItIsSelected) {
    // Each option pairs a value with its label. The empty value is an ordinary choice here, the
    // one for "All".
    Segmented picker(QList<SegmentOption>{{"", "All"}, {"note", "Notes"}, {"seance", "Séances"}}, "note");
    // Gives the segments their proper size, since the click below is aimed at a segment's
    // rectangle.
    picker.resize(picker.sizeHint());
    picker.show();
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&picker);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_EQ(group->role(), QAccessible::PageTabList);
    // Reads the state through the accessible children at each call, so it shows what a screen
    // reader would be told at that moment.
    const auto selected = [&] {
        QList<bool> out;
        for (int i = 0; i < group->childCount(); ++i)
            out << group->child(i)->state().selected;
        return out;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group->child(i)->role(), QAccessible::PageTab);
        EXPECT_EQ(group->child(i)->text(QAccessible::Name), picker.labels().at(i));
        // A child and its index must lead back to each other.
        EXPECT_EQ(group->indexOfChild(group->child(i)), i);
    }
    EXPECT_EQ(selected(), QList<bool>({false, true, false}));
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(2).center());
    EXPECT_EQ(selected(), QList<bool>({false, false, true}));
    // Presses the segment the way assistive technology does, without a mouse event. It has to
    // choose it just like a click.
    group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker.value(), "");
    EXPECT_EQ(selected(), QList<bool>({true, false, false}));
    // A value that matches no option leaves no segment selected; the earlier choice does not
    // linger.
    picker.setValue("other");
    EXPECT_EQ(selected(), QList<bool>({false, false, false}));
}

// A pressed segment dims to 0.7; a choice eases over 0.15 s, at once with reduced motion, while a value
// the caller sets shows at once.
TEST(Segmented, pressDimsAndAChoiceEases) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // The setting is the opposite of `reduced`, and it is made before the picker exists so
        // that the whole run sees it.
        Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", !reduced);
        Segmented picker({"Open", "Done"}, 0);
        picker.resize(picker.sizeHint());
        picker.show();
        QTest::mousePress(&picker, Qt::LeftButton, {}, picker.segmentRect(1).center());
        // The dimming may take time, so the event loop turns until it arrives. The small allowance
        // covers rounding around 0.7.
        ASSERT_TRUE(test::spinUntil([&] { return picker.segmentOpacity(1) <= 0.7 + 1e-9; }));
        EXPECT_EQ(picker.segmentOpacity(0), 1.0);
        QTest::mouseRelease(&picker, Qt::LeftButton, {}, picker.segmentRect(1).center());
        EXPECT_EQ(picker.selected(), 1);
        // Read straight after the release, before the event loop turns. With animations the choice
        // is still under way, below 1; with reduced motion it is already at 1. One comparison
        // covers both runs.
        EXPECT_EQ(picker.choiceProgress() < 1, !reduced);
        // Waits until both the choice and the dimming have settled, so the check on setSelected
        // starts from rest.
        ASSERT_TRUE(
            test::spinUntil([&] { return picker.choiceProgress() == 1 && picker.segmentOpacity(1) == 1; }));
        // Set by the caller, so no easing may start: the progress has to read 1 at once in both
        // runs.
        picker.setSelected(0);
        EXPECT_EQ(picker.choiceProgress(), 1);
    }
    // Appearance is shared by the process, so animations are switched on again for the tests that
    // follow.
    Appearance::shared().applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true);
}

} // namespace
