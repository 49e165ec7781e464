// The keyboard walk through the search palette, the séance screen and the quick-ask panel against
// nolvar-service: Tab and Shift+Tab go round each and come back; every stop is shown, named and in screen
// order, and every control a mouse can work is a stop. The palette and the panel hold the keys: Tab never
// leaves them.

#include "app/Walk.h"
#include "ask/model/Conversation.h"
#include "design/ToastHost.h"
#include "design/ToastRow.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "seance/screens/TranscriptPanel.h"
#include "session/Toasts.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"
#include "support/ReaderThread.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkPanels : public WalkWindow {
protected:
    void SetUp() override {
        WalkWindow::SetUp();
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }
};

TEST_F(WalkPanels, ThePalette) {
    click(rail()->searchRow());
    SearchPalette* palette = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        palette = window->root()->paletteLayer()->palette();
        return palette && palette->field()->hasFocus();
    }));
    // A reader hears it as a dialog named for what it is, as quick ask.
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") +
        QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(palette)));
    const QString heard = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
        const AtspiNode node{app.service, path};
        return bus.roleName(node) + QStringLiteral(": ") + bus.name(node);
    });
    EXPECT_EQ(heard.toStdString(), "dialog: Search and commands");
    WalkPlan plan;
    plan.root = palette;
    expectSoundWalk(plan, palette->field());
}

// With nothing heard yet, the transcript is no stop, and none of it reads as focused once the walk is over.
TEST_F(WalkPanels, TheSeanceScreen) {
    model().setPlace(Place::seance());
    ASSERT_TRUE(spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); }));
    auto* transcript = shownChild<TranscriptPanel>(shownScreen());
    ASSERT_TRUE(transcript);
    const QList<FocusStop> stops = expectSoundWalk(placePlan(), rail()->settingsRow());
    for (const FocusStop& stop : stops)
        EXPECT_NE(stop.name.toStdString(), "Transcript") << "the empty transcript is a stop";
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") +
        QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(transcript)));
    const QString focused = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
        QStringList said;
        const AtspiNode list{app.service, path};
        if (bus.hasState(list, FocusWalk::focusedState))
            said.append(bus.name(list));
        for (const AtspiNode& part : bus.children(list))
            if (bus.hasState(part, FocusWalk::focusedState))
                said.append(bus.roleName(part) + QStringLiteral(": ") + bus.name(part));
        return said.join(QStringLiteral(", "));
    });
    EXPECT_EQ(focused.toStdString(), "") << "read as focused after the walk";
}

// Reached from "New séance" by keyboard, the screen hands the keys to its first control, never to an unnamed
// stop of its own that Tab would not come back to.
TEST_F(WalkPanels, TheSeanceScreenFromNewSeance) {
    QWidget* row = rail()->seanceRow();
    QWidget* press = row->focusPolicy() & Qt::TabFocus ? row : nullptr;
    for (QWidget* control : row->findChildren<QWidget*>())
        if (!press && control->isVisible() && (control->focusPolicy() & Qt::TabFocus))
            press = control;
    ASSERT_TRUE(press);
    press->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return press->hasFocus(); }));
    click(press);
    ASSERT_TRUE(spinUntil([&] {
        return model().place().kind == Place::Kind::seance && shownScreen() && shownScreen()->isVisible();
    }));
    waitStill(window);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && shownScreen()->isAncestorOf(focused))
        << "the keys are with " << FocusWalk::describe(focused).toStdString();
    EXPECT_TRUE(focused->focusPolicy() & Qt::TabFocus) << FocusWalk::describe(focused).toStdString();
    EXPECT_FALSE(focused->accessibleName().isEmpty()) << FocusWalk::describe(focused).toStdString();
    expectSoundWalk(placePlan(), nullptr);
}

TEST_F(WalkPanels, QuickAsk) {
    QuickAsk& quick = engines->quickAsk();
    quick.start(model(), [this] { app->openMain(); });
    quick.show();
    auto* controller = dynamic_cast<PanelController*>(&quick.panel());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(spinUntil([&] { return controller->isVisible(); }));
    PanelView* view = controller->view();
    ASSERT_TRUE(spinUntil([&] { return view->composer() && view->composer()->isVisible(); }));
    QWidget* panel = view->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, patientMs));
    panel->activateWindow();
    if (!QTest::qWaitForWindowActive(panel, 2000))
        QApplication::setActiveWindow(panel);
    QWidget* start = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        start = QApplication::focusWidget();
        return start && panel->isAncestorOf(start);
    })) << "the panel does not take the keys";
    WalkPlan plan;
    plan.root = panel;
    expectSoundWalk(plan, start);
    // With a question typed, "Send" is a stop too.
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == start; }));
    QTest::keyClicks(start, QStringLiteral("When is the review?"));
    expectSoundWalk(plan, start);
}

// With a chat in it, the panel reads as a dialog named for what it is, and Tab goes through its title bar,
// the question and answer and the ask box as they are drawn, each stop named.
TEST_F(WalkPanels, QuickAskWithAChat) {
    QuickAsk& quick = engines->quickAsk();
    PanelView* view = openQuickAsk();
    ASSERT_TRUE(view && !HasFatalFailure());
    QWidget* panel = view->window();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("When is the review?"));
    press(Qt::Key_Return);
    ASSERT_TRUE(spinUntil(
        [&] { return quick.conversation().messages().size() == 2 && !quick.conversation().busy(); }, 15000));
    QWidget* start = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        start = QApplication::focusWidget();
        return view->rows().size() == 2 && start && view->composer() && view->composer()->isAncestorOf(start);
    })) << "the keys left the ask box";
    waitStill(panel);

    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") +
                         QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(panel)));
    const QString heard = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
        const AtspiNode node{app.service, path};
        return bus.roleName(node) + QStringLiteral(": ") + bus.name(node);
    });
    EXPECT_EQ(heard.toStdString(), "dialog: Quick ask");

    WalkPlan plan;
    plan.root = panel;
    expectSoundWalk(plan, start);
}

// A toast that comes while quick ask is in use shows on its panel; left there as Escape hides the panel, it
// shows on the main window, which a reader hears as a notification there.
TEST_F(WalkPanels, AToastLeftOnQuickAskShowsOnTheMainWindow) {
    PanelView* view = openQuickAsk();
    ASSERT_TRUE(view && !HasFatalFailure());
    QWidget* panel = view->window();
    const QString words = QStringLiteral("Kept in the Brain.");
    model().toasts().present(words);
    const auto shownOn = [&](QWidget* on) -> ToastRow* {
        for (ToastHost* host : on->findChildren<ToastHost*>())
            for (ToastRow* row : host->rows())
                if (host->window() == on && row->isVisible() && !row->isLeaving() &&
                    row->item().text == words)
                    return row;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return shownOn(panel); })) << "the toast is not on the panel";
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !panel->isVisible(); }));
    ToastRow* row = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (row = shownOn(window)); })) << "the toast is seen nowhere";
    EXPECT_TRUE(window->rect().contains(QRect(row->mapTo(window, QPoint()), row->size())))
        << "the toast is cut by the window's edge";
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") +
                         QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(row)));
    const QString heard = onBus([&](AccessibilityBus& bus, const AtspiNode& app) {
        const AtspiNode node{app.service, path};
        return bus.roleName(node);
    });
    EXPECT_EQ(heard.toStdString(), "notification");
}

// A failure told while quick ask is in use is longer than the panel is tall: the panel grows upwards to
// show it whole, and takes its own height back once the toast has gone.
TEST_F(WalkPanels, ALongToastOnQuickAskShowsWhole) {
    PanelView* view = openQuickAsk();
    ASSERT_TRUE(view && !HasFatalFailure());
    QWidget* panel = view->window();
    waitStill(panel);
    const int before = panel->height();
    const QRect bottomBefore(panel->geometry().bottomLeft(), QSize(panel->width(), 1));
    QString words = QStringLiteral("The question could not be sent: ");
    while (words.size() < 900)
        words += QStringLiteral("the service took too long to answer and closed the connection. ");
    model().toasts().present(words, true);
    ToastRow* row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (ToastHost* host : panel->findChildren<ToastHost*>())
            if (host->window() == panel && (row = host->row(model().toasts().items().constLast().id)))
                return row->isVisible() && row->presence() >= 1.0;
        return false;
    })) << "the toast is not on the panel";
    ASSERT_GT(row->height(), before) << "the toast fits the panel as it was: nothing is tested";
    EXPECT_TRUE(spinUntil([&] {
        return panel->rect().contains(QRect(row->mapTo(panel, QPoint()), row->size()));
    })) << "the toast is cut by the panel's edge";
    EXPECT_EQ(QRect(panel->geometry().bottomLeft(), QSize(panel->width(), 1)), bottomBefore)
        << "the panel's bottom moved";
    for (const bool dark : {false, true}) {
        storeTheme(dark ? "dark" : "light");
        saveShotOnDesktop(
            panel, QStringLiteral("quick-ask"),
            dark ? QStringLiteral("long-toast-dark.png") : QStringLiteral("long-toast-light.png"), dark);
    }
    storeTheme("light");
    model().toasts().dismiss(model().toasts().items().constLast().id);
    EXPECT_TRUE(spinUntil([&] { return panel->height() == before; })) << "the panel stays grown";
}

} // namespace
