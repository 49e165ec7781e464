// The keyboard walk through the search palette, the séance screen and the quick-ask panel against
// nolvar-service: Tab and Shift+Tab go round each and come back; every stop is shown, named and in screen
// order, and every control a mouse can work is a stop. The palette and the panel hold the keys: Tab never
// leaves them.

#include "app/Walk.h"
#include "keep/PanelController.h"
#include "keep/PanelView.h"
#include "keep/QuickAsk.h"
#include "shell/RootView.h"
#include "shell/SearchPalette.h"
#include "shell/SearchPaletteLayer.h"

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
    WalkPlan plan;
    plan.root = palette;
    expectSoundWalk(plan, palette->field());
}

TEST_F(WalkPanels, TheSeanceScreen) {
    model().setPlace(Place::seance());
    ASSERT_TRUE(spinUntil([&] { return shownScreen() && shownScreen()->isVisible(); }));
    expectSoundWalk(placePlan(), rail()->settingsRow());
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
}

} // namespace
