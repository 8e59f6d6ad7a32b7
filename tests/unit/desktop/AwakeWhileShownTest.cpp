// When a window counts as watched: the screen saver held off and an idle
// pointer hidden over it.

#include "platform/desktop/AwakeWhileShown.h"

#include <gtest/gtest.h>

namespace {

// Visibility is required in every case and a minimised window is not watched, even when full
// screen or `always` is set. Otherwise either of those two is enough.
TEST(IsWatched, FullScreenOrAlwaysAndOnlyWhileShown) {
    const struct {
        bool visible;
        Qt::WindowStates states;
        bool always;
        bool watched;
    } cases[] = {
        {true, Qt::WindowFullScreen, false, true},
        {true, Qt::WindowFullScreen | Qt::WindowMaximized, false, true},
        {true, Qt::WindowMaximized, false, false},
        {true, Qt::WindowNoState, false, false},
        {true, Qt::WindowMaximized, true, true},
        {true, Qt::WindowNoState, true, true},
        {false, Qt::WindowFullScreen, false, false},
        {false, Qt::WindowMaximized, true, false},
        {true, Qt::WindowFullScreen | Qt::WindowMinimized, false, false},
        {true, Qt::WindowMinimized, true, false},
    };
    // States are a set of flags, so full screen must be found among others: FullScreen | Maximized
    // is watched, Maximized alone only with `always`.
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsWatched(c.visible, c.states, c.always), c.watched)
            << c.visible << " " << int(c.states) << " " << c.always;
}

}  // namespace
