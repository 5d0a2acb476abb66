// The rulers' ticks and labels for the view's scale.
#include "cad/CadViewTestSupport.h"

#include "cad/gui/gxRulerBar.h"

namespace gxRulerBarTest {

using namespace cadtest;

// Drops the ticks without a label and keeps the order of the rest, so tests can compare the labels
// as they follow each other along the ruler.
std::vector<QString> Labels(const std::vector<gxRulerTick>& ticks) {
    std::vector<QString> labels;
    for (const gxRulerTick& t : ticks) {
        if (!t.label.isEmpty())
            labels.push_back(t.label);
    }
    return labels;
}

TEST(gxRulerBar, TicksEveryUnitAndLabelsEveryTenAtScaleTen) {
    gxCadView view;
    ShowMaterial(view); // 400 pixels showing 0 ... 39.9
    gxRulerScale scale;
    view.GetHorzRulerScale(scale, 402);
    const std::vector<gxRulerTick> ticks = gxRulerBar::ComputeTicks(scale);
    // One tick for each unit from 0 to 39. At 10 pixels a unit, tick 13 lies at pixel 130.
    ASSERT_EQ(ticks.size(), 40u);
    EXPECT_TRUE(ticks[0].major);
    EXPECT_FALSE(ticks[1].major);
    EXPECT_TRUE(ticks[10].major);
    EXPECT_DOUBLE_EQ(ticks[13].pixel, 130);
    // A long ruler showing less than three label steps labels every interval.
    EXPECT_EQ(Labels(ticks), (std::vector<QString>{"0", "10", "20", "30"}));

    view.SetClientSize(300, 300); // not longer than 300 pixels: every second interval
    view.GetHorzRulerScale(scale, 302);
    EXPECT_EQ(Labels(gxRulerBar::ComputeTicks(scale)), (std::vector<QString>{"0", "20"}));
}

TEST(gxRulerBar, NegativeValuesAreLabelPositionsToo) {
    gxCadView view;
    view.SetClientSize(300, 300);
    // 300 pixels at 10 a unit show -25 to about 5. Label positions there are -20, -10 and 0, and a
    // ruler this short skips every second one.
    view.SetMapping({-25, 0}, 10, 300);
    gxRulerScale scale;
    view.GetHorzRulerScale(scale, 302);
    EXPECT_EQ(Labels(gxRulerBar::ComputeTicks(scale)), (std::vector<QString>{"-20", "0"}));
}

TEST(gxRulerBar, FineScalesLabelWithMoreDecimals) {
    gxCadView view;
    view.SetClientSize(400, 300);
    // At 1000 pixels a unit the 300 pixels of height show only 0.3 units.
    view.SetMapping({0, 0}, 1000, 300);
    gxRulerScale scale;
    view.GetVertRulerScale(scale, 302);
    EXPECT_EQ(scale.interval, 0.1);
    EXPECT_STREQ(gxRulerBar::LabelFormat(scale.interval), "%1.2f");
    const std::vector<QString> labels = Labels(gxRulerBar::ComputeTicks(scale));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[1], "0.20");
    // The formats carry one decimal more than the interval needs: 0.1 gets two and 0.001 gets
    // four, while whole steps get none.
    EXPECT_STREQ(gxRulerBar::LabelFormat(20), "%1.0f");
    EXPECT_STREQ(gxRulerBar::LabelFormat(0.001), "%1.4f");
}

TEST(gxRulerBar, TicksStayBoundedAtExtremeCoordinates) {
    gxRulerScale scale;
    // Doubles near 1e17 lie 16 apart, so adding 1 gives the same number back, and a loop that only
    // waits for the last coordinate would not end.
    scale.firstCoordinate = 1e17; // steps vanish in the magnitude
    scale.lastCoordinate = 1e17 + 1e3;
    scale.scale = 0.4;
    scale.interval = 1;
    scale.pixels = 400;
    EXPECT_LE(gxRulerBar::ComputeTicks(scale).size(), 416u);
    // A zero interval can never advance, so it must give no ticks at all.
    scale.interval = 0;
    EXPECT_TRUE(gxRulerBar::ComputeTicks(scale).empty());
}

} // namespace gxRulerBarTest
