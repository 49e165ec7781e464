// What is typed on the entry page lands as it was typed, in the app's real main window under Xvfb against
// nolvar-service: accents from dead keys and compose sequences and what an input method composes, keys typed
// while a block is built again for its edit, typing over a dragged selection; and what was typed is kept and
// shown as saved when the page changes around it.

#include "brain/entry/EntryKeysFixture.h"
#include "brain/model/EntryRules.h"
#include "brain/model/EntrySaves.h"
#include "brain/views/AnalysisView.h"
#include "brain/views/EditStop.h"
#include "brain/views/EntryVoices.h"
#include "brain/views/FreeText.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/VoiceName.h"
#include "design/RunLabel.h"
#include "service/Faults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

using namespace nolvar;
using namespace nolvar::test;
using namespace nolvar::test::entrykeys;

namespace {

// Runs `run` as `watched` receives an event of `type`, before the widget handles it.
class OnEvent : public QObject {
public:
    OnEvent(QObject* watched, QEvent::Type type, std::function<void()> run)
        : m_type(type), m_run(std::move(run)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            m_run();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_run;
};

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

// The shown line of the analysis that holds `words`.
RunLabel* analysisLineWith(EntryPage* page, const QString& words) {
    AnalysisView* view = page ? page->column()->findChild<AnalysisView*>() : nullptr;
    return view ? shownChild<RunLabel>(view, [words](RunLabel* line) { return line->text().contains(words); })
                : nullptr;
}

// The shown line of the analysis whose text is at least `length` long.
RunLabel* analysisLine(EntryPage* page, int length) {
    AnalysisView* view = page ? page->column()->findChild<AnalysisView*>() : nullptr;
    return view ? shownChild<RunLabel>(view,
                                       [length](RunLabel* line) { return line->text().size() >= length; })
                : nullptr;
}

} // namespace

class EntryTyping : public EntryKeys {
protected:
    // The editor of the page that has the keys; null when none has them.
    QTextEdit* editorWithKeys() const {
        auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        return editor && page() && page()->column()->isAncestorOf(editor) ? editor : nullptr;
    }

    // The text of the field of the page that has the keys, a text edit or a line; none when none has them.
    std::optional<QString> typedIn() const {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !page() || !page()->column()->isAncestorOf(focus))
            return std::nullopt;
        if (auto* edit = qobject_cast<QTextEdit*>(focus))
            return edit->toPlainText();
        if (auto* line = qobject_cast<QLineEdit*>(focus))
            return line->text();
        return std::nullopt;
    }

    // A press and release of the left button over `part` of `widget` (its middle without one), as the
    // window system delivers them.
    void clickThrough(QWidget* widget, const std::function<QRect()>& part = {}) {
        ASSERT_TRUE(widget);
        const std::optional<QPoint> at = pointOver(widget, part);
        ASSERT_TRUE(at) << widget->metaObject()->className() << " is not in view";
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->mapFromGlobal(*at));
    }

    // Leaves a field by a click on the page beside the blocks, and waits until no field has the keys.
    void leaveField() {
        clickThrough(page()->column(), [] { return QRect(2, 2, 1, 1); });
        ASSERT_TRUE(spinUntil([&] { return !typedIn(); })) << "the field kept the keys";
    }

    // The entry as the service keeps it now: {"memory": its parts, "voices": [{"label", "name"}]}.
    JSON served(const QString& id) {
        const std::string entry = id.toStdString();
        JSON voices(JSON::Array{});
        if (const auto rows = service->database().query(
                "SELECT label, name FROM brain_voices WHERE memory_id = ? ORDER BY label", {entry}))
            for (const auto& row : *rows)
                voices.append(
                    JSON::object({{"label", QString::fromStdString(service::Database::text(row[0]))},
                                  {"name", QString::fromStdString(service::Database::text(row[1]))}}));
        const QString fields = QString::fromStdString(
            query("SELECT fields FROM brain_entries WHERE memory_id = '" + entry + "'"));
        return JSON::object({{"memory", JSON::parse(fields)}, {"voices", voices}});
    }

    // Escape in the editor that has the keys, and waits until none has them.
    void escapeEdit() {
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return !editorWithKeys(); })) << "the edit did not end";
    }
};

// An accented letter from a dead key or a compose sequence, and what an input method composes, typed on a
// text that has the keys begin its edit and land in it as they were made, after the text.
TEST_F(EntryTyping, AccentsAndComposedTextTypedOnATextLandInItsEdit) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const Memory memory = shown->model()->memory();
    ASSERT_FALSE(memory.keyTakeaways.isEmpty());
    ASSERT_FALSE(memory.decisions.isEmpty());
    // Dead keys of the US international layout, and Right Alt as the Compose key.
    const bool throughX = !QStandardPaths::findExecutable("xdotool").isEmpty() &&
                          runXTool("setxkbmap", {"-layout", "us", "-variant", "intl", "-option", "",
                                                 "-option", "compose:ralt"});
    const auto plainKeymap = qScopeGuard([throughX] {
        if (throughX)
            runXTool("setxkbmap", {"-layout", "us", "-option", ""});
    });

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
    EXPECT_EQ(shown->model()->memory().title, memory.title) << "Escape saved something";
}

// Keys typed at once after a click on the analysis or the people, and keys typed while the page is being
// built again with their editor (the page holding the keys meanwhile), wait for that editor and land in it
// in the order typed.
TEST_F(EntryTyping, KeysTypedAsABlockOpensForItsEditLandInItInOrder) {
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
    const auto typeHello = [keys] {
        for (const char letter : std::string("Hello"))
            QTest::keyClick(keys, letter);
    };
    for (const Case& c : cases)
        for (const bool underWay : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (underWay ? ", typed as the page is built again" : ""));
            QWidget* block = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (block = c.block()) && readyToClick(block); }));
            // The keys come as the page takes them to build itself again, before any editor is there.
            bool typed = false;
            OnEvent typing(page(), QEvent::FocusIn, [&] {
                if (underWay && !std::exchange(typed, true))
                    typeHello();
            });
            clickThrough(block);
            if (!underWay)
                typeHello();
            // In one piece where the click was: the value around it as it was.
            const auto inOnePiece = [&] {
                const QString text = editorWithKeys() ? editorWithKeys()->toPlainText() : QString();
                const qsizetype at = text.indexOf("Hello");
                return at >= 0 && QString(text).remove(at, 5) == c.value;
            };
            const bool landed = spinUntil(inOnePiece, 5000);
            EXPECT_TRUE(landed) << "the edit holds \""
                                << (editorWithKeys() ? editorWithKeys()->toPlainText().toStdString()
                                                     : std::string("no editor"))
                                << "\"";
            EXPECT_EQ(typed, underWay) << "the page was not built again with the keys on it";
            if (editorWithKeys())
                escapeEdit();
        }
    EXPECT_EQ(shown->model()->memory().keyTakeaways, memory.keyTakeaways) << "Escape saved something";
    EXPECT_EQ(shown->model()->memory().people, memory.people);
}

// Text selected by dragging over a block and typed over is replaced by what is typed, as in a field.
TEST_F(EntryTyping, TextTypedOverADraggedSelectionReplacesIt) {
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
TEST_F(EntryTyping, ASummaryLeftForTheTitleShowsWhatWasSaved) {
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
TEST_F(EntryTyping, AVoiceNameBeingTypedIsSavedWhenAnotherWindowOpensAnotherEntry) {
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

// A part of the entry edited and left while the service holds that save, then edited again: the second edit
// opens on the text of the first, is sent only once the first has landed, and the service ends with both.
TEST_F(EntryTyping, ASecondEditWhileTheFirstIsSavedOpensOnItAndLandsAfterIt) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const QString id = shown->model()->id();
    ASSERT_TRUE(shown->voices() && !shown->voices()->nameViews().isEmpty());

    struct Case {
        const char* what;
        std::function<QWidget*()> first;
        std::function<QWidget*()> second;
        std::function<QString(const JSON& entry)> held;
    };
    const auto point = [this](PointsEditor* (EntryPage::*points)() const) {
        return [this, points]() -> QWidget* { return page() ? firstPoint((page()->*points)()) : nullptr; };
    };
    const auto voice = [this]() -> QWidget* {
        return page() && page()->voices() && !page()->voices()->nameViews().isEmpty()
                   ? page()->voices()->nameViews().first()->field()
                   : nullptr;
    };
    const auto summary = [this]() -> QWidget* {
        return page() && page()->summaryText() ? page()->summaryText()->display() : nullptr;
    };
    const Case cases[] = {
        // One analysis line, then another.
        {"analysis", [this] { return analysisLineWith(page(), "Welcome"); },
         [this] { return analysisLineWith(page(), "agree"); },
         [](const JSON& entry) { return entry["memory"]["key_takeaways"].text(); }},
        {"summary", summary, summary, [](const JSON& entry) { return entry["memory"]["summary"].text(); }},
        {"decision", point(&EntryPage::decisions), point(&EntryPage::decisions),
         [](const JSON& entry) { return entry::list(entry["memory"]["decisions"]).value(0).text(); }},
        {"action point", point(&EntryPage::actionPoints), point(&EntryPage::actionPoints),
         [](const JSON& entry) {
             return entry::list(entry["memory"]["action_items"]).value(0)["task"].text();
         }},
        {"voice", voice, voice,
         [](const JSON& entry) { return entry::list(entry["voices"]).value(0)["name"].text(); }},
    };
    QWindow* keys = window->windowHandle();
    const auto typeAtEnd = [&](const std::string& words) {
        const bool line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QTest::keyClick(keys, Qt::Key_End, line ? Qt::NoModifier : Qt::ControlModifier);
        for (const char letter : words)
            QTest::keyClick(keys, letter);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = c.held(served(id));
        const QString once = (before + " one").trimmed();
        const QString both = (before + " one two").trimmed();
        service->faults().add(
            service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::late, 500, {}, -1, 1});

        QWidget* first = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (first = c.first()) && readyToClick(first); }));
        clickThrough(first);
        ASSERT_TRUE(spinUntil([&] { return typedIn().has_value(); })) << "no field took the keys";
        typeAtEnd(" one");
        leaveField();
        ASSERT_TRUE(spinUntil([&] { return service->faults().held() == 1; }, 10000))
            << "the save was not held";

        QWidget* second = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (second = c.second()) && readyToClick(second); }));
        clickThrough(second);
        ASSERT_TRUE(spinUntil([&] { return typedIn().has_value(); })) << "no field took the keys";
        EXPECT_EQ(typedIn().value_or("").trimmed().toStdString(), once.toStdString())
            << "the edit did not open on the text being saved";
        typeAtEnd(" two");
        leaveField();

        service->faults().release();
        // Once both saves have been answered.
        EntrySaves& saves = EntrySaves::of(model());
        EXPECT_TRUE(spinUntil([&] { return service->faults().held() == 0 && !saves.busy(); }, 10000));
        EXPECT_EQ(c.held(served(id)).toStdString(), both.toStdString());
        service->faults().clear();
    }
    // A refused save lets go of its text: the page shows what the service holds, and says why.
    const QString kept = served(id)["memory"]["summary"].text();
    service->faults().add(
        service::Fault{"PATCH", "/api/brain/:id", service::Fault::Kind::refuse, 500, "Not now", 0, 1});
    clickThrough(summary());
    ASSERT_TRUE(spinUntil([&] { return typedIn().has_value(); })) << "no field took the keys";
    typeAtEnd(" refused");
    leaveField();
    EntrySaves& saves = EntrySaves::of(model());
    EXPECT_TRUE(spinUntil([&] {
        return !saves.busy() && page()->summaryText() && page()->summaryText()->value() == kept;
    })) << "the page shows \""
        << (page()->summaryText() ? page()->summaryText()->value().toStdString() : std::string("nothing"))
        << "\"";
    EXPECT_EQ(served(id)["memory"]["summary"].text().toStdString(), kept.toStdString());
    EXPECT_TRUE(spinUntil([&] { return toastTexts().contains("Not now"); })) << toastTexts().toStdString();
}

// A name arriving for a voice whose name is being typed, read again as a poll does, leaves what is typed
// alone, whether the window is active or another one has the keys; once the name is left it is saved.
TEST_F(EntryTyping, ANameArrivingForAVoiceBeingNamedLeavesTheDraft) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    const std::string id = shown->model()->id().toStdString();
    ASSERT_TRUE(shown->voices() && !shown->voices()->nameViews().isEmpty());
    const std::string label = shown->voices()->nameViews().first()->label().toStdString();
    const auto field = [this]() -> QLineEdit* {
        return page() && page()->voices() && !page()->voices()->nameViews().isEmpty()
                   ? page()->voices()->nameViews().first()->field()
                   : nullptr;
    };
    QWidget other;
    other.resize(240, 120);

    struct Case {
        const char* what;
        bool otherWindow;
        std::string typed;
        std::string arriving;
    };
    const Case cases[] = {
        {"with the window active", false, "Ana Moreau", "Someone"},
        {"with another window active", true, "Ana Lopez", "Someone else"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(spinUntil([&] { return field() && readyToClick(field()); }));
        clickThrough(field());
        ASSERT_TRUE(spinUntil([&] { return field() && field()->hasFocus(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const char letter : c.typed)
            QTest::keyClick(window->windowHandle(), letter);
        ASSERT_EQ(field()->text().toStdString(), c.typed);
        if (c.otherWindow) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        // Another computer names the voice, and the page reads the entry again.
        ASSERT_TRUE(service->database().exec(
            "INSERT OR REPLACE INTO brain_voices (memory_id, label, name) VALUES (?, ?, ?)",
            {id, label, c.arriving}));
        page()->model()->load();
        ASSERT_TRUE(spinUntil([&] {
            const QList<JSON> voices = page()->model()->voices();
            return !voices.isEmpty() && voices.first()["name"].text().toStdString() == c.arriving;
        }));
        EXPECT_EQ(field() ? field()->text().toStdString() : std::string("no field"), c.typed)
            << "the arriving name replaced the draft";
        if (c.otherWindow) {
            other.hide();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        // Left, the typed name is saved over the arriving one.
        leaveField();
        const std::string named = "SELECT name FROM brain_voices WHERE memory_id = '" + id + "'";
        EXPECT_TRUE(spinUntil([&] { return query(named) == c.typed; }, 10000)) << query(named);
    }
}

// A click or a drag on a line of the analysis while the summary is edited opens the analysis's edit with the
// caret where the click was, or with what the drag selected selected, in the text as written: on a heading
// and a term drawn in bold as on a plain item.
TEST_F(EntryTyping, AClickOrADragOnAnAnalysisLineFromAnotherEditLandsWhereItWas) {
    EntryPage* shown = summarisedSeance();
    ASSERT_TRUE(shown);
    QWindow* keys = window->windowHandle();
    struct Line {
        const char* what;
        QString words;
    };
    const Line lines[] = {{"a heading", "What stood out"}, {"an item", "agree"}, {"a term", "Voices:"}};
    int edits = 0;
    for (const Line& l : lines) {
        for (const bool drag : {false, true}) {
            for (const bool typed : {false, true}) {
                SCOPED_TRACE(std::string(l.what) + (drag ? ", dragged over" : ", clicked") +
                             (typed ? ", the summary typed in" : ""));
                FreeText* summary = nullptr;
                ASSERT_TRUE(
                    spinUntil([&] { return (summary = page()->summaryText()) && readyToClick(summary); }));
                clickThrough(summary->display());
                ASSERT_TRUE(spinUntil([&] {
                    return editorWithKeys() && summary->isAncestorOf(editorWithKeys());
                })) << "the summary's edit did not begin";
                if (typed) {
                    // Saved as the analysis is pressed.
                    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(keys, Qt::Key_0 + (++edits % 10));
                }
                RunLabel* line = nullptr;
                ASSERT_TRUE(spinUntil(
                    [&] { return (line = analysisLineWith(page(), l.words)) && readyToClick(line); }));
                const QString analysis = page()->model()->memory().keyTakeaways;
                const qsizetype at = analysis.indexOf(line->text());
                ASSERT_GE(at, 0);
                const int across = int(std::min<double>(line->naturalWidth(), line->width()));
                const QPoint fromLocal(across / 5, line->height() / 2);
                const QPoint toLocal(across * 3 / 5, line->height() / 2);
                const std::optional<QPoint> from =
                    pointOver(line, [&] { return QRect(fromLocal, QSize(1, 1)); });
                const std::optional<QPoint> to = pointOver(line, [&] { return QRect(toLocal, QSize(1, 1)); });
                ASSERT_TRUE(from && to);
                const int anchor = int(at) + line->positionAt(fromLocal);
                const int caret = int(at) + (drag ? line->positionAt(toLocal) : line->positionAt(fromLocal));
                QTest::mousePress(keys, Qt::LeftButton, {}, window->mapFromGlobal(*from));
                if (drag)
                    QTest::mouseMove(keys, window->mapFromGlobal(*to));
                QTest::mouseRelease(keys, Qt::LeftButton, {}, window->mapFromGlobal(drag ? *to : *from));
                const auto opened = [&] {
                    QTextEdit* editor = editorWithKeys();
                    return editor && EditStop::keyAt(editor, page()->column()) == "analysis" ? editor
                                                                                             : nullptr;
                };
                if (!drag) {
                    ASSERT_TRUE(spinUntil([&] { return opened() != nullptr; }))
                        << "the analysis's edit did not begin";
                    EXPECT_EQ(opened()->textCursor().position(), caret);
                } else {
                    // What is typed then replaces what the drag selected.
                    for (const char letter : std::string("Xy"))
                        QTest::keyClick(keys, letter);
                    QString expected = analysis;
                    expected.replace(std::min(anchor, caret), std::abs(caret - anchor), "Xy");
                    const bool replaced =
                        spinUntil([&] { return opened() && opened()->toPlainText() == expected; }, 5000);
                    EXPECT_TRUE(replaced)
                        << "the edit holds \""
                        << (opened() ? opened()->toPlainText().toStdString() : std::string("none")) << "\"";
                }
                if (editorWithKeys())
                    escapeEdit();
            }
        }
    }
}
