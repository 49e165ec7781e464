// A part's Tab order kept to the order it is drawn in: controls made after the rest (a row that loaded, a
// field's box rebuilt) come where they stand, and Tab and Shift+Tab walk them both ways, fields with their
// boxes and text areas with their viewports, without a trap.

#include "design/TabOrder.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/TextArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

void keyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

class TabOrder : public ::testing::Test {
protected:
    // The window: a button before the part, the part, a button after it; `part` starts with one button.
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        before = new MButton(QStringLiteral("Before"));
        part = new QWidget;
        partColumn = new QVBoxLayout(part);
        top = new MButton(QStringLiteral("Top"));
        partColumn->addWidget(top);
        after = new MButton(QStringLiteral("After"));
        column->addWidget(before);
        column->addWidget(part);
        column->addWidget(after);
        window.resize(400, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // What Tab (or Shift+Tab) reaches from `from`, `steps` times over: the focus widgets' names.
    QStringList walk(QWidget* from, bool ahead, int steps) {
        from->setFocus(Qt::TabFocusReason);
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            keyToFocus(ahead ? Qt::Key_Tab : Qt::Key_Backtab, ahead ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            const auto* button = qobject_cast<QAbstractButton*>(now);
            names << (!now ? QStringLiteral("-") : button ? button->text() : now->accessibleName());
        }
        return names;
    }

    QWidget window;
    MButton* before = nullptr;
    QWidget* part = nullptr;
    QVBoxLayout* partColumn = nullptr;
    MButton* top = nullptr;
    MButton* after = nullptr;
};

TEST_F(TabOrder, ControlsMadeLaterComeWhereTheyAreDrawn) {
    keepTabsAsDrawn(part);
    // Made after the window's last button, drawn between the part's first button and the window's last.
    auto* name = new InputField;
    name->setAccessibleName(QStringLiteral("Name"));
    name->editor()->setAccessibleName(QStringLiteral("Name"));
    auto* notes = new TextArea;
    notes->editor()->setAccessibleName(QStringLiteral("Notes"));
    auto* save = new MButton(QStringLiteral("Save"));
    partColumn->insertWidget(0, name);
    partColumn->addWidget(notes);
    partColumn->addWidget(save);
    QTest::qWait(50);

    // Round the window both ways: a part left behind where it was made (a text area's viewport) would take
    // Shift+Tab back into its field from the window's first control.
    EXPECT_EQ(walk(before, true, 6), (QStringList{"Name", "Top", "Notes", "Save", "After", "Before"}));
    EXPECT_EQ(walk(after, false, 6), (QStringList{"Save", "Notes", "Top", "Name", "Before", "After"}));
}

TEST_F(TabOrder, APartBuiltAgainKeepsItsPlace) {
    keepTabsAsDrawn(part);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        auto* first = new MButton(QStringLiteral("First"));
        auto* second = new MButton(QStringLiteral("Second"));
        line->addWidget(first);
        line->addWidget(second);
        if (QLayoutItem* old = partColumn->count() > 1 ? partColumn->takeAt(1) : nullptr) {
            delete old->widget();
            delete old;
        }
        partColumn->addWidget(row);
        QTest::qWait(50);
        EXPECT_EQ(walk(before, true, 5), (QStringList{"Top", "First", "Second", "After", "Before"}));
        EXPECT_EQ(walk(after, false, 5), (QStringList{"Second", "First", "Top", "Before", "After"}));
    }
}

} // namespace
