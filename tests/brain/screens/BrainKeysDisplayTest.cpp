// The Brain by keyboard alone in the app's real main window under Xvfb, against nolvar-service, with what a
// screen reader reads of the focus taken from the accessibility bus: Tab goes through the controls in the
// order they are drawn, a gathered line opens its entry on Return or Space, and the note composer's kind
// chip is a stop and gives the keys back to "Add" when it closes from the keyboard.

#include "ask/composer/EntryComposer.h"
#include "ask/views/ReceiptView.h"
#include "brain/FocusOnBus.h"
#include "brain/screens/BrainList.h"
#include "brain/screens/BrainScreen.h"
#include "brain/screens/GatheredColumn.h"
#include "brain/screens/ProjectChip.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/MButton.h"
#include "design/MenuAnchor.h"
#include "design/Page.h"
#include "design/RailRow.h"
#include "design/Segmented.h"
#include "shell/Rail.h"
#include "support/FocusWalk.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

class BrainKeys : public ServiceWindowFixture {
protected:
    void SetUp() override {
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(1280, 860);
        startApp(start);
    }

    // Opens the Brain from the sidebar and waits for its list, its project chips and its gathered points.
    BrainScreen* openBrain() {
        if (app->model().place() != Place::brain())
            click(rail()->navigationRows()[0]);
        BrainScreen* screen = nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                screen = shownScreen<BrainScreen>();
                return screen && screen->model().isLoaded() && screen->chips().size() == 3 &&
                       screen->gathered()->isVisible() && !screen->gathered()->lineWidgets().isEmpty();
            },
            10000));
        return screen;
    }

    // The controls Tab stops at from "Add" on, in order, until the walk leaves the screen or comes back.
    QList<QWidget*> tabWalk(BrainScreen* screen) {
        QList<QWidget*> stops;
        screen->addButton()->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 60; ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !screen->isAncestorOf(focus) || stops.contains(focus))
                break;
            stops << focus;
            QTest::keyClick(focus, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        return stops;
    }

    // Presses Tab from "Add" until `target` has the focus; false when it never does.
    bool tabTo(BrainScreen* screen, QWidget* target) {
        return tabUntil(
            screen->addButton(), [target] { return target; }, 60);
    }
};

// Filters and project chips come before the list and the list before the gathered points, each group in
// the order it is drawn. Tab into a list longer than the window shows the row that takes the keys.
TEST_F(BrainKeys, TabFollowsWhatIsDrawn) {
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(service->database().exec(
            "INSERT INTO brain (id, title, text, kind, meeting_date, project, summary, workspace_id) VALUES "
            "(?, ?, '', 'note', '2026-01-05', '', 'A note.', 'personal-local')",
            {"n-" + std::to_string(i), "Note " + std::to_string(i)}));
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->list()->height() > screen->page()->viewport()->height(); }))
        << "the list fits in the window";
    const QList<QWidget*> stops = tabWalk(screen);
    const auto at = [&](QWidget* widget) { return stops.indexOf(widget); };
    QList<QWidget*> drawn{screen->searchField(), screen->kindPicker(), screen->archiveButton()};
    for (ProjectChip* chip : screen->chips())
        drawn << chip;
    drawn << screen->list();
    for (QWidget* line : screen->gathered()->lineWidgets())
        if (line->focusPolicy() != Qt::NoFocus)
            drawn << line;
    QStringList order;
    for (QWidget* stop : stops)
        order << (stop->accessibleName().isEmpty() ? QString::fromUtf8(stop->metaObject()->className())
                                                   : stop->accessibleName());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(drawn[i]->accessibleName().toStdString());
        ASSERT_GE(at(drawn[i]), 0) << "never reached; the walk: " << order.join(" / ").toStdString();
        if (i > 0) {
            EXPECT_GT(at(drawn[i]), at(drawn[i - 1])) << "the walk: " << order.join(" / ").toStdString();
        }
    }
    screen->page()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(tabTo(screen, screen->list()));
    FocusWalk walk;
    FocusStop row;
    QString failure;
    // Read once the view has moved to it.
    settled([&] { return screen->page()->verticalScrollBar()->value(); });
    ASSERT_TRUE(walk.readFocus(row, failure)) << failure.toStdString();
    EXPECT_EQ(row.role.toStdString(), "list item");
    QWidget* viewport = screen->page()->viewport();
    const QRect sight(viewport->mapToGlobal(QPoint()), viewport->size());
    EXPECT_TRUE(sight.contains(row.extents))
        << "the row " << row.name.toStdString() << " at " << row.extents.y() << "-" << row.extents.bottom()
        << ", the view " << sight.y() << "-" << sight.bottom();
}

// A gathered line is a button to a reader, named by its text, and Return or Space on it opens its entry.
TEST_F(BrainKeys, AGatheredLineOpensOnReturnAndSpace) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(QTest::toString(key));
        BrainScreen* screen = openBrain();
        ASSERT_TRUE(screen);
        const GatheredLine line = screen->gathered()->actionLines().first();
        QWidget* widget = screen->gathered()->lineWidgets().first();
        ASSERT_TRUE(tabTo(screen, widget)) << "Tab never reaches the first gathered line";
        const FocusRead read = readFocus();
        ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
        EXPECT_EQ(read.role, "push button");
        EXPECT_EQ(read.name, line.main);
        EXPECT_TRUE(read.focused);
        QTest::keyClick(widget, key);
        ASSERT_TRUE(spinUntil([&] { return app->model().place() == Place::entry(line.memoryId); }));
        app->model().setPlace(Place::brain());
    }
}

// The composer's kind chip is reached with Tab and read as its close button; the composer closed with
// Escape leaves the keys on "Add", with its ring; closed by keeping with Ctrl+Return, on the kept note's
// line, from which Tab walks on as drawn.
TEST_F(BrainKeys, TheComposerGivesTheKeysBackToAdd) {
    struct Case {
        const char* what;
        std::function<void(QTextEdit*)> close;
        bool kept;
    };
    const Case cases[] = {
        {"Escape", [](QTextEdit* text) { QTest::keyClick(text, Qt::Key_Escape); }, false},
        {"Ctrl+Return", [](QTextEdit* text) { QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier); },
         true},
    };
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int receipts = int(screen->receiptViews().size());
        screen->showComposer(QStringLiteral("note"));
        ASSERT_TRUE(
            spinUntil([&] { return screen->composer() && screen->composer()->textField()->hasFocus(); }));
        QTextEdit* text = screen->composer()->textField();

        // Shift+Tab from the text goes back through the sentence to the kind chip's close button.
        QWidget* close = nullptr;
        for (int press = 0; press < 10 && !close; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->accessibleName() == QLatin1String("Close") &&
                screen->composer()->isAncestorOf(focus))
                close = focus;
        }
        ASSERT_TRUE(close) << "the kind chip is not reached";
        const FocusRead chip = readFocus();
        ASSERT_TRUE(chip.failure.isEmpty()) << chip.failure.toStdString();
        EXPECT_EQ(chip.role, "push button");
        EXPECT_EQ(chip.name, "Close");

        text->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(text, "Call the venue");
        c.close(text);
        ASSERT_TRUE(spinUntil([&] { return !screen->composer(); }));
        EXPECT_TRUE(
            spinUntil([&] { return int(screen->receiptViews().size()) == receipts + (c.kept ? 1 : 0); }));
        if (c.kept) {
            // Kept, the keys wait on the note's line, which says how the keep goes: a Return there does
            // nothing, where on Add it opened the Add menu.
            ReceiptView* line = screen->receiptViews().constLast();
            ASSERT_TRUE(spinUntil([&] {
                QWidget* focus = QApplication::focusWidget();
                return focus && line->isAncestorOf(focus) && line->line().tone == Settled::Tone::done;
            })) << "the keys are not on the kept note's line";
            const FocusRead kept = readFocus();
            ASSERT_TRUE(kept.failure.isEmpty()) << kept.failure.toStdString();
            EXPECT_EQ(kept.name, line->line().text);
            EXPECT_TRUE(kept.focused);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::qWait(300);
            EXPECT_FALSE(MenuAnchor::openMenu(screen->addButton())) << "Return opened the Add menu";
            // Tab walks on from the line as it is drawn: to its Open, then to the search below it, not
            // to the sidebar.
            const auto named = [](QWidget* widget) {
                return widget ? (widget->accessibleName().isEmpty() ? widget->metaObject()->className()
                                                                    : widget->accessibleName().toStdString())
                              : std::string("nothing");
            };
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* open = QApplication::focusWidget();
            ASSERT_TRUE(open && line->isAncestorOf(open)) << "Tab from the line went to " << named(open);
            const FocusRead heard = readFocus();
            ASSERT_TRUE(heard.failure.isEmpty()) << heard.failure.toStdString();
            EXPECT_EQ(heard.name, "Open");
            EXPECT_TRUE(heard.focused);
            QTest::keyClick(open, Qt::Key_Tab);
            QWidget* next = QApplication::focusWidget();
            EXPECT_TRUE(next && (next == screen->searchField() || screen->searchField()->isAncestorOf(next)))
                << "Tab from Open went to " << named(next);
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return screen->addButton()->hasFocus(); })) << "the keys are lost";
        EXPECT_EQ(FocusRing::shared().target(), screen->addButton()) << "no ring on Add";
        const FocusRead add = readFocus();
        ASSERT_TRUE(add.failure.isEmpty()) << add.failure.toStdString();
        EXPECT_EQ(add.name, "Add");
        EXPECT_TRUE(add.focused);
    }
}

// The project chip in force is read as chosen (checked) and the others not; picking one from the keyboard
// moves that state to it, and picking it again takes it away.
TEST_F(BrainKeys, TheChosenProjectChipIsReadAsChosen) {
    BrainScreen* screen = openBrain();
    ASSERT_TRUE(screen);
    const QString name = screen->chips().first()->name();
    const auto chip = [screen, name]() -> ProjectChip* {
        for (ProjectChip* shown : screen->chips())
            if (shown->name() == name)
                return shown;
        return nullptr;
    };
    for (const bool chosen : {false, true, false}) {
        SCOPED_TRACE(chosen ? "chosen" : "not chosen");
        ASSERT_TRUE(spinUntil([&] {
            return screen->model().project() == (chosen ? name : QString()) && chip() &&
                   chip()->isVisible() && chip()->isCurrent() == chosen;
        }));
        ASSERT_TRUE(tabTo(screen, chip())) << "Tab never reaches the chip";
        const FocusRead read = readFocus();
        ASSERT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
        EXPECT_EQ(read.name, name);
        EXPECT_TRUE(read.focused);
        EXPECT_EQ(read.checked, chosen) << read.role.toStdString();
        for (ProjectChip* other : screen->chips())
            if (other != chip()) {
                EXPECT_FALSE(other->isChecked()) << other->name().toStdString();
            }
        QTest::keyClick(chip(), Qt::Key_Space);
    }
}
