// The tab form's steps and clamps, and the placement "Add Tabs" asks for.
#include "forms/toolpath/uiTabFormSteps.h"

#include <gtest/gtest.h>

namespace uiTabFormStepsTest {

// Checks the tab form's arithmetic by value, with no form open: single steps of the counts, then
// the placement worked out from a filled mcTabFormData. Up is the negative delta, so a step
// subtracts the delta: 4 - (-1) = 5.
constexpr int kUp = -1, kDown = 1; // the up-down control's deltas

TEST(uiTabFormSteps, NumberOfTabsStaysWithinOneToAHundred) {
    EXPECT_EQ(uiStepNumTabs(4, kUp), 5);
    EXPECT_EQ(uiStepNumTabs(4, 0), 5) << "a delta of 0 counts as up";
    EXPECT_EQ(uiStepNumTabs(4, kDown), 3);
    EXPECT_EQ(uiStepNumTabs(100, kUp), 100);
    EXPECT_EQ(uiStepNumTabs(1, kDown), 1);
}

TEST(uiTabFormSteps, MinimumNeverPassesTheMaximumNorTheMaximumTheMinimum) {
    // The first argument is the value stepped and the second the opposite bound. A minimum may
    // fall to 0, while a maximum stops at 100.
    EXPECT_EQ(uiStepMinNumTabs(3, 3, kUp), 3);
    EXPECT_EQ(uiStepMinNumTabs(2, 3, kUp), 3);
    EXPECT_EQ(uiStepMinNumTabs(0, 3, kDown), 0);
    EXPECT_EQ(uiStepMaxNumTabs(3, 3, kDown), 3);
    EXPECT_EQ(uiStepMaxNumTabs(100, 3, kUp), 100);
    EXPECT_EQ(uiStepMaxNumTabs(5, 3, kDown), 4);
}

TEST(uiTabFormSteps, PlacementOfEachKind) {
    struct Case {
        const char* name;
        int autoType, numTabs;
        double distance;
        int minimum, maximum;
        uiTabPlacement expected;
    };
    // A distance of 0 in the result means a constant number, with both counts equal. Otherwise the
    // minimum is raised to at least 0 and the maximum to at least the minimum and 1: 5 and 2 give
    // 5 and 5, -2 and 0 give 0 and 1.
    const Case cases[] = {
        {"constant number", 0, 4, 200.0, 1, 10, {0.0, 4, 4, true}},
        {"number clamped", 0, 250, 200.0, 1, 10, {0.0, 100, 100, true}},
        {"constant distance", 1, 4, 150.0, 2, 8, {150.0, 2, 8, true}},
        {"no distance is a constant number", 1, 3, 0.0, 2, 8, {0.0, 3, 3, true}},
        {"maximum below minimum", 1, 3, 150.0, 5, 2, {150.0, 5, 5, true}},
        {"no tabs at most", 1, 3, 150.0, -2, 0, {150.0, 0, 1, true}},
        {"maximum above a hundred", 1, 3, 150.0, 1, 500, {150.0, 1, 100, true}},
    };
    for (const Case& c : cases) {
        mcTabFormData tabs(utJobContext::Millimetres());
        tabs.AutoTabTypeIndex = c.autoType;
        tabs.NumTabs = c.numTabs;
        tabs.TabDistance = c.distance;
        tabs.MinNumTabs = c.minimum;
        tabs.MaxNumTabs = c.maximum;
        tabs.TabAtStart = true;
        EXPECT_EQ(uiPlanTabs(tabs), c.expected) << c.name;
    }
}

} // namespace uiTabFormStepsTest
