// The entry page by keyboard alone in the app's real main window under Xvfb, against nolvar-service, with
// what a screen reader reads of the focus taken from the accessibility bus (AT-SPI): each text a writer can
// edit is reached with Tab and read as a push button named by its text, Return or Space opens its editor,
// and Escape gives the focus back to the same text, again a stop with its ring.

#include "brain/entry/EntryKeysFixture.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/FreeText.h"
#include "brain/views/ProjectBlank.h"
#include "design/FocusRing.h"
#include "design/MButton.h"
#include "design/RunLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <string>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

using namespace nolvar::test::entrykeys;

TEST_F(EntryKeys, EachEditableTextIsAButtonThatTheKeysOpenAndGetBackTo) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();
    ASSERT_FALSE(memory.keyTakeaways.isEmpty());

    struct Case {
        const char* what;
        std::function<QWidget*()> stop;
        std::function<QString()> name;
        Qt::Key opens;
    };
    const auto display = [this](FreeText* (EntryPage::*text)() const) {
        return [this, text]() -> QWidget* {
            FreeText* block = page() ? (page()->*text)() : nullptr;
            return block ? block->display() : nullptr;
        };
    };
    const auto point = [this](PointsEditor* (EntryPage::*points)() const) {
        return [this, points]() -> QWidget* { return page() ? firstPoint((page()->*points)()) : nullptr; };
    };
    const auto pointName = [](const std::function<QWidget*()>& stop) {
        return [stop] {
            auto* text = qobject_cast<PointText*>(stop());
            return text ? text->shownText() : QString();
        };
    };
    const Case cases[] = {
        {"title", display(&EntryPage::titleText), [&] { return memory.title; }, Qt::Key_Return},
        {"summary", display(&EntryPage::summaryText), [&] { return memory.summary; }, Qt::Key_Space},
        {"analysis",
         [this]() -> QWidget* { return page() ? page()->column()->findChild<AnalysisView*>() : nullptr; },
         [] { return QStringLiteral("Analysis"); }, Qt::Key_Return},
        {"decision", point(&EntryPage::decisions), pointName(point(&EntryPage::decisions)), Qt::Key_Space},
        {"action point", point(&EntryPage::actionPoints), pointName(point(&EntryPage::actionPoints)),
         Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(spinUntil([&] { return c.stop() && c.stop()->isVisible(); }));
        const QString name = c.name();
        ASSERT_FALSE(name.isEmpty());
        ASSERT_TRUE(tabTo(c.stop)) << "Tab never reaches it";
        FocusRead read = readFocus();
        ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
        EXPECT_EQ(read.role, "push button");
        EXPECT_EQ(read.name, name);
        EXPECT_TRUE(read.focused);

        QTest::keyClick(QApplication::focusWidget(), c.opens);
        QTextEdit* editor = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
            return editor && editor->isVisible() && shown->column()->isAncestorOf(editor);
        })) << "the key opened no editor";
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus == c.stop() && focus->isVisible();
        })) << "the focus did not come back to the text";
        EXPECT_EQ(FocusRing::shared().target(), QApplication::focusWidget()) << "no ring on the text";
        read = readFocus();
        ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
        EXPECT_EQ(read.role, "push button");
        EXPECT_EQ(read.name, name);
        EXPECT_TRUE(read.focused);
    }
    EXPECT_EQ(shown->model()->memory().title, memory.title) << "Escape saved something";
    EXPECT_EQ(shown->model()->memory().keyTakeaways, memory.keyTakeaways);
    EXPECT_EQ(shown->model()->memory().decisions, memory.decisions);
}

// Each text a writer can edit, reached with Tab, takes what is typed on it: the first character begins the
// edit and lands in it with every one after, a space among them, and Escape then leaves the text as it was.
TEST_F(EntryKeys, EveryCharacterTypedOnATextLandsInItsEdit) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();
    ASSERT_FALSE(memory.keyTakeaways.isEmpty());
    ASSERT_FALSE(memory.decisions.isEmpty());

    struct Case {
        const char* what;
        std::function<QWidget*()> stop;
        QString value;
        std::string typed;
    };
    const auto display = [this](FreeText* (EntryPage::*text)() const) {
        return [this, text]() -> QWidget* {
            FreeText* block = page() ? (page()->*text)() : nullptr;
            return block ? block->display() : nullptr;
        };
    };
    const Case cases[] = {
        {"title", display(&EntryPage::titleText), memory.title, "Hello world"},
        {"summary", display(&EntryPage::summaryText), memory.summary, ", and more"},
        // Its editor comes with the page built again: what is typed meanwhile waits for it.
        {"analysis",
         [this]() -> QWidget* { return page() ? page()->column()->findChild<AnalysisView*>() : nullptr; },
         memory.keyTakeaways, "Hello world"},
        {"decision", [this]() -> QWidget* { return page() ? firstPoint(page()->decisions()) : nullptr; },
         memory.decisions.value(0), "Hello world"},
    };
    QWindow* keys = window->windowHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(spinUntil([&] { return c.stop() && c.stop()->isVisible(); }));
        ASSERT_TRUE(tabTo(c.stop)) << "Tab never reaches it";
        for (const char letter : c.typed)
            QTest::keyClick(keys, letter);
        const QString expected = c.value + QString::fromStdString(c.typed);
        QTextEdit* editor = nullptr;
        const bool landed = spinUntil([&] {
            editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
            return editor && shown->column()->isAncestorOf(editor) && editor->toPlainText() == expected;
        });
        EXPECT_TRUE(landed) << "the edit holds \""
                            << (editor ? editor->toPlainText().toStdString() : std::string("no editor"))
                            << "\"";
        if (!editor)
            continue;
        QTest::keyClick(keys, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus == c.stop() && focus->isVisible();
        })) << "the focus did not come back to the text";
    }
    EXPECT_EQ(shown->model()->memory().title, memory.title) << "Escape saved something";
    EXPECT_EQ(shown->model()->memory().summary, memory.summary);
    EXPECT_EQ(shown->model()->memory().keyTakeaways, memory.keyTakeaways);
    EXPECT_EQ(shown->model()->memory().decisions, memory.decisions);
}

// Space on a text a writer can edit presses it, as it presses a button: its edit opens holding the text as
// it was, no space typed into it, and what is typed next lands after it, the edit's spaces too.
TEST_F(EntryKeys, SpaceOnATextOpensItsEditAndTypesNothing) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();
    ASSERT_FALSE(memory.keyTakeaways.isEmpty());
    ASSERT_FALSE(memory.decisions.isEmpty());

    struct Case {
        const char* what;
        std::function<QWidget*()> stop;
        QString value;
    };
    const auto display = [this](FreeText* (EntryPage::*text)() const) {
        return [this, text]() -> QWidget* {
            FreeText* block = page() ? (page()->*text)() : nullptr;
            return block ? block->display() : nullptr;
        };
    };
    const Case cases[] = {
        {"title", display(&EntryPage::titleText), memory.title},
        {"summary", display(&EntryPage::summaryText), memory.summary},
        // Its editor comes with the page built again.
        {"analysis",
         [this]() -> QWidget* { return page() ? page()->column()->findChild<AnalysisView*>() : nullptr; },
         memory.keyTakeaways},
        {"decision", [this]() -> QWidget* { return page() ? firstPoint(page()->decisions()) : nullptr; },
         memory.decisions.value(0)},
    };
    QWindow* keys = window->windowHandle();
    const auto editorHolding = [&](const QString& text) {
        auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        return editor && shown->column()->isAncestorOf(editor) && editor->toPlainText() == text;
    };
    const auto holds = [&] {
        auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        return editor ? editor->toPlainText().toStdString() : std::string("no editor");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(spinUntil([&] { return c.stop() && c.stop()->isVisible(); }));
        ASSERT_TRUE(tabTo(c.stop)) << "Tab never reaches it";
        QTest::keyClick(keys, Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] { return editorHolding(c.value); }))
            << "the edit holds \"" << holds() << "\"";
        // Nothing typed late either.
        QTest::qWait(200);
        EXPECT_TRUE(editorHolding(c.value)) << "the edit holds \"" << holds() << "\"";
        for (const char letter : std::string("a b"))
            QTest::keyClick(keys, letter);
        EXPECT_TRUE(spinUntil([&] { return editorHolding(c.value + "a b"); }))
            << "the edit holds \"" << holds() << "\"";
        QTest::keyClick(keys, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus == c.stop() && focus->isVisible();
        })) << "the focus did not come back to the text";
    }
    EXPECT_EQ(shown->model()->memory().title, memory.title) << "Escape saved something";
    EXPECT_EQ(shown->model()->memory().summary, memory.summary);
    EXPECT_EQ(shown->model()->memory().keyTakeaways, memory.keyTakeaways);
    EXPECT_EQ(shown->model()->memory().decisions, memory.decisions);
}

// A title renamed from the keyboard is saved on Return, and the keys stay on the new title once the page
// is built again from the service's reply.
TEST_F(EntryKeys, ATitleRenamedByKeyboardKeepsTheFocus) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const auto title = [this]() -> QWidget* {
        return page() && page()->titleText() ? page()->titleText()->display() : nullptr;
    };
    ASSERT_TRUE(tabTo(title));
    QWidget* before = title();
    QTest::keyClick(before, Qt::Key_Return);
    QTextEdit* editor = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (editor = qobject_cast<QTextEdit*>(QApplication::focusWidget())); }));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Beta launch plan");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return shown->model()->memory().title == "Beta launch plan"; }, 10000));
    ASSERT_TRUE(spinUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus == title() && focus->isVisible();
    })) << "the keys left the title";
    shootBoth("entry", "title-focused", 300);
    const FocusRead read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.role, "push button");
    EXPECT_EQ(read.name, "Beta launch plan");
}

// Opened, the page gives the keys to its first control, "Brain", with its ring, and they stay there while
// the page is built again.
TEST_F(EntryKeys, ThePageOpensWithTheKeysOnItsFirstControl) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(spinUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus == shown->backButton() && focus->isVisible();
    })) << "the keys are on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(FocusRing::shared().target(), shown->backButton()) << "no ring on it";
    const FocusRead read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.role, "push button");
    EXPECT_EQ(read.name, "Brain");
    EXPECT_TRUE(read.focused);
}

// An action point edited, Return (a new empty point opens under it), then Escape: only the new point goes;
// the edit is sent and the keys come back to the edited point.
TEST_F(EntryKeys, EscapeAfterReturnInAnActionPointKeepsTheEdit) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const QList<ActionItem> before = shown->model()->memory().actionItems;
    ASSERT_FALSE(before.isEmpty());
    const QString edited = before[0].task + " today";
    const auto point = [this]() -> PointText* {
        return page() ? firstPoint(page()->actionPoints()) : nullptr;
    };
    ASSERT_TRUE(tabTo(point)) << "Tab never reaches the first action point";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTextEdit* editor = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (editor = qobject_cast<QTextEdit*>(QApplication::focusWidget())); }));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, " today");
    QTest::keyClick(editor, Qt::Key_Return);
    QTextEdit* added = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        added = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        return added && added != editor && added->toPlainText().isEmpty();
    })) << "Return opened no new point";
    FocusRead read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.name, "Action point");

    QTest::keyClick(added, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil(
        [&] {
            const QList<ActionItem> now = shown->model()->memory().actionItems;
            return now.size() == before.size() && now[0].task == edited;
        },
        10000))
        << "the edit was not sent";
    ASSERT_TRUE(spinUntil([&] {
        auto* focus = qobject_cast<PointText*>(QApplication::focusWidget());
        return focus && focus == point() && focus->isVisible() && focus->shownText().startsWith(edited);
    })) << "the keys did not come back to the edited point";
    read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.role, "push button");
    EXPECT_TRUE(read.name.startsWith(edited)) << read.name.toStdString();
    EXPECT_TRUE(read.focused);
    EXPECT_EQ(shown->model()->memory().actionItems.size(), before.size()) << "the empty point was kept";
}

// The points are built again whenever the keys leave a point's field: keys moved from it to another control
// of the list stay on that control through the rebuild and through the saved list coming back. Shift+Tab
// from an action point whose owner was changed goes to its own tick, "Mark done", and the keys are still
// there, heard there, once the change is saved and the page has the list back: not on the point's text.
TEST_F(EntryKeys, KeysMovedWithinThePointsStayThroughTheirRebuild) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const auto tick = [this]() -> QWidget* {
        if (!page() || !page()->actionPoints())
            return nullptr;
        for (QAbstractButton* button : page()->actionPoints()->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->accessibleName() == "Mark done")
                return button;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return tick() != nullptr; }, 10000)) << "no action point is a task";
    // The point's text beside the tick.
    const auto text = [&]() -> QWidget* {
        QWidget* mark = tick();
        QWidget* row = mark ? mark->parentWidget() : nullptr;
        for (PointText* point : row ? row->findChildren<PointText*>() : QList<PointText*>())
            if (point->isVisible())
                return point;
        return nullptr;
    };
    ASSERT_TRUE(tabTo(text)) << "Tab never reaches the ticked point";
    const QString task = static_cast<PointText*>(text())->shownText();
    QWindow* keys = window->windowHandle();
    QTest::keyClick(keys, Qt::Key_Return);
    QTextEdit* editor = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (editor = qobject_cast<QTextEdit*>(QApplication::focusWidget())); }));
    // Its owner changed (its text kept, so it stays the task's), then Shift+Tab back over its text to its
    // tick.
    QTest::keyClick(keys, Qt::Key_Tab);
    ASSERT_TRUE(spinUntil([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == "Owner";
    })) << "Tab from the point's text went to no owner";
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClick(keys, 'o');
    const int saves = shown->model()->memory().actionItems.size();
    QTest::keyClick(keys, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == editor; }));
    QTest::keyClick(keys, Qt::Key_Tab, Qt::ShiftModifier);
    // Saved, and the page's list back from the service.
    ASSERT_TRUE(spinUntil(
        [&] {
            const QList<ActionItem> now = shown->model()->memory().actionItems;
            return std::any_of(now.cbegin(), now.cend(),
                               [&](const ActionItem& item) { return item.owner.endsWith("o"); });
        },
        10000))
        << "the owner was not saved";
    ASSERT_EQ(shown->model()->memory().actionItems.size(), saves);
    const auto onTick = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus == tick();
    };
    const auto where = [] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* read = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        return read ? std::string(focus->metaObject()->className()) + " " +
                          read->text(QAccessible::Name).toStdString()
                    : std::string("nothing");
    };
    EXPECT_TRUE(spinUntil(onTick, 5000))
        << "the keys are on " << where() << ", not the tick of " << task.toStdString();
    const FocusRead read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.role, "push button");
    EXPECT_EQ(read.name, "Mark done");
    EXPECT_TRUE(read.focused);
    EXPECT_TRUE(onTick()) << "the keys went on to " << where();
}

// The project field, opened from the keyboard and left with Return, saves the project and gives the keys
// back to the project, now read with its name.
TEST_F(EntryKeys, ReturnInTheProjectFieldGivesTheKeysBackToTheProject) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const auto project = [this]() -> QWidget* {
        ProjectBlank* found = page() ? page()->column()->findChild<ProjectBlank*>() : nullptr;
        return found && found->isVisible() ? found : nullptr;
    };
    ASSERT_TRUE(tabTo(project)) << "Tab never reaches the project";
    FocusRead read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.role, "push button");
    EXPECT_EQ(read.name, "Project");
    // The keys go through the window to whatever has the focus as each arrives, as the keyboard's do: the
    // Return that ends the edit comes down in the field and up on the project.
    QWindow* keys = window->windowHandle();
    QTest::keyClick(keys, Qt::Key_Return);
    // The page is built again around it once the project is handed in.
    QPointer<QLineEdit> field;
    ASSERT_TRUE(spinUntil([&] { return (field = qobject_cast<QLineEdit*>(QApplication::focusWidget())); }));
    for (const char letter : std::string("Launch"))
        QTest::keyClick(keys, letter);
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return shown->model()->memory().project == "Launch"; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !field || !field->isVisible(); })) << "the field opened again";
    ASSERT_TRUE(spinUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        auto* blank = qobject_cast<ProjectBlank*>(focus);
        return blank && blank == project() && blank->value() == "Launch";
    })) << "the keys did not come back to the project";
    EXPECT_EQ(FocusRing::shared().target(), QApplication::focusWidget()) << "no ring on the project";
    read = readFocus();
    ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
    EXPECT_EQ(read.role, "push button");
    EXPECT_EQ(read.name, "Project: Launch");
    EXPECT_TRUE(read.focused);
}
