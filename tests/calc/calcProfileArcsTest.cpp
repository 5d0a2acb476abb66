// Profiles and pockets of drawings with arcs, written through a shipped post that writes arcs and
// read back by LinuxCNC's rs274: the offsets of the arcs reach the program as arcs, under the
// holding tabs and along the ramps too, and the part is still never cut into.
#include "CalcJobSupport.h"
#include "CalcPostSupport.h"
#include "GougeChecker.h"

#include "calc/calcPocket.h"
#include "calc/calcProfile.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdArcSpan.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace calcProfileArcsTest {

constexpr double kToolDiameterMM = 6.0;
constexpr double kCutDepthMM = 6.0;
constexpr double kStepDownMM = 3.0;
constexpr double kTabThicknessMM = 2.0;
constexpr double kTabLengthMM = 8.0;
constexpr double kGridCellMM = 0.2;
constexpr double kGougeToleranceMM = 0.01;

struct UnitsCase {
    const char* name;
    bool inMM;
    const char* post;
    double U(double mm) const { return inMM ? mm : mm / 25.4; }
};

// A tab at each picked point of the path nearest it.
class PickedTabs : public calcTabTransfer {
public:
    explicit PickedTabs(std::vector<gePoint2> picks) : m_picks(std::move(picks)) {}
    bool SourceHasTabs() const override { return true; }
    bool TransferTabs(zdContourGroup& paths, double, double searchWidth, double thickness, bool,
                      double) const override {
        for (zdContour* c : paths.Contours()) {
            for (const gePoint2& p : m_picks)
                c->CreateTab(p, length, thickness, searchWidth);
            if (!c->AddZMovesToTabs(false))
                return false;
        }
        return true;
    }
    double length = 0.0;

private:
    std::vector<gePoint2> m_picks;
};

class ProfileArcs : public PostedCut, public ::testing::WithParamInterface<UnitsCase> {};

// The part: the rectangle 50..90 x 30..50 mm with corners of radius 5, and a circle of radius 8
// at (120, 40).  Tabs sit on the rectangle's upper right corner, on its lower side and on the
// top of the circle.
TEST_P(ProfileArcs, OutsideProfileWithTabsWritesItsArcsAsArcs) {
    const UnitsCase& u = GetParam();
    CalcJob job;
    const utJobContext units = u.inMM ? utJobContext::Millimetres() : utJobContext::Inches();
    ASSERT_TRUE(GetAppMaterialBlock().Setup(u.inMM, u.U(200), u.U(100), u.U(10), BLC, gePoint2(0, 0), Z_TOP));
    SetAppInMM(u.inMM);

    mcToolData millData;
    millData.InMM = true;
    millData.ToolDia = kToolDiameterMM;
    millData.Stepdown = kStepDownMM;
    millData.Stepover = 2.4;
    millData.FeedRate = 1000.0;
    millData.PlungeRate = 500.0;
    millData.ToolNumber = 1;
    const mcEndMillTool mill(millData);
    mcProfileParameterData record{units};
    record.Name = QStringLiteral("Profile 1");
    record.ProfileSide = PROFILE_OUTSIDE;
    record.CutDepth = u.U(kCutDepthMM);
    record.UseTabs = true;
    record.TabThickness = u.U(kTabThicknessMM);
    record.TabLength = u.U(kTabLengthMM);
    const double pathCorner = 5.0 + kToolDiameterMM / 2; // the path's radius round the corner, mm
    PickedTabs tabs({gePoint2(u.U(85 + pathCorner * M_SQRT1_2), u.U(45 + pathCorner * M_SQRT1_2)),
                     gePoint2(u.U(70), u.U(27)), gePoint2(u.U(120), u.U(51))});
    tabs.length = u.U(kTabLengthMM);

    calcProfileRequest request;
    request.job = units;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.posData.InMM = u.inMM;
    request.cutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    request.tabTransfer = &tabs;
    RecordingSink sink;
    request.diagnostics = &sink;
    auto shapes = std::make_unique<zdContourGroup>(true);
    shapes->AddTail(RoundedRectangle(u.U(50), u.U(30), u.U(90), u.U(50), u.U(5), u.U(5) / 1000.0));
    shapes->AddTail(zdContour::CreateCircle(u.U(120), u.U(40), u.U(8), u.U(0.001), 0.0));
    calcProfileResult result = CalculateProfileToolpath(*shapes, request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const QString program = Post(*result.toolpath, u.post);
    ASSERT_FALSE(program.isEmpty());
    const std::vector<Rs274Motion> motions = Interpret(program);
    ASSERT_FALSE(motions.empty());

    // Two passes round four corners and a circle of at least three arcs: every one an arc, and
    // besides them only the straight sides and the tabs' steps.
    int feeds = 0, arcs = 0;
    for (const Rs274Motion& m : motions) {
        feeds += m.kind == Rs274Motion::feed;
        arcs += m.kind == Rs274Motion::arc;
    }
    EXPECT_GE(arcs, 2 * (4 + 3));
    EXPECT_LT(feeds, 2 * arcs) << feeds << " feed moves, " << arcs << " arcs";

    GougeGrid grid(u.U(40), u.U(20), u.U(135), u.U(60), u.U(kGridCellMM));
    grid.Replay(motions, GougeTool::EndMill(u.U(kToolDiameterMM)), 0, 0, u.U(20));
    const auto inPart = [&](double x, double y) {
        const double mx = x / u.U(1), my = y / u.U(1);
        const double dx = std::max({50.0 + 5 - mx, mx - (90.0 - 5), 0.0});
        const double dy = std::max({30.0 + 5 - my, my - (50.0 - 5), 0.0});
        const bool inRectangle = mx > 50 && mx < 90 && my > 30 && my < 50 && std::hypot(dx, dy) < 5.0 - 0.01;
        return inRectangle || std::hypot(mx - 120, my - 40) < 8.0 - 0.01;
    };
    const GougeGrid::Worst worst = grid.CutBelow(
        inPart, [](double, double) { return 0.0; }, u.U(kGougeToleranceMM));
    EXPECT_EQ(worst.cells, 0) << worst.excess << " at " << worst.x << ", " << worst.y;
    // Full depth away from the tabs, the tab's top on them.
    const double cutZ = -u.U(kCutDepthMM);
    const double tabZ = -u.U(kCutDepthMM - kTabThicknessMM);
    const double tol = u.U(kGougeToleranceMM);
    EXPECT_NEAR(grid.HeightAt(u.U(47), u.U(40)), cutZ, tol);
    EXPECT_NEAR(grid.HeightAt(u.U(131), u.U(40)), cutZ, tol);
    EXPECT_NEAR(grid.HeightAt(u.U(85 + pathCorner * M_SQRT1_2), u.U(45 + pathCorner * M_SQRT1_2)), tabZ, tol);
    EXPECT_NEAR(grid.HeightAt(u.U(70), u.U(27)), tabZ, tol);
    EXPECT_NEAR(grid.HeightAt(u.U(120), u.U(51)), tabZ, tol);
}

// Ramped passes down the same part: each pass enters along the path at a slope, and where the
// ramp runs along an arc it stays an arc (a helix), so the program holds about as many arcs and as
// few feeds as without ramps, and the part is still never cut into.
// Moves that change height while they move across (further than `tolerance`) and end where
// `where` says: arcs (helices) and straight feeds.
struct SlopedMoves {
    int helices = 0;
    int straight = 0;
};
SlopedMoves CountSlopedMoves(const std::vector<Rs274Motion>& motions, double tolerance,
                             const std::function<bool(double, double)>& where) {
    SlopedMoves count;
    for (size_t i = 1; i < motions.size(); ++i) {
        const Rs274Motion& from = motions[i - 1];
        const Rs274Motion& m = motions[i];
        if (std::fabs(m.z - from.z) < 1e-6 || m.kind == Rs274Motion::traverse || !where(m.x, m.y))
            continue;
        if (m.kind == Rs274Motion::arc)
            ++count.helices;
        else if (std::hypot(m.x - from.x, m.y - from.y) > tolerance)
            ++count.straight;
    }
    return count;
}

// Linear and zig-zag ramps round the circle follow its path's arcs as helices: no sloped straight
// feed ends on that path, and every arc there keeps to it.
TEST_P(ProfileArcs, RampsAlongArcsStayArcs) {
    const UnitsCase& u = GetParam();
    for (const mcRampType type : {RAMP_LINEAR, RAMP_ZIG_ZAG}) {
        SCOPED_TRACE(type == RAMP_LINEAR ? "linear" : "zig-zag");
        CalcJob job;
        const utJobContext units = u.inMM ? utJobContext::Millimetres() : utJobContext::Inches();
        ASSERT_TRUE(
            GetAppMaterialBlock().Setup(u.inMM, u.U(200), u.U(100), u.U(10), BLC, gePoint2(0, 0), Z_TOP));
        SetAppInMM(u.inMM);
        mcToolData millData;
        millData.InMM = true;
        millData.ToolDia = kToolDiameterMM;
        millData.Stepdown = kStepDownMM;
        millData.Stepover = 2.4;
        millData.FeedRate = 1000.0;
        millData.PlungeRate = 500.0;
        millData.ToolNumber = 1;
        const mcEndMillTool mill(millData);
        mcProfileParameterData record{units};
        record.Name = QStringLiteral("Profile 1");
        record.ProfileSide = PROFILE_OUTSIDE;
        record.CutDepth = u.U(kCutDepthMM);
        mcRampingData ramping(units);
        ramping.DoRamping = true;
        ramping.RampType = type;
        ramping.RampConstraint = CONSTRAIN_DISTANCE;
        ramping.RampDistance = u.U(40);

        calcProfileRequest request;
        request.job = units;
        request.block = &job.Block();
        request.posData = CalcJob::Position();
        request.posData.InMM = u.inMM;
        request.cutter = calcResolveCutter(&mill, request.job);
        request.record = &record;
        request.ramping = &ramping;
        RecordingSink sink;
        request.diagnostics = &sink;
        auto shapes = std::make_unique<zdContourGroup>(true);
        shapes->AddTail(RoundedRectangle(u.U(50), u.U(30), u.U(90), u.U(50), u.U(5), u.U(5) / 1000.0));
        shapes->AddTail(zdContour::CreateCircle(u.U(120), u.U(40), u.U(8), u.U(0.001), 0.0));
        calcProfileResult result = CalculateProfileToolpath(*shapes, request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const QString program = Post(*result.toolpath, u.post);
        const std::vector<Rs274Motion> motions = Interpret(program);
        ASSERT_FALSE(motions.empty());
        int feeds = 0, arcs = 0;
        for (const Rs274Motion& m : motions) {
            feeds += m.kind == Rs274Motion::feed;
            arcs += m.kind == Rs274Motion::arc;
        }
        EXPECT_GE(arcs, 2 * (4 + 3));
        EXPECT_LT(feeds, 2 * arcs) << feeds << " feed moves, " << arcs << " arcs";
        // Straight pieces of the path's own short flat arcs (a tenth of a millimetre) do not count.
        const SlopedMoves sloped = CountSlopedMoves(motions, u.U(0.3), [&](double x, double y) {
            return std::fabs(std::hypot(x - u.U(120), y - u.U(40)) - u.U(11)) < u.U(0.05);
        });
        EXPECT_GE(sloped.helices, 2) << "a ramp into each pass";
        EXPECT_EQ(sloped.straight, 0) << sloped.helices << " sloped arcs";
        // The circle's path is a circle of radius 8 + 3 about the circle's centre: every arc
        // ending on it, ramps included, keeps to it.
        for (const Rs274Motion& m : motions) {
            if (m.kind != Rs274Motion::arc || std::hypot(m.x - u.U(120), m.y - u.U(40)) > u.U(12))
                continue;
            EXPECT_NEAR(std::hypot(m.cx - u.U(120), m.cy - u.U(40)), 0.0, u.U(0.01));
            EXPECT_NEAR(std::hypot(m.x - u.U(120), m.y - u.U(40)), u.U(11), u.U(0.01));
        }

        GougeGrid grid(u.U(40), u.U(20), u.U(135), u.U(60), u.U(kGridCellMM));
        grid.Replay(motions, GougeTool::EndMill(u.U(kToolDiameterMM)), 0, 0, u.U(20));
        const auto inPart = [&](double x, double y) {
            const double mx = x / u.U(1), my = y / u.U(1);
            const double dx = std::max({50.0 + 5 - mx, mx - (90.0 - 5), 0.0});
            const double dy = std::max({30.0 + 5 - my, my - (50.0 - 5), 0.0});
            const bool inRectangle =
                mx > 50 && mx < 90 && my > 30 && my < 50 && std::hypot(dx, dy) < 5.0 - 0.01;
            return inRectangle || std::hypot(mx - 120, my - 40) < 8.0 - 0.01;
        };
        const GougeGrid::Worst worst = grid.CutBelow(
            inPart, [](double, double) { return 0.0; }, u.U(kGougeToleranceMM));
        EXPECT_EQ(worst.cells, 0) << worst.excess << " at " << worst.x << ", " << worst.y;
        EXPECT_NEAR(grid.HeightAt(u.U(131), u.U(40)), -u.U(kCutDepthMM), u.U(kGougeToleranceMM))
            << "full depth";
    }
}

class MirroredProfile : public PostedCut {};

// A toolpath mirrored with its outline turns its arcs the other way: the program runs along the
// mirror image of the unmirrored program, arc by arc, each centre mirrored and each turn reversed.
TEST_F(MirroredProfile, ItsProgramRunsAlongTheMirrorImageArcByArc) {
    CalcJob job;
    ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 10, BLC, gePoint2(0, 0), Z_TOP));
    SetAppInMM(true);
    mcToolData millData;
    millData.InMM = true;
    millData.ToolDia = kToolDiameterMM;
    millData.Stepdown = kStepDownMM;
    millData.FeedRate = 1000.0;
    millData.PlungeRate = 500.0;
    millData.ToolNumber = 1;
    const mcEndMillTool mill(millData);
    mcProfileParameterData record{utJobContext::Millimetres()};
    record.ProfileSide = PROFILE_OUTSIDE;
    record.CutDepth = kCutDepthMM;
    calcProfileRequest request;
    request.job = utJobContext::Millimetres();
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    RecordingSink sink;
    request.diagnostics = &sink;
    zdContourGroup shapes(true);
    shapes.AddTail(RoundedRectangle(50, 30, 90, 50, 5, 5 / 1000.0));
    calcProfileResult result = CalculateProfileToolpath(shapes, request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const std::vector<Rs274Motion> plain = Interpret(Post(*result.toolpath, "LinuxCNC_mm.pp"));

    const gePoint2 mirrorLine(100, 40); // mirrored across x = 100
    result.toolpath->Transform(ScalingMatrix2D(mirrorLine, geVector2(-1, 1)));
    const std::vector<Rs274Motion> mirrored = Interpret(Post(*result.toolpath, "LinuxCNC_mm.pp"));
    ASSERT_EQ(mirrored.size(), plain.size());
    int arcs = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        const Rs274Motion &p = plain[i], &m = mirrored[i];
        ASSERT_EQ(m.kind, p.kind);
        if (std::hypot(p.x, p.y) < 1e-6)
            continue; // the home position is no part of the toolpath
        EXPECT_NEAR(m.x, 200 - p.x, 1e-3);
        EXPECT_NEAR(m.y, p.y, 1e-3);
        EXPECT_NEAR(m.z, p.z, 1e-3);
        if (p.kind != Rs274Motion::arc)
            continue;
        ++arcs;
        EXPECT_NEAR(m.cx, 200 - p.cx, 1e-3);
        EXPECT_NEAR(m.cy, p.cy, 1e-3);
        EXPECT_EQ(m.rotation, -p.rotation);
    }
    EXPECT_GE(arcs, 2 * 4) << "two passes round four corners";
}

class PocketArcs : public PostedCut, public ::testing::WithParamInterface<UnitsCase> {};

// Pockets of a circle of radius 22 at (60, 50) and of the rectangle 100..160 x 30..70 with corners
// of radius 10 round a circular island of radius 6 at (130, 50), two passes deep: the zig-zag
// ramps into each pass (on the circle's innermost ring, round the island) run along the rings'
// arcs as helices, on the rings' own circles.
TEST_P(PocketArcs, ZigZagRampsAlongArcsStayArcs) {
    const UnitsCase& u = GetParam();
    CalcJob job;
    const utJobContext units = u.inMM ? utJobContext::Millimetres() : utJobContext::Inches();
    ASSERT_TRUE(GetAppMaterialBlock().Setup(u.inMM, u.U(200), u.U(100), u.U(10), BLC, gePoint2(0, 0), Z_TOP));
    SetAppInMM(u.inMM);
    mcToolData millData;
    millData.InMM = true;
    millData.ToolDia = kToolDiameterMM;
    millData.Stepdown = kStepDownMM;
    millData.Stepover = 2.4;
    millData.FeedRate = 1000.0;
    millData.PlungeRate = 500.0;
    millData.ToolNumber = 1;
    const mcEndMillTool mill(millData);
    mcPocketParameterData record{units};
    record.Name = QStringLiteral("Pocket 1");
    record.CutDepth = u.U(kCutDepthMM);
    record.Tolerance = u.U(0.01);
    record.DoRamping = true;
    record.RampDistance = u.U(25);

    calcPocketRequest request;
    request.job = units;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.posData.InMM = u.inMM;
    request.cutter = calcResolveCutter(&mill, request.job);
    request.record = &record;
    request.threads = 1;
    RecordingSink sink;
    request.diagnostics = &sink;
    auto shapes = std::make_unique<zdContourGroup>(true);
    shapes->AddTail(zdContour::CreateCircle(u.U(60), u.U(50), u.U(22), u.U(0.001), 0.0));
    shapes->AddTail(RoundedRectangle(u.U(100), u.U(30), u.U(160), u.U(70), u.U(10), u.U(10) / 1000.0));
    shapes->AddTail(zdContour::CreateCircle(u.U(130), u.U(50), u.U(6), u.U(0.001), 0.0));
    calcPocketResult result = CalculatePocketToolpath(*shapes, request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const std::vector<Rs274Motion> motions = Interpret(Post(*result.toolpath, u.post));
    ASSERT_FALSE(motions.empty());
    const SlopedMoves sloped = CountSlopedMoves(motions, u.U(0.01), [](double, double) { return true; });
    EXPECT_GE(sloped.helices, 2 * 2) << "two ramps on each pocket at least";
    EXPECT_LT(sloped.straight, sloped.helices)
        << sloped.straight << " sloped feeds, " << sloped.helices << " sloped arcs";
    // The circle's rings are circles about its centre: every arc inside it keeps to one of them.
    for (const Rs274Motion& m : motions)
        if (m.kind == Rs274Motion::arc && std::hypot(m.x - u.U(60), m.y - u.U(50)) < u.U(20)) {
            EXPECT_NEAR(std::hypot(m.cx - u.U(60), m.cy - u.U(50)), 0.0, u.U(0.01)) << m.x << ", " << m.y;
        }

    GougeGrid grid(u.U(30), u.U(20), u.U(170), u.U(80), u.U(kGridCellMM));
    grid.Replay(motions, GougeTool::EndMill(u.U(kToolDiameterMM)), 0, 0, u.U(20));
    // Signed distance into the pockets (mm): positive inside.
    const auto inside = [&](double x, double y) {
        const double mx = x / u.U(1), my = y / u.U(1);
        const double circle = 22.0 - std::hypot(mx - 60, my - 50);
        const double dx = std::max({100.0 + 10 - mx, mx - (160.0 - 10), 0.0});
        const double dy = std::max({30.0 + 10 - my, my - (70.0 - 10), 0.0});
        const double rectangle =
            (mx > 100 && mx < 160 && my > 30 && my < 70) ? 10.0 - std::hypot(dx, dy) : -std::hypot(dx, dy);
        const double island = std::hypot(mx - 130, my - 50) - 6.0;
        return std::max(circle, std::min(rectangle, island));
    };
    const double tolerance = u.U(kGougeToleranceMM);
    const GougeGrid::Worst worst = grid.CutBelow(
        [&](double x, double y) { return std::fabs(inside(x, y)) > 0.02; },
        [&](double x, double y) { return inside(x, y) > 0 ? -u.U(kCutDepthMM) : 0.0; }, tolerance);
    EXPECT_EQ(worst.cells, 0) << worst.excess << " at " << worst.x << ", " << worst.y;
    EXPECT_NEAR(grid.HeightAt(u.U(60), u.U(50)), -u.U(kCutDepthMM), tolerance) << "full depth";
}

INSTANTIATE_TEST_SUITE_P(Units, ProfileArcs,
                         ::testing::Values(UnitsCase{"mm", true, "LinuxCNC_mm.pp"},
                                           UnitsCase{"inch", false, "LinuxCNC_inch.pp"}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Units, PocketArcs,
                         ::testing::Values(UnitsCase{"mm", true, "LinuxCNC_mm.pp"},
                                           UnitsCase{"inch", false, "LinuxCNC_inch.pp"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace calcProfileArcsTest
