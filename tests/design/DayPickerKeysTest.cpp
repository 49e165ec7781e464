// The day picker by keyboard alone: a Tab stop that Return or Space opens on its day, one stop for the
// days in the grid walked with the arrows, a pick by Return or Space, and the focus back on the picker
// with its ring; and the chosen day read by a screen reader.

#include "design/DayPicker.h"
#include "design/FocusRing.h"
#include "design/MButton.h"
#include "design/MonthGrid.h"
#include "design/Popover.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

class DayPickerKeys : public ::testing::Test {
protected:
    void SetUp() override {
        FocusRing::shared();
        auto* column = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        before->setAccessibleName(QStringLiteral("Before"));
        field = new DateField("2026-03-14", QStringLiteral("Pick a day"), QString("2026-03-02"), std::nullopt,
                              false, &window);
        field->setTodayProvider([] { return QStringLiteral("2026-03-13"); });
        after = new QLineEdit(&window);
        after->setAccessibleName(QStringLiteral("After"));
        column->addWidget(before);
        column->addWidget(field);
        column->addWidget(after);
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
    }

    // The widget with the keyboard's focus, wherever it is.
    static QWidget* focused() { return QApplication::focusWidget(); }

    // Presses `key` where the focus is.
    static void press(Qt::Key key) {
        QWidget* at = focused();
        ASSERT_TRUE(at);
        QTest::keyClick(at, key);
    }

    QWidget window;
    QLineEdit* before = nullptr;
    DateField* field = nullptr;
    QLineEdit* after = nullptr;
};

} // namespace

TEST_F(DayPickerKeys, ArrowsMoveByDayAndWeekAndReturnOrSpacePicks) {
    ASSERT_EQ(focused(), field);
    struct Case {
        const char* name;
        Qt::Key open;
        std::vector<Qt::Key> moves;
        Qt::Key pick;
        QString picked;
    };
    // From 14 March: a day either way, a week either way, across into April and back, and never before the
    // earliest day, 2 March.
    const Case cases[] = {
        {"right and return", Qt::Key_Return, {Qt::Key_Right}, Qt::Key_Return, "2026-03-15"},
        {"left and space", Qt::Key_Space, {Qt::Key_Left, Qt::Key_Left}, Qt::Key_Space, "2026-03-12"},
        {"down a week", Qt::Key_Return, {Qt::Key_Down}, Qt::Key_Return, "2026-03-21"},
        {"up a week, held at the earliest day",
         Qt::Key_Return,
         {Qt::Key_Up, Qt::Key_Up, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
          Qt::Key_Left},
         Qt::Key_Return,
         "2026-03-02"},
        {"into the next month",
         Qt::Key_Return,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
         Qt::Key_Return,
         "2026-04-04"},
    };
    QString value = field->value();
    for (const Case& c : cases) {
        field->setValue("2026-03-14");
        ASSERT_EQ(focused(), field) << c.name;
        press(c.open);
        ASSERT_TRUE(field->isOpen()) << c.name;
        MonthGrid* grid = field->grid();
        ASSERT_EQ(focused(), grid->anchorCell()) << c.name << ": the grid opens with the focus on its day";
        for (Qt::Key move : c.moves)
            press(move);
        press(c.pick);
        EXPECT_FALSE(field->isOpen()) << c.name;
        EXPECT_EQ(field->value(), c.picked) << c.name;
        EXPECT_EQ(focused(), field) << c.name << ": the focus is back on the picker";
        EXPECT_EQ(FocusRing::shared().target(), field) << c.name << ": with its ring";
    }

    // Across a month: the shown month follows the day.
    field->setValue("2026-03-30");
    press(Qt::Key_Return);
    MonthGrid* grid = field->grid();
    press(Qt::Key_Down);
    EXPECT_EQ(grid->titleButton()->text(), "April 2026");
    EXPECT_EQ(grid->anchorCell()->accessibleName(), "Monday 6 April");
    EXPECT_EQ(focused(), grid->anchorCell());
    EXPECT_EQ(FocusRing::shared().target(), grid->anchorCell());
    press(Qt::Key_PageUp);
    EXPECT_EQ(grid->titleButton()->text(), "March 2026");
    EXPECT_EQ(focused(), grid->anchorCell());
    // Escape closes without a choice, and gives the focus back too.
    press(Qt::Key_Escape);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(field->value(), "2026-03-30");
    EXPECT_EQ(focused(), field);
    EXPECT_EQ(FocusRing::shared().target(), field);
}

// In the open grid, the days are one stop between the header and the footer, in both directions.
TEST_F(DayPickerKeys, TheDaysAreOneTabStop) {
    press(Qt::Key_Return);
    MonthGrid* grid = field->grid();
    ASSERT_TRUE(grid);
    QWidget* day = grid->anchorCell();
    ASSERT_EQ(focused(), day);
    int days = 0;
    QList<QWidget*> walk;
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        walk.append(focused());
        days += grid->dayCells().contains(static_cast<QAbstractButton*>(focused()));
        if (focused() == day)
            break;
    }
    EXPECT_EQ(days, 1) << "one day cell in a whole round of Tab";
    EXPECT_EQ(walk.last(), day);
    EXPECT_LE(walk.size(), 6) << "the title, two arrows, Today, and the day";
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), grid->nextButton()) << "Shift+Tab goes from the day to the header's last arrow";
    press(Qt::Key_Escape);
}

// Its value is the chosen day in words, and follows a change.
TEST_F(DayPickerKeys, AScreenReaderReadsTheChosenDay) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Value), "Tomorrow");
    field->setValue("2026-03-13");
    EXPECT_EQ(read->text(QAccessible::Value), "Today");
    field->setValue(QString());
    EXPECT_EQ(read->text(QAccessible::Value), "");

    // A picker with a label of its own, named by its caller, carries its day the same way.
    auto* label = new QWidget;
    DayPicker picker(label, "2026-03-16");
    picker.setTodayProvider([] { return QStringLiteral("2026-03-13"); });
    picker.setAccessibleName(QStringLiteral("Day it happened"));
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&picker);
    EXPECT_EQ(plain->text(QAccessible::Name), "Day it happened");
    EXPECT_EQ(plain->text(QAccessible::Value), "Monday 16 March");
    EXPECT_EQ(plain->text(QAccessible::Description), "Monday 16 March");
    EXPECT_TRUE(plain->actionInterface() &&
                plain->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}
