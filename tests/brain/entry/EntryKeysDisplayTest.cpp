// The entry page by keyboard alone in the app's real main window under Xvfb, against nolvar-service, with
// what a screen reader reads of the focus taken from the accessibility bus (AT-SPI): each text a writer can
// edit is reached with Tab and read as a push button named by its text, Return or Space opens its editor,
// and Escape gives the focus back to the same text, again a stop with its ring.

#include "brain/FocusOnBus.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/EditStop.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/FreeText.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/PointText.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "brain/views/VoiceName.h"
#include "design/FocusRing.h"
#include "design/MButton.h"
#include "design/RunLabel.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

const char* const plannedSeance = "Ana: Welcome to the planning séance.\n"
                                  "Ben: We agree to ship the beta in May.\n"
                                  "Ana: I will send the deck to the team.\n"
                                  "Ben: Thanks, that is all for today.";

PointText* firstPoint(PointsEditor* points) {
    if (!points)
        return nullptr;
    for (PointText* text : points->findChildren<PointText*>())
        if (text->isVisible())
            return text;
    return nullptr;
}

// Hands `event` to the focus as a platform input method does: only a focus that takes input methods gets
// it; elsewhere the keys go on as keys.
void sendFromInputMethod(QInputMethodEvent& event) {
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    if (query.value(Qt::ImEnabled).toBool())
        QCoreApplication::sendEvent(focus, &event);
}

// The shown line of the analysis whose text is at least `length` long.
RunLabel* analysisLine(EntryPage* page, int length) {
    AnalysisView* view = page ? page->column()->findChild<AnalysisView*>() : nullptr;
    return view ? shownChild<RunLabel>(view,
                                       [length](RunLabel* line) { return line->text().size() >= length; })
                : nullptr;
}

} // namespace

class EntryKeys : public ServiceWindowFixture {
protected:
    void SetUp() override {
        device = "tests";
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    EntryPage* page() const { return shownScreen<EntryPage>(); }

    // A séance kept and summarised: a title, a summary, an analysis, decisions and action points.
    EntryPage* summarisedSeance() {
        const QString id = openKeptSeance(plannedSeance);
        if (id.isEmpty())
            return nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                return page() && page()->model()->id() == id && !page()->model()->pending() &&
                       page()->summaryText() && page()->decisions() && page()->actionPoints();
            },
            30000));
        return page();
    }

    // Presses Tab from the page's first control until `target` has the focus; false when it never does.
    bool tabTo(const std::function<QWidget*()>& target) { return tabUntil(page()->backButton(), target); }

    // The editor of the page that has the keys; null when none has them.
    QTextEdit* editorWithKeys() const {
        auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        return editor && page() && page()->column()->isAncestorOf(editor) ? editor : nullptr;
    }

    // Escape in the editor that has the keys, and waits until none has them.
    void escapeEdit() {
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !editorWithKeys(); })) << "the edit did not end";
    }
};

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
// edit and lands in it with every one after, a leading space too, and Escape then leaves the text as it was.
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
        {"summary", display(&EntryPage::summaryText), memory.summary, " and more"},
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
    QLineEdit* field = nullptr;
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

// An accented letter from a dead key or a compose sequence, and what an input method composes, typed on a
// text that has the keys begin its edit and land in it as they were made, after the text.
TEST_F(EntryKeys, AccentsAndComposedTextTypedOnATextLandInItsEdit) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();
    ASSERT_FALSE(memory.keyTakeaways.isEmpty());
    ASSERT_FALSE(memory.decisions.isEmpty());
    // Dead keys of the US international layout, and Right Alt as the Compose key.
    const bool throughX = !QStandardPaths::findExecutable("xdotool").isEmpty() &&
                          runXTool("setxkbmap", {"-layout", "us", "-variant", "intl", "-option", "",
                                                 "-option", "compose:ralt"});

    struct Case {
        const char* what;
        std::function<QWidget*()> stop;
        QString value;
        std::function<void()> type;
        QString lands;
        bool keysThroughX;
    };
    const auto display = [this](FreeText* (EntryPage::*text)() const) {
        return [this, text]() -> QWidget* {
            FreeText* block = page() ? (page()->*text)() : nullptr;
            return block ? block->display() : nullptr;
        };
    };
    const auto analysis = [this]() -> QWidget* {
        return page() ? page()->column()->findChild<AnalysisView*>() : nullptr;
    };
    const auto keys = [](const QStringList& names) {
        return [names] { EXPECT_TRUE(runXTool("xdotool", QStringList{"key", "--delay", "30"} + names)); };
    };
    const auto composed = [](const QString& preedit, const QString& commit) {
        return [preedit, commit] {
            if (!preedit.isEmpty()) {
                QInputMethodEvent composing(preedit, {});
                sendFromInputMethod(composing);
            }
            QInputMethodEvent done;
            done.setCommitString(commit);
            sendFromInputMethod(done);
        };
    };
    const Case cases[] = {
        {"a dead key on the title", display(&EntryPage::titleText), memory.title, keys({"dead_acute", "e"}),
         "é", true},
        {"a compose sequence on the summary", display(&EntryPage::summaryText), memory.summary,
         keys({"Multi_key", "comma", "c"}), "ç", true},
        // Its editor comes with the page built again.
        {"a dead key on the analysis", analysis, memory.keyTakeaways, keys({"dead_diaeresis", "u"}), "ü",
         true},
        {"an input method's word on the analysis", analysis, memory.keyTakeaways, composed("nihon", "日本"),
         "日本", false},
        {"an input method's letter on a decision",
         [this]() -> QWidget* { return page() ? firstPoint(page()->decisions()) : nullptr; },
         memory.decisions.value(0), composed({}, "ñ"), "ñ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.keysThroughX && !throughX) {
            std::cout << "Without xdotool and setxkbmap, not tried: " << c.what << "\n";
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return c.stop() && c.stop()->isVisible(); }));
        ASSERT_TRUE(tabTo(c.stop)) << "Tab never reaches it";
        c.type();
        const QString expected = c.value + c.lands;
        const bool landed =
            spinUntil([&] { return editorWithKeys() && editorWithKeys()->toPlainText() == expected; }, 5000);
        EXPECT_TRUE(landed) << "the edit holds \""
                            << (editorWithKeys() ? editorWithKeys()->toPlainText().toStdString()
                                                 : std::string("no editor"))
                            << "\"";
        if (editorWithKeys())
            escapeEdit();
    }
    if (throughX)
        runXTool("setxkbmap", {"-layout", "us", "-option", ""});
    EXPECT_EQ(shown->model()->memory().title, memory.title) << "Escape saved something";
}

// Keys typed at once after a click on the analysis or the people, while the page is built again with
// their editor, wait for that editor and land in it in the order typed.
TEST_F(EntryKeys, KeysTypedAsABlockOpensForItsEditLandInItInOrder) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();
    ASSERT_FALSE(memory.people.isEmpty());

    struct Case {
        const char* what;
        std::function<QWidget*()> block;
        QString value;
    };
    const Case cases[] = {
        {"analysis",
         [this]() -> QWidget* { return page() ? page()->column()->findChild<AnalysisView*>() : nullptr; },
         memory.keyTakeaways},
        {"people",
         [this]() -> QWidget* { return page() ? EditStop::find(page()->column(), "people") : nullptr; },
         memory.people.join(", ")},
    };
    QWindow* keys = window->windowHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* block = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (block = c.block()) && readyToClick(block); }));
        click(block);
        for (const char letter : std::string("Hello"))
            QTest::keyClick(keys, letter);
        const bool landed = spinUntil(
            [&] { return editorWithKeys() && editorWithKeys()->toPlainText() == c.value + "Hello"; }, 5000);
        EXPECT_TRUE(landed) << "the edit holds \""
                            << (editorWithKeys() ? editorWithKeys()->toPlainText().toStdString()
                                                 : std::string("no editor"))
                            << "\"";
        if (editorWithKeys())
            escapeEdit();
    }
    EXPECT_EQ(shown->model()->memory().keyTakeaways, memory.keyTakeaways) << "Escape saved something";
    EXPECT_EQ(shown->model()->memory().people, memory.people);
}

// Text selected by dragging over a block and typed over is replaced by what is typed, as in a field.
TEST_F(EntryKeys, TextTypedOverADraggedSelectionReplacesIt) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();

    struct Case {
        const char* what;
        std::function<RunLabel*()> line;
        QString value;
    };
    const auto display = [this](FreeText* (EntryPage::*text)() const) {
        return [this, text]() -> RunLabel* {
            FreeText* block = page() ? (page()->*text)() : nullptr;
            return block ? block->display() : nullptr;
        };
    };
    const Case cases[] = {
        {"title", display(&EntryPage::titleText), memory.title},
        {"summary", display(&EntryPage::summaryText), memory.summary},
        // A line of the analysis: its editor holds the analysis as written.
        {"analysis", [this] { return analysisLine(page(), 12); }, memory.keyTakeaways},
    };
    QWindow* keys = window->windowHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunLabel* line = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (line = c.line()) && readyToClick(line); }));
        // Across the middle of its first line.
        const int across = int(std::min<double>(line->naturalWidth(), line->width()));
        const std::optional<QPoint> from = pointOver(line, [&] { return QRect(across / 5, 4, 1, 1); });
        const std::optional<QPoint> to = pointOver(line, [&] { return QRect(across * 3 / 5, 4, 1, 1); });
        ASSERT_TRUE(from && to);
        QTest::mousePress(keys, Qt::LeftButton, {}, window->mapFromGlobal(*from));
        QTest::mouseMove(keys, window->mapFromGlobal(*to));
        QTest::mouseRelease(keys, Qt::LeftButton, {}, window->mapFromGlobal(*to));
        const QString shownText = line->text();
        const auto [anchor, caret] = line->selection();
        const QString selected = line->selectedText();
        ASSERT_FALSE(selected.isEmpty()) << "the drag selected nothing";
        // The line as shown with its selection typed over, in the text as written.
        const QString typedOver =
            shownText.left(std::min(anchor, caret)) + "Xy" + shownText.mid(std::max(anchor, caret));
        QString expected = c.value;
        const qsizetype at = expected.indexOf(shownText);
        ASSERT_GE(at, 0);
        expected.replace(at, shownText.size(), typedOver);

        for (const char letter : std::string("Xy"))
            QTest::keyClick(keys, letter);
        const bool replaced =
            spinUntil([&] { return editorWithKeys() && editorWithKeys()->toPlainText() == expected; }, 5000);
        EXPECT_TRUE(replaced) << "selected \"" << selected.toStdString() << "\", the edit holds \""
                              << (editorWithKeys() ? editorWithKeys()->toPlainText().toStdString()
                                                   : std::string("no editor"))
                              << "\"";
        if (editorWithKeys())
            escapeEdit();
    }
    EXPECT_EQ(shown->model()->memory().title, memory.title) << "Escape saved something";
    EXPECT_EQ(shown->model()->memory().summary, memory.summary);
}

// The summary edited and left by a click on the title shows what was saved while the title is edited.
TEST_F(EntryKeys, ASummaryLeftForTheTitleShowsWhatWasSaved) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    FreeText* summary = shown->summaryText();
    FreeText* title = shown->titleText();
    ASSERT_TRUE(summary && title);
    QWindow* keys = window->windowHandle();
    click(summary->display());
    QTextEdit* editor = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (editor = editorWithKeys()) && summary->isAncestorOf(editor); }));
    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
    for (const char letter : std::string(" Revised"))
        QTest::keyClick(keys, letter);
    const QString typed = editor->toPlainText();
    ASSERT_TRUE(typed.endsWith(" Revised"));

    click(title->display());
    ASSERT_TRUE(spinUntil([&] { return shown->model()->memory().summary == typed; }, 10000))
        << "the summary was not saved";
    ASSERT_TRUE(title->isEditing());
    const bool follows = spinUntil(
        [&] { return shown->summaryText() && shown->summaryText()->display()->text() == typed; }, 3000);
    EXPECT_TRUE(follows) << "the summary shows \""
                         << (shown->summaryText() ? shown->summaryText()->display()->text().toStdString()
                                                  : std::string("nothing"))
                         << "\"";
    EXPECT_TRUE(shown->titleText() && shown->titleText()->isEditing()) << "the title's edit was taken away";
}

// A voice's name being typed is saved when the page is replaced from another window, as a notification
// or a widget's link opening another entry does.
TEST_F(EntryKeys, AVoiceNameBeingTypedIsSavedWhenAnotherWindowOpensAnotherEntry) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const QString first = shown->model()->id();
    ASSERT_TRUE(shown->voices() && !shown->voices()->nameViews().isEmpty());
    VoiceName* voice = shown->voices()->nameViews().first();
    click(voice->field());
    for (const char letter : std::string("Ana Moreau"))
        QTest::keyClick(window->windowHandle(), letter);
    ASSERT_EQ(voice->field()->text(), "Ana Moreau");

    QWidget other;
    other.resize(240, 120);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const auto kept = await(API().post(
        "/api/brain",
        JSON::object({{"kind", "seance"}, {"title", "Later"}, {"transcript", "Cleo: That is all."}})));
    ASSERT_TRUE(kept && kept->ok());
    const QString next = (**kept)["memory"]["id"].text();
    // As a notification's or a widget's link reaches the app: in an event of its own.
    QMetaObject::invokeMethod(
        window, [this, next] { EXPECT_TRUE(model().openLink("tesquaar://entry?id=" + next)); },
        Qt::QueuedConnection);
    ASSERT_TRUE(spinUntil([&] { return page() && page()->model()->id() == next; }));
    const std::string named = "SELECT name FROM brain_voices WHERE memory_id = '" + first.toStdString() + "'";
    EXPECT_TRUE(spinUntil([&] { return query(named) == "Ana Moreau"; }, 10000)) << query(named);
}
