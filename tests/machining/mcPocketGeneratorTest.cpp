// Pocket clearing checked from the geometry: the floor at final depth is swept by the cutter
// everywhere it can reach, and no cut comes nearer the walls or islands than the cutter's radius.
#include "PocketTestShapes.h"
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcMoveListTestSupport.h"

#include "machining/mcCutter.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathDepths.h"
#include "machining/mcVBitTool.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utDiagnostics.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>

namespace mcPocketGeneratorTest {

constexpr double kCutDepth = 6.0;
constexpr double kTolerance = 0.01; // the record's, mm
// Allowed error of a cut's distance from the walls: the record's tolerance plus the float
// precision of the stored moves and the facets of the test's round walls.
constexpr double kWallSlack = 0.02;
// Allowed gap in the floor coverage on top of the cutter's radius.
constexpr double kCoverSlack = 0.02;
#ifdef __SANITIZE_ADDRESS__
constexpr double kFloorGrid = 0.25; // mm
#else
constexpr double kFloorGrid = 0.1; // mm
#endif

class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override { ids.push_back(d.messageId); }
    std::vector<std::string> ids;
};

mcToolData Mill(double diameter, double stepDown, double stepOverShare) {
    mcToolData data = TestTool();
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepDown;
    data.Stepover = stepOverShare * diameter;
    data.ClearStepover = 0.0;
    return data;
}

struct Job {
    PocketShape shape;
    std::unique_ptr<zdContourGroup> group;
    std::unique_ptr<zdVoronoiDiagram> diagram;
    RecordingSink sink;
    mcPocketParameterData record{utJobContext::FromApp()};
    std::deque<mcCutter> cutters; // stable addresses for the inputs

    explicit Job(PocketShape s) : shape(std::move(s)), group(shape.Group(kTolerance)) {
        diagram = std::make_unique<zdVoronoiDiagram>(
            group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                   .orient = true,
                                                   .keepArcs = false,
                                                   .filterAfterCompute = true,
                                                   .leftSide = true,
                                                   .bothSides = false,
                                                   .diagnostics = &sink});
        record.Name = QStringLiteral("Pocket 1");
        record.CutDepth = kCutDepth;
        record.StartDepth = 0.0;
        record.Tolerance = kTolerance;
        record.CutDirection = CLIMB_DIRECTION;
    }

    // The job's contours made `contours`, their arcs kept as arcs by the diagram.
    void UseContoursWithArcs(std::unique_ptr<zdContourGroup> contours) {
        group = std::move(contours);
        diagram = std::make_unique<zdVoronoiDiagram>(
            group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                   .orient = true,
                                                   .keepArcs = true,
                                                   .filterAfterCompute = true,
                                                   .leftSide = true,
                                                   .bothSides = false,
                                                   .diagnostics = &sink});
    }

    // The tool in the job's units, kept as long as the job.
    const mcCutter* Cutter(const mcTool& tool) {
        return &cutters.emplace_back(mcCutter::ForJob(tool, utJobContext::Millimetres()));
    }

    mcPocketInputs Inputs(const mcTool* tool) {
        mcPocketInputs in;
        in.diagram = diagram.get();
        in.tool = tool ? Cutter(*tool) : nullptr;
        in.record = &record;
        in.posData = TestPosition();
        in.job = utJobContext::Millimetres();
        in.material = &GetAppMaterialBlock();
        return in;
    }
};

struct CutSegment {
    gePoint2 a, b;
    double za, zb;
};

std::vector<CutSegment> CutsOf(const mcToolpath& toolpath) {
    std::vector<CutSegment> cuts;
    for (const DecodedMove& m :
         DecodeMoves(toolpath.GetMoveData(), size_t(toolpath.GetMoveByteCount()), false))
        if (m.kind == kMoveFeed || m.kind == kMovePlunge)
            cuts.push_back({gePoint2(m.start.x, m.start.y), gePoint2(m.end.x, m.end.y), m.start.z, m.end.z});
    return cuts;
}

// Every point of every cut below the surface keeps at least the radius from the walls.
double NearestCutToWalls(const PocketShape& shape, const std::vector<CutSegment>& cuts) {
    double nearest = 1e300;
    for (const CutSegment& c : cuts) {
        if (c.za >= 0 && c.zb >= 0)
            continue;
        const double len = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
        const int steps = int(len / 0.25) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            nearest = std::min(
                nearest, shape.Clearance(gePoint2(c.a.x + t * (c.b.x - c.a.x), c.a.y + t * (c.b.y - c.a.y))));
        }
    }
    return nearest;
}

// A cutter of radius r can sweep p without leaving the pocket: either p keeps r from the walls, or
// a disc of radius r touching the nearest wall through p fits.
bool Reachable(const PocketShape& shape, const gePoint2& p, double r) {
    const double rho = shape.Clearance(p);
    if (rho >= r)
        return true;
    // The nearest wall point lies rho away; step from p away from it (found by probing).
    constexpr int kDirections = 72;
    for (int k = 0; k < kDirections; ++k) {
        const double angle = 2 * std::numbers::pi * k / kDirections;
        const gePoint2 c(p.x + (r - rho) * std::cos(angle), p.y + (r - rho) * std::sin(angle));
        if (shape.inside(c) && shape.Clearance(c) >= r - 1e-9)
            return true;
    }
    return false;
}

struct FloorReport {
    int tested = 0;
    int skipped = 0;
    int uncovered = 0;
    gePoint2 firstUncovered;
};

FloorReport CheckFloor(const PocketShape& shape, const std::vector<const std::vector<CutSegment>*>& cutSets,
                       double floorZ, double r) {
    SegmentGrid grid(shape.minX, shape.minY, shape.maxX, shape.maxY, 2 * (r + kCoverSlack));
    for (const auto* cuts : cutSets)
        for (const CutSegment& c : *cuts)
            if (std::fabs(c.za - floorZ) < 1e-4 && std::fabs(c.zb - floorZ) < 1e-4)
                grid.Add(c.a, c.b);
    FloorReport report;
    for (double y = shape.minY + kFloorGrid / 2; y < shape.maxY; y += kFloorGrid) {
        for (double x = shape.minX + kFloorGrid / 2; x < shape.maxX; x += kFloorGrid) {
            const gePoint2 p(x, y);
            if (!shape.inside(p))
                continue;
            // Within the corner reach only the cheap test decides; the probe runs near walls.
            if (shape.Clearance(p) < r && !Reachable(shape, p, r)) {
                ++report.skipped;
                continue;
            }
            ++report.tested;
            if (!grid.Within(p, r + kCoverSlack)) {
                if (report.uncovered++ == 0)
                    report.firstUncovered = p;
            }
        }
    }
    return report;
}

enum class Strategy { Offset, Raster };

struct FloorCase {
    const char* name;
    PocketShape (*shape)();
    Strategy strategy;
};

class PocketFloor : public ::testing::TestWithParam<FloorCase> {
protected:
    void SetUp() override { SetTestMaterial(true); }

private:
    AppJobGuard m_job;
};

// A 6 mm end mill at 40 % step-over and a 3 mm step-down, two levels to 6 mm.
TEST_P(PocketFloor, IsSweptAndWallsKeepTheRadius) {
    const FloorCase& c = GetParam();
    Job job(c.shape());
    ASSERT_FALSE(job.diagram->IsFailed());
    job.record.DoRasterClearance = c.strategy == Strategy::Raster;
    job.record.ProfilePassType = mcPocketParameterData::PROFILE_LAST;
    mcEndMillTool mill(Mill(6.0, 3.0, 0.4));
    mcPocketInputs in = job.Inputs(&mill);
    in.wantBoundary = true;
    mcPocketResult result = mcPocketGenerator(in).CreatePocketToolpath();
    ASSERT_EQ(result.status, mcPocketStatus::Done) << result.MessageId();
    ASSERT_TRUE(result.toolpath);
    ASSERT_TRUE(result.boundary);
    EXPECT_TRUE(result.toolpath->BuildError().isEmpty()) << result.toolpath->BuildError().toStdString();

    const std::vector<CutSegment> cuts = CutsOf(*result.toolpath);
    ASSERT_FALSE(cuts.empty());
    EXPECT_GE(NearestCutToWalls(job.shape, cuts), 3.0 - kWallSlack);

    const FloorReport floor = CheckFloor(job.shape, {&cuts}, -kCutDepth, 3.0);
    EXPECT_GT(floor.tested, 1000);
    EXPECT_EQ(floor.uncovered, 0) << "first uncovered floor point (" << floor.firstUncovered.x << ", "
                                  << floor.firstUncovered.y << ") of " << floor.tested;
    // Both levels are cut: the first at 3, then the floor.
    double lowest = 0.0;
    for (const CutSegment& s : cuts)
        lowest = std::min({lowest, s.za, s.zb});
    EXPECT_NEAR(lowest, -kCutDepth, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(EndMill6, PocketFloor,
                         ::testing::Values(FloorCase{"RectangleOffset", Rectangle100x50, Strategy::Offset},
                                           FloorCase{"RectangleRaster", Rectangle100x50, Strategy::Raster},
                                           FloorCase{"LetterDOffset", LetterD, Strategy::Offset},
                                           FloorCase{"LetterDRaster", LetterD, Strategy::Raster}),
                         [](const auto& info) { return std::string(info.param.name); });

class PocketGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }

private:
    AppJobGuard m_job;
};

// Two tools: the large one clears the inside and keeps off the walls, the small one cuts only the
// band along the walls that the large one cannot reach; together they sweep the whole floor.
TEST_F(PocketGeneratorTest, TwoToolClearingSplitsTheFloor) {
    Job job(LetterD());
    mcEndMillTool small(Mill(3.0, 3.0, 0.4));
    mcEndMillTool large(Mill(10.0, 3.0, 0.4));
    mcPocketResult result = mcPocketGenerator(job.Inputs(&small)).CreateTwoToolPocket(*job.Cutter(large));
    ASSERT_EQ(result.status, mcPocketStatus::Done) << result.MessageId();
    ASSERT_TRUE(result.toolpath && result.clearanceToolpath);

    const std::vector<CutSegment> smallCuts = CutsOf(*result.toolpath);
    const std::vector<CutSegment> largeCuts = CutsOf(*result.clearanceToolpath);
    const double largeNearest = NearestCutToWalls(job.shape, largeCuts);
    EXPECT_GE(largeNearest, 5.0 - kWallSlack);
    EXPECT_GE(NearestCutToWalls(job.shape, smallCuts), 1.5 - kWallSlack);
    // No small-tool cut lies deeper inside than the large tool's nearest ring.
    double smallFarthest = 0.0;
    for (const CutSegment& c : smallCuts)
        for (const gePoint2& p : {c.a, c.b})
            if (job.shape.inside(p))
                smallFarthest = std::max(smallFarthest, job.shape.Clearance(p));
    EXPECT_LT(smallFarthest, largeNearest);

    // Together they sweep every floor point the small tool can reach.
    auto floorGrid = [&](const std::vector<CutSegment>& cuts, double r) {
        auto grid = std::make_unique<SegmentGrid>(job.shape.minX, job.shape.minY, job.shape.maxX,
                                                  job.shape.maxY, 2 * (r + kCoverSlack));
        for (const CutSegment& c : cuts)
            if (std::fabs(c.za + kCutDepth) < 1e-4 && std::fabs(c.zb + kCutDepth) < 1e-4)
                grid->Add(c.a, c.b);
        return grid;
    };
    const auto smallGrid = floorGrid(smallCuts, 1.5);
    const auto largeGrid = floorGrid(largeCuts, 5.0);
    ASSERT_FALSE(smallGrid->Empty());
    ASSERT_FALSE(largeGrid->Empty());
    int uncovered = 0, tested = 0;
    for (double y = kFloorGrid / 2; y < 50; y += kFloorGrid) {
        for (double x = kFloorGrid / 2; x < 50; x += kFloorGrid) {
            const gePoint2 p(x, y);
            if (!job.shape.inside(p) || (job.shape.Clearance(p) < 1.5 && !Reachable(job.shape, p, 1.5)))
                continue;
            ++tested;
            if (!smallGrid->Within(p, 1.5 + kCoverSlack) && !largeGrid->Within(p, 5.0 + kCoverSlack))
                ++uncovered;
        }
    }
    EXPECT_GT(tested, 1000);
    EXPECT_EQ(uncovered, 0);
}

// A V-bit shapes the walls of a 50 mm wide pocket: a 40 mm clearing tool keeps 4 mm off them at
// the first depth (fits) but 6 mm at the last (does not): no toolpath at all.
TEST_F(PocketGeneratorTest, ShapedPocketWithoutRoomAtOneDepthGivesNothing) {
    Job job(Rectangle100x50());
    mcEndMillTool clearing(Mill(40.0, 3.0, 0.4));
    mcToolData vbitData = Mill(20.0, 3.0, 0.05);
    mcVBitTool vbit(90.0, vbitData);
    mcPocketInputs in = job.Inputs(&clearing);
    in.shapingTool = job.Cutter(vbit);
    EXPECT_EQ(mcPocketGenerator(in).CreateShapedPocket().status, mcPocketStatus::Nothing);
    // With a shallower cut the one pass fits.
    job.record.CutDepth = 3.0;
    mcPocketResult shallow = mcPocketGenerator(in).CreateShapedPocket();
    ASSERT_EQ(shallow.status, mcPocketStatus::Done) << shallow.MessageId();
    EXPECT_GE(NearestCutToWalls(job.shape, CutsOf(*shallow.toolpath)), 3.0 + 20.0 - kWallSlack);
}

// A box of 49 x 49 mm with a round island of radius 4.88 and two square-cornered islands, one of
// them 4.4 mm beside the round one, given with its arcs exact (not as polygons).
bool InsideIslandsBox(const gePoint2& p) {
    auto inRect = [&p](double x0, double y0, double x1, double y1) {
        return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    };
    return inRect(24.6, 22.3, 73.6, 71.2) && std::hypot(p.x - 39.2, p.y - 36.1) > 4.88 &&
           !inRect(53.2, 33.4, 65.8, 39.7) && !inRect(33.0, 56.2, 45.6, 62.5);
}

struct IslandsBox {
    PocketShape shape;
    std::unique_ptr<zdContourGroup> group = std::make_unique<zdContourGroup>();

    IslandsBox() {
        shape.minX = 24.6, shape.minY = 22.3, shape.maxX = 73.6, shape.maxY = 71.2;
        shape.inside = InsideIslandsBox;
        AddRectangle(24.6, 22.3, 73.6, 71.2, false);
        AddRectangle(53.2, 33.4, 65.8, 39.7, true);
        AddRectangle(33.0, 56.2, 45.6, 62.5, true);
        const gePoint2 c(39.2, 36.1);
        constexpr double r = 4.88;
        shape.arcs.push_back({c, r, -std::numbers::pi, std::numbers::pi});
        // Clockwise quarter arcs: an island runs against the outer loop.
        const gePoint2 q[4] = {gePoint2(c.x, c.y + r), gePoint2(c.x + r, c.y), gePoint2(c.x, c.y - r),
                               gePoint2(c.x - r, c.y)};
        auto island = std::make_unique<zdContour>(kTolerance);
        for (int i = 0; i < 4; ++i)
            island->AddArc(q[i], q[(i + 1) % 4], -std::tan(std::numbers::pi / 8));
        group->AddTail(std::move(island));
    }

    void AddRectangle(double x0, double y0, double x1, double y1, bool clockwise) {
        std::vector<gePoint2> corners = {gePoint2(x0, y0), gePoint2(x1, y0), gePoint2(x1, y1),
                                         gePoint2(x0, y1)};
        if (clockwise)
            std::reverse(corners.begin(), corners.end());
        auto c = std::make_unique<zdContour>(kTolerance);
        c->AppendPoint(corners[0]);
        for (int i = 0; i < 4; ++i) {
            shape.segments.push_back({corners[size_t(i)], corners[size_t(i + 1) % 4]});
            c->LineTo(gePoint3(corners[size_t(i + 1) % 4], 0.0));
        }
        group->AddTail(std::move(c));
    }
};

// The shaped pocket's rings round an island's arcs meet other rings in short arc pieces.  A piece
// too flat for an arc record at the tool's own tolerance must not be cut as its chord: that lies
// on the island's side, nearer the island than the record's tolerance allows.
TEST_F(PocketGeneratorTest, ShapedPocketArcPiecesKeepOffTheWalls) {
    for (double diameter : {4.0, 6.0, 8.0, 10.0, 12.0}) {
        for (double depth : {0.5, 1.5, 2.5}) {
            SCOPED_TRACE(testing::Message() << "diameter " << diameter << ", depth " << depth);
            IslandsBox box;
            Job job(box.shape);
            job.UseContoursWithArcs(std::move(box.group));
            ASSERT_FALSE(job.diagram->IsFailed());
            job.record.CutDepth = depth;
            mcEndMillTool clearing(Mill(diameter, 3.0, 0.4));
            mcToolData vbitData = Mill(20.0, 3.0, 0.05);
            mcVBitTool vbit(90.0, vbitData);
            mcPocketInputs in = job.Inputs(&clearing);
            in.shapingTool = job.Cutter(vbit);
            mcPocketResult shaped = mcPocketGenerator(in).CreateShapedPocket();
            ASSERT_EQ(shaped.status, mcPocketStatus::Done) << shaped.MessageId();
            EXPECT_GE(NearestCutToWalls(job.shape, CutsOf(*shaped.toolpath)),
                      depth + diameter / 2 - kTolerance - 1e-4);
        }
    }
}

TEST_F(PocketGeneratorTest, ConventionalCuttingReversesTheRings) {
    Job climbJob(Rectangle100x50());
    Job conventionalJob(Rectangle100x50());
    conventionalJob.record.CutDirection = CONVENTIONAL_DIRECTION;
    mcEndMillTool mill(Mill(6.0, 6.0, 0.4));
    auto signedArea = [](const mcToolpath& tp) {
        double area = 0.0;
        for (const CutSegment& c : CutsOf(tp))
            area += c.a.x * c.b.y - c.b.x * c.a.y;
        return area;
    };
    mcPocketResult climb = mcPocketGenerator(climbJob.Inputs(&mill)).CreateOffsetPocket();
    mcPocketResult conventional = mcPocketGenerator(conventionalJob.Inputs(&mill)).CreateOffsetPocket();
    ASSERT_EQ(climb.status, mcPocketStatus::Done);
    ASSERT_EQ(conventional.status, mcPocketStatus::Done);
    EXPECT_LT(signedArea(*climb.toolpath) * signedArea(*conventional.toolpath), 0.0);
}

// A band along the walls from the region's own diagram: rings from the walls inwards up to the
// band's width, the last one on its inner edge, nothing farther in.
TEST_F(PocketGeneratorTest, ABandPocketKeepsWithinItsWidthAndReachesItsInnerEdge) {
    Job job(Rectangle100x50());
    job.record.DoEngraving = true;
    job.record.EngravingStepover = 2.0;
    job.record.CutDepth = 0.0;
    mcEndMillTool mill(Mill(6.0, 6.0, 0.4));
    mcPocketResult band = mcPocketGenerator(job.Inputs(&mill)).CreateBandPocket(7.0);
    ASSERT_EQ(band.status, mcPocketStatus::Done) << band.MessageId();
    double farthest = 0.0, nearest = 1e300;
    for (const CutSegment& c : CutsOf(*band.toolpath))
        for (const gePoint2& p : {c.a, c.b}) {
            farthest = std::max(farthest, job.shape.Clearance(p));
            nearest = std::min(nearest, job.shape.Clearance(p));
        }
    EXPECT_NEAR(farthest, 7.0, 0.05) << "the inner edge";
    EXPECT_NEAR(nearest, 0.0, 0.05) << "the walls themselves: an engraving";
}

bool InsideDisc(const gePoint2& p) {
    return std::hypot(p.x - 25, p.y - 25) < 25;
}

// A disc of radius 25 about (25, 25), its rim a polygon of quarter-degree sides: every ring's
// simplified copy merges runs of them into chords that bend inwards off the ring.
PocketShape Disc() {
    PocketShape s;
    const PocketArc rim{gePoint2(25, 25), 25, -std::numbers::pi, std::numbers::pi};
    s.arcs = {rim};
    std::vector<gePoint2> loop;
    AppendArcPoints(loop, rim, false);
    loop.pop_back();
    s.loops.push_back(loop);
    s.minX = 0, s.minY = 0, s.maxX = 50, s.maxY = 50;
    s.inside = InsideDisc;
    return s;
}

// The rings' lines, from a pocket's copy of the contours it follows.
std::vector<PocketSegment> RingSegments(const zdContourGroup& rings) {
    std::vector<PocketSegment> segments;
    for (const zdContour* c : rings.Contours()) {
        std::vector<gePoint2> points;
        c->GetPolygon(points, 1e-4);
        for (size_t i = 1; i < points.size(); ++i)
            segments.push_back({points[i - 1], points[i]});
    }
    return segments;
}

// The points midway between neighbouring crossings of the passes on kMidwayRays rays from
// `centre` (within the 50 x 50 square), and those of them farther than r from every pass: left
// standing.
constexpr int kMidwayRays = 3600;
struct Midways {
    int tested = 0;
    int uncut = 0;
    gePoint2 firstUncut;
};

// The direction of the k-th of kMidwayRays rays, half a step off the axes.
geVector2 Ray(int k) {
    const double angle = 2 * std::numbers::pi * (k + 0.5) / kMidwayRays;
    return geVector2(std::cos(angle), std::sin(angle));
}

// How far from `centre` the ray along u crosses the passes, nearest first.
std::vector<double> RayCrossings(const std::vector<PocketSegment>& passes, const gePoint2& centre,
                                 const geVector2& u) {
    std::vector<double> crossings;
    for (const PocketSegment& s : passes) {
        // centre + t u = a + w (b - a)
        const geVector2 d = s.b - s.a, e = s.a - centre;
        const double den = u.x * d.y - u.y * d.x;
        if (std::fabs(den) < 1e-15)
            continue;
        const double t = (e.x * d.y - e.y * d.x) / den, w = (e.x * u.y - e.y * u.x) / den;
        if (t > 0 && w >= 0 && w <= 1)
            crossings.push_back(t);
    }
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

Midways MidwaysBetweenPasses(const std::vector<PocketSegment>& passes, const gePoint2& centre, double r) {
    SegmentGrid near(0, 0, 50, 50, r);
    for (const PocketSegment& s : passes)
        near.Add(s.a, s.b);
    Midways found;
    for (int k = 0; k < kMidwayRays; ++k) {
        const geVector2 u = Ray(k);
        const std::vector<double> crossings = RayCrossings(passes, centre, u);
        for (size_t i = 1; i < crossings.size(); ++i, ++found.tested) {
            const gePoint2 midway = centre + u * (0.5 * (crossings[i - 1] + crossings[i]));
            if (!near.Within(midway, r) && found.uncut++ == 0)
                found.firstUncut = midway;
        }
    }
    return found;
}

struct RingStepCase {
    const char* name;
    double diameter;
    double stepOverShare;
};

class RingsOfACloseStep : public ::testing::TestWithParam<RingStepCase> {
protected:
    void SetUp() override { SetTestMaterial(true); }

private:
    AppJobGuard m_job;
};

// A step-over just under the cutter's width leaves neighbouring passes overlapping by less than
// the tolerance.  A ring's simplified copy moved its chords that tolerance inwards, away from the
// ring outside it where that one kept its vertices: a thread of the full depth stood between the
// two.  On rays from the disc's centre, the point midway between two rings' crossings lies within
// the cutter's radius of a ring.
TEST_P(RingsOfACloseStep, LeaveNothingStandingBetweenNeighbouringPasses) {
    const RingStepCase& c = GetParam();
    Job job(Disc());
    ASSERT_FALSE(job.diagram->IsFailed());
    mcEndMillTool mill(Mill(c.diameter, 3.0, c.stepOverShare));
    mcPocketInputs in = job.Inputs(&mill);
    in.wantBoundary = true;
    const mcPocketResult result = mcPocketGenerator(in).CreateOffsetPocket();
    ASSERT_EQ(result.status, mcPocketStatus::Done) << result.MessageId();
    ASSERT_TRUE(result.boundary);
    const Midways midways =
        MidwaysBetweenPasses(RingSegments(*result.boundary), gePoint2(25, 25), c.diameter / 2);
    EXPECT_GE(midways.tested, 3 * kMidwayRays) << "four rings or more";
    EXPECT_EQ(midways.uncut, 0) << "first point left standing (" << midways.firstUncut.x << ", "
                                << midways.firstUncut.y << ") of " << midways.tested;
}

INSTANTIATE_TEST_SUITE_P(EndMill, RingsOfACloseStep,
                         ::testing::Values(RingStepCase{"SixMillimetresAtAThousandthUnderItsWidth", 6.0,
                                                        0.999},
                                           RingStepCase{"SixMillimetresAtHalfAThousandthUnder", 6.0, 0.9995},
                                           RingStepCase{"TwoMillimetresAtTwoThousandthsUnder", 2.0, 0.998},
                                           RingStepCase{"SixMillimetresAtAHundredthUnder", 6.0, 0.99}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rings about the centre of a true circle: the disc's own rim, or a round island in a square.
struct ArcRingCase {
    const char* name;
    bool island;
    double diameter;
    double stepOverShare;
};

class ArcRingsOfACloseStep : public ::testing::TestWithParam<ArcRingCase> {
protected:
    void SetUp() override { SetTestMaterial(true); }

private:
    AppJobGuard m_job;
};

// A post-processor without arcs writes each arc of a ring as its pieces, which lie to one side of
// the arc, away from the walls, and so away from the neighbouring ring on that side.  At a
// step-over just under the cutter's width the pieces strayed the tool's own tolerance (a hundredth
// of its radius), more than the passes overlap: a thread of the full depth stood between two
// rings where one's pieces bent away from the other's vertices.  On rays from the circle's
// centre, the point midway between two neighbouring crossings of the final level's feeds lies
// within the cutter's radius of one.
// The disc's centre, and of the island in a square.
const gePoint2 kRoundCentre(25, 25);
constexpr double kRoundIslandRadius = 8.0;
constexpr double kRoundRimRadius = 25.0;

// The job's contours made true circles: the disc's rim, or a round island in a 50 mm square.
void UseRoundContours(Job& job, bool island) {
    auto contours = std::make_unique<zdContourGroup>();
    if (island) {
        auto square = std::make_unique<zdContour>(kTolerance);
        square->AppendPoint(0.0, 0.0);
        for (const gePoint2& corner : {gePoint2(50, 0), gePoint2(50, 50), gePoint2(0, 50), gePoint2(0, 0)})
            square->LineTo(gePoint3(corner, 0.0));
        contours->AddTail(std::move(square));
        contours->AddTail(
            zdContour::CreateCircle(kRoundCentre.x, kRoundCentre.y, kRoundIslandRadius, kTolerance, 0.0));
    } else {
        contours->AddTail(
            zdContour::CreateCircle(kRoundCentre.x, kRoundCentre.y, kRoundRimRadius, kTolerance, 0.0));
    }
    job.UseContoursWithArcs(std::move(contours));
}

// The feeds of the deepest level, arcs as the pieces a post-processor without arcs writes, and
// how many arc records that level holds.
struct FloorFeeds {
    std::vector<PocketSegment> segments;
    int arcs = 0;
};

FloorFeeds FloorFeedsOf(const mcToolpath& toolpath) {
    const std::vector<CutSegment> cuts = CutsOf(toolpath);
    double floorZ = 1e300;
    for (const CutSegment& s : cuts)
        floorZ = std::min({floorZ, s.za, s.zb});
    FloorFeeds feeds;
    for (const DecodedMove& m :
         DecodeMoves(toolpath.GetMoveData(), size_t(toolpath.GetMoveByteCount()), true))
        feeds.arcs += m.kind == kMoveArc && m.start.z == float(floorZ);
    for (const CutSegment& s : cuts)
        if (s.za == floorZ && s.zb == floorZ)
            feeds.segments.push_back({s.a, s.b});
    return feeds;
}

TEST_P(ArcRingsOfACloseStep, WrittenAsLinesLeaveNothingStandingBetweenNeighbouringPasses) {
    const ArcRingCase& c = GetParam();
    const gePoint2 centre = kRoundCentre;
    // The shape's contours are replaced by true circles.
    Job job(c.island ? Rectangle100x50() : Disc());
    UseRoundContours(job, c.island);
    ASSERT_FALSE(job.diagram->IsFailed());
    mcEndMillTool mill(Mill(c.diameter, kCutDepth, c.stepOverShare));
    const mcPocketResult result = mcPocketGenerator(job.Inputs(&mill)).CreateOffsetPocket();
    ASSERT_EQ(result.status, mcPocketStatus::Done) << result.MessageId();
    const FloorFeeds feeds = FloorFeedsOf(*result.toolpath);
    EXPECT_GE(feeds.arcs, 3) << "arcs on three rings or more";
    const std::vector<PocketSegment>& floor = feeds.segments;
    const Midways midways = MidwaysBetweenPasses(floor, centre, c.diameter / 2);
    EXPECT_GE(midways.tested, 2 * kMidwayRays) << "three rings or more";
    EXPECT_EQ(midways.uncut, 0) << "first point left standing (" << midways.firstUncut.x << ", "
                                << midways.firstUncut.y << ") of " << midways.tested;
}

INSTANTIATE_TEST_SUITE_P(
    EndMill, ArcRingsOfACloseStep,
    ::testing::Values(ArcRingCase{"DiscSixMillimetresAtAThousandthUnderItsWidth", false, 6.0, 0.999},
                      ArcRingCase{"DiscTwoMillimetresAtTwoThousandthsUnder", false, 2.0, 0.998},
                      ArcRingCase{"IslandSixMillimetresAtAThousandthUnder", true, 6.0, 0.999}),
    [](const auto& info) { return std::string(info.param.name); });

// A round pocket's rim or a round island, cleared by a 12 mm end mill (its own build tolerance
// 0.06 mm) at a record's tolerance of 0.01 mm.
struct RoundWallCase {
    const char* name;
    bool island;
    Strategy strategy;
};

class RoundWallsWrittenAsLines : public ::testing::TestWithParam<RoundWallCase> {
protected:
    void SetUp() override { SetTestMaterial(true); }

private:
    AppJobGuard m_job;
};

// The pieces a post-processor without arcs writes for a ring's arcs lie off the walls: chords
// inside a round rim, the corners of tangents round a round island.  Along the walls they strayed
// the tool's own tolerance, a hundredth of its radius, and left that much material standing
// proud of the wall: a recess for an inlay came out too small.  On rays from the circle's centre,
// the floor's feeds reach the place of the ring along the wall within the record's tolerance.
TEST_P(RoundWallsWrittenAsLines, ReachTheWallWithinTheTolerance) {
    const RoundWallCase& c = GetParam();
    Job job(c.island ? Rectangle100x50() : Disc());
    UseRoundContours(job, c.island);
    ASSERT_FALSE(job.diagram->IsFailed());
    job.record.DoRasterClearance = c.strategy == Strategy::Raster;
    job.record.ProfilePassType = mcPocketParameterData::PROFILE_LAST;
    constexpr double kDiameter = 12.0;
    mcEndMillTool mill(Mill(kDiameter, kCutDepth, 0.4));
    const mcPocketResult result = mcPocketGenerator(job.Inputs(&mill)).CreatePocketToolpath();
    ASSERT_EQ(result.status, mcPocketStatus::Done) << result.MessageId();
    const FloorFeeds feeds = FloorFeedsOf(*result.toolpath);
    EXPECT_GE(feeds.arcs, 1) << "the wall's ring holds arcs";
    const double ring = c.island ? kRoundIslandRadius + kDiameter / 2 : kRoundRimRadius - kDiameter / 2;
    int crossed = 0;
    double worst = -1e300, worstAngle = 0.0;
    for (int k = 0; k < kMidwayRays; ++k) {
        const std::vector<double> crossings = RayCrossings(feeds.segments, kRoundCentre, Ray(k));
        if (crossings.empty())
            continue;
        ++crossed;
        // How far short of the ring's place the feed nearest the wall stays.
        const double shortBy = c.island ? crossings.front() - ring : ring - crossings.back();
        if (shortBy > worst)
            worst = shortBy, worstAngle = 360.0 * (k + 0.5) / kMidwayRays;
    }
    EXPECT_EQ(crossed, kMidwayRays);
    // The stored moves are floats.
    EXPECT_LE(worst, kTolerance + 1e-5) << "at " << worstAngle << " degrees";
}

INSTANTIATE_TEST_SUITE_P(EndMill12, RoundWallsWrittenAsLines,
                         ::testing::Values(RoundWallCase{"RimOffset", false, Strategy::Offset},
                                           RoundWallCase{"IslandOffset", true, Strategy::Offset},
                                           RoundWallCase{"RimRaster", false, Strategy::Raster},
                                           RoundWallCase{"IslandRaster", true, Strategy::Raster}),
                         [](const auto& info) { return std::string(info.param.name); });

// A step-over of 0 with "until nothing is left" used to be handed on to the offset walk.
TEST_F(PocketGeneratorTest, NonPositiveStepsAreRefusedWithAReason) {
    struct Case {
        double stepDown;
        double stepOver;
        bool raster;
        mcPocketStatus status;
    };
    for (const Case& c :
         {Case{3.0, 0.0, false, mcPocketStatus::NoStepover}, Case{3.0, 0.0, true, mcPocketStatus::NoStepover},
          Case{0.0, 0.4, false, mcPocketStatus::NoStepDown},
          Case{-1.0, 0.4, true, mcPocketStatus::NoStepDown},
          Case{3.0, 1e-7, false, mcPocketStatus::TooManyRings}}) {
        Job job(Rectangle100x50());
        job.record.DoRasterClearance = c.raster;
        mcEndMillTool mill(Mill(6.0, c.stepDown, c.stepOver));
        mcPocketResult result = mcPocketGenerator(job.Inputs(&mill)).CreatePocketToolpath();
        EXPECT_EQ(result.status, c.status) << c.stepDown << " " << c.stepOver << " " << c.raster;
        EXPECT_FALSE(result.toolpath);
        EXPECT_STRNE(result.MessageId(), "");
    }
}

// A raster pocket whose lines cannot be made (a script may set any angle) is refused: it once cut
// its outline alone and left the inside standing without a word.
TEST_F(PocketGeneratorTest, ARasterThatCannotBeMadeIsRefusedWithAReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double angle;
        bool second;
        enum mcPocketParameterData::ProfilePassType profile;
        mcPocketStatus status;
    };
    const Case cases[] = {
        {"angle not a number", nan, false, mcPocketParameterData::PROFILE_NONE, mcPocketStatus::RasterFailed},
        {"infinite angle, both ways", inf, true, mcPocketParameterData::PROFILE_LAST,
         mcPocketStatus::RasterFailed},
        {"negative infinite angle, profile first", -inf, false, mcPocketParameterData::PROFILE_FIRST,
         mcPocketStatus::RasterFailed},
        {"a usable angle", 30.0, true, mcPocketParameterData::PROFILE_LAST, mcPocketStatus::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(Rectangle100x50());
        job.record.DoRasterClearance = true;
        job.record.RasterAngle = c.angle;
        job.record.Do2ndRaster = c.second;
        job.record.ProfilePassType = c.profile;
        mcEndMillTool mill(Mill(6.0, 3.0, 0.4));
        mcPocketResult result = mcPocketGenerator(job.Inputs(&mill)).CreatePocketToolpath();
        EXPECT_EQ(result.status, c.status) << result.MessageId();
        EXPECT_EQ(bool(result.toolpath), c.status == mcPocketStatus::Done);
        EXPECT_STREQ(result.MessageId(), mcPocketMessageId(c.status));
    }
    EXPECT_STREQ(mcPocketMessageId(mcPocketStatus::RasterFailed), "PocketRasterFailed");
}

TEST_F(PocketGeneratorTest, ToolWiderThanThePocketGivesNothing) {
    Job job(Rectangle100x50());
    mcEndMillTool mill(Mill(60.0, 3.0, 0.4));
    EXPECT_EQ(mcPocketGenerator(job.Inputs(&mill)).CreatePocketToolpath().status, mcPocketStatus::Nothing);
}

// A round hole a hair wider than the tool, drawn as a true circle: its chords stand inside it by
// their sagitta (a thousandth of a millimetre), nearer the centre than the tool's radius, and give
// no ring and no raster boundary, but the tool fits the circle itself: it plunges at the centre,
// with or without a profile pass, in either direction.  A tool wider than the hole by more than
// the tolerance cuts nothing, and the raster lines of a hole well wider than the tool sweep its
// centre: no plunge there.
TEST_F(PocketGeneratorTest, ARoundHoleAHairWiderThanTheToolIsPlungedAtItsCentre) {
    // Cut only at the centre (a plunge, or a ring round it within the tolerance), nothing cut, or
    // cut by lines that sweep the centre with no plunge there.
    enum class Expect { Centre, Nothing, NoPlunge };
    struct Case {
        Strategy strategy;
        enum mcPocketParameterData::ProfilePassType profile;
        mcCutDirection direction;
        double diameter;
        Expect expect;
    };
    const auto none = mcPocketParameterData::PROFILE_NONE, last = mcPocketParameterData::PROFILE_LAST;
    const mcCutDirection climb = CLIMB_DIRECTION, conventional = CONVENTIONAL_DIRECTION;
    const Case cases[] = {
        {Strategy::Offset, last, climb, 8.98, Expect::Centre},
        {Strategy::Offset, last, climb, 8.9995, Expect::Centre},
        {Strategy::Offset, last, climb, 9.0, Expect::Centre},
        {Strategy::Offset, last, climb, 9.03, Expect::Nothing},
        {Strategy::Raster, none, climb, 8.9973, Expect::Centre},
        {Strategy::Raster, none, climb, 8.9995, Expect::Centre},
        {Strategy::Raster, none, climb, 9.0, Expect::Centre},
        {Strategy::Raster, none, climb, 9.03, Expect::Nothing},
        {Strategy::Raster, last, climb, 8.9973, Expect::Centre},
        {Strategy::Raster, last, conventional, 8.9973, Expect::Centre},
        {Strategy::Raster, last, climb, 9.03, Expect::Nothing},
        {Strategy::Raster, none, climb, 3.0, Expect::NoPlunge},
    };
    for (const Case& c : cases) {
        const std::string name = (c.strategy == Strategy::Raster ? "raster " : "offset ") +
                                 std::to_string(int(c.profile)) + " " + std::to_string(int(c.direction)) +
                                 " " + std::to_string(c.diameter);
        Job job(Rectangle100x50());
        auto contours = std::make_unique<zdContourGroup>();
        contours->AddTail(zdContour::CreateCircle(30.0, 20.0, 4.5, kTolerance, 0.0));
        job.UseContoursWithArcs(std::move(contours));
        job.record.DoRasterClearance = c.strategy == Strategy::Raster;
        job.record.ProfilePassType = c.profile;
        job.record.CutDirection = c.direction;
        mcEndMillTool mill(Mill(c.diameter, 3.0, 0.4));
        mcPocketInputs in = job.Inputs(&mill);
        in.wantBoundary = true;
        const mcPocketResult result = mcPocketGenerator(in).CreatePocketToolpath();
        if (c.expect == Expect::Nothing) {
            EXPECT_EQ(result.status, mcPocketStatus::Nothing) << name;
            continue;
        }
        EXPECT_EQ(result.status, mcPocketStatus::Done) << name;
        if (!result.toolpath || !result.boundary)
            continue;
        int plunges = 0;
        for (const zdContour* path : result.boundary->Contours())
            plunges += path->IsSinglePoint() ? 1 : 0;
        if (c.expect == Expect::NoPlunge) {
            EXPECT_EQ(plunges, 0) << name;
            continue;
        }
        // Every cut keeps within the tolerance of the centre and one reaches the full depth.
        double deepest = 0.0, farthest = 0.0;
        for (const CutSegment& cut : CutsOf(*result.toolpath)) {
            deepest = std::min({deepest, cut.za, cut.zb});
            for (const gePoint2& p : {cut.a, cut.b})
                farthest = std::max(farthest, std::hypot(p.x - 30.0, p.y - 20.0));
        }
        EXPECT_NEAR(deepest, -kCutDepth, 1e-9) << name;
        EXPECT_LE(farthest, 4.5 - c.diameter / 2 + kTolerance) << name;
    }
}

// A straight slot a hair wider than the tool: the tool fits only along the slot's axis, and the
// raster boundary at the tool's radius, a sliver thinner than the tolerance, collapses; the offset
// walk's first ring runs up the axis.  Either way the slot is cut to the full depth from one end of
// its axis to the other and nowhere farther from the axis than the tool's slack; a tool wider than
// the slot by more than the tolerance cuts nothing.
TEST_F(PocketGeneratorTest, AStraightSlotAHairWiderThanTheToolIsCutAlongItsAxis) {
    struct Case {
        Strategy strategy;
        enum mcPocketParameterData::ProfilePassType profile;
        double diameter;
        bool cut;
    };
    const auto none = mcPocketParameterData::PROFILE_NONE, first = mcPocketParameterData::PROFILE_FIRST,
               last = mcPocketParameterData::PROFILE_LAST;
    const Case cases[] = {
        {Strategy::Offset, last, 8.98, true},    {Strategy::Offset, last, 8.9994, true},
        {Strategy::Offset, last, 9.03, false},   {Strategy::Raster, none, 8.98, true},
        {Strategy::Raster, none, 8.9994, true},  {Strategy::Raster, none, 9.03, false},
        {Strategy::Raster, first, 8.9994, true}, {Strategy::Raster, last, 8.9994, true},
        {Strategy::Raster, last, 9.03, false},
    };
    // The slot 9 wide across x, 27 long; its axis from (24.5, 14.5) to (24.5, 32.5).
    constexpr double x0 = 20.0, x1 = 29.0, y0 = 10.0, y1 = 37.0, axisX = 24.5;
    for (const Case& c : cases) {
        const std::string name = (c.strategy == Strategy::Raster ? "raster " : "offset ") +
                                 std::to_string(int(c.profile)) + " " + std::to_string(c.diameter);
        Job job(Rectangle100x50());
        auto slot = std::make_unique<zdContour>(kTolerance);
        slot->AppendPoint(x0, y0);
        for (const gePoint2& p : {gePoint2(x1, y0), gePoint2(x1, y1), gePoint2(x0, y1), gePoint2(x0, y0)})
            slot->LineTo(gePoint3(p, 0.0));
        auto contours = std::make_unique<zdContourGroup>();
        contours->AddTail(slot.release());
        job.UseContoursWithArcs(std::move(contours));
        job.record.DoRasterClearance = c.strategy == Strategy::Raster;
        job.record.RasterAngle = 52.6;
        job.record.ProfilePassType = c.profile;
        mcEndMillTool mill(Mill(c.diameter, 3.0, 0.9));
        const mcPocketResult result = mcPocketGenerator(job.Inputs(&mill)).CreatePocketToolpath();
        if (!c.cut) {
            EXPECT_EQ(result.status, mcPocketStatus::Nothing) << name;
            continue;
        }
        EXPECT_EQ(result.status, mcPocketStatus::Done) << name;
        if (!result.toolpath)
            continue;
        // The full depth's reach along the axis, and how far any cut strays off it.
        const double slack = 4.5 - c.diameter / 2 + kTolerance;
        double lowest = 1e300, highest = -1e300, widest = 0.0;
        for (const CutSegment& cut : CutsOf(*result.toolpath)) {
            for (const gePoint2& p : {cut.a, cut.b})
                widest = std::max(widest, std::fabs(p.x - axisX));
            if (cut.za > -kCutDepth + 1e-6 || cut.zb > -kCutDepth + 1e-6)
                continue;
            lowest = std::min({lowest, cut.a.y, cut.b.y});
            highest = std::max({highest, cut.a.y, cut.b.y});
        }
        EXPECT_LE(widest, slack) << name;
        EXPECT_NEAR(lowest, y0 + 4.5, slack) << name;
        EXPECT_NEAR(highest, y1 - 4.5, slack) << name;
    }
}

TEST_F(PocketGeneratorTest, MissingToolOrToleranceIsRefused) {
    Job job(Rectangle100x50());
    EXPECT_EQ(mcPocketGenerator(job.Inputs(nullptr)).CreatePocketToolpath().status, mcPocketStatus::NoTool);
    mcEndMillTool mill(Mill(6.0, 3.0, 0.4));
    job.record.Tolerance = 0.0;
    EXPECT_EQ(mcPocketGenerator(job.Inputs(&mill)).CreatePocketToolpath().status,
              mcPocketStatus::BadTolerance);
    mcPocketInputs in = job.Inputs(&mill);
    in.diagram = nullptr;
    EXPECT_EQ(mcPocketGenerator(in).CreatePocketToolpath().status, mcPocketStatus::NoDiagram);
}

struct DepthCase {
    const char* name;
    double cutDepth;
    bool noseCone;
    bool diamondDrag;
    std::vector<double> depths;
};

class PocketDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PocketDepths, FollowTheTable) {
    const DepthCase& c = GetParam();
    mcPocketParameterData record{utJobContext::FromApp()};
    record.StartDepth = 0.0;
    record.DoEngraving = c.noseCone;
    record.UseNoseCone = c.noseCone;
    record.NumNoseConePasses = 3;
    record.NoseConeDepth = 2.0;
    std::unique_ptr<mcTool> tool;
    if (c.diamondDrag)
        tool = std::make_unique<mcDiamondDragTool>(0.2, 90.0, Mill(2.0, 3.0, 0.4));
    else
        tool = std::make_unique<mcEndMillTool>(Mill(6.0, 3.0, 0.4));
    mcToolpathDepths depths;
    ASSERT_TRUE(
        FillPocketDepths(depths, record, c.cutDepth, mcCutter::ForJob(*tool, utJobContext::Millimetres())));
    ASSERT_EQ(depths.GetCount(), int(c.depths.size()));
    for (int i = 0; i < depths.GetCount(); ++i)
        EXPECT_NEAR(depths.GetDepth(i), c.depths[size_t(i)], 1e-3) << i;
}

INSTANTIATE_TEST_SUITE_P(StepDown3, PocketDepths,
                         ::testing::Values(DepthCase{"Depth10", 10.0, false, false, {2.5, 5.0, 7.5, 10.0}},
                                           DepthCase{"Depth9_2", 9.2, false, false, {3.0667, 6.1333, 9.2}},
                                           DepthCase{"NoseCone", 10.0, true, false, {8.667, 9.333, 10.0}},
                                           DepthCase{"DiamondDrag", 10.0, false, true, {10.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PocketDepthsRefused, NonPositiveStepDownFillsNothing) {
    mcPocketParameterData record{utJobContext::FromApp()};
    record.StartDepth = 1.0;
    mcEndMillTool mill(Mill(6.0, 0.0, 0.4));
    mcToolpathDepths depths;
    EXPECT_FALSE(FillPocketDepths(depths, record, 10.0, mcCutter::ForJob(mill, utJobContext::Millimetres())));
    EXPECT_EQ(depths.GetCount(), 0);
    EXPECT_EQ(depths.GetStartDepth(), 0.0);
}

} // namespace mcPocketGeneratorTest
