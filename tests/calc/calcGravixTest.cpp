#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcCutThrough.h"
#include "calc/calcGravix.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcVBitTool.h"
#include "offset/zdVoronoiKernel.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <set>

namespace calcGravixTest {

// Depths of carving points against the clearance they stand on (job units).
constexpr double kDepthTol = 0.02;
constexpr double kMoveTol = 1e-3;

std::unique_ptr<mcVBitTool> VBit(double angle, double diameter, double stepDown = 50.0,
                                 double stepover = 0.0) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepDown;
    data.Stepover = stepover > 0.0 ? stepover : 0.1 * diameter;
    return std::make_unique<mcVBitTool>(angle, data);
}

double Slope(double angle) {
    return 1.0 / std::tan(angle / 2.0 * M_PI / 180.0);
}

struct Box {
    double x0, y0, x1, y1;
    double Clearance(const gePoint3& p) const { return std::min({p.x - x0, x1 - p.x, p.y - y0, y1 - p.y}); }
};

std::vector<std::unique_ptr<zdContourGroup>> One(std::unique_ptr<zdContourGroup> group) {
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    regions.push_back(std::move(group));
    return regions;
}

std::vector<std::unique_ptr<zdContourGroup>> BoxRegion(const Box& b) {
    return One(Rectangles({{b.x0, b.y0, b.x1, b.y1}}));
}

class Carving : public ::testing::Test {
protected:
    calcGravixRequest Request(const mcTool& carve, RecordingSink& sink, const mcTool* flat = nullptr) {
        calcGravixRequest request;
        request.job = utJobContext::Millimetres();
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.carveCutter = calcResolveCutter(&carve, request.job);
        request.flatCutter = calcResolveCutter(flat, request.job);
        request.record = &record;
        request.flatArea = &flatArea;
        request.interactive = true;
        request.diagnostics = &sink;
        return request;
    }
    CalcJob job;
    mcGravixParameterData record{utJobContext::Millimetres()};
    mcPocketParameterData flatArea{utJobContext::Millimetres()};
    void SetUp() override {
        record.Name = QStringLiteral("V-Carve 1");
        record.Tolerance = 0.01;
        flatArea.Tolerance = 0.01;
    }
};

// Every carving point below the surface lies at the tool's depth for the distance to the nearest
// side, and the deepest is at the half width.
TEST_F(Carving, SquareIsCarvedToTheDepthOfItsClearance) {
    const Box square{50, 30, 60, 40};
    for (double angle : {90.0, 60.0}) {
        SCOPED_TRACE(angle);
        auto vbit = VBit(angle, 20.0);
        RecordingSink sink;
        calcGravixResult result = CalculateGravixToolpath(BoxRegion(square), Request(*vbit, sink));
        ASSERT_TRUE(result.carving) << result.messageId;
        EXPECT_EQ(result.carving->GetString(QStringLiteral("ToolpathType"), QString(), false),
                  QStringLiteral("GravixToolpath"));
        const std::vector<gePoint3> cuts = CutPoints(*result.carving);
        double lowest = 0.0;
        int below = 0;
        for (const gePoint3& p : cuts) {
            if (p.z > -kDepthTol)
                continue;
            ++below;
            lowest = std::min(lowest, p.z);
            EXPECT_NEAR(p.z, -Slope(angle) * square.Clearance(p), kDepthTol) << p.x << ", " << p.y;
        }
        EXPECT_GT(below, 4);
        EXPECT_NEAR(lowest, -5.0 * Slope(angle), kMoveTol * 5);
    }
}

// Over the document's model the carving goes its depths below the surface; without one it stays
// flat and the user is told.
TEST_F(Carving, ProjectionCarvesBelowTheModelOrKeepsTheFlatCarvingAndSaysSo) {
    auto vbit = VBit(90.0, 20.0);
    record.ProjectToolpath = true;
    cmMeshModel level = CalcSlopedModel(8, 0.0); // the surface 2 below the top
    for (cmMeshModel* model : {static_cast<cmMeshModel*>(nullptr), &level}) {
        SCOPED_TRACE(model ? "over the model" : "without one");
        RecordingSink sink;
        calcGravixRequest request = Request(*vbit, sink);
        request.model = model;
        calcGravixResult result = CalculateGravixToolpath(BoxRegion({50, 30, 60, 40}), request);
        ASSERT_TRUE(result.carving);
        EXPECT_EQ(result.notes,
                  model ? std::vector<std::string>{} : std::vector<std::string>{kCalcNoModelToProjectId});
        EXPECT_EQ(result.carving->GetName(), QStringLiteral("V-Carve 1"));
        EXPECT_NEAR(CutBox(*result.carving, 1e9).minZ, model ? -7.0 : -5.0, 0.05);
    }
}

// The flat tool clears the floor the draped carving leaves: over the model its floor lies the flat
// depth below the surface, as the carving's does; without one both stay below the top.
TEST_F(Carving, ProjectionDrapesTheFlatAreaWithTheCarving) {
    auto vbit = VBit(90.0, 20.0);
    auto mill = CalcEndMill(3.0, 3.0);
    record.ProjectToolpath = true;
    record.DoFlatBottom = true;
    record.FlatDepth = 2.0;
    cmMeshModel level = CalcSlopedModel(6, 0.0); // the surface 4 below the top
    for (cmMeshModel* model : {static_cast<cmMeshModel*>(nullptr), &level}) {
        SCOPED_TRACE(model ? "over the model" : "without one");
        RecordingSink sink;
        calcGravixRequest request = Request(*vbit, sink, mill.get());
        request.model = model;
        calcGravixResult result = CalculateGravixToolpath(BoxRegion({50, 30, 90, 70}), request);
        ASSERT_TRUE(result.carving);
        ASSERT_TRUE(result.flatArea);
        const double floor = model ? -6.0 : -2.0;
        EXPECT_NEAR(CutBox(*result.carving, 1e9).minZ, floor, 0.05);
        const CutExtent flat = CutBox(*result.flatArea, 1e9);
        EXPECT_GT(flat.count, 10);
        EXPECT_NEAR(flat.minZ, floor, 0.05);
        EXPECT_NEAR(flat.maxZ, floor, 0.05);
    }
}

// The carving preview is drawn with the tool's width at each point's depth: a 90 degree bit is
// as wide as it is deep; points above the surface get no width.
TEST(CarvingPreview, WidthsAreTheToolRadiusAtEachDepth) {
    auto vbit = VBit(90.0, 20.0);
    zdContourGroup outline(true);
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(gePoint3(0, 0, -1.0));
    c->LineTo(gePoint3(10, 0, -4.0));
    c->LineTo(gePoint3(20, 0, 0.5));
    outline.AddTail(std::move(c));
    SetGravixPreviewWidths(outline, mcCutter::ForJob(*vbit, utJobContext::Millimetres()));
    const zdContour* out = outline.GetHead();
    std::vector<double> widths;
    for (zdSpanPosition pos = out->GetHeadPosition(); pos;) {
        const zdSpan* span = out->GetNext(pos);
        widths.push_back(span->StartPoint().z);
        widths.push_back(span->EndPoint().z);
    }
    ASSERT_GE(widths.size(), 4u);
    EXPECT_NEAR(widths[0], 1.0, 1e-5);
    EXPECT_NEAR(widths[1], 4.0, 1e-5);
    EXPECT_EQ(widths.back(), -1.0);
}

TEST_F(Carving, StartDepthLowersEveryPoint) {
    auto vbit = VBit(90.0, 20.0);
    RecordingSink sink;
    const Box square{50, 30, 60, 40};
    calcGravixResult top = CalculateGravixToolpath(BoxRegion(square), Request(*vbit, sink));
    record.StartDepth = 1.0;
    calcGravixResult lowered = CalculateGravixToolpath(BoxRegion(square), Request(*vbit, sink));
    ASSERT_TRUE(top.carving && lowered.carving);
    const std::vector<gePoint3> a = CutPoints(*top.carving), b = CutPoints(*lowered.carving);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(b[i].x, a[i].x, kMoveTol);
        EXPECT_NEAR(b[i].z, a[i].z - 1.0, kMoveTol);
    }
}

std::unique_ptr<zdContourGroup> Circle(bool facets) {
    auto group = std::make_unique<zdContourGroup>(true);
    if (!facets) {
        group->AddTail(zdContour::CreateCircle(80, 50, 5.0, 0.001, 0.0));
        return group;
    }
    auto c = std::make_unique<zdContour>(0.001);
    constexpr int kSides = 72;
    c->AppendPoint(85.0, 50.0);
    for (int i = 1; i <= kSides; ++i) {
        const double a = 2 * M_PI * i / kSides;
        c->LineTo(gePoint3(i == kSides ? 85.0 : 80 + 5 * std::cos(a),
                           i == kSides ? 50.0 : 50 + 5 * std::sin(a), 0));
    }
    group->AddTail(std::move(c));
    return group;
}

// A circle's medial axis is its centre: one plunge there, no paths running out to the rim.
TEST_F(Carving, CircleIsOnePlungeAtItsCentre) {
    auto vbit = VBit(90.0, 20.0);
    for (bool facets : {false, true}) {
        SCOPED_TRACE(facets ? "facets" : "arcs");
        RecordingSink sink;
        calcGravixResult result = CalculateGravixToolpath(One(Circle(facets)), Request(*vbit, sink));
        ASSERT_TRUE(result.carving) << result.messageId;
        const CutExtent deep = CutBox(*result.carving, -0.05);
        ASSERT_GT(deep.count, 0);
        EXPECT_NEAR(deep.minZ, -5.0, 0.01);
        EXPECT_LT(deep.maxX - deep.minX, 0.05);
        EXPECT_LT(deep.maxY - deep.minY, 0.05);
        EXPECT_NEAR(deep.minX, 80.0, 0.05);
    }
}

TEST_F(Carving, BarIsCarvedAlongItsCentreLine) {
    const Box bar{40, 47, 80, 53};
    for (double angle : {90.0, 60.0}) {
        SCOPED_TRACE(angle);
        auto vbit = VBit(angle, 20.0);
        RecordingSink sink;
        calcGravixResult result = CalculateGravixToolpath(BoxRegion(bar), Request(*vbit, sink));
        ASSERT_TRUE(result.carving) << result.messageId;
        const double bottom = -3.0 * Slope(angle);
        const CutExtent centre = CutBox(*result.carving, bottom + 0.01);
        EXPECT_NEAR(centre.minZ, bottom, 0.005);
        EXPECT_NEAR(centre.minY, 50.0, 0.01);
        EXPECT_NEAR(centre.maxY, 50.0, 0.01);
        EXPECT_NEAR(centre.minX, 43.0, 0.05);
        EXPECT_NEAR(centre.maxX, 77.0, 0.05);
    }
}

TEST_F(Carving, FlatBottomFloorIsClearedAtTheFlatDepth) {
    auto vbit = VBit(90.0, 20.0);
    record.DoFlatBottom = true;
    record.FlatDepth = 3.0;
    RecordingSink sink;
    calcGravixResult result = CalculateGravixToolpath(BoxRegion({50, 30, 70, 50}), Request(*vbit, sink));
    ASSERT_TRUE(result.carving) << result.messageId;
    const CutExtent floor = CutBox(*result.carving, -2.99);
    EXPECT_NEAR(floor.minZ, -3.0, kMoveTol);
    EXPECT_NEAR(floor.maxZ, -3.0, kMoveTol);
    // Rings reach into the middle of the floor.
    double nearestToCentre = 1e9;
    for (const gePoint3& p : CutPoints(*result.carving))
        if (p.z < -2.99)
            nearestToCentre = std::min(nearestToCentre, std::hypot(p.x - 60, p.y - 40));
    EXPECT_LT(nearestToCentre, vbit->GetStepover(true));
    EXPECT_FALSE(result.flatArea);
}

// Without a flat bottom a shape wider than the bit used to be planned down to the depth of its
// clearance, far below the cutting edge: the walls were cut by the shank.
TEST_F(Carving, WideShapeWithoutFlatBottomStopsAtTheFullWidthDepth) {
    auto vbit = VBit(90.0, 6.0);
    ASSERT_NEAR(vbit->GetFullWidthDepth(true), 3.0, 1e-5);
    RecordingSink sink;
    const Box square{50, 30, 70, 50};
    calcGravixResult result = CalculateGravixToolpath(BoxRegion(square), Request(*vbit, sink));
    ASSERT_TRUE(result.carving) << result.messageId;
    const std::vector<gePoint3> cuts = CutPoints(*result.carving);
    double lowest = 0.0, nearestToCentre = 1e9;
    for (const gePoint3& p : cuts) {
        lowest = std::min(lowest, p.z);
        // No point deeper than the V reaches at its distance from the walls.
        if (p.z < -kDepthTol) {
            EXPECT_GE(p.z, -square.Clearance(p) - kDepthTol) << p.x << ", " << p.y;
        }
        if (p.z < -2.99)
            nearestToCentre = std::min(nearestToCentre, std::hypot(p.x - 60, p.y - 40));
    }
    EXPECT_NEAR(lowest, -3.0, kMoveTol);
    EXPECT_LT(nearestToCentre, vbit->GetStepover(true));
}

// The distance from a point to a move in plan: a line, or an arc sampled along its sweep.
double DistanceToMove(const Rs274Motion& from, const Rs274Motion& to, const gePoint2& a) {
    if (to.kind == Rs274Motion::arc) {
        const double r = std::hypot(from.x - to.cx, from.y - to.cy);
        const double a0 = std::atan2(from.y - to.cy, from.x - to.cx);
        double sweep = std::atan2(to.y - to.cy, to.x - to.cx) - a0;
        if (to.rotation > 0 && sweep <= 0.0)
            sweep += 2 * M_PI;
        if (to.rotation < 0 && sweep >= 0.0)
            sweep -= 2 * M_PI;
        double nearest = 1e300;
        for (int i = 0; i <= 256; ++i) {
            const double t = a0 + sweep * i / 256.0;
            nearest =
                std::min(nearest, std::hypot(to.cx + r * std::cos(t) - a.x, to.cy + r * std::sin(t) - a.y));
        }
        return nearest;
    }
    const double dx = to.x - from.x, dy = to.y - from.y, len = dx * dx + dy * dy;
    const double t =
        len > 0.0 ? std::clamp(((a.x - from.x) * dx + (a.y - from.y) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(from.x + t * dx - a.x, from.y + t * dy - a.y);
}

// The floor's rings step in from the walls; where the medial axis lies farther than half a step
// beyond the innermost ring, a ridge was left along it (a bar) or a cone at its centre (a circle,
// whose axis is a lone point).  With a flat tool, the carving tool clears the narrow parts the flat
// tool cannot enter (a frame, the flat tool fitting only the square beside it): there the ridge was
// left along the axis too.  Every point of the axis comes within half a step of a floor cut.
struct FloorAxisCase {
    const char* name;
    std::vector<std::array<double, 4>> boxes;   // x0, y0, x1, y1
    std::vector<std::array<double, 3>> circles; // one region: centre x, y, radius
    std::vector<gePoint2> axis;
    double flatToolDiameter = 0.0; // 0: none
    // The V-bit: 90 degrees, 20 mm, a step of 2 mm, to the 3 mm flat bottom; or (a diameter given)
    // this one without a flat bottom, to its cutting edge's depth.
    double angle = 90.0;
    double diameter = 0.0;
    double step = 0.0;
};

std::vector<std::unique_ptr<zdContourGroup>> FloorAxisRegions(const FloorAxisCase& c) {
    if (c.boxes.empty()) {
        auto group = std::make_unique<zdContourGroup>(true);
        for (const auto& [x, y, r] : c.circles)
            group->AddTail(zdContour::CreateCircle(x, y, r, 0.001, 0.0));
        return One(std::move(group));
    }
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    // A box inside the one before it is its hole.
    for (size_t k = 0; k < c.boxes.size(); ++k) {
        if (k > 0 && c.boxes[k][0] > c.boxes[k - 1][0] && c.boxes[k][2] < c.boxes[k - 1][2]) {
            regions.back() = Rectangles({c.boxes[k - 1], c.boxes[k]});
            continue;
        }
        regions.push_back(Rectangles({c.boxes[k]}));
    }
    return regions;
}

TEST_F(Carving, FlatBottomFloorReachesTheMedialAxis) {
    // 90 degrees, 20 mm: a step of 2 mm, the floor's boundary 3 mm in at the 3 mm flat depth, the
    // rings at 5 and 7 mm: the axis of the bar and the circle lies 8.5 mm in, 1.5 mm beyond the
    // last ring; the frame's 4.2 mm in, 1.2 mm beyond the boundary, and the flat tool (6 mm) needs
    // 6 mm; the O's from 4.5 to 5.5 mm in.
    const std::vector<FloorAxisCase> cases = {
        {"bar", {{40, 41.5, 80, 58.5}}, {}, {{50, 50}, {55, 50}, {60, 50}, {70, 50}}},
        {"circle", {}, {{60, 50, 8.5}}, {{60, 50}}},
        {"frame with a flat tool",
         {{20, 20, 80, 80}, {28.4, 28.4, 71.6, 71.6}, {100, 20, 160, 80}},
         {},
         {{50, 24.2}, {24.2, 50}, {75.8, 50}, {50, 75.8}},
         6.0},
        // An O whose stroke narrows below the first ring's distance: the ring and its run up the
        // axis join into open pieces only, and such a pass ended the rings.
        {"O",
         {},
         {{42.08, 56.89, 16.246}, {41.79, 56.71, 8.138}},
         {{54.13, 56.8}, {29.74, 56.8}},
         0.0,
         60.0,
         7.369,
         0.386},
    };
    for (const FloorAxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto vbit =
            VBit(c.diameter > 0.0 ? c.angle : 90.0, c.diameter > 0.0 ? c.diameter : 20.0, 50.0, c.step);
        const double halfStep = 0.5 * vbit->GetStepover(true);
        record.DoFlatBottom = c.diameter == 0.0;
        record.FlatDepth = 3.0;
        const double floor = c.diameter > 0.0 ? vbit->GetFullWidthDepth(true) : 3.0;
        RecordingSink sink;
        auto mill = CalcEndMill(c.flatToolDiameter > 0.0 ? c.flatToolDiameter : 1.0, 3.0);
        calcGravixResult result = CalculateGravixToolpath(
            FloorAxisRegions(c), Request(*vbit, sink, c.flatToolDiameter > 0.0 ? mill.get() : nullptr));
        ASSERT_TRUE(result.carving) << result.messageId;
        EXPECT_EQ(result.flatArea != nullptr, c.flatToolDiameter > 0.0);
        const std::vector<Rs274Motion> motions = ToolpathMotions(*result.carving);
        for (const gePoint2& a : c.axis) {
            double nearest = 1e9;
            for (size_t k = 0; k + 1 < motions.size(); ++k) {
                const Rs274Motion &m0 = motions[k], &m1 = motions[k + 1];
                // Moves along the floor, and plunges onto it.
                if (m1.kind == Rs274Motion::traverse || m1.z > -floor + 0.01)
                    continue;
                nearest = std::min(nearest, m0.z > -floor + 0.01 ? std::hypot(m1.x - a.x, m1.y - a.y)
                                                                 : DistanceToMove(m0, m1, a));
            }
            EXPECT_LE(nearest, halfStep + kDepthTol) << a.x << ", " << a.y;
        }
    }
}

// Along a curved stretch of the medial axis (beside a frame's inner corners) the carving path was
// sampled and then merged within the whole tolerance each, so between its points it ran up to one
// and a half tolerances below the depth of the clearance: into the walls.  And a wide bit's moves
// were built at its own tolerance (1 % of its radius): the flat floor's arcs about the inner
// corners (0.09 mm high) were cut as their chords.
struct ToleranceCase {
    double angle;     // degrees
    double diameter;  // mm
    double flatDepth; // mm, 0: none
};

TEST_F(Carving, CarvingBetweenItsPointsStaysWithinTheToleranceOfTheClearance) {
    const Box outer{20, 20, 60, 60}, inner{27, 27, 53, 53};
    const auto clearance = [&](double x, double y) {
        const double dx = std::max({0.0, inner.x0 - x, x - inner.x1});
        const double dy = std::max({0.0, inner.y0 - y, y - inner.y1});
        return std::min({x - outer.x0, outer.x1 - x, y - outer.y0, outer.y1 - y, std::hypot(dx, dy)});
    };
    for (const ToleranceCase& c : {ToleranceCase{60.0, 20.0, 0.0}, ToleranceCase{90.0, 20.0, 0.0},
                                   ToleranceCase{120.0, 20.0, 0.0}, ToleranceCase{90.0, 40.0, 0.3}}) {
        const double angle = c.angle;
        SCOPED_TRACE(testing::Message()
                     << angle << " degrees, " << c.diameter << " mm, flat " << c.flatDepth);
        auto vbit = VBit(angle, c.diameter);
        record.DoFlatBottom = c.flatDepth > 0.0;
        record.FlatDepth = c.flatDepth;
        RecordingSink sink;
        calcGravixResult result =
            CalculateGravixToolpath(One(Rectangles({{outer.x0, outer.y0, outer.x1, outer.y1},
                                                    {inner.x0, inner.y0, inner.x1, inner.y1}})),
                                    Request(*vbit, sink));
        ASSERT_TRUE(result.carving) << result.messageId;
        const std::vector<Rs274Motion> motions = ToolpathMotions(*result.carving);
        double worst = 0.0;
        for (size_t k = 0; k + 1 < motions.size(); ++k) {
            const Rs274Motion &m0 = motions[k], &m1 = motions[k + 1];
            if (m1.kind != Rs274Motion::feed || m0.z >= 0.0 || m1.z >= 0.0)
                continue;
            for (int i = 1; i < 64; ++i) {
                const double t = i / 64.0;
                const double x = m0.x + t * (m1.x - m0.x), y = m0.y + t * (m1.y - m0.y);
                const double z = m0.z + t * (m1.z - m0.z);
                worst = std::max(worst, -z - Slope(angle) * clearance(x, y));
            }
        }
        EXPECT_LE(worst, record.Tolerance * std::min(1.0, Slope(angle)));
    }
}

// A flat depth below the bit's cutting edge was cut at that depth: the bit's full width stood a
// clearance of its radius from the walls, and the V above the floor was cut away.  The floor lies
// at the edge's depth instead, and the user is told.
TEST_F(Carving, FlatDepthBelowTheCuttingEdgeIsCutAtTheEdge) {
    auto vbit = VBit(90.0, 6.0);
    ASSERT_NEAR(vbit->GetFullWidthDepth(true), 3.0, 1e-5);
    record.DoFlatBottom = true;
    record.FlatDepth = 5.0;
    const Box square{50, 30, 70, 50};
    RecordingSink sink;
    calcGravixResult result = CalculateGravixToolpath(BoxRegion(square), Request(*vbit, sink));
    ASSERT_TRUE(result.carving) << result.messageId;
    double lowest = 0.0;
    for (const gePoint3& p : CutPoints(*result.carving)) {
        lowest = std::min(lowest, p.z);
        if (p.z < -kDepthTol) {
            EXPECT_GE(p.z, -square.Clearance(p) - kDepthTol) << p.x << ", " << p.y;
        }
    }
    EXPECT_NEAR(lowest, -3.0, kMoveTol);
    EXPECT_EQ(result.notes, std::vector<std::string>{kCalcFlatDepthPastEdgeId});
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcFlatDepthPastEdgeId});
}

TEST_F(Carving, FlatToolClearsTheFloorAtEachOfItsLevels) {
    auto vbit = VBit(90.0, 20.0);
    auto mill = CalcEndMill(6.0, 1.5);
    record.DoFlatBottom = true;
    record.FlatDepth = 3.0;
    RecordingSink sink;
    calcGravixResult result =
        CalculateGravixToolpath(BoxRegion({50, 30, 80, 60}), Request(*vbit, sink, mill.get()));
    ASSERT_TRUE(result.carving) << result.messageId;
    ASSERT_TRUE(result.flatArea);
    EXPECT_EQ(result.flatArea->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("AreaClearToolpath"));
    EXPECT_EQ(result.flatArea->GetName(), QStringLiteral("V-Carve 1 [Pocket]"));
    std::set<long> levels;
    for (const gePoint3& p : CutPoints(*result.flatArea))
        if (p.z < -0.01)
            levels.insert(std::lround(p.z * 1000));
    EXPECT_EQ(levels, (std::set<long>{-3000, -1500}));
    EXPECT_NEAR(CutBox(*result.carving, 0.0).minZ, -3.0, kMoveTol);
}

TEST_F(Carving, FlatDepthTheCarvingNeverReachesIsExplained) {
    auto vbit = VBit(90.0, 20.0);
    auto mill = CalcEndMill(3.0, 3.0);
    record.DoFlatBottom = true;
    record.FlatDepth = 8.0;
    RecordingSink sink;
    calcGravixResult result =
        CalculateGravixToolpath(BoxRegion({40, 47, 80, 53}), Request(*vbit, sink, mill.get()));
    ASSERT_TRUE(result.carving) << result.messageId;
    EXPECT_FALSE(result.flatArea);
    EXPECT_EQ(result.notes, std::vector<std::string>{kCalcFlatDepthNotReachedId});
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcFlatDepthNotReachedId});

    auto large = CalcEndMill(40.0, 3.0);
    record.FlatDepth = 3.0;
    RecordingSink sink2;
    result = CalculateGravixToolpath(BoxRegion({50, 30, 70, 50}), Request(*vbit, sink2, large.get()));
    ASSERT_TRUE(result.carving) << result.messageId;
    EXPECT_FALSE(result.flatArea);
    EXPECT_EQ(result.notes, std::vector<std::string>{kCalcFlatToolDoesNotFitId});
    // The carving tool cleared the floor itself, as the message says.
    double nearestToCentre = 1e9;
    for (const gePoint3& p : CutPoints(*result.carving))
        if (p.z < -2.99)
            nearestToCentre = std::min(nearestToCentre, std::hypot(p.x - 60, p.y - 40));
    EXPECT_LT(nearestToCentre, vbit->GetStepover(true));
}

// A flat tool given without a flat bottom clears nothing, so the carving may leave nothing to it.
TEST_F(Carving, FlatToolWithoutFlatBottomLeavesTheCarvingAsWithout) {
    auto vbit = VBit(90.0, 6.0);
    auto mill = CalcEndMill(3.0, 3.0);
    RecordingSink sink;
    calcGravixResult alone = CalculateGravixToolpath(BoxRegion({50, 30, 70, 50}), Request(*vbit, sink));
    calcGravixResult given =
        CalculateGravixToolpath(BoxRegion({50, 30, 70, 50}), Request(*vbit, sink, mill.get()));
    ASSERT_TRUE(alone.carving && given.carving);
    EXPECT_FALSE(given.flatArea);
    EXPECT_EQ(CutPoints(*given.carving).size(), CutPoints(*alone.carving).size());
}

TEST_F(Carving, TextIsCarvedCharacterByCharacter) {
    txtLogicalFont face;
    face.faceName = QStringLiteral("DejaVu Sans");
    txtTtfFont font(face);
    if (font.Status() != txtFontStatus::Ok)
        GTEST_SKIP() << "no DejaVu Sans";
    font.SetHeight(20.0);
    txtBlock block(QStringLiteral("AB"), font, gePoint2(20.0, 20.0), geVector2(1.0, 0.0), false);
    txtCharGroupList characters;
    ASSERT_TRUE(block.GetCharacterOutlines(characters));
    ASSERT_EQ(characters.size(), 2u);
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    for (auto& c : characters)
        regions.push_back(std::move(c));
    auto vbit = VBit(90.0, 20.0);
    RecordingSink sink;
    calcGravixResult result = CalculateGravixToolpath(std::move(regions), Request(*vbit, sink));
    ASSERT_TRUE(result.carving) << result.messageId;
    ASSERT_EQ(result.carving->GetMemberCount(), 2);
    // A first, then B to its right.
    EXPECT_LT(CutBox(*result.carving->GetMember(0)).maxX, CutBox(*result.carving->GetMember(1)).minX + 1.0);
}

TEST(CarvingRegions, CharactersAreNumberedInTheirOrder) {
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    for (double x : {0.0, 20.0, 40.0}) {
        regions.push_back(Rectangles({{x, 0, x + 10, 10}, {x + 2, 2, x + 4, 4}}));
        for (zdContour* c : regions.back()->Contours())
            c->SetOrderIndex(-1);
    }
    calcNumberRegions(regions);
    for (size_t i = 0; i < regions.size(); ++i)
        for (const zdContour* c : regions[i]->Contours())
            EXPECT_EQ(c->OrderIndex(), int(i));
}

// The diagram of a carving's left side, in millimetres, reporting to `sink`.
zdVoronoiDiagram::Options LeftSideOptions(RecordingSink& sink) {
    return zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                     .orient = true,
                                     .keepArcs = true,
                                     .filterAfterCompute = true,
                                     .leftSide = true,
                                     .bothSides = false,
                                     .progress = nullptr,
                                     .timeLimit = {},
                                     .diagnostics = &sink};
}

// A walk that fails, not cancelled, must not pass as an empty pass.
class BrokenWalks : public calcCarvingWalks {
public:
    std::unique_ptr<zdContourGroup> Offset(double, bool, const zdToolProfile*) override { return nullptr; }
    std::unique_ptr<zdContourGroup> Rings(double, double, double, int, double, bool) override {
        return nullptr;
    }
    bool WasInterrupted() const override { return true; }
};

TEST_F(Carving, FailedWalkFailsTheRegion) {
    auto vbit = VBit(90.0, 20.0);
    RecordingSink sink;
    auto shape = Rectangles({{50, 30, 60, 40}});
    zdVoronoiDiagram diagram(shape.get(), LeftSideOptions(sink));
    ASSERT_FALSE(diagram.IsFailed());
    BrokenWalks walks;
    const calcGravixRequest request = Request(*vbit, sink);
    const calcRegionPaths paths = CalculateGravixRegionPaths(diagram, walks, request, false, false);
    EXPECT_EQ(paths.status, calcRegionStatus::WalkFailed);
    EXPECT_FALSE(paths.paths);
}

// Walks that give three nested squares for every ring asked for, the carving's sorting their only
// work.
class SquareWalks : public calcCarvingWalks {
public:
    std::unique_ptr<zdContourGroup> Offset(double, bool, const zdToolProfile*) override {
        return Rectangles({{50, 30, 60, 40}});
    }
    std::unique_ptr<zdContourGroup> Rings(double, double, double, int, double, bool) override {
        return Rectangles({{51, 31, 59, 39}, {52, 32, 58, 38}, {53, 33, 57, 37}});
    }
    bool WasInterrupted() const override { return false; }
};

// Cancel pressed while a region's rings are sorted cancels the region: its unsorted rings are not
// used.  Left alone, the same region is carved.
TEST_F(Carving, CancelWhileSortingTheRingsCancelsTheRegion) {
    for (bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "left alone");
        auto vbit = VBit(90.0, 20.0);
        RecordingSink sink;
        auto shape = Rectangles({{50, 30, 60, 40}});
        zdVoronoiDiagram diagram(shape.get(), LeftSideOptions(sink));
        ASSERT_FALSE(diagram.IsFailed());
        SquareWalks walks;
        const calcGravixRequest request = Request(*vbit, sink);
        const std::atomic<bool> cancel{cancelled};
        const zdProgress::WorkerScope scope(cancel);
        const calcRegionPaths paths = CalculateGravixRegionPaths(diagram, walks, request, false, false);
        EXPECT_EQ(paths.status, cancelled ? calcRegionStatus::Cancelled : calcRegionStatus::Done);
        EXPECT_EQ(paths.paths == nullptr, cancelled);
    }
}

// The kernel leaves out the bounding points round the input: unbounded edges end at stand-in
// nodes instead.  A carving lists only the inside of closed regions, which never reaches them, so
// no carving walk can turn at one.
TEST_F(Carving, CarvingDiagramsNeverListAnEdgeRunningOffToInfinity) {
    std::vector<std::unique_ptr<zdContourGroup>> shapes;
    shapes.push_back(Rectangles({{50, 30, 60, 40}}));
    shapes.push_back(Circle(false));
    shapes.push_back(Circle(true));
    shapes.push_back(Rectangles({{40, 20, 80, 60}, {50, 30, 70, 50}})); // a frame: region with a hole
    RecordingSink sink;
    for (auto& shape : shapes) {
        zdVoronoiDiagram diagram(shape.get(), LeftSideOptions(sink));
        ASSERT_FALSE(diagram.IsFailed());
        const zdVoronoiKernel& kernel = diagram.Kernel();
        ASSERT_GT(kernel.InputPoints().size(), 2u);
        EXPECT_TRUE(zdVoronoiKernel::IsBoundingPoint(0) && zdVoronoiKernel::IsBoundingPoint(1));
        const std::vector<int>& listed = diagram.ListedEdges();
        ASSERT_FALSE(listed.empty());
        for (int index : listed) {
            const VEdge& e = kernel.Edges()[size_t(index)];
            EXPECT_FALSE(e.infinite) << index;
            EXPECT_FALSE(kernel.Nodes()[size_t(e.start)].standIn || kernel.Nodes()[size_t(e.end)].standIn)
                << index;
        }
    }
}

// A tool whose step-down cannot plan passes gives no toolpath and says why; no empty composite
// passes as a carving.
TEST_F(Carving, UnplannablePassesGiveNoCarving) {
    auto vbit = VBit(90.0, 20.0, 0.0);
    RecordingSink sink;
    calcGravixResult result = CalculateGravixToolpath(BoxRegion({50, 30, 60, 40}), Request(*vbit, sink));
    EXPECT_FALSE(result.carving);
    EXPECT_STREQ(result.messageId, kCalcCarvingPlanFailedId);
}

TEST_F(Carving, CutThroughIsAsked) {
    auto vbit = VBit(60.0, 40.0);
    RecordingSink sink(IDCANCEL);
    calcGravixResult result = CalculateGravixToolpath(BoxRegion({50, 30, 70, 50}), Request(*vbit, sink));
    EXPECT_FALSE(result.carving);
    EXPECT_STREQ(result.messageId, kCalcCutThroughMessageId);
    EXPECT_EQ(sink.asked, std::vector<std::string>{kCalcCutThroughMessageId});
}

} // namespace calcGravixTest
