#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "CalcPostSupport.h"
#include "GougeChecker.h"
#include "app/document/job/AppJob.h"

#include "calc/calcCutThrough.h"
#include "calc/calcGravix.h"
#include "calc/calcProfile.h"
#include "calc/calcProjectToolpath.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcFormTool.h"
#include "machining/mcLeadInOutData.h"
#include "machining/mcProfileParameterData.h"
#include "machining/mcRampingData.h"
#include "machining/mcVBitTool.h"
#include "model/cmMeshModel.h"
#include "support/CancelPastPercent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace calcProfileTest {

// Cut points are written as floats.
constexpr double kMoveTol = 1e-3;
// Offsets of arcs and corners are within the offset's tolerance.
constexpr double kOffsetTol = 0.02;

std::unique_ptr<mcVBitTool> VBit(double angle, double diameter, double stepDown) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepDown;
    data.Stepover = 0.2 * diameter;
    return std::make_unique<mcVBitTool>(angle, data);
}

std::unique_ptr<zdContour> OpenLine(double x0, double y0, double x1, double y1) {
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(x0, y0);
    c->LineTo(gePoint3(x1, y1, 0));
    return c;
}

gePoint2 Mid(const gePoint2& a, const gePoint2& b) {
    return gePoint2((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// Lays one tab on every path contour, at its start, and notes what it was asked.
class StartTabs : public calcTabTransfer {
public:
    explicit StartTabs(bool hasTabs) : m_hasTabs(hasTabs) {}
    bool SourceHasTabs() const override { return m_hasTabs; }
    bool TransferTabs(zdContourGroup& paths, double offset, double searchWidth, double thickness, bool,
                      double) const override {
        askedOffset = offset;
        askedWidth = searchWidth;
        bool all = true;
        for (zdContour* c : paths.Contours()) {
            // Half way along the contour's longest straight span.
            const zdSpan* longest = nullptr;
            for (zdSpanPosition pos = c->GetHeadPosition(); pos;) {
                const zdSpan* span = c->GetNext(pos);
                if (!span->IsArcType() && (!longest || span->ChordLength() > longest->ChordLength()))
                    longest = span;
            }
            all = longest &&
                  c->CreateTab(Mid(longest->StartPoint().XY(), longest->EndPoint().XY()), 8.0, thickness,
                               searchWidth) &&
                  c->AddZMovesToTabs(false) && all;
        }
        return all;
    }
    mutable double askedOffset = -1.0;
    mutable double askedWidth = -1.0;

private:
    bool m_hasTabs;
};

class ProfileCalc : public ::testing::Test {
protected:
    calcProfileRequest Request(const mcProfileParameterData& record, const mcTool& tool, RecordingSink& sink,
                               bool interactive = false) const {
        calcProfileRequest request;
        request.job = utJobContext::Millimetres();
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(&tool, request.job);
        request.record = &record;
        request.interactive = interactive;
        request.diagnostics = &sink;
        request.createPreview = true;
        return request;
    }
    static mcProfileParameterData Record(mcProfileSide side, double cutDepth) {
        mcProfileParameterData record{utJobContext::Millimetres()};
        record.Name = QStringLiteral("Profile 1");
        record.ProfileSide = side;
        record.CutDepth = cutDepth;
        record.Tolerance = 0.01;
        return record;
    }
    // A 6 mm end mill whose feed (1000 mm/min) and plunge rate (500) differ, for the tests that
    // read which moves were written at which rate.
    static mcToolData FeedAndPlungeMill(double stepdown) {
        mcToolData data;
        data.InMM = true;
        data.ToolDia = 6.0;
        data.Stepdown = stepdown;
        data.Stepover = 2.4;
        data.FeedRate = 1000.0;
        data.PlungeRate = 500.0;
        data.RateUnits = MM_MIN;
        data.ToolNumber = 1;
        return data;
    }
    CalcJob job;
};

struct SideCase {
    const char* name;
    mcProfileSide side;
    double allowance;
    double reach; // how far the cut runs outside the 40 x 20 rectangle (negative inside)
    const char* type;
};

class ProfileSides : public ProfileCalc, public ::testing::WithParamInterface<SideCase> {};

TEST_P(ProfileSides, CutRunsAtTheToolRadiusPlusAllowanceFromTheVector) {
    const SideCase& c = GetParam();
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record = Record(c.side, 6.0);
    record.Allowance = c.allowance;
    RecordingSink sink;
    calcProfileResult result =
        CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), Request(record, *mill, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const CutExtent box = CutBox(*result.toolpath, -0.5);
    EXPECT_NEAR(box.minX, 50 - c.reach, kOffsetTol);
    EXPECT_NEAR(box.maxX, 90 + c.reach, kOffsetTol);
    EXPECT_NEAR(box.minY, 30 - c.reach, kOffsetTol);
    EXPECT_NEAR(box.maxY, 50 + c.reach, kOffsetTol);
    EXPECT_NEAR(box.minZ, -6.0, kMoveTol);
    EXPECT_EQ(result.typeText, QString::fromUtf8(c.type));
    EXPECT_EQ(result.toolpath->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QString::fromUtf8(c.type));
    EXPECT_EQ(result.toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiProfileMachineForm"));
    EXPECT_EQ(result.toolpath->GetInt(QStringLiteral("_ppdVersion"), 0, false),
              mcProfileParameterData::kVersion);
    EXPECT_NEAR(result.previewWidth, 6.0, 1e-6);
    EXPECT_TRUE(sink.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sides, ProfileSides,
    ::testing::Values(SideCase{"Outside", PROFILE_OUTSIDE, 0.0, 3.0, "Profile Outside"},
                      SideCase{"Inside", PROFILE_INSIDE, 0.0, -3.0, "Profile Inside"},
                      SideCase{"On", PROFILE_ON, 0.0, 0.0, "Profile On"},
                      SideCase{"OutsideAllowance", PROFILE_OUTSIDE, 0.5, 3.5, "Profile Outside"},
                      SideCase{"InsideAllowance", PROFILE_INSIDE, 0.5, -3.5, "Profile Inside"}),
    [](const auto& info) { return std::string(info.param.name); });

// The job's block places the cut depth, whatever block the application holds: 6 deep in an
// 18 mm block with Z zero on the table cuts at 12.
TEST_F(ProfileCalc, DepthsStandOnTheJobsBlock) {
    mcMaterialBlock jobBlock;
    ASSERT_TRUE(jobBlock.Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), Z_BOTTOM));
    auto mill = CalcEndMill(6.0, 3.0);
    const mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
    RecordingSink sink;
    calcProfileRequest request = Request(record, *mill, sink);
    request.block = &jobBlock;
    calcProfileResult result = CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    EXPECT_NEAR(CutBox(*result.toolpath, 17.5).minZ, 12.0, kMoveTol);
}

TEST_F(ProfileCalc, SquareCornersReachTheCornerOfTheOffsetBox) {
    auto mill = CalcEndMill(6.0, 6.0);
    for (bool square : {false, true}) {
        SCOPED_TRACE(square ? "square" : "round");
        mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
        record.CreateSquareCorners = square;
        RecordingSink sink;
        calcProfileResult result =
            CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath);
        // The nearest the level moves come to the box's corner (the arcs' pieces are tangents
        // beyond them, whose ends need not lie on the corner's diagonal).
        double nearest = 1e9;
        const std::vector<gePoint3> points = CutPoints(*result.toolpath);
        for (size_t k = 1; k < points.size(); ++k) {
            const gePoint3 &a = points[k - 1], &b = points[k];
            if (std::fabs(a.z - b.z) > 1e-9)
                continue;
            const double dx = b.x - a.x, dy = b.y - a.y, lengthSq = dx * dx + dy * dy;
            const double t =
                lengthSq > 0 ? std::clamp(((47.0 - a.x) * dx + (27.0 - a.y) * dy) / lengthSq, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(a.x + t * dx - 47.0, a.y + t * dy - 27.0));
        }
        // A round corner keeps the radius from the vector's corner: (3 sqrt 2 - 3) from the box's.
        if (square)
            EXPECT_LT(nearest, kOffsetTol);
        else
            EXPECT_NEAR(nearest, 3.0 * std::sqrt(2.0) - 3.0, kOffsetTol);
    }
}

TEST_F(ProfileCalc, OutsideCutsOnlyTheClosedVectorsOfAMixOnCutsThemAll) {
    auto mill = CalcEndMill(6.0, 6.0);
    auto shapes = Rectangles({{50, 30, 90, 50}});
    shapes->AddTail(OpenLine(120, 20, 160, 20).release());
    for (mcProfileSide side : {PROFILE_OUTSIDE, PROFILE_ON}) {
        const mcProfileParameterData record = Record(side, 6.0);
        RecordingSink sink;
        calcProfileResult result = CalculateProfileToolpath(*shapes, Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath && result.preview);
        const CutExtent box = CutBox(*result.toolpath, -0.5);
        if (side == PROFILE_OUTSIDE)
            EXPECT_LT(box.maxX, 100.0);
        else
            EXPECT_NEAR(box.maxX, 160.0, kMoveTol);
    }
}

// A part is cut free by its outline: its holes must be cut before.
TEST_F(ProfileCalc, HolesAreCutBeforeTheOutlineRoundThem) {
    auto mill = CalcEndMill(6.0, 6.0);
    for (mcProfileSide side : {PROFILE_OUTSIDE, PROFILE_INSIDE}) {
        const mcProfileParameterData record = Record(side, 6.0);
        RecordingSink sink;
        calcProfileResult result = CalculateProfileToolpath(*Rectangles({{20, 20, 80, 80}, {40, 40, 60, 60}}),
                                                            Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const std::vector<gePoint3> cuts = CutPoints(*result.toolpath);
        ASSERT_FALSE(cuts.empty());
        const gePoint3& first = cuts.front();
        EXPECT_TRUE(first.x > 34 && first.x < 66 && first.y > 34 && first.y < 66)
            << first.x << ", " << first.y;
    }
}

// Open vectors cut on the vector are taken in the order that keeps the rapids short, each still
// in its own direction.
TEST_F(ProfileCalc, OpenVectorsOnAreCutInAShortOrder) {
    auto mill = CalcEndMill(6.0, 6.0);
    auto lines = std::make_unique<zdContourGroup>(true);
    for (double y : {10.0, 90.0, 20.0})
        lines->AddTail(OpenLine(10, y, 40, y).release());
    mcProfileParameterData record = Record(PROFILE_ON, 6.0);
    record.CutDirection = CONVENTIONAL_DIRECTION;
    RecordingSink sink;
    calcProfileResult result = CalculateProfileToolpath(*lines, Request(record, *mill, sink));
    ASSERT_TRUE(result.toolpath);
    std::vector<double> order;
    for (const gePoint3& p : CutPoints(*result.toolpath))
        if (p.z < -5.9 && (order.empty() || order.back() != p.y))
            order.push_back(p.y);
    EXPECT_EQ(order, (std::vector<double>{10.0, 20.0, 90.0}));
}

TEST_F(ProfileCalc, OpenVectorOnRunsFromItsEndWhenClimbing) {
    auto mill = CalcEndMill(6.0, 6.0);
    auto line = std::make_unique<zdContourGroup>(true);
    line->AddTail(OpenLine(120, 20, 160, 20).release());
    for (mcCutDirection direction : {CLIMB_DIRECTION, CONVENTIONAL_DIRECTION}) {
        mcProfileParameterData record = Record(PROFILE_ON, 6.0);
        record.CutDirection = direction;
        RecordingSink sink;
        calcProfileResult result = CalculateProfileToolpath(*line, Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath);
        const std::vector<gePoint3> cuts = CutPoints(*result.toolpath);
        ASSERT_FALSE(cuts.empty());
        EXPECT_NEAR(cuts.front().x, direction == CLIMB_DIRECTION ? 160.0 : 120.0, kMoveTol);
    }
}

// A tool narrower at the cut depth than above its tip (a form tool with a neck): the profile
// radius at the depth alone would let its wider part cut into the part.
TEST_F(ProfileCalc, NeckedToolIsOffsetByItsWidestPointAboveTheDepth) {
    zdContour profile(0.001);
    profile.AppendPoint(0.0, 0.0);
    profile.LineTo(gePoint3(5.0, 2.0, 0));
    profile.LineTo(gePoint3(3.0, 4.0, 0));
    profile.LineTo(gePoint3(6.0, 8.0, 0));
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 12.0;
    data.Stepdown = 4.0;
    data.Stepover = 2.0;
    const mcFormTool neck(&profile, data);
    ASSERT_TRUE(neck.HasProfile());
    EXPECT_NEAR(neck.GetProfileRadius(4.0f, true), 3.0, 0.01);
    // The neck below the cut depth does not make the cut narrower: the widest point above counts.
    const mcCutter cutter = mcCutter::ForJob(neck, utJobContext::Millimetres());
    EXPECT_NEAR(cutter.RadiusAtDepth(4.0, mcDepthWidth::WidestAbove), 5.0, 0.01);
    EXPECT_NEAR(cutter.RadiusAtDepth(4.0, mcDepthWidth::Sampled), 3.0, 0.01);
    const mcProfileParameterData record = Record(PROFILE_OUTSIDE, 4.0);
    RecordingSink sink;
    calcProfileResult result =
        CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), Request(record, neck, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const CutExtent box = CutBox(*result.toolpath, -0.5);
    EXPECT_NEAR(box.minX, 45.0, kOffsetTol);
    EXPECT_NEAR(box.maxY, 55.0, kOffsetTol);
    EXPECT_NEAR(result.previewWidth, 10.0, 0.02);
}

TEST_F(ProfileCalc, SharpenedDepthPastTheCuttingEdgeIsRefused) {
    auto vbit = VBit(90.0, 12.0, 10.0);
    EXPECT_NEAR(calcSharpenedDepthLimit(mcCutter::ForJob(*vbit, utJobContext::Millimetres())), 5.94, 0.01);
    mcProfileParameterData record = Record(PROFILE_INSIDE, 7.0);
    record.CornerSharpen = true;
    for (bool interactive : {false, true}) {
        RecordingSink sink;
        calcProfileResult result = CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}),
                                                            Request(record, *vbit, sink, interactive));
        EXPECT_FALSE(result.toolpath);
        EXPECT_STREQ(result.messageId, kCalcDepthBeyondCuttingEdgeId);
        EXPECT_EQ(sink.reported.size(), interactive ? 1u : 0u);
    }
}

// The sharpened offset already sits at the cut depth along the walls; the passes must not add
// the depth a second time.
TEST_F(ProfileCalc, SharpenedCornersCutTheDepthOnceAndRiseIntoTheCorners) {
    auto vbit = VBit(90.0, 12.0, 10.0);
    mcProfileParameterData record = Record(PROFILE_INSIDE, 3.0);
    record.CornerSharpen = true;
    RecordingSink sink;
    calcProfileResult result =
        CalculateProfileToolpath(*Rectangles({{50, 30, 90, 70}}), Request(record, *vbit, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const CutExtent box = CutBox(*result.toolpath, -1e-3);
    EXPECT_NEAR(box.minZ, -3.0, 0.01);
    // The tool runs up into each corner, to the vector's corner at the surface.
    double nearest = 1e9;
    for (const gePoint3& p : CutPoints(*result.toolpath))
        nearest = std::min(nearest, std::hypot(p.x - 50.0, p.y - 30.0) + std::fabs(p.z));
    EXPECT_LT(nearest, 0.05);
}

TEST_F(ProfileCalc, MissingTabsAreAskedAboutWhenInteractiveAndRefusedOtherwise) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
    record.UseTabs = true;
    record.TabLength = 8.0;
    record.TabThickness = 2.0;
    const StartTabs none(false);
    struct Case {
        bool interactive;
        int answer;
        bool made;
    } cases[] = {{false, IDOK, false}, {true, IDOK, true}, {true, IDCANCEL, false}};
    for (const Case& c : cases) {
        RecordingSink sink(c.answer);
        calcProfileRequest request = Request(record, *mill, sink, c.interactive);
        request.tabTransfer = &none;
        calcProfileResult result = CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), request);
        EXPECT_EQ(bool(result.toolpath), c.made);
        if (!c.made) {
            EXPECT_STREQ(result.messageId, kCalcNoTabsOnVectorsId);
        }
        EXPECT_EQ(sink.asked.size(), c.interactive ? 1u : 0u);
    }
    record.TabThickness = 0.0;
    const StartTabs some(true);
    RecordingSink sink;
    calcProfileRequest request = Request(record, *mill, sink);
    request.tabTransfer = &some;
    EXPECT_STREQ(CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), request).messageId,
                 kCalcInvalidTabSettingsId);
}

TEST_F(ProfileCalc, TabsAreCarriedToTheOffsetsAndRaiseTheLastPass) {
    auto mill = CalcEndMill(6.0, 3.0);
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
    record.UseTabs = true;
    record.TabLength = 8.0;
    record.TabThickness = 2.0;
    const StartTabs tabs(true);
    RecordingSink sink;
    calcProfileRequest request = Request(record, *mill, sink);
    request.tabTransfer = &tabs;
    calcProfileResult result = CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    EXPECT_NEAR(tabs.askedOffset, 3.0, 1e-6);
    EXPECT_NEAR(tabs.askedWidth, 2 * 3.0 + 8.0, 1e-6);
    int onTabTop = 0;
    for (const gePoint3& p : CutPoints(*result.toolpath))
        onTabTop += std::fabs(p.z + 4.0) < kMoveTol;
    EXPECT_GT(onTabTop, 0);
}

// One tab of the path tab length (the search width) at a point, on the path whose vector lies
// left of x = 60 only; and when asked to, says another tab was refused.
class LeftVectorTab : public calcTabTransfer {
public:
    explicit LeftVectorTab(gePoint2 at, bool refuseAnother = false)
        : m_at(at), m_refuseAnother(refuseAnother) {}
    bool SourceHasTabs() const override { return true; }
    bool TransferTabs(zdContourGroup& paths, double, double searchWidth, double thickness, bool tabs3d,
                      double cutterRadius) const override {
        for (zdContour* c : paths.Contours())
            if (c->BoundingBox2D().min.x < 60.0 &&
                (!c->CreateTab(m_at, searchWidth, thickness, searchWidth) ||
                 !c->AddZMovesToTabs(tabs3d, searchWidth, cutterRadius)))
                return false;
        return !m_refuseAnother;
    }

private:
    gePoint2 m_at;
    bool m_refuseAnother;
};

// Tabs of the path tab length at points, each on the path that passes through it.
class TabsOnPathsAt : public calcTabTransfer {
public:
    explicit TabsOnPathsAt(std::vector<gePoint2> at) : m_at(std::move(at)) {}
    bool SourceHasTabs() const override { return true; }
    bool TransferTabs(zdContourGroup& paths, double, double searchWidth, double thickness, bool tabs3d,
                      double cutterRadius) const override {
        bool all = true;
        for (zdContour* c : paths.Contours()) {
            for (const gePoint2& p : m_at) {
                gePoint2 foot;
                c->FindClosestPoint(foot, p, nullptr, nullptr, c->Tolerance());
                if (!foot.IsInvalid() && (foot - p).Length() < 0.01)
                    all = c->CreateTab(p, searchWidth, thickness, 0.01) && all;
            }
            all = c->AddZMovesToTabs(tabs3d, searchWidth, cutterRadius) && all;
        }
        return all;
    }

private:
    std::vector<gePoint2> m_at;
};

// Two bars 6.2 apart cut outside by a cutter of 6: their paths run side by side between them
// (bars exactly a cutter apart would leave it to the offset whether the two paths merge).  The path
// round the bar without tabs keeps to the top of the other bar's tab where it crosses it, so the
// tab still holds its bar, flat or ramped.
// When another tab is refused and the user goes on, the crossing holds all the same.
TEST_F(ProfileCalc, APathCrossingAnotherPathsTabKeepsToTheTabsTop) {
    auto mill = CalcEndMill(6.0, 6.0);
    for (const auto& [tabs3d, refuseAnother] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(tabs3d ? "3D tab" : "flat tab");
        SCOPED_TRACE(refuseAnother ? "another refused" : "all laid");
        mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
        record.UseTabs = true;
        record.Use3dTabs = tabs3d;
        record.TabLength = 8.0;
        record.TabThickness = 2.0;
        const LeftVectorTab tabs(gePoint2(70.0, 50.0), refuseAnother);
        RecordingSink sink(IDOK);
        calcProfileRequest request = Request(record, *mill, sink, refuseAnother);
        request.tabTransfer = &tabs;
        calcProfileResult result =
            CalculateProfileToolpath(*Rectangles({{50, 10, 70, 90}, {76.2, 10, 96.2, 90}}), request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const double surface = GetAppMaterialBlock().GetMaterialSurfaceZ();
        GougeGrid grid(40, 0, 110, 100, 0.1, surface);
        const std::vector<Rs274Motion> motions = ToolpathMotions(*result.toolpath);
        ASSERT_FALSE(motions.empty());
        grid.Replay(motions, GougeTool::EndMill(6.0), motions.front().x, motions.front().y,
                    motions.front().z);
        // At the tab's middle on the path the material stands at the tab's top (a 3D tab's
        // triangle of 14 under a cutter of 6 leaves 2 (1 - 6 / 14) there).
        const double top = surface - 6.0 + (tabs3d ? 2.0 * (1.0 - 6.0 / 14.0) : 2.0);
        EXPECT_GE(grid.HeightAt(73.1, 50.0), top - 0.05);
        // Away from the tab both paths cut to the bottom.
        EXPECT_NEAR(grid.HeightAt(73.1, 20.0), surface - 6.0, 1e-3);
        EXPECT_TRUE(result.tabsCutInto.empty());
    }
}

// The two bars above joined at the bottom: one U whose slot is 6.2 wide.  Its path runs down one
// side of the slot and back up the other, so it crosses its own tab there and keeps to its top.
TEST_F(ProfileCalc, APathCrossingItsOwnTabElsewhereKeepsToTheTabsTop) {
    auto mill = CalcEndMill(6.0, 6.0);
    for (const bool tabs3d : {false, true}) {
        SCOPED_TRACE(tabs3d ? "3D tab" : "flat tab");
        mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
        record.UseTabs = true;
        record.Use3dTabs = tabs3d;
        record.TabLength = 8.0;
        record.TabThickness = 2.0;
        const LeftVectorTab tabs(gePoint2(70.0, 50.0));
        RecordingSink sink;
        calcProfileRequest request = Request(record, *mill, sink);
        request.tabTransfer = &tabs;
        auto u = std::make_unique<zdContour>(0.001);
        u->AppendPoint(50, 10);
        for (const auto& [x, y] : {std::pair{96.2, 10.0},
                                   {96.2, 90.0},
                                   {76.2, 90.0},
                                   {76.2, 30.0},
                                   {70.0, 30.0},
                                   {70.0, 90.0},
                                   {50.0, 90.0},
                                   {50.0, 10.0}})
            u->LineTo(gePoint3(x, y, 0));
        zdContourGroup part(true);
        part.AddTail(u.release());
        calcProfileResult result = CalculateProfileToolpath(part, request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const double surface = GetAppMaterialBlock().GetMaterialSurfaceZ();
        GougeGrid grid(40, 0, 110, 100, 0.1, surface);
        const std::vector<Rs274Motion> motions = ToolpathMotions(*result.toolpath);
        ASSERT_FALSE(motions.empty());
        grid.Replay(motions, GougeTool::EndMill(6.0), motions.front().x, motions.front().y,
                    motions.front().z);
        const double top = surface - 6.0 + (tabs3d ? 2.0 * (1.0 - 6.0 / 14.0) : 2.0);
        EXPECT_GE(grid.HeightAt(73.1, 50.0), top - 0.05);
        // Away from the tab the slot is cut to the bottom, and so is the path's outer side.
        EXPECT_NEAR(grid.HeightAt(73.1, 75.0), surface - 6.0, 1e-3);
        EXPECT_NEAR(grid.HeightAt(47.0, 50.0), surface - 6.0, 1e-3);
    }
}

// A part with a hole of radius 11 round an island of radius 1, cut outside by a cutter of 6: the
// island's path (radius 4) runs within reach of the hole's path (radius 8) and its four tabs all
// round, and no crossing leaves it room to cut through.  The tabs it cuts through are lost: the
// user is asked whether to go on, and without asking nothing is made.  The result names them by
// their middles.
TEST_F(ProfileCalc, TabsAnotherPathCutsThroughAreToldOf) {
    auto mill = CalcEndMill(6.0, 6.0);
    zdContourGroup part(true);
    part.AddTail(Rectangles({{40, 20, 100, 80}})->Contours().front()->Clone().release());
    part.AddTail(zdContour::CreateCircle(70.0, 50.0, 11.0, 0.001, 0.0).release());
    part.AddTail(zdContour::CreateCircle(70.0, 50.0, 1.0, 0.001, 0.0).release());
    const std::vector<gePoint2> middles{{78.0, 50.0}, {70.0, 58.0}, {62.0, 50.0}, {70.0, 42.0}};
    const TabsOnPathsAt tabs(middles);
    for (const auto& [tabs3d, interactive] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(tabs3d ? "3D tabs" : "flat tabs");
        SCOPED_TRACE(interactive ? "asked" : "not asked");
        mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
        record.UseTabs = true;
        record.Use3dTabs = tabs3d;
        record.TabLength = 4.0;
        record.TabThickness = 2.0;
        RecordingSink sink(IDOK);
        calcProfileRequest request = Request(record, *mill, sink, interactive);
        request.tabTransfer = &tabs;
        calcProfileResult result = CalculateProfileToolpath(part, request);
        EXPECT_EQ(bool(result.toolpath), interactive);
        EXPECT_EQ(sink.asked, interactive ? std::vector<std::string>{kCalcTabsNotTransferredId}
                                          : std::vector<std::string>{});
        if (!interactive) {
            EXPECT_STREQ(result.messageId, kCalcTabsNotTransferredId);
        }
        EXPECT_EQ(result.tabsCutInto.size(), middles.size());
        for (const gePoint2& middle : middles)
            EXPECT_TRUE(std::any_of(result.tabsCutInto.begin(), result.tabsCutInto.end(),
                                    [&](const gePoint2& told) { return (told - middle).Length() < 0.01; }))
                << "the tab at " << middle.x << ", " << middle.y << " is not told";
    }
}

// The pieces a post-processor without arcs writes for a profile's arcs follow them within the
// record's tolerance where it is finer than the walls' own 0.01 mm, and within that where it is
// coarser: a circle of radius 20 profiled outside and inside by a 6 mm end mill.  Each written
// point and the middle of each piece lie that close to the arc records' circle.
TEST_F(ProfileCalc, ArcPiecesKeepWithinTheFinerOfTheRecordsAndTheWallsTolerance) {
    const struct {
        mcProfileSide side;
        double tolerance;
        double within;
    } cases[] = {
        {PROFILE_OUTSIDE, 0.001, 0.001},
        {PROFILE_INSIDE, 0.001, 0.001},
        {PROFILE_OUTSIDE, 0.05, 0.01},
        {PROFILE_INSIDE, 0.05, 0.01},
    };
    auto mill = CalcEndMill(6.0, 6.0);
    zdContourGroup part(true);
    part.AddTail(zdContour::CreateCircle(70.0, 50.0, 20.0, 0.001, 0.0).release());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.side == PROFILE_OUTSIDE ? "outside" : "inside") + " at " +
                     std::to_string(c.tolerance));
        mcProfileParameterData record = Record(c.side, 3.0);
        record.Tolerance = c.tolerance;
        RecordingSink sink;
        calcProfileResult result = CalculateProfileToolpath(part, Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath) << result.messageId;
        // The circle the arc records of the pass follow.
        const std::vector<Rs274Motion> arcs = ToolpathMotions(*result.toolpath);
        double floor = 1e300;
        for (const Rs274Motion& m : arcs)
            floor = std::min(floor, m.z);
        double ring = 0.0;
        gePoint2 centre;
        int arcCount = 0;
        for (const Rs274Motion& m : arcs)
            if (m.kind == Rs274Motion::arc && m.z == floor) {
                ++arcCount;
                centre = gePoint2(m.cx, m.cy);
                ring = std::hypot(m.x - m.cx, m.y - m.cy);
            }
        ASSERT_GE(arcCount, 1);
        EXPECT_NEAR(ring, c.side == PROFILE_OUTSIDE ? 23.0 : 17.0, 0.002);
        const auto off = [&](double x, double y) {
            return std::fabs(std::hypot(x - centre.x, y - centre.y) - ring);
        };
        const std::vector<Rs274Motion> lines = ToolpathMotions(*result.toolpath, true);
        int pieces = 0;
        double worst = 0.0;
        for (size_t i = 1; i < lines.size(); ++i) {
            const Rs274Motion &a = lines[i - 1], &b = lines[i];
            if (b.kind != Rs274Motion::feed || a.z != floor || b.z != floor)
                continue;
            ++pieces;
            worst = std::max({worst, off(a.x, a.y), off(b.x, b.y), off((a.x + b.x) / 2, (a.y + b.y) / 2)});
        }
        EXPECT_GE(pieces, 40);
        // The stored moves are floats.
        EXPECT_LE(worst, c.within + 2e-5);
    }
}

TEST_F(ProfileCalc, CutThroughIsAskedWhenInteractiveAndRefusedOtherwise) {
    auto mill = CalcEndMill(6.0, 6.0);
    const mcProfileParameterData record = Record(PROFILE_OUTSIDE, 12.0);
    for (bool interactive : {false, true}) {
        RecordingSink sink(IDOK);
        calcProfileResult result = CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}),
                                                            Request(record, *mill, sink, interactive));
        EXPECT_EQ(bool(result.toolpath), interactive);
        EXPECT_EQ(sink.asked, interactive ? std::vector<std::string>{kCalcCutThroughMessageId}
                                          : std::vector<std::string>{});
        if (!interactive) {
            EXPECT_STREQ(result.messageId, kCalcCutThroughMessageId);
        }
    }
}

// Projection onto 3D components comes with the components: until then the option says so and the
// flat toolpath stays.
TEST_F(ProfileCalc, ProjectionWithoutAModelKeepsTheFlatToolpathAndSaysSo) {
    auto mill = CalcEndMill(6.0, 6.0);
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
    record.ProjectToolpath = true;
    RecordingSink sink;
    calcProfileResult result =
        CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), Request(record, *mill, sink, true));
    ASSERT_TRUE(result.toolpath);
    EXPECT_EQ(result.notes, std::vector<std::string>{kCalcNoModelToProjectId});
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcNoModelToProjectId});
}

// Over the document's model the profile follows its surface at the cut depth and says nothing.
TEST_F(ProfileCalc, ProjectionOverAModelCutsAtTheDepthBelowItsSurface) {
    // A dome of radius 20 about (70, 40) on 0.5 mm cells, its base 6 and its top 1 below the top.
    cmMeshModel model(400, 200, 200.0, 100.0);
    model.SetOrigin(0, 0, -10);
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 400; ++i) {
            const double d2 = std::pow(i * 0.5 - 70, 2) + std::pow(j * 0.5 - 40, 2);
            model.SetHeight(i, j, float(4 + (d2 < 400 ? 0.25 * std::sqrt(400 - d2) : 0.0)));
        }
    auto mill = CalcEndMill(6.0, 6.0);
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 2.0);
    record.ProjectToolpath = true;
    RecordingSink sink;
    calcProfileRequest request = Request(record, *mill, sink, true);
    request.model = &model;
    calcProfileResult result = CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), request);
    ASSERT_TRUE(result.toolpath);
    EXPECT_TRUE(result.notes.empty());
    EXPECT_TRUE(sink.reported.empty());
    EXPECT_EQ(result.toolpath->GetName(), QStringLiteral("Profile 1"));
    const std::vector<gePoint3> cuts = CutPoints(*result.toolpath);
    ASSERT_GT(cuts.size(), 20u);
    for (const gePoint3& p : cuts) {
        const float surface =
            model.GetOriginZ() + model.At(int(std::floor(p.x / 0.5)), int(std::floor(p.y / 0.5)));
        EXPECT_NEAR(p.z, surface - 2.0, record.Tolerance) << p.x << ", " << p.y;
    }
}

// Where the draped profile runs off the model it rises to the safe Z and comes back straight down
// where it meets the model again, into the material: that descent is a plunge, written at the
// plunge rate like the flat toolpath's plunges, and so is the step down between two passes, while
// the cut along the surface keeps the feed rate.
class ProjectedPasses : public ProfileCalc, public ::testing::WithParamInterface<int> {};

TEST_P(ProjectedPasses, ComeBackOntoTheModelAndStepDownAtThePlungeRate) {
    const int passes = GetParam();
    // A plateau for x < 100, 4 below the top at y = 0 and sloping down by 1 in 50 along Y; no
    // model beyond.
    cmMeshModel model(400, 200, 200.0, 100.0);
    model.SetOrigin(0, 0, -10);
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 400; ++i)
            model.SetHeight(i, j, i < 200 ? float(6.0 - 0.02 * j * 0.5) : cmMeshModel::kNoHeight);
    // How far a point lies above the plateau less a pass's depth (0 at one of them).
    const double passDepth = 3.0 / passes;
    const auto offPass = [passDepth](double y, double z) {
        const double depth = -4.0 - 0.02 * y - z;
        return std::fabs(depth - passDepth * std::round(depth / passDepth));
    };
    const mcEndMillTool mill(FeedAndPlungeMill(passDepth));
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 3.0);
    record.ProjectToolpath = true;
    RecordingSink sink;
    calcProfileRequest request = Request(record, mill, sink);
    request.model = &model;
    calcProfileResult result = CalculateProfileToolpath(*Rectangles({{60, 20, 140, 80}}), request);
    ASSERT_TRUE(result.toolpath) << result.messageId;

    // The moves straight down into the material: the link onto the cut's start, the returns from
    // the lifts and the steps between passes are all plunges.
    int descents = 0;
    const uint8_t* moves = result.toolpath->GetMoveData();
    ASSERT_TRUE(moves);
    for (mcMoveWalker walk(moves, size_t(result.toolpath->GetMoveByteCount()), mcMoveWalkOptions{});
         !walk.AtEnd(); walk.Next()) {
        const gePoint3 from = ReadRecordStart(walk.Current()), to = ReadRecordEnd(walk.Current());
        if (std::hypot(to.x - from.x, to.y - from.y) > 1e-6 || !(to.z < from.z) || to.z > 0.0)
            continue;
        ++descents;
        EXPECT_EQ(ReadRecordKind(walk.Current()), kMovePlunge) << "down to " << to.x << ", " << to.y;
        EXPECT_NEAR(offPass(to.y, to.z), 0.0, record.Tolerance);
    }
    // One pass: onto the start and back from its lift; two: each pass's return and a step between.
    EXPECT_EQ(descents, passes == 1 ? 2 : 4);

    // Read back from the program: straight down into the material at the plunge rate, every other
    // cutting move (the slopes included) at the feed rate.
    const std::vector<ShippedPost> posts = ShippedPosts();
    const auto linuxCnc = std::find_if(posts.begin(), posts.end(),
                                       [](const ShippedPost& post) { return post.file == "LinuxCNC_mm.pp"; });
    ASSERT_NE(linuxCnc, posts.end());
    std::string error;
    const std::vector<Rs274Motion> motions =
        ReadBackThroughPost(*result.toolpath, job.Block(), *linuxCnc, error);
    ASSERT_FALSE(motions.empty()) << error;
    int plunges = 0, slopes = 0;
    for (size_t k = 1; k < motions.size(); ++k) {
        const Rs274Motion &from = motions[k - 1], &to = motions[k];
        if (to.kind == Rs274Motion::traverse || to.z >= 0.0)
            continue;
        const bool down = std::hypot(to.x - from.x, to.y - from.y) < 1e-3 && to.z < from.z - 1e-3;
        plunges += down;
        slopes += !down && std::fabs(to.z - from.z) > 0.1;
        EXPECT_DOUBLE_EQ(to.feedRate, down ? 500.0 : 1000.0)
            << (down ? "down to " : "cut to ") << to.x << ", " << to.y << ", " << to.z;
    }
    EXPECT_EQ(plunges, passes == 1 ? 2 : 4);
    EXPECT_EQ(slopes, passes); // along the side at x = 57
}

INSTANTIATE_TEST_SUITE_P(Passes, ProjectedPasses, ::testing::Values(1, 2));

struct RampCase {
    const char* name;
    mcRampType type;
    bool onLeadIn;
};

// A ramp goes down into the material along the path at the plunge rate; draped over the model it
// still does.  Over a plane every move of the flat program drapes to a straight line, so the
// projected program cuts as far across at the plunge rate and at the feed rate as the flat one.
class ProjectedRamps : public ProfileCalc, public ::testing::WithParamInterface<RampCase> {};

TEST_P(ProjectedRamps, GoDownAtThePlungeRateAsTheFlatOnesDo) {
    const RampCase& c = GetParam();
    // A plane 4 below the top at y = 0, sloping down by 1 in 100 along Y.
    cmMeshModel model(400, 200, 200.0, 100.0);
    model.SetOrigin(0, 0, -10);
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 400; ++i)
            model.SetHeight(i, j, float(6.0 - 0.01 * j * 0.5));
    const mcEndMillTool mill(FeedAndPlungeMill(1.5));
    mcRampingData ramping(utJobContext::Millimetres());
    ramping.DoRamping = true;
    ramping.RampType = c.type;
    ramping.RampConstraint = CONSTRAIN_DISTANCE;
    ramping.RampDistance = 25.0;
    ramping.RampOnLeadIn = c.onLeadIn;
    mcLeadInOutData leads(utJobContext::Millimetres());
    leads.DoLeadIn = c.onLeadIn;
    leads.LeadType = LINEAR_LEAD;
    leads.LeadLength = 10.0;
    leads.LinearLeadAngle = 45.0;
    const std::vector<ShippedPost> posts = ShippedPosts();
    const auto linuxCnc = std::find_if(posts.begin(), posts.end(),
                                       [](const ShippedPost& post) { return post.file == "LinuxCNC_mm.pp"; });
    ASSERT_NE(linuxCnc, posts.end());
    // Across at the plunge rate and at the feed rate.
    struct Lengths {
        double plunging = 0.0, feeding = 0.0;
    };
    const auto cut = [&](bool projected) {
        mcProfileParameterData record = Record(PROFILE_ON, 3.0);
        record.ProjectToolpath = projected;
        RecordingSink sink;
        calcProfileRequest request = Request(record, mill, sink);
        request.model = projected ? &model : nullptr;
        request.ramping = &ramping;
        request.leads = &leads;
        calcProfileResult result = CalculateProfileToolpath(*Rectangles({{60, 20, 140, 80}}), request);
        Lengths lengths;
        EXPECT_TRUE(result.toolpath) << result.messageId;
        if (!result.toolpath)
            return lengths;
        std::string error;
        const std::vector<Rs274Motion> motions =
            ReadBackThroughPost(*result.toolpath, job.Block(), *linuxCnc, error);
        EXPECT_FALSE(motions.empty()) << error;
        for (size_t k = 1; k < motions.size(); ++k) {
            const Rs274Motion &from = motions[k - 1], &to = motions[k];
            const double across = std::hypot(to.x - from.x, to.y - from.y);
            if (to.kind == Rs274Motion::traverse || across < 1e-6)
                continue;
            EXPECT_TRUE(to.feedRate == 500.0 || to.feedRate == 1000.0) << to.feedRate;
            (to.feedRate == 500.0 ? lengths.plunging : lengths.feeding) += across;
        }
        return lengths;
    };
    const Lengths flat = cut(false), projected = cut(true);
    // The flat program ramps: along the contour, or along the lead-in when asked.
    EXPECT_GT(flat.plunging, c.onLeadIn ? 9.0 : 25.0);
    EXPECT_NEAR(projected.plunging, flat.plunging, 0.05);
    EXPECT_NEAR(projected.feeding, flat.feeding, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Types, ProjectedRamps,
                         ::testing::Values(RampCase{"Linear", RAMP_LINEAR, false},
                                           RampCase{"ZigZag", RAMP_ZIG_ZAG, false},
                                           RampCase{"Spiral", RAMP_SPIRAL, false},
                                           RampCase{"LinearOnTheLeadIn", RAMP_LINEAR, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The question about cutting through is asked of the flat toolpath, before the projection; the
// drape stops at the block's bottom, so a projection reaching it goes no deeper than a flat cut
// to the full thickness, which is not asked about either.
TEST_F(ProfileCalc, AProjectionDownToTheBottomStopsThereAndAsksNothing) {
    // A plateau 2 above the bottom of the 10 thick block: 3 below it lies 1 under the bottom.
    cmMeshModel model(400, 200, 200.0, 100.0);
    model.SetOrigin(0, 0, -10);
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 400; ++i)
            model.SetHeight(i, j, 2.0f);
    auto mill = CalcEndMill(6.0, 6.0);
    for (bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "interactive" : "not interactive");
        mcProfileParameterData record = Record(PROFILE_OUTSIDE, 3.0);
        record.ProjectToolpath = true;
        RecordingSink sink(IDCANCEL);
        calcProfileRequest request = Request(record, *mill, sink, interactive);
        request.model = &model;
        calcProfileResult result = CalculateProfileToolpath(*Rectangles({{20, 20, 60, 60}}), request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        EXPECT_TRUE(sink.asked.empty());
        const double lowest = result.toolpath->GetBounds().min.z;
        EXPECT_NEAR(lowest, -10.0, 1e-5);
        EXPECT_FALSE(calcCheckCutThrough(job.Block(), lowest).cutsThrough);
    }
}

// Cancel pressed once the projection onto the model has reported more than a fifth stops it at
// once: no projected toolpath, neither a partial one nor the flat one in its place, for a single
// toolpath and for a composite alike.  Prints how long it went on after the press.
TEST_F(ProfileCalc, CancelPastAFifthOfTheProjectionStopsItAndLeavesNoToolpath) {
    // A gentle slope on 0.1 mm cells under 300 small squares.
    cmMeshModel model(2000, 1000, 200.0, 100.0);
    model.SetOrigin(0, 0, -10);
    for (int j = 0; j < 1000; ++j)
        for (int i = 0; i < 2000; ++i)
            model.SetHeight(i, j, float(4 + 0.01 * i * 0.1));
    std::vector<std::array<double, 4>> squares;
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 30; ++column)
            squares.push_back({5.0 + 6.4 * column, 5.0 + 9.0 * row, 8.0 + 6.4 * column, 8.0 + 9.0 * row});
    auto mill = CalcEndMill(3.0, 0.5);
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 2.0);
    RecordingSink sink;
    // One profile alone, and two in a composite.
    const auto profile = [&] {
        calcProfileResult flat = CalculateProfileToolpath(*Rectangles(squares), Request(record, *mill, sink));
        EXPECT_TRUE(flat.toolpath) << flat.messageId;
        return std::move(flat.toolpath);
    };
    std::unique_ptr<mcToolpath> single = profile();
    ASSERT_TRUE(single);
    mcCompositeToolpath composite(QStringLiteral("Both"), mill->Clone(true), single->GetPosData(), nullptr);
    ASSERT_TRUE(composite.AddToolpath(profile()));
    ASSERT_TRUE(composite.AddToolpath(profile()));

    const auto cancelPastAFifth = [&](const char* what, mcToolpath& toolpath) {
        CancelPastPercent cancel(20);
        const calcProjection<mcToolpath> projected =
            ProjectToolpathOntoModel(toolpath, &model, 0.01, GetAppMaterialBlock(), &cancel);
        const double seconds = cancel.SecondsSincePress();
        ASSERT_TRUE(cancel.Pressed()) << what << ": no progress past 20 % was reported";
        std::printf("projection of %s: Cancel at %d %%, returned %.3f s later\n", what,
                    cancel.PressedAtPercent(), seconds);
        EXPECT_TRUE(projected.cancelled) << what;
        EXPECT_FALSE(projected.toolpath) << what;
        EXPECT_LE(cancel.HighestAfterPress(), cancel.PressedAtPercent() + 1)
            << what << ": the projection went on after Cancel";
        EXPECT_LT(seconds, 2.0) << what;
    };
    cancelPastAFifth("one toolpath", *single);
    cancelPastAFifth("a composite", composite);

    // Untouched, the same projection runs to its end.
    CancelPastPercent never(100);
    const calcProjection<mcToolpath> whole =
        ProjectToolpathOntoModel(composite, &model, 0.01, GetAppMaterialBlock(), &never);
    EXPECT_FALSE(whole.cancelled);
    EXPECT_TRUE(whole.toolpath);
}

TEST(ProfileInlayRings, WidthSplitsIntoStepsNoWiderThanTheStepoverPlusTheRest) {
    struct Case {
        double width, stepover;
        int count;
        double step;
    } cases[] = {{1.1, 0.5, 2, 0.55}, {1.11, 0.5, 3, 0.37}, {0.3, 0.5, 1, 0.3}, {1.0, 0.0, 0, 0.0}};
    for (const Case& c : cases) {
        const calcInlayRings rings = calcStepInlayRings(c.width, c.stepover);
        EXPECT_EQ(rings.count, c.count) << c.width;
        EXPECT_NEAR(rings.step, c.step, 1e-9) << c.width;
    }
}

TEST_F(ProfileCalc, InlayOffsetsMirrorEachOther) {
    auto mill = CalcEndMill(6.0, 6.0);
    struct Case {
        mcPPD_ProfileMode mode;
        double reach;
    } cases[] = {{PROFILE_MALE_INLAY, 2.5}, {PROFILE_FEMALE_INLAY, -2.5}};
    for (const Case& c : cases) {
        mcProfileParameterData record = Record(PROFILE_OUTSIDE, 6.0);
        record.ProfileMode = c.mode;
        record.Allowance = 0.5;
        RecordingSink sink;
        calcProfileResult result =
            CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath) << result.messageId;
        const CutExtent box = CutBox(*result.toolpath, -0.5);
        EXPECT_NEAR(box.minX, 50 - c.reach, kOffsetTol) << c.mode;
        EXPECT_NEAR(box.maxY, 50 + c.reach, kOffsetTol) << c.mode;
    }
}

TEST_F(ProfileCalc, SteppedInlayIsACompositeOfTheStepAndTheInsert) {
    auto mill = CalcEndMill(6.0, 1.0);
    mcProfileParameterData record = Record(PROFILE_OUTSIDE, 5.0);
    record.ProfileMode = PROFILE_STEPPED_MALE_INLAY;
    record.InlayStepDepth = 2.0;
    record.InlayStepWidth = 1.0;
    record.Allowance = 0.1;
    RecordingSink sink;
    calcProfileResult result =
        CalculateProfileToolpath(*Rectangles({{50, 30, 90, 50}}), Request(record, *mill, sink));
    ASSERT_TRUE(result.toolpath) << result.messageId;
    const auto* composite = dynamic_cast<const mcCompositeToolpath*>(result.toolpath.get());
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->GetMemberCount(), 2);
    const CutExtent step = CutBox(*composite->GetMember(0), -0.5);
    const CutExtent insert = CutBox(*composite->GetMember(1), -0.5);
    EXPECT_NEAR(step.minZ, -2.0, kMoveTol);
    EXPECT_NEAR(insert.maxZ, -3.0, kMoveTol);
    EXPECT_NEAR(insert.minZ, -5.0, kMoveTol);
    // The insert r - allowance + step width outside the vector; the step's rings reach allowance +
    // step width beyond its r - allowance wall.
    EXPECT_NEAR(insert.minX, 50 - 3.9, kOffsetTol);
    EXPECT_NEAR(step.minX, 50 - 4.0, kOffsetTol);
}

} // namespace calcProfileTest
