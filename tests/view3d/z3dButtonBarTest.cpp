// The 3D view's button bar: which pixel hits which command.
#include "view3d/z3dButtonBar.h"

#include <gtest/gtest.h>

namespace z3dButtonBarTest {

TEST(z3dButtonBar, ButtonsFromTheLeftEdgeToJustBeforeTheRightEdge) {
    constexpr int kWindow = 400;
    const int left = kWindow - 5 - 125; // 270
    struct Case {
        int x, y;
        int command; // 0: no hit
    };
    const Case cases[] = {
        {left, 7, 32800},       {left + 24, 27, 32800},  {left + 25, 10, 32977}, {left + 50, 10, 32978},
        {left + 75, 10, 33045}, {left + 124, 10, 33046}, {kWindow - 5, 10, 0}, // the right edge itself
        {left - 1, 10, 0},      {left + 10, 6, 0},       {left + 10, 28, 0},
    };
    for (const Case& c : cases) {
        int command = 0;
        EXPECT_EQ(z3dButtonBar::HitTest(kWindow, c.x, c.y, command), c.command != 0) << c.x << "," << c.y;
        if (c.command) {
            EXPECT_EQ(command, c.command) << c.x;
        }
    }
}

} // namespace z3dButtonBarTest
