#include "machining/zdPassDepthPlanner.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcCutter.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolData.h"
#include "machining/mcVBitTool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace zdPassDepthPlannerTest {

constexpr double kExact = 1e-12;

// A planner over tools resolved for a millimetre job; the cutters live as long as the planner.
class MMPlan {
public:
    MMPlan(double maxRadius, double totalDepth, const mcTool* shaping, const mcTool* clearing)
        : m_shaping(Resolve(shaping)), m_clearing(Resolve(clearing)),
          planner(maxRadius, totalDepth, m_shaping ? &*m_shaping : nullptr,
                  m_clearing ? &*m_clearing : nullptr) {}

private:
    static std::optional<mcCutter> Resolve(const mcTool* tool) {
        if (!tool)
            return std::nullopt;
        return mcCutter::ForJob(*tool, utJobContext::Millimetres());
    }
    std::optional<mcCutter> m_shaping;
    std::optional<mcCutter> m_clearing;

public:
    zdPassDepthPlanner planner;
};

mcToolData MillData(double diameter, double stepDown, double stepOver) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepDown;
    data.Stepover = stepOver;
    return data;
}

struct ClearingCase {
    const char* name;
    double totalDepth;
    std::vector<double> depths;
};

class ClearingPasses : public ::testing::TestWithParam<ClearingCase> {};

// The clearing tool's passes; a last pass within 1 % of the step is merged into the one before.
TEST_P(ClearingPasses, GiveTheTableDepths) {
    const ClearingCase& c = GetParam();
    mcEndMillTool mill(MillData(6.0, 3.0, 2.4));
    MMPlan plan(10.0, c.totalDepth, nullptr, &mill);
    zdPassDepthPlanner& planner = plan.planner;
    ASSERT_EQ(planner.GetNumberOfPasses(), int(c.depths.size()));
    for (size_t i = 0; i < c.depths.size(); ++i)
        EXPECT_NEAR(planner.GetPassDepth(int(i)), c.depths[i], kExact) << "pass " << i;
}

// 6.02 follows the rule as written (a rest of 0.02 is not above 1 % of a step of 3), so its last
// pass is merged: two passes, the second at 6.02.
INSTANTIATE_TEST_SUITE_P(StepDown3, ClearingPasses,
                         ::testing::Values(ClearingCase{"Depth6", 6.0, {3.0, 6.0}},
                                           ClearingCase{"Depth6_01", 6.01, {3.0, 6.01}},
                                           ClearingCase{"Depth6_02", 6.02, {3.0, 6.02}},
                                           ClearingCase{"Depth6_04", 6.04, {3.0, 6.0, 6.04}},
                                           ClearingCase{"BelowStep", 2.0, {2.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(zdPassDepthPlanner, NoClearingToolOrZeroDepthGivesNoPasses) {
    mcEndMillTool mill(MillData(6.0, 3.0, 2.4));
    EXPECT_EQ(MMPlan(10.0, 6.0, nullptr, nullptr).planner.GetNumberOfPasses(), 0);
    EXPECT_EQ(MMPlan(10.0, 0.0, nullptr, &mill).planner.GetNumberOfPasses(), 0);
}

// A step-down of 0 used to divide by zero and plan an unbounded number of passes.
TEST(zdPassDepthPlanner, NonPositiveOrTinyStepIsRefused) {
    struct Case {
        double stepDown;
        double depth;
        zdPassPlanStatus status;
    };
    for (const Case& c :
         {Case{0.0, 6.0, zdPassPlanStatus::NoStepDown}, Case{-1.0, 6.0, zdPassPlanStatus::NoStepDown},
          Case{1e-9, 6.0, zdPassPlanStatus::TooManyPasses}}) {
        mcEndMillTool mill(MillData(6.0, c.stepDown, 2.4));
        MMPlan plan(10.0, c.depth, nullptr, &mill);
        zdPassDepthPlanner& planner = plan.planner;
        EXPECT_EQ(planner.GetNumberOfPasses(), 0) << c.stepDown;
        EXPECT_EQ(planner.ClearingStatus(), c.status) << c.stepDown;
        EXPECT_STRNE(zdPassPlanMessageId(planner.ClearingStatus()), "");
    }
}

struct DepthListCase {
    const char* name;
    double totalDepth;
    std::vector<double> depths;
};

class ShapingDepthList : public ::testing::TestWithParam<DepthListCase> {};

TEST_P(ShapingDepthList, GivesTheTableDepths) {
    const DepthListCase& c = GetParam();
    mcVBitTool vbit(90.0, MillData(20.0, 3.0, 1.0));
    MMPlan plan(8.0, c.totalDepth, &vbit, nullptr);
    zdPassDepthPlanner& planner = plan.planner;
    ASSERT_EQ(planner.GetDepthCount(), int(c.depths.size()));
    for (size_t i = 0; i < c.depths.size(); ++i)
        EXPECT_NEAR(planner.Depths()[i], c.depths[i], kExact) << "depth " << i;
}

INSTANTIATE_TEST_SUITE_P(StepDown3, ShapingDepthList,
                         ::testing::Values(DepthListCase{"Depth10", 10.0, {3.0, 6.0, 9.0, 10.0}},
                                           DepthListCase{"Depth9_02", 9.02, {3.0, 6.0, 9.02}},
                                           // A 90 degree V-bit reaches a clearance of 8 at depth 8.
                                           DepthListCase{"FromMaxRadius", 0.0, {3.0, 6.0, 8.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(zdPassDepthPlanner, ZeroMaxRadiusGivesAnEmptyListAndTrue) {
    mcVBitTool vbit(90.0, MillData(20.0, 3.0, 1.0));
    MMPlan plan(0.0, 0.0, &vbit, nullptr);
    zdPassDepthPlanner& planner = plan.planner;
    EXPECT_TRUE(planner.BuildDepthList());
    EXPECT_EQ(planner.GetDepthCount(), 0);
}

TEST(zdPassDepthPlanner, ShapingToolWithoutStepDownIsRefused) {
    mcVBitTool vbit(90.0, MillData(20.0, 0.0, 1.0));
    MMPlan plan(8.0, 6.0, &vbit, nullptr);
    zdPassDepthPlanner& planner = plan.planner;
    EXPECT_FALSE(planner.BuildDepthList());
    EXPECT_EQ(planner.GetDepthCount(), 0);
    EXPECT_EQ(planner.DepthListStatus(), zdPassPlanStatus::NoStepDown);
}

// A ball nose has no flat: its rings start at its own radius from the wall, whatever shapes it.
TEST(zdPassDepthPlanner, BallNoseClearingStartsAtItsRadius) {
    mcBallNoseTool ball(MillData(4.0, 3.0, 1.5));
    mcVBitTool vbit(90.0, MillData(20.0, 3.0, 1.0));
    for (const mcTool* shaping : {static_cast<const mcTool*>(nullptr), static_cast<const mcTool*>(&vbit)}) {
        MMPlan plan(8.0, 6.0, shaping, &ball);
        zdPassDepthPlanner& planner = plan.planner;
        ASSERT_EQ(planner.GetNumberOfPasses(), 2);
        for (int i = 0; i < 2; ++i) {
            zdPassDepthPlanner::PocketPass pass;
            ASSERT_TRUE(planner.GetPocketPass(i, pass));
            EXPECT_NEAR(pass.firstOffset, 2.0, kExact);
            EXPECT_NEAR(pass.stepover, 1.5, kExact);
        }
    }
}

// With a V-bit shaping the walls: the last pass keeps off the V-bit's width at its depth plus the
// end mill's flat; the passes above keep a clear step-over more, capped at the final width.
TEST(zdPassDepthPlanner, VBitShapedPocketPassesKeepOffTheWalls) {
    mcEndMillTool mill(MillData(6.0, 3.0, 2.4));
    mcVBitTool vbit(90.0, MillData(20.0, 3.0, 1.0));
    MMPlan plan(8.0, 6.0, &vbit, &mill);
    zdPassDepthPlanner& planner = plan.planner;
    ASSERT_EQ(planner.GetNumberOfPasses(), 2);
    zdPassDepthPlanner::PocketPass first, last;
    ASSERT_TRUE(planner.GetPocketPass(0, first));
    ASSERT_TRUE(planner.GetPocketPass(1, last));
    EXPECT_NEAR(first.depth, 3.0, kExact);
    EXPECT_NEAR(first.firstOffset, 1.0 + 3.0 + 3.0, 1e-6);
    EXPECT_NEAR(last.depth, 6.0, kExact);
    EXPECT_NEAR(last.firstOffset, 6.0 + 3.0, 1e-6);
}

// An end mill shaping the walls counts with its radius scaled by the settable factor.
TEST(zdPassDepthPlanner, EndMillShapingScalesItsRadiusByTheFactor) {
    mcEndMillTool mill(MillData(6.0, 3.0, 2.4));
    mcEndMillTool shaper(MillData(4.0, 3.0, 1.0));
    struct Case {
        std::optional<double> factor;
        double firstOffset; // the end mill's flat 3 plus the shaper's radius 2 scaled
    };
    for (const Case& c : {Case{std::nullopt, 3.2}, Case{0.5, 4.0}, Case{1.0, 5.0}}) {
        MMPlan plan(8.0, 6.0, &shaper, &mill);
        zdPassDepthPlanner& planner = plan.planner;
        EXPECT_TRUE(planner.HasShapingTool());
        if (c.factor)
            planner.SetEndMillShapingFactor(*c.factor);
        EXPECT_EQ(planner.GetEndMillShapingFactor(),
                  c.factor.value_or(zdPassDepthPlanner::kEndMillShapingFactor));
        zdPassDepthPlanner::PocketPass last;
        ASSERT_TRUE(planner.GetPocketPass(planner.GetNumberOfPasses() - 1, last));
        EXPECT_NEAR(last.firstOffset, c.firstOffset, 1e-9);
    }
    EXPECT_FALSE(MMPlan(8.0, 6.0, nullptr, &mill).planner.HasShapingTool());
}

TEST(zdPassDepthPlanner, RefusedPocketPassGivesTheFallbackStepover) {
    MMPlan plan(8.0, 6.0, nullptr, nullptr);
    zdPassDepthPlanner& planner = plan.planner;
    zdPassDepthPlanner::PocketPass pass;
    EXPECT_FALSE(planner.GetPocketPass(0, pass));
    EXPECT_EQ(pass.stepover, zdPassDepthPlanner::kRefusedStepover);
}

TEST(zdPassDepthPlanner, FlatAreaPassesOutsideTheListAreRefused) {
    mcVBitTool vbit(90.0, MillData(20.0, 3.0, 1.0));
    MMPlan plan(8.0, 6.0, &vbit, nullptr);
    zdPassDepthPlanner& planner = plan.planner;
    zdPassDepthPlanner::FlatAreaPass pass;
    pass.ringCount = 77;
    EXPECT_FALSE(planner.GetFlatAreaPass(-1, pass));
    EXPECT_FALSE(planner.GetFlatAreaPass(planner.GetDepthCount(), pass));
    EXPECT_EQ(pass.ringCount, 77);
    ASSERT_TRUE(planner.GetFlatAreaPass(0, pass));
    // Depth 3 of a 90 degree V-bit is 3 wide each side: (8 - 3) / 1 + 2 rings out to the clearance.
    EXPECT_NEAR(pass.ringOffset, 3.0, 1e-6);
    EXPECT_EQ(pass.ringCount, 7);
    EXPECT_FALSE(pass.isLast);
}

} // namespace zdPassDepthPlannerTest
