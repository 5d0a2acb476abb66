/*
 * Covers the text form of a saved window placement, the choice of show command at start, and the
 * fitting of a saved rectangle to the present monitors. Rectangles are given as left, top, right,
 * bottom.
 */
#include "util/utWindowPlacement.h"

#include <gtest/gtest.h>

namespace utWindowPlacementTest {

TEST(utWindowPlacement, TextRoundTrips) {
    // Flags come first, then the show command; the last four numbers are the normal rectangle,
    // here 800 wide and 600 high.
    const QString text = QStringLiteral("2,3,-1,-1,-1,-1,10,20,810,620");
    const std::optional<utWindowPlacement> placement = utPlacementFromText(text);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->flags, kPlacementRestoreToMaximised);
    EXPECT_EQ(placement->showCommand, unsigned(kShowMaximised));
    EXPECT_EQ(placement->normal, (z3dScreenRect{10, 20, 810, 620}));
    EXPECT_EQ(utPlacementToText(*placement), text);
}

TEST(utWindowPlacement, OnlyTenNumbersAreAPlacement) {
    for (const char* text :
         {"2,3,-1,-1,-1,-1,10,20,810", "2,3,-1,-1,-1,-1,10,20,810,620,5", "", "2,3,-1,-1,-1,-1,10,20,810,x"})
        EXPECT_FALSE(utPlacementFromText(QString::fromLatin1(text))) << text;
}

TEST(utWindowPlacement, ShowCommandAtStart) {
    utWindowPlacement maximised;
    maximised.showCommand = kShowMaximised;
    utWindowPlacement minimised;
    minimised.showCommand = kShowMinimised;
    // A saved maximised state overrides a normal or plain request, a saved minimised state is
    // ignored, and a request to start minimised beats what was saved.
    EXPECT_EQ(utPlacementShowCommand(kShowNormal, maximised), kShowMaximised);
    EXPECT_EQ(utPlacementShowCommand(kShowPlain, maximised), kShowMaximised);
    EXPECT_EQ(utPlacementShowCommand(kShowNormal, minimised), kShowNormal);
    EXPECT_EQ(utPlacementShowCommand(kShowMinimised, maximised), kShowMinimised);
}

TEST(utWindowPlacement, KeepsTheWindowOnAScreen) {
    const std::vector<z3dScreenRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1200}};
    // A rectangle partly off one monitor but on another stays put. One off every screen keeps its
    // size and moves to the nearest monitor: 800 wide against a right edge of 3840 gives left
    // 3040. One too large becomes the whole monitor.
    const struct {
        z3dScreenRect saved;
        z3dScreenRect expected;
    } cases[] = {
        {{100, 100, 900, 700}, {100, 100, 900, 700}},      // on the first monitor
        {{1800, 100, 2600, 700}, {1800, 100, 2600, 700}},  // across both
        {{4000, 100, 4800, 700}, {3040, 100, 3840, 700}},  // on a monitor since removed, right
        {{-900, -700, -100, -100}, {0, 0, 800, 600}},      // above and left of everything
        {{5000, 2000, 9000, 5000}, {1920, 0, 3840, 1200}}, // larger than the nearest monitor
    };
    for (const auto& c : cases)
        EXPECT_EQ(utKeepOnScreen(c.saved, monitors), c.expected) << c.saved.left << "," << c.saved.top;
    // With no monitors known the rectangle comes back unchanged.
    EXPECT_EQ(utKeepOnScreen({4000, 0, 4100, 100}, {}), (z3dScreenRect{4000, 0, 4100, 100}));
}

} // namespace utWindowPlacementTest
