// Prism carving: the depth of a full prism, the truncation question, the levels by the bit's
// pass depth, every cut on or above the prism's faces, and a recalculation.
#include "calc/calcPrism.h"

#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "GougeChecker.h"
#include "calc/calcRecalculation.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcProfileEnums.h"
#include "machining/mcVBitTool.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string_view>

namespace calcPrismTest {

namespace {

// A 90 degree V-bit, by default 30 mm across: its flank rises one unit for every unit out from
// the tip, its cone as tall as its radius.
std::unique_ptr<mcVBitTool> VBit(double stepdown, double diameter = 30.0) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepdown;
    data.Stepover = 2.0;
    return std::make_unique<mcVBitTool>(90.0, data);
}

std::unique_ptr<zdContourGroup> Rectangle(double x0, double y0, double x1, double y1) {
    auto contour = std::make_unique<zdContour>(0, 0.001);
    contour->AppendPoint(x0, y0);
    contour->LineTo(x1, y0);
    contour->LineTo(x1, y1);
    contour->LineTo(x0, y1);
    contour->LineTo(x0, y0);
    auto group = std::make_unique<zdContourGroup>();
    group->AddTail(std::move(contour));
    group->NumberContours();
    return group;
}

class Prism : public ::testing::Test {
protected:
    calcPrismResult Carve(double depth, double stepdown, bool interactive = false, double diameter = 30.0) {
        tool = VBit(stepdown, diameter);
        record.CutDepth = depth;
        record.Name = QStringLiteral("Prism Carve 1");
        calcPrismRequest request;
        request.block = &job.Block();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(tool.get(), request.job);
        request.record = &record;
        request.sequencing = &sequencing;
        request.interactive = interactive;
        request.diagnostics = &sink;
        return CalculateBevelCarveToolpath(*shape, request);
    }
    // The depths below the top at which the members cut, deepest last.
    static std::vector<double> MemberDepths(const mcCompositeToolpath& carving) {
        std::vector<double> depths;
        for (int i = 0; i < carving.GetMemberCount(); ++i)
            depths.push_back(-CutBox(*carving.GetMember(i)).minZ);
        return depths;
    }

    CalcJob job;
    std::unique_ptr<zdContourGroup> shape = Rectangle(10, 10, 30, 70); // 20 x 60: 10 in from the sides
    std::unique_ptr<mcVBitTool> tool;
    mcBevelCarveParameterData record{utJobContext::Millimetres()};
    mcSequencingData sequencing;
    RecordingSink sink{IDNO};
};

} // namespace

TEST_F(Prism, AFullPrismIsAsDeepAsTheBitIsWideAcrossTheShape) {
    tool = VBit(2.0);
    const std::optional<mcCutter> cutter = calcResolveCutter(tool.get(), utJobContext::Millimetres());
    calcFullPrismDepth full = CalculateFullPrismDepth(*shape, *cutter, utJobContext::Millimetres());
    EXPECT_NEAR(full.depth, 10.0, 1e-3);
    EXPECT_FALSE(full.LimitedByCone()) << "the 30 mm bit's cone is 15 deep";
    tool = VBit(2.0, 12.0);
    const std::optional<mcCutter> narrow = calcResolveCutter(tool.get(), utJobContext::Millimetres());
    full = CalculateFullPrismDepth(*shape, *narrow, utJobContext::Millimetres());
    EXPECT_NEAR(full.needed, 10.0, 1e-3);
    EXPECT_NEAR(full.depth, 6.0, 1e-3) << "no deeper than the cone";
    zdContourGroup open;
    auto line = std::make_unique<zdContour>(0, 0.001);
    line->AppendPoint(0, 0);
    line->LineTo(10, 0);
    open.AddTail(std::move(line));
    EXPECT_EQ(CalculateFullPrismDepth(open, *cutter, utJobContext::Millimetres()).depth, 0.0)
        << "nothing closed";
}

TEST_F(Prism, ATruncatedPrismIsCarvedOnlyWhenTheUserAgrees) {
    calcPrismResult made = Carve(9.96, 20.0, true);
    EXPECT_TRUE(made.toolpath) << "0.04 short of a full prism is not asked";
    EXPECT_TRUE(sink.asked.empty());
    made = Carve(9.9, 20.0, true);
    EXPECT_FALSE(made.toolpath);
    EXPECT_TRUE(made.userCancelled);
    EXPECT_EQ(sink.asked, std::vector<std::string>{kCalcPrismTruncatedId});
    EXPECT_TRUE(sink.reported.empty()) << "no other message after No";
    made = Carve(9.9, 20.0, false);
    EXPECT_TRUE(made.toolpath) << "recalculation carves as set, without asking";
}

namespace {
// Counts the steps that join regions' toolpaths into the carving, and presses Cancel (the worker
// scope's flag) as the step numbered g_cancelAtStep opens (0: never).
std::atomic<int> g_joiningSteps{0};
int g_cancelAtStep = 0;
std::atomic<bool> g_cancel{false};
void CountJoiningSteps(const char* stage) {
    if (std::string_view(stage) == kCalcPrismJoiningStep && ++g_joiningSteps == g_cancelAtStep)
        g_cancel = true;
}
} // namespace

// Putting a thousand regions' toolpaths together looks at Cancel every few hundred regions:
// pressed as the second step opens, the carving stops there and makes nothing; left alone, it
// joins them all.
TEST_F(Prism, CancelStopsThePuttingTogetherOfManyRegions) {
    shape = std::make_unique<zdContourGroup>();
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 25; ++j) {
            auto square = std::make_unique<zdContour>(0, 0.001);
            square->AppendPoint(5.0 * i, 5.0 * j);
            square->LineTo(5.0 * i + 4, 5.0 * j);
            square->LineTo(5.0 * i + 4, 5.0 * j + 4);
            square->LineTo(5.0 * i, 5.0 * j + 4);
            square->LineTo(5.0 * i, 5.0 * j);
            shape->AddTail(std::move(square));
        }
    shape->NumberContours();
    for (int cancelAt : {0, 2}) {
        SCOPED_TRACE(cancelAt ? "cancelled as the second step opens" : "left alone");
        g_joiningSteps = 0;
        g_cancelAtStep = cancelAt;
        g_cancel = false;
        zdProgress::SetStageHook(&CountJoiningSteps);
        calcPrismResult made;
        {
            const zdProgress::WorkerScope scope(g_cancel);
            made = Carve(2.0, 2.0);
        }
        zdProgress::SetStageHook(nullptr);
        if (cancelAt) {
            EXPECT_FALSE(made.toolpath);
            EXPECT_STREQ(made.messageId, mcPocketMessageId(mcPocketStatus::Cancelled));
            EXPECT_EQ(g_joiningSteps.load(), cancelAt) << "went on after the press";
        } else {
            ASSERT_TRUE(made.toolpath) << made.messageId;
            EXPECT_EQ(made.toolpath->GetMemberCount(), 1000);
            EXPECT_GE(g_joiningSteps.load(), 3);
        }
    }
}

TEST_F(Prism, LevelsFollowThePassDepthWithAFivePercentAllowance) {
    struct Case {
        double depth, stepdown;
        std::vector<double> levels; // the level pockets, then the final pass
    };
    const Case cases[] = {
        {10.08, 2.0, {2.016, 4.032, 6.048, 8.064, 10.08}},
        {10.2, 2.0, {1.7, 3.4, 5.1, 6.8, 8.5, 10.2}},
        {1.5, 2.0, {1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        calcPrismResult made = Carve(c.depth, c.stepdown);
        ASSERT_TRUE(made.toolpath) << made.messageId;
        const std::vector<double> depths = MemberDepths(*made.toolpath);
        ASSERT_EQ(depths.size(), c.levels.size());
        for (size_t i = 0; i < depths.size(); ++i)
            EXPECT_NEAR(depths[i], c.levels[i], 1e-3) << i;
    }
}

TEST_F(Prism, NoCutGoesBelowThePrismsFaces) {
    struct Case {
        double depth, stepdown, diameter;
    };
    // The 12 mm bit's cone is 6 deep: a prism as deep as the cone, truncated.
    for (const Case& c : {Case{8.0, 1.5, 30.0}, Case{6.0, 2.0, 12.0}}) {
        SCOPED_TRACE(c.diameter);
        calcPrismResult made = Carve(c.depth, c.stepdown, false, c.diameter);
        ASSERT_TRUE(made.toolpath) << made.messageId;
        int inside = 0;
        for (const gePoint3& p : CutPoints(*made.toolpath)) {
            if (p.z >= 0.0)
                continue;
            // The faces rise one to one from the prism's depth at the sides.
            const double fromSide = std::min({p.x - 10.0, 30.0 - p.x, p.y - 10.0, 70.0 - p.y});
            ASSERT_GE(fromSide, -0.02) << "the tip stays inside the shape at " << p.x << ", " << p.y;
            EXPECT_LE(-p.z, c.depth - fromSide + 0.02) << p.x << ", " << p.y << ", " << p.z;
            ++inside;
        }
        EXPECT_GT(inside, 20);
    }
}

// A round prism whose level bands are written by a post-processor without arcs: the pieces of the
// rings' arcs, which bend about the faces, keep off them, so no tip point lies below its face.
TEST_F(Prism, ArcsWrittenAsLinesKeepOffTheFaces) {
    shape = std::make_unique<zdContourGroup>();
    shape->AddTail(zdContour::CreateCircle(40.0, 40.0, 20.0, 0.001, 0.0));
    shape->NumberContours();
    for (const mcCutDirection direction : {CLIMB_DIRECTION, CONVENTIONAL_DIRECTION}) {
        SCOPED_TRACE(direction);
        record.CutDirection = direction;
        calcPrismResult made = Carve(8.0, 2.0);
        ASSERT_TRUE(made.toolpath) << made.messageId;
        double worst = 0.0;
        gePoint3 where;
        const std::vector<Rs274Motion> motions = ToolpathMotions(*made.toolpath, true);
        for (size_t k = 1; k < motions.size(); ++k) {
            const Rs274Motion &a = motions[k - 1], &b = motions[k];
            if (b.kind != Rs274Motion::feed || a.z >= 0.0 || b.z >= 0.0)
                continue;
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            const int steps = std::max(1, int(std::ceil(length / 0.01)));
            for (int i = 0; i <= steps; ++i) {
                const double t = double(i) / steps;
                const gePoint3 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
                // The faces rise one to one from the prism's depth at the circle.
                const double face = -8.0 + (20.0 - std::hypot(p.x - 40.0, p.y - 40.0));
                if (face - p.z > worst)
                    worst = face - p.z, where = p;
            }
        }
        EXPECT_LT(worst, 1e-5) << "below the face at " << where.x << ", " << where.y << ", " << where.z;
    }
}

// A V-bit cuts only with its cone (3 deep for the 6 mm bit): a deeper prism is refused, whether
// asked for by the form or by a recalculation, and one as deep as the cone comes out as its faces,
// cut into an independent height grid: nothing below them, nothing left above them.
TEST_F(Prism, APrismNoDeeperThanTheBitsConeIsCutToItsFacesAndADeeperOneIsRefused) {
    for (const bool interactive : {true, false}) {
        calcPrismResult refused = Carve(10.0, 2.0, interactive, 6.0);
        EXPECT_FALSE(refused.toolpath);
        EXPECT_STREQ(refused.messageId, kCalcPrismBeyondConeId);
    }
    ASSERT_EQ(sink.reported.size(), 2u);
    EXPECT_EQ(sink.reported[0], kCalcPrismBeyondConeId);
    EXPECT_TRUE(sink.asked.empty()) << "refused before the truncation question";

    calcPrismResult made = Carve(3.0, 1.0, false, 6.0);
    ASSERT_TRUE(made.toolpath) << made.messageId;
    GougeGrid grid(0, 0, 40, 80, 0.4);
    grid.Replay(ToolpathMotions(*made.toolpath), GougeTool::VBit(90.0, 6.0), 0, 0, 20);
    const auto fromSide = [](double x, double y) {
        return std::min({x - 10.0, 30.0 - x, y - 10.0, 70.0 - y});
    };
    const auto inside = [&](double x, double y) { return fromSide(x, y) > 0.5; };
    const auto face = [&](double x, double y) { return -std::max(0.0, 3.0 - fromSide(x, y)); };
    const GougeGrid::Worst below = grid.CutBelow(inside, face, 0.1);
    EXPECT_EQ(below.cells, 0) << below.excess << " too deep at " << below.x << ", " << below.y;
    const GougeGrid::Worst left = grid.LeftAbove(inside, face, 0.25);
    EXPECT_EQ(left.cells, 0) << left.excess << " left at " << left.x << ", " << left.y;
}

TEST_F(Prism, ARecalculationRebuildsTheStoredPrismAndABitWithoutPassDepthMakesNone) {
    calcPrismResult made = Carve(4.0, 2.0);
    ASSERT_TRUE(made.toolpath);
    EXPECT_EQ(made.toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiBevelCarveForm"));
    calcRecalcDriverRegistry drivers;
    calcRegisterPrismDriver(drivers);
    const calcRecalcDriverRegistry::Driver* driver = drivers.Find(QStringLiteral("uiBevelCarveForm"));
    ASSERT_TRUE(driver);
    calcRecalcRequest recalc;
    recalc.block = &job.Block();
    recalc.posData = CalcJob::Position();
    recalc.vectors = [](const mcToolpath&) { return Rectangle(110, 10, 130, 70); };
    calcRecalcResult again = (*driver)(*made.toolpath, recalc);
    ASSERT_EQ(again.toolpaths.size(), 1u) << again.messageId;
    EXPECT_EQ(again.toolpaths[0]->GetId(), made.toolpath->GetId());
    EXPECT_NEAR(CutBox(*again.toolpaths[0]).minX, 110.0, 1e-3);

    made = Carve(4.0, 0.0);
    EXPECT_FALSE(made.toolpath);
    EXPECT_STREQ(made.messageId, kCalcNoPrismStepdownId);
}

} // namespace calcPrismTest
