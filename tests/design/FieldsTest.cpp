/*
 * Exercises the form controls: a labelled wrapper with a note line, one-line and multi-line text
 * boxes, a drop-down and an on/off switch. The tests build real widgets, drive them through
 * setters, focus changes or simulated mouse and keyboard input, and read the result from getters,
 * geometry, signal spies or the accessibility data. Where focus matters, the window is shown and
 * made active first, because Qt gives keyboard focus only inside the active window.
 */
#include "design/Field.h"
#include "design/InputField.h"
#include "design/MSwitch.h"
#include "design/SelectField.h"
#include "design/TextArea.h"
#include "design/TokenLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// A non-empty error wins over the help text. An empty string counts as absent for both, so an
// empty error falls back to "Help", and empty help with an empty error leaves no note at all
// rather than a blank one.
TEST(Field, errorTakesTheHelpLinesPlace) {
    struct Case {
        std::optional<QString> help;
        std::optional<QString> error;
        std::optional<QString> shown;
        bool isError;
    };
    const Case cases[] = {
        {QStringLiteral("Help"), QStringLiteral("Wrong"), QStringLiteral("Wrong"), true},
        {QStringLiteral("Help"), QStringLiteral(""), QStringLiteral("Help"), false},
        {QStringLiteral("Help"), std::nullopt, QStringLiteral("Help"), false},
        {QStringLiteral(""), QStringLiteral(""), std::nullopt, false},
        {std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        Field field(QStringLiteral("Name"), new QWidget, c.help, c.error);
        EXPECT_EQ(field.noteText(), c.shown);
        EXPECT_EQ(field.showsError(), c.isError);
    }
}

TEST(Field, anEmptyLabelStillTakesItsPlace) {
    // A null QString still fills the optional, so the label item exists at index 0 and the content
    // sits at 1. Only std::nullopt drops the label, which moves the content up to 0.
    Field empty(QString(), new QWidget);
    ASSERT_NE(empty.labelItem(), nullptr);
    EXPECT_EQ(empty.layout()->indexOf(empty.labelItem()), 0);
    EXPECT_EQ(empty.layout()->indexOf(empty.content()), 1);
    Field absent(std::nullopt, new QWidget);
    EXPECT_EQ(absent.labelItem(), nullptr);
    EXPECT_EQ(absent.layout()->indexOf(absent.content()), 0);
}

TEST(InputField, focusTurnsTheBorderAndReturnSubmits) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new InputField(QStringLiteral("Email"));
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(field->height(), 38);
    // Activating a window may already have focused one of its children, so focus is parked on the
    // other editor to start from a known state.
    other->setFocus();
    EXPECT_FALSE(field->isFocusedLook());
    field->editor()->setFocus();
    EXPECT_TRUE(field->isFocusedLook());
    // The spy covers the typing as well as the Return key: a count of 1 shows that the five typed
    // characters submit nothing by themselves.
    QSignalSpy submits(field, &InputField::submitted);
    QTest::keyClicks(field->editor(), QStringLiteral("a@b.c"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("a@b.c"));
    other->setFocus();
    EXPECT_FALSE(field->isFocusedLook());
    InputField secure(QString(), true);
    EXPECT_EQ(secure.editor()->echoMode(), QLineEdit::Password);
}

// The field is never disabled itself; it has to react to the enabled state that Qt passes down
// from its parent.
TEST(InputField, aDisabledContainerFadesTheField) {
    QWidget container;
    auto* field = new InputField(QString(), false, &container);
    container.setEnabled(false);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(field->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.6);
    container.setEnabled(true);
    // The effect is removed, not set to full opacity. Qt deletes a replaced effect, so the pointer
    // is read from the field again and `effect` must not be used from here on.
    EXPECT_EQ(field->graphicsEffect(), nullptr);
}

// A long value too wide for its field shows its start ("https://…"), as an address is read.
TEST(InputField, aLongValueShowsItsStart) {
    InputField field;
    field.resize(120, field.sizeHint().height());
    field.show();
    field.setText(QStringLiteral("https://www.example.com/people/ana-lovelace/profile"));
    QCoreApplication::processEvents();
    // QLineEdit leaves the cursor at the end after setText and scrolls to it, which would show the
    // tail of the address. The cursor must therefore be moved back to 0, and its rectangle near
    // the left edge confirms that the view followed.
    EXPECT_EQ(field.editor()->cursorPosition(), 0);
    EXPECT_LT(field.editor()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 20);
}

// A minimum height of 0 still yields more than three lines of 15 pixels, while a minimum of 200
// exceeds that floor and becomes the exact hint. The seven short lines grow the area through their
// line breaks, not through wrapping. A third argument of true makes the area expand vertically.
TEST(TextArea, atLeastThreeLinesAndMinHeightAndGrowsWithText) {
    TextArea area(QStringLiteral("Notes"), 0);
    area.resize(300, area.sizeHint().height());
    const int three = area.sizeHint().height();
    EXPECT_GT(three, 3 * 15);
    TextArea tall(QStringLiteral("Notes"), 200);
    EXPECT_EQ(tall.sizeHint().height(), 200);
    area.show();
    area.setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    QApplication::processEvents();
    EXPECT_GT(area.sizeHint().height(), three);
    TextArea filling(QString(), 80, true);
    EXPECT_EQ(filling.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST(TextArea, aTapInsideTheBorderFocusesIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new TextArea;
    auto* input = new InputField(QStringLiteral("Name"));
    auto* other = new QLineEdit;
    layout->addWidget(area);
    layout->addWidget(input);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    // On the padding, off the editor's own line.
    for (FieldBox* box : std::initializer_list<FieldBox*>{area, input}) {
        // Focus is taken away on each pass, so that a box cannot succeed on focus left from an
        // earlier step.
        other->setFocus();
        QWidget* editor = box == area ? static_cast<QWidget*>(area->editor()) : input->editor();
        // Guards the premise: if the editor covered this point, the click would no longer test how
        // the box hands focus to its editor.
        ASSERT_FALSE(editor->geometry().contains(QPoint(4, 4)));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(editor->hasFocus()) << box->metaObject()->className();
        EXPECT_TRUE(box->isFocusedLook()) << box->metaObject()->className();
        // The editor itself stays in the Tab chain.
        EXPECT_TRUE(editor->focusPolicy() & Qt::TabFocus) << box->metaObject()->className();
    }
}

// Value 2 occurs twice and the earlier entry, "Two", is shown. A value without an option, such as
// 3, gives an empty label and not the previous one.
TEST(SelectField, faceShowsTheFirstMatchingLabel) {
    SelectField select({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}, {2, QStringLiteral("Deux")}},
                       2);
    EXPECT_EQ(select.currentLabel(), QStringLiteral("Two"));
    select.setValue(3);
    EXPECT_EQ(select.currentLabel(), QString());
    // Created after setValue(3), so it counts just the change from 3 to 1. A change made in code
    // is signalled too.
    QSignalSpy changes(&select, &SelectField::valueChanged);
    select.setValue(1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(select.height(), 38);
    SelectField small({}, {}, true);
    EXPECT_EQ(small.height(), 30);
}

// When the caller has set a name, the current choice goes into the accessible description instead.
// Resetting the options must keep that arrangement as well.
TEST(SelectField, aNameGivenByItsCallerOutlastsEveryChoice) {
    const QList<SelectOption> zones = {{QStringLiteral("auto"), QStringLiteral("Automatic")},
                                       {QStringLiteral("Europe/Oslo"), QStringLiteral("Oslo")}};
    SelectField named(zones, QStringLiteral("auto"));
    named.setAccessibleName(QStringLiteral("Time zone"));
    named.setValue(QStringLiteral("Europe/Oslo"));
    EXPECT_EQ(named.accessibleName(), QStringLiteral("Time zone"));
    EXPECT_EQ(named.accessibleDescription(), QStringLiteral("Oslo"));
    named.setOptions(zones);
    named.setValue(QStringLiteral("auto"));
    EXPECT_EQ(named.accessibleName(), QStringLiteral("Time zone"));
    EXPECT_EQ(named.accessibleDescription(), QStringLiteral("Automatic"));
    // Without a name of its own the field is named by its choice.
    SelectField unnamed(zones, QStringLiteral("auto"));
    EXPECT_EQ(unnamed.accessibleName(), QStringLiteral("Automatic"));
    // The name the field gave itself must not be mistaken for one set by a caller, or it would
    // stay at "Automatic" here.
    unnamed.setValue(QStringLiteral("Europe/Oslo"));
    EXPECT_EQ(unnamed.accessibleName(), QStringLiteral("Oslo"));
}

TEST(MSwitch, tapFlipsAndAssistiveTechnologiesReadOnOrOff) {
    MSwitch sw(QStringLiteral("Chime"));
    sw.show();
    EXPECT_EQ(sw.size(), QSize(40, 24));
    QSignalSpy toggles(&sw, &QAbstractButton::toggled);
    // Queried once and kept: the later reads go through the same interface, so it must report the
    // live state and not a copy from this moment.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&sw);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Chime"));
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_TRUE(a11y->state().checkable);
    QTest::mouseClick(&sw, Qt::LeftButton);
    // The checked state and the signal change with the click itself. The knob's position alone
    // lags behind, so it is the one thing waited for below.
    EXPECT_TRUE(sw.isChecked());
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_TRUE(a11y->state().checked);
    // The knob slides to its end; under load its last frame may come late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sw.knobProgress() == 1.0; }, 5000)) << sw.knobProgress();
    // Toggling through the accessibility action must reach the same state as a click, here turning
    // the switch off again.
    a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(sw.isChecked());
}

} // namespace
