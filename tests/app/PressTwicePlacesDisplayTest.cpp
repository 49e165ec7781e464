// Every control of the sidebar's places, and of the dialogs and menus they open, found on screen and pressed
// twice quickly with the service slow: one change per press (see PressTwiceSweep.h).

#include "app/PressTwiceSweep.h"

namespace nolvar::test::presstwice {

class PressTwicePlaces : public PressTwiceSweep {};

TEST_P(PressTwicePlaces, EachControlMakesItsChangeOnce) {
    run();
}

INSTANTIATE_TEST_SUITE_P(Sidebar, PressTwicePlaces,
                         ::testing::Values(Group{"first half", Where::sidebar, 0, 2},
                                           Group{"second half", Where::sidebar, 1, 2}),
                         groupName);

} // namespace nolvar::test::presstwice
