// Every control of the settings' tabs, and of the dialogs and menus they open, found on screen and pressed
// twice quickly with the service slow: one change per press (see PressTwiceSweep.h).

#include "app/PressTwiceSweep.h"

namespace nolvar::test::presstwice {

class PressTwiceSettings : public PressTwiceSweep {};

TEST_P(PressTwiceSettings, EachControlMakesItsChangeOnce) {
    run();
}

INSTANTIATE_TEST_SUITE_P(Settings, PressTwiceSettings,
                         ::testing::Values(Group{"first half", Where::settings, 0, 2},
                                           Group{"second half", Where::settings, 1, 2}),
                         groupName);

} // namespace nolvar::test::presstwice
