// The keyboard walk through every settings tab, in the personal space and in a team space, against
// nolvar-service: Tab and Shift+Tab go round each tab and come back, every stop shown, named and in screen
// order, and every control a mouse can work a stop.

#include "app/Walk.h"
#include "session/SettingsTab.h"
#include "settings/SettingsScreen.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

class WalkSettings : public WalkWindow, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WalkWindow::SetUp();
        if (GetParam()) {
            workInStudio();
            ASSERT_TRUE(
                service->database().exec("INSERT INTO space_lexicon (space, kind, heard, meant) VALUES "
                                         "('team-studio', 'word', 'Nolvar', ''), "
                                         "('team-studio', 'correction', 'nol var', 'Nolvar')"));
        }
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }
};

TEST_P(WalkSettings, EveryTab) {
    for (const SettingsTab& tab : SettingsTab::all()) {
        SCOPED_TRACE(tab.key.toStdString());
        openSettingsTab(model(), tab);
        SettingsScreen* screen = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            screen = shownScreen<SettingsScreen>();
            return screen && screen->tabView() && screen->tabView()->isVisible();
        }));
        // A tab the space has not falls back to another: it is walked under its own key.
        if (model().place() != Place::settings(tab.key))
            continue;
        expectSoundWalk(placePlan(), rail()->settingsRow());
    }
}

INSTANTIATE_TEST_SUITE_P(Spaces, WalkSettings, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Team" : "Personal");
                         });

} // namespace
