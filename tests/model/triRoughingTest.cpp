// 3D roughing over height grids: raster lines and layers, the manager's checks, Z levels.
#include "CutterTestTools.h"
#include "geometry/z3dGraphicsView.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathOutput.h"
#include "model/roughing/triReliefMachiningManager.h"
#include "model/roughing/triRoughingRecords.h"
#include "model/roughing/triRoughingStrategies.h"
#include "model/roughing/triTriangleModels.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "platform/Archive.h"
#include "tests/support/PolygonDistance.h"
#include "tests/support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>

namespace triRoughingTest {

using namespace CutterTestTools;

std::vector<gePoint3> Points(const zdContour& c) {
    std::vector<gePoint3> out;
    zdSpanPosition pos = c.GetHeadPosition();
    while (const zdSpan* span = c.GetNext(pos)) {
        if (out.empty())
            out.push_back(span->StartPoint3D());
        out.push_back(span->EndPoint3D());
    }
    return out;
}

class MoveRecorder : public mcToolpathOutput {
public:
    bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override { return true; }
    bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
    bool OutputMove(const mcToolpathMove* move, bool) override {
        moves.push_back(*move);
        return true;
    }
    bool EndOutput() override { return true; }
    std::vector<mcToolpathMove> moves;
};

std::vector<mcToolpathMove> Replay(mcToolpath& toolpath, const mcMaterialBlock& block) {
    MoveRecorder recorder;
    recorder.BeginOutput(nullptr, &toolpath, nullptr);
    EXPECT_TRUE(toolpath.OutputMoves(&recorder, block));
    return recorder.moves;
}

double LowestCut(const std::vector<mcToolpathMove>& moves) {
    double z = 1e300;
    for (const mcToolpathMove& m : moves)
        if (m.kind == mcMoveKind::feed || m.kind == mcMoveKind::plunge)
            z = std::min(z, m.z);
    return z;
}

// A 60 x 40 mm job 20 thick whose model is flat `depth` below the top, on 1 mm cells.
struct Job {
    mcMaterialBlock block;
    cmMeshModel grid;
    std::unique_ptr<zdContourGroup> boundary = std::make_unique<zdContourGroup>(true);
    explicit Job(double depth, int zOrigin = Z_TOP) : grid(FlatGrid(60, 40, 1.0f, 0.0f)) {
        block.Setup(true, 60, 40, 20, BLC, gePoint2(0, 0), zOrigin);
        grid.SetOrigin(0, 0, float(block.GetBox().min.z));
        grid.FillHeights(float(20 - depth));
        auto rect = std::make_unique<zdContour>(0.001);
        rect->StartAt(gePoint3(5, 5, 0));
        for (const gePoint3& p :
             {gePoint3(55, 5, 0), gePoint3(55, 35, 0), gePoint3(5, 35, 0), gePoint3(5, 5, 0)})
            rect->LineTo(p);
        boundary->AddTail(std::move(rect));
    }
    triReliefMachiningSetup Setup(bool withBoundary) const {
        triReliefMachiningSetup s;
        s.model = &grid;
        s.box = block.GetBox();
        s.boundary = withBoundary ? boundary.get() : nullptr;
        s.baseZ = float(block.GetBox().min.z);
        return s;
    }
    triStrategyInputs Inputs(const mcTool& tool, const zdContourGroup* bound) const {
        triStrategyInputs in;
        in.tool = &tool;
        in.topZ = block.GetBox().max.z + 5;
        in.material = &block;
        in.boundary = bound;
        in.name = "Roughing";
        return in;
    }
};

mcToolData Data(double diameter, double stepdown) {
    mcToolData data = MMData(diameter);
    data.Stepdown = stepdown;
    return data;
}

TEST(triRasterRoughing, LinesCoverTheBoxAlternately) {
    const geBox2 box(gePoint2(0, 0), gePoint2(100, 50));
    const auto lines = CreateRasterLinesOverBox(box, 10, 0, true, true);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->Count(), 12);
    const double m = 1.01 * std::hypot(50.0, 25.0);
    EXPECT_NEAR(m, 56.4607, 1e-4);
    int i = 0;
    for (const zdContour* line : lines->Contours()) {
        const std::vector<gePoint3> p = Points(*line);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), 112.9214, 1e-4);
        const double y = 25 - m + 10 * i;
        const gePoint3 left(50 - m, y, 0), right(50 - m + 2 * m, y, 0);
        const gePoint3& start = i % 2 ? right : left;
        EXPECT_NEAR(p[0].x, start.x, 1e-9) << i;
        EXPECT_NEAR(p[0].y, start.y, 1e-9) << i;
        ++i;
    }
    EXPECT_FALSE(CreateRasterLinesOverBox(box, 101, 0, true, true)) << "spacing beyond the longer side";
    // A spacing that would ask for more lines than an int holds, or for no number of lines at all.
    EXPECT_FALSE(CreateRasterLinesOverBox(box, 1e-9, 0, true, true)) << "a hundred thousand million lines";
    EXPECT_FALSE(CreateRasterLinesOverBox(box, std::nan(""), 0, true, true)) << "NaN spacing";
}

// Raster roughing whose lines cannot be laid over its boundary makes no toolpath and says why; it
// once said nothing, as for a boundary the lines all miss.
TEST(triRasterRoughing, LinesThatCannotBeLaidGiveNoToolpathAndSayWhy) {
    Job job(13);
    struct Case {
        const char* name;
        double stepover;
        double angle;
        const char* reason;
    };
    const Case cases[] = {
        {"no step-over", 0, 0, "step-over"},
        {"angle not a number", 3, std::nan(""), "step-over, angle"},
        {"lines beyond counting", 1e-6, 90, "more lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcToolData data = Data(6, 6);
        data.Stepover = c.stepover;
        mcEndMillTool tool(data);
        triReliefMachiningData record(job.Setup(true));
        RecordingSink sink;
        triStrategyInputs in = job.Inputs(tool, job.boundary.get());
        in.diagnostics = &sink;
        EXPECT_FALSE(CalculateRasterRoughing(record, in, c.angle));
        ASSERT_TRUE(sink.Has("RasterRoughingFailed")) << sink.Ids().join(", ").toStdString();
        EXPECT_TRUE(sink.Texts().last().contains(c.reason)) << sink.Texts().last().toStdString();
    }
    mcEndMillTool tool(Data(6, 6));
    triReliefMachiningData record(job.Setup(true));
    EXPECT_TRUE(CalculateRasterRoughing(record, job.Inputs(tool, job.boundary.get()), 0))
        << "a usable raster";
}

TEST(triRasterRoughing, DeepModelsAreCutInLayersOfTheStepdown) {
    struct Case {
        double depth;
        std::vector<double> levels; // below the top, in cutting order
    };
    for (const Case& c : {Case{12, {5, 10, 12}}, Case{5.2, {5.2}}}) {
        SCOPED_TRACE(c.depth);
        Job job(c.depth);
        triReliefMachiningData record(job.Setup(false));
        mcEndMillTool tool(Data(6, 5));
        const auto passes = CreateRasterRoughingPasses(record, job.Inputs(tool, nullptr), 0);
        ASSERT_TRUE(passes);
        std::vector<double> levels;
        for (const zdContour* pass : passes->Contours()) {
            double lowest = 1e300;
            for (const gePoint3& p : Points(*pass))
                lowest = std::min(lowest, p.z);
            if (levels.empty() || std::fabs(levels.back() - -lowest) > 1e-6)
                levels.push_back(-lowest);
        }
        ASSERT_EQ(levels.size(), c.levels.size());
        for (size_t k = 0; k < levels.size(); ++k)
            EXPECT_NEAR(levels[k], c.levels[k], 1e-4);
    }
}

TEST(triRasterRoughing, AVBitMakesNoRasterToolpath) {
    Job job(12);
    triReliefMachiningData record(job.Setup(false));
    mcVBitTool vbit(90.0, Data(12, 5));
    EXPECT_FALSE(CalculateRasterRoughing(record, job.Inputs(vbit, nullptr), 0));
    mcEndMillTool mill(Data(6, 5));
    EXPECT_TRUE(CalculateRasterRoughing(record, job.Inputs(mill, nullptr), 0));
}

TEST(triReliefMachiningManager, RefusesBadSettingsAndKeepsTheJobBlock) {
    Job job(12);
    triReliefMachiningManager manager(job.Setup(true));
    ASSERT_EQ(manager.RecordCount(), 1);
    mcEndMillTool tool(Data(6, 5));
    const geBox3 before = job.block.GetBox();
    triRoughingSettings settings;
    settings.zLevel = false;
    ASSERT_TRUE(manager.Calculate(&tool, settings, job.block, nullptr));
    const mcToolpath* made = manager.GetToolpath(kSideTop);
    ASSERT_TRUE(made);
    for (const auto& [allowance, gap] : {std::pair{-0.001, 5.0}, std::pair{0.0, 0.0}}) {
        settings.allowance = allowance;
        settings.safeGap = gap;
        EXPECT_FALSE(manager.Calculate(&tool, settings, job.block, nullptr));
        EXPECT_EQ(manager.GetToolpath(kSideTop), made) << "records untouched";
    }
    EXPECT_EQ(job.block.GetBox().min, before.min);
    EXPECT_EQ(job.block.GetBox().max, before.max);
}

TEST(triReliefMachiningManager, TheTopClearsTheAllowanceWhenTheGapDoesNot) {
    const geBox3 box(gePoint3(0, 0, -20), gePoint3(10, 10, 0));
    EXPECT_EQ(triRoughingTopZ(box, 5, 5), 10);
    EXPECT_EQ(triRoughingTopZ(box, 5, 4), 5);
}

TEST(triZLevelRoughing, LevelsStepDownFromTheTop) {
    EXPECT_EQ(ZLevelHeights(20, 0, 6), (std::vector<double>{14, 8, 2}));
    EXPECT_TRUE(ZLevelHeights(20, 0, 0).empty());
}

// The offset strategy's pockets put their floor at the level whatever the Z origin.
TEST(triZLevelRoughing, OffsetLevelsCutAtTheLevelForEveryZOrigin) {
    for (int zOrigin : {Z_TOP, Z_BOTTOM}) {
        SCOPED_TRACE(zOrigin);
        Job job(13, zOrigin);
        triReliefMachiningManager manager(job.Setup(true));
        mcEndMillTool tool(Data(6, 6));
        triRoughingSettings settings;
        settings.zLevelStrategy = 2;
        ASSERT_TRUE(manager.Calculate(&tool, settings, job.block, nullptr));
        auto* composite = dynamic_cast<mcCompositeToolpath*>(manager.TakeToolpath(kSideTop).release());
        ASSERT_TRUE(composite);
        std::unique_ptr<mcCompositeToolpath> owner(composite);
        ASSERT_EQ(composite->GetMemberCount(), 2)
            << "levels top - 6 and top - 12 above the floor at top - 13";
        const double top = job.block.GetBox().max.z;
        EXPECT_NEAR(LowestCut(Replay(*composite->GetMember(0), job.block)), top - 6, 1e-6);
    }
}

// A ball nose clearing a level with offset passes keeps its whole radius off an island standing
// above the level, not only its width at the pass's depth (a ball 6 across is 5.66 across 2 above
// its tip).
TEST(triZLevelRoughing, OffsetLevelsKeepTheWholeBallOffTheIslands) {
    Job job(13);
    for (int j = 15; j <= 24; ++j)
        for (int i = 25; i <= 34; ++i)
            job.grid.SetHeight(i, j, 20.0f); // up to the top
    triReliefMachiningManager manager(job.Setup(true));
    mcBallNoseTool tool(Data(6, 4));
    triRoughingSettings settings;
    settings.zLevelStrategy = 2;
    ASSERT_TRUE(manager.Calculate(&tool, settings, job.block, nullptr));
    std::unique_ptr<mcToolpath> result = manager.TakeToolpath(kSideTop);
    ASSERT_TRUE(result);
    double nearest = 1e300;
    for (const mcToolpathMove& m : Replay(*result, job.block)) {
        if (m.kind != mcMoveKind::feed || m.z > job.block.GetBox().max.z - 1)
            continue;
        const double dx = std::max({25.0 - m.x, 0.0, m.x - 34.0}),
                     dy = std::max({15.0 - m.y, 0.0, m.y - 24.0});
        nearest = std::min(nearest, std::hypot(dx, dy));
    }
    EXPECT_GE(nearest, 3.0 - 0.011) << "the island's samples lie within the ball's radius";
    EXPECT_LT(nearest, 4.0) << "the passes run round the island";
}

// A wall one cell thick in the area, up to the top: raster levels at either angle keep the end
// mill's radius off it at the default tolerance and at the coarsest a user can set, whose clipping
// once cut the rounded ends of the area's outline short and let the lines into the wall.
TEST(triZLevelRoughing, RasterLevelsKeepTheToolOffAThinWallAtAnyTolerance) {
    for (const double tolerance : {0.01, 0.508})
        for (const int strategy : {0, 1}) {
            Job job(13);
            for (int j = 15; j <= 25; ++j)
                job.grid.SetHeight(30, j, 20.0f);
            triReliefMachiningManager manager(job.Setup(true));
            mcEndMillTool tool(Data(6, 6));
            triRoughingSettings settings;
            settings.tolerance = tolerance;
            settings.zLevelStrategy = strategy;
            settings.zLevelProfile = 2; // the raster lines alone
            ASSERT_TRUE(manager.Calculate(&tool, settings, job.block, nullptr));
            std::unique_ptr<mcToolpath> result = manager.TakeToolpath(kSideTop);
            ASSERT_TRUE(result);
            // The nearest the axis comes to the wall's samples along the feeds below the top.
            double nearest = 1e300;
            const std::vector<mcToolpathMove> moves = Replay(*result, job.block);
            for (size_t k = 1; k < moves.size(); ++k) {
                const mcToolpathMove &a = moves[k - 1], &b = moves[k];
                if (b.kind != mcMoveKind::feed || std::max(a.z, b.z) > job.block.GetBox().max.z - 1)
                    continue;
                const int steps = 1 + int(std::hypot(b.x - a.x, b.y - a.y) / 0.01);
                for (int q = 0; q <= steps; ++q) {
                    const double x = a.x + (b.x - a.x) * q / steps, y = a.y + (b.y - a.y) * q / steps;
                    nearest = std::min(nearest, std::hypot(x - 30.0, std::max({15.0 - y, 0.0, y - 25.0})));
                }
            }
            EXPECT_GE(nearest, 3.0 - 0.1) << "tolerance " << tolerance << ", strategy " << strategy;
        }
}

TEST(triZLevelRoughing, RasterLevelsRunAtTheirAngle) {
    Job job(13);
    triReliefMachiningManager manager(job.Setup(true));
    mcEndMillTool tool(Data(6, 6));
    triRoughingSettings settings;
    settings.zLevelStrategy = 1;
    settings.zLevelProfile = 2;
    ASSERT_TRUE(manager.Calculate(&tool, settings, job.block, nullptr));
    std::unique_ptr<mcToolpath> result = manager.TakeToolpath(kSideTop);
    ASSERT_TRUE(result);
    const std::vector<mcToolpathMove> moves = Replay(*result, job.block);
    int long_ = 0;
    for (size_t i = 1; i < moves.size(); ++i) {
        const double dx = moves[i].x - moves[i - 1].x, dy = moves[i].y - moves[i - 1].y;
        if (moves[i].kind == mcMoveKind::feed && std::hypot(dx, dy) > 10) {
            EXPECT_NEAR(dx, 0.0, 1e-6);
            ++long_;
        }
    }
    EXPECT_GT(long_, 4);
    EXPECT_NEAR(LowestCut(moves), -12, 1e-6);
}

TEST(triZLevelRoughing, AModelAboveTheFirstLevelEverywhereGivesNothing) {
    Job job(5); // the surface at top - 5, above the first level at top - 6
    triReliefMachiningData record(job.Setup(true));
    mcEndMillTool tool(Data(6, 6));
    EXPECT_FALSE(CalculateZLevelRoughing(record, job.Inputs(tool, job.boundary.get()),
                                         triZLevelStrategy::RasterX, triZLevelProfile::Last));
}

// A round hole down to top - 13 in a model up to the top, its samples those within 4 mm of
// (30, 20): an end mill 6 across fits in it with its centre within about half a millimetre of the
// hole's centre, an area that raster lines 4 apart all miss.  The profile round the area still
// clears it: each level down to top - 12 is cut, the profile first or last and the lines along X
// or Y.  The level without lines once counted as one where the tool fits nowhere, and ended the
// roughing with it and every level below uncut.
TEST(triZLevelRoughing, AnAreaNoRasterLineCrossesIsClearedByItsProfile) {
    Job job(13);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 60; ++i)
            if (std::hypot(i - 30.0, j - 20.0) > 4.0)
                job.grid.SetHeight(i, j, 20.0f);
    mcToolData data = Data(6, 6);
    data.Stepover = 4;
    mcEndMillTool tool(data);
    for (const triZLevelStrategy strategy : {triZLevelStrategy::RasterX, triZLevelStrategy::RasterY})
        for (const triZLevelProfile profile : {triZLevelProfile::First, triZLevelProfile::Last}) {
            SCOPED_TRACE(testing::Message() << "strategy " << int(strategy) << ", profile " << int(profile));
            triReliefMachiningData record(job.Setup(true));
            std::unique_ptr<mcCompositeToolpath> result =
                CalculateZLevelRoughing(record, job.Inputs(tool, job.boundary.get()), strategy, profile);
            ASSERT_TRUE(result);
            std::set<double> levels;
            for (const mcToolpathMove& m : Replay(*result, job.block))
                if (m.kind == mcMoveKind::feed)
                    levels.insert(std::round(m.z * 1000) / 1000);
            EXPECT_TRUE(levels.count(-6.0) && levels.count(-12.0))
                << "lowest cut " << LowestCut(Replay(*result, job.block));
        }
}

// A level whose area cannot be worked out ends the roughing with no toolpath and the reason, rather
// than with the levels above it alone, which would leave every deeper level uncut without a word.
// The model lies below the first levels, so their area is the boundary itself; the first level is
// at Z = -6 (Z zero on the top).  A bow tie, its sides crossing at (30, 20), is a boundary no
// pocket or offset takes.  The raster lines of the job's rectangle cannot be laid at a step-over
// of 0, nor clipped at one that takes tens of millions of lines: a level whose lines failed was
// once taken for one the lines all miss, and its profile alone made a toolpath.
TEST(triZLevelRoughing, ALevelThatCannotBeWorkedOutGivesNoToolpathAndSaysWhy) {
    Job job(13);
    zdContourGroup bowTie(true);
    auto tie = std::make_unique<zdContour>(0.001);
    tie->StartAt(gePoint3(5, 5, 0));
    for (const gePoint3& p : {gePoint3(55, 35, 0), gePoint3(55, 5, 0), gePoint3(5, 35, 0), gePoint3(5, 5, 0)})
        tie->LineTo(p);
    bowTie.AddTail(std::move(tie));
    struct Case {
        const char* name;
        triZLevelStrategy strategy;
        const zdContourGroup* boundary;
        double stepover;
        triZLevelProfile profile;
        const char* reason;
    };
    const Case cases[] = {
        {"offset", triZLevelStrategy::Offset, &bowTie, 3, triZLevelProfile::None, ""},
        {"raster", triZLevelStrategy::RasterX, &bowTie, 3, triZLevelProfile::None, ""},
        {"no step-over", triZLevelStrategy::RasterX, job.boundary.get(), 0, triZLevelProfile::Last,
         "step-over"},
        {"lines beyond counting", triZLevelStrategy::RasterY, job.boundary.get(), 1e-6,
         triZLevelProfile::First, "more lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcToolData data = Data(6, 6);
        data.Stepover = c.stepover;
        mcEndMillTool tool(data);
        triReliefMachiningData record(job.Setup(true));
        RecordingSink sink;
        triStrategyInputs in = job.Inputs(tool, c.boundary);
        in.diagnostics = &sink;
        EXPECT_FALSE(CalculateZLevelRoughing(record, in, c.strategy, c.profile));
        ASSERT_TRUE(sink.Has("ZLevelFailed")) << sink.Ids().join(", ").toStdString();
        EXPECT_TRUE(sink.Texts().last().contains("Z = -6.000")) << sink.Texts().last().toStdString();
        EXPECT_TRUE(sink.Texts().last().contains(c.reason)) << sink.Texts().last().toStdString();
    }
}

// A seven-pointed star over a 76 x 63.6 mm block, its notches 139 degrees open.
// The block the star jobs cut and the flat model 3 mm under its top that fills it.
struct StarJob {
    mcMaterialBlock block;
    StarJob() { block.Setup(true, 76, 63.6, 13.3, BLC, gePoint2(0, 0), Z_TOP); }
    cmMeshModel FlatModel() const {
        cmMeshModel grid = FlatGrid(190, 159, 0.4f, 0.0f);
        grid.SetOrigin(0, 0, float(block.GetBox().min.z));
        grid.FillHeights(13.3f - 3.0f);
        return grid;
    }
};

std::vector<gePoint2> SevenPointedStar() {
    return {{73.121460, 35.183322}, {63.073215, 44.850549}, {61.780052, 58.734000}, {47.956931, 56.905382},
            {36.296137, 64.550537}, {29.107234, 52.603062}, {15.859625, 48.252963}, {20.718329, 35.183322},
            {15.859625, 22.113682}, {29.107234, 17.763582}, {36.296137, 5.816107},  {47.956931, 13.461262},
            {61.780052, 11.632644}, {63.073215, 25.516096}};
}

// The polygon's outline offset by `distance` (outward when positive), as the boundary offset does.
std::unique_ptr<zdContourGroup> OffsetOutline(const std::vector<gePoint2>& polygon, double distance) {
    zdContourGroup outline(true);
    auto contour = std::make_unique<zdContour>(0.001);
    contour->StartAt(gePoint3(polygon[0].x, polygon[0].y, 0));
    for (size_t k = 1; k <= polygon.size(); ++k)
        contour->LineTo(gePoint3(polygon[k % polygon.size()].x, polygon[k % polygon.size()].y, 0));
    outline.AddTail(std::move(contour));
    zdGroupOffsetOptions options;
    options.distance = distance;
    options.inMM = true;
    options.tolerance = kZdGroupOffsetToleranceMM;
    return zdContourGroupOffsetting(outline).OffsetWithOptions(options).contours;
}

// Z levels clear the boundary grown by the tool's radius less the islands, the tool's centre kept
// its radius inside that: the tool reaches the boundary by its radius and no farther.  At a
// star's notch the centre's area rounds the notch over with an arc of the tool's radius, which
// the raster lines follow where they link along the area's edge: flattened into a chord at ten
// times the tolerance, that arc took the tool 0.1 mm past the grown boundary.  A seven-pointed
// star grown by 2.97 mm (a boundary offset) over a flat model, cleared by raster lines along Y
// with an engraving tool 3.1 mm across: every feed move, sampled along it, keeps the tool's whole
// footprint within the offset and the radius of the star, to the tolerance.
TEST(triZLevelRoughing, TheToolReachesNoFartherThanItsRadiusPastAStarsNotches) {
    const StarJob job;
    const mcMaterialBlock& block = job.block;
    cmMeshModel grid = job.FlatModel();
    const std::vector<gePoint2> star = SevenPointedStar();
    const double offset = 2.97255;
    const std::unique_ptr<zdContourGroup> boundary = OffsetOutline(star, offset);
    ASSERT_TRUE(boundary);
    triReliefMachiningSetup setup;
    setup.model = &grid;
    setup.box = block.GetBox();
    setup.boundary = boundary.get();
    setup.baseZ = float(block.GetBox().min.z);
    mcToolData data = Data(3.09775, 2.08942);
    data.Stepover = 1.08354;
    const mcEngravingTool tool(120.0, 1.23965, data);
    const double radius = tool.GetRadius(true), tolerance = 0.01;
    triReliefMachiningManager manager(setup);
    triRoughingSettings settings;
    settings.zLevelStrategy = 1;
    settings.zLevelProfile = 1;
    settings.tolerance = tolerance;
    ASSERT_TRUE(manager.Calculate(&tool, settings, block, nullptr));
    std::unique_ptr<mcToolpath> result = manager.TakeToolpath(kSideTop);
    ASSERT_TRUE(result);
    double worst = -1e300;
    gePoint2 worstAt;
    const std::vector<mcToolpathMove> moves = Replay(*result, block);
    for (size_t i = 1; i < moves.size(); ++i) {
        const mcToolpathMove &a = moves[i - 1], &b = moves[i];
        if ((b.kind != mcMoveKind::feed && !b.IsArc()) || b.z >= block.GetBox().max.z)
            continue;
        // Along the line, or round the arc from its start.
        const double start = std::atan2(b.arcStartY - b.arcCentreY, b.arcStartX - b.arcCentreX);
        const double sweep =
            std::fabs(b.arcSweep) * std::numbers::pi / 180 * (b.kind == mcMoveKind::cwArc ? -1 : 1);
        const double length = b.IsArc() ? std::fabs(sweep) * b.arcRadius : std::hypot(b.x - a.x, b.y - a.y);
        const int steps = std::max(1, int(length / 0.05));
        for (int s = 0; s <= steps; ++s) {
            const double t = double(s) / steps;
            const double x =
                b.IsArc() ? b.arcCentreX + b.arcRadius * std::cos(start + t * sweep) : a.x + t * (b.x - a.x);
            const double y =
                b.IsArc() ? b.arcCentreY + b.arcRadius * std::sin(start + t * sweep) : a.y + t * (b.y - a.y);
            for (int k = 0; k < 64; ++k) {
                const double angle = k * std::numbers::pi / 32;
                const double far =
                    SignedDistance(star, x + radius * std::cos(angle), y + radius * std::sin(angle));
                if (far > worst)
                    worst = far, worstAt = gePoint2(x, y);
            }
        }
    }
    EXPECT_LE(worst, offset + radius + tolerance) << "the tool at " << worstAt.x << ", " << worstAt.y;
}

// Raster roughing lays its lines over the boundary itself, the tool's centre on them.  Shrunk by a
// negative offset, a star's notches are rounded with arcs of the offset, concave seen from inside:
// flattened into chords at ten times the tolerance, they let the lines end up to that far past
// the shrunk boundary.  Every line's end and every draped point stays within the offset of the
// star, to the tolerance.
TEST(triRasterRoughing, LinesStayWithinABoundaryShrunkAtItsNotches) {
    const StarJob job;
    const mcMaterialBlock& block = job.block;
    cmMeshModel grid = job.FlatModel();
    const std::vector<gePoint2> star = SevenPointedStar();
    const double offset = -1.2, tolerance = 0.01;
    const std::unique_ptr<zdContourGroup> boundary = OffsetOutline(star, offset);
    ASSERT_TRUE(boundary);
    triReliefMachiningSetup setup;
    setup.model = &grid;
    setup.box = block.GetBox();
    setup.baseZ = float(block.GetBox().min.z);
    triReliefMachiningData record(setup);
    mcToolData data = Data(3.0, 5.0);
    data.Stepover = 0.3;
    const mcEndMillTool tool(data);
    triStrategyInputs in;
    in.tool = &tool;
    in.topZ = block.GetBox().max.z + 5;
    in.material = &block;
    in.tolerance = tolerance;
    in.boundary = boundary.get();
    double worst = -1e300;
    gePoint2 worstAt;
    for (const double angle : {0.0, 90.0, 37.0}) {
        const auto passes = CreateRasterRoughingPasses(record, in, angle);
        ASSERT_TRUE(passes);
        for (const zdContour* pass : passes->Contours())
            for (const gePoint3& p : Points(*pass))
                if (const double far = SignedDistance(star, p.x, p.y); far > worst)
                    worst = far, worstAt = gePoint2(p.x, p.y);
    }
    EXPECT_LE(worst, offset + tolerance) << "a pass at " << worstAt.x << ", " << worstAt.y;
}

TEST(triZLevelRoughing, SlicesOutlineTheCellsAboveTheLevel) {
    cmMeshModel grid = FlatGrid(20, 20, 0.5f, 0.0f);
    for (int j = 4; j < 8; ++j)
        for (int i = 2; i < 10; ++i)
            grid.SetHeight(i, j, 3.0f);
    const auto slice = SliceHeightGridAtLevel(grid, 1.0f).outlines;
    ASSERT_TRUE(slice);
    ASSERT_EQ(slice->Count(), 1);
    const std::vector<gePoint3> p = Points(*slice->GetHead());
    EXPECT_EQ(p.size(), 5u) << "collinear cell edges merged";
    geBox2 box;
    for (const gePoint3& q : p)
        box.Merge(q.x, q.y);
    // The samples stand at x 1..4.5 and y 2..3.5; each cell is centred on its sample, so that a
    // tool kept off the outline keeps half a cell off the samples on every side alike.
    EXPECT_EQ(box.min, gePoint2(0.75, 1.75));
    EXPECT_EQ(box.max, gePoint2(4.75, 3.75));
    const triSliceResult level = SliceHeightGridAtLevel(grid, 3.0f);
    EXPECT_FALSE(level.outlines) << "cells at the level stay out";
    EXPECT_EQ(level.status, triSliceStatus::NothingAbove);
    EXPECT_FALSE(level.Failed());
    // A needle one sample wide is outlined as its own cell.
    grid.SetHeight(15, 15, 5.0f);
    const auto needle = SliceHeightGridAtLevel(grid, 3.0f).outlines;
    ASSERT_TRUE(needle);
    ASSERT_EQ(needle->Count(), 1);
    geBox2 cell;
    for (const gePoint3& q : Points(*needle->GetHead()))
        cell.Merge(q.x, q.y);
    EXPECT_EQ(cell.min, gePoint2(7.25, 7.25));
    EXPECT_EQ(cell.max, gePoint2(7.75, 7.75));
}

// A grid with more cells than can be sliced has no outline at any level, which is not a level with
// nothing above it: the slice says so, whether or not any cell stands above the level.
TEST(triZLevelRoughing, AGridBeyondTheSliceSaysSo) {
    cmMeshModel grid = FlatGrid(20, 10, 0.5f, 0.0f);
    grid.SetHeight(4, 4, 3.0f);
    struct Case {
        const char* name;
        float levelZ;
        int64_t maxCells;
        triSliceStatus status;
    };
    const Case cases[] = {
        {"within", 1.0f, 200, triSliceStatus::Done},
        {"within, nothing above", 4.0f, 200, triSliceStatus::NothingAbove},
        {"beyond", 1.0f, 199, triSliceStatus::TooLarge},
        {"beyond, nothing above", 4.0f, 199, triSliceStatus::TooLarge},
        {"beyond the image", 1.0f, int64_t(1) << 40, triSliceStatus::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const triSliceResult slice = SliceHeightGridAtLevel(grid, c.levelZ, c.maxCells);
        EXPECT_EQ(slice.status, c.status);
        EXPECT_EQ(bool(slice.outlines), c.status == triSliceStatus::Done);
        EXPECT_EQ(slice.Failed(), c.status == triSliceStatus::TooLarge);
        EXPECT_EQ(std::string(slice.Reason()).empty(), !slice.Failed());
    }
}

// A level that cannot be sliced ends the roughing with no toolpath and the reason.  It was once
// taken for a level with nothing above it: its area became the whole boundary, and the first level,
// at Z = -6, was cut through the model standing up to the top round a hole (a gouge 6 deep).
TEST(triZLevelRoughing, ALevelThatCannotBeSlicedGivesNoToolpathAndSaysWhy) {
    Job job(13);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 60; ++i)
            if (std::hypot(i - 30.0, j - 20.0) > 8.0)
                job.grid.SetHeight(i, j, 20.0f);
    const int64_t cells = int64_t(job.grid.GetNX()) * job.grid.GetNY();
    mcEndMillTool tool(Data(6, 6));
    for (const triZLevelStrategy strategy : {triZLevelStrategy::RasterX, triZLevelStrategy::Offset}) {
        SCOPED_TRACE(int(strategy));
        triReliefMachiningData record(job.Setup(true));
        RecordingSink sink;
        triStrategyInputs in = job.Inputs(tool, job.boundary.get());
        in.diagnostics = &sink;
        in.sliceMaxCells = cells;
        std::unique_ptr<mcCompositeToolpath> sliced =
            CalculateZLevelRoughing(record, in, strategy, triZLevelProfile::Last);
        ASSERT_TRUE(sliced) << "the grid's own size is sliced";
        EXPECT_GE(LowestCut(Replay(*sliced, job.block)), -12 - 1e-6);
        in.sliceMaxCells = cells - 1;
        std::unique_ptr<mcCompositeToolpath> refused =
            CalculateZLevelRoughing(record, in, strategy, triZLevelProfile::Last);
        EXPECT_FALSE(refused) << "lowest cut " << (refused ? LowestCut(Replay(*refused, job.block)) : 0.0);
        ASSERT_TRUE(sink.Has("ZLevelFailed")) << sink.Ids().join(", ").toStdString();
        EXPECT_TRUE(sink.Texts().last().contains("Z = -6.000")) << sink.Texts().last().toStdString();
        EXPECT_TRUE(sink.Texts().last().contains("more cells")) << sink.Texts().last().toStdString();
    }
}

// The records' stored forms: what older versions lack gets its documented value, keys outside
// 0..4 are dropped, and newer versions or damaged counts are refused.
template <class Record> std::unique_ptr<Record> ReadRecord(const std::function<void(Archive&)>& write) {
    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    write(out);
    Archive in(bytes, Archive::Mode::Load);
    auto record = std::make_unique<Record>();
    record->Serialize(in);
    EXPECT_EQ(in.BytesLeft(), 0u);
    return record;
}

template <class Record> std::unique_ptr<Record> RoundTrip(Record& record) {
    return ReadRecord<Record>([&record](Archive& ar) { record.Serialize(ar); });
}

TEST(triRoughingRecords, StoredFormsReadBackWithTheirVersionsDefaults) {
    const auto hints = ReadRecord<triMC_HintList>([](Archive& ar) {
        ar << int32_t(1) << int32_t(3) << int32_t(2) << 1.5 << int32_t(7) << 2.5 << int32_t(-1) << 3.5;
    });
    double value = 0.0;
    EXPECT_EQ(hints->Count(), 1);
    EXPECT_TRUE(hints->GetHint(2, &value));
    EXPECT_EQ(value, 1.5);
    triMC_HintList fill;
    fill.SetHint(triMC_HintList::kFillUndefinedKey, 3.5);
    EXPECT_TRUE(RoundTrip(fill)->GetHint(triMC_HintList::kFillUndefinedKey, &value));
    EXPECT_EQ(value, 3.5);

    const auto old = ReadRecord<triModelMargins>([](Archive& ar) {
        ar << int32_t(1) << 1.0 << 2.0 << 3.0 << 4.0 << 5.0 << 6.0 << false << 0.5 << false;
    });
    EXPECT_EQ(old->yMax, 4.0);
    EXPECT_FALSE(old->uniform);
    EXPECT_TRUE(old->HasMargins());
    EXPECT_TRUE(old->storedFlags[1]) << "version 1 has no second flag";
    triModelMargins margins;
    margins.uniformMargin = 2.0;
    const auto kept = RoundTrip(margins);
    EXPECT_EQ(kept->uniformMargin, 2.0);
    EXPECT_FALSE(kept->storedFlags[1]);

    const auto depths = ReadRecord<triMachiningDepths>([](Archive& ar) {
        ar << int32_t(1) << int32_t(3);
        for (int i = 0; i < 6; ++i)
            ar << double(i);
    });
    EXPECT_EQ(depths->mode, 3);
    EXPECT_EQ(depths->depths[5], 5.0);
    EXPECT_TRUE(depths->flag) << "version 1 keeps the default";
    triMachiningDepths off;
    off.flag = false;
    EXPECT_FALSE(RoundTrip(off)->flag);
}

// A side's hints and parameters travel with it; a version 1 side takes its first value for the A
// home; an array skips null elements and holds only what it read.
TEST(triRoughingRecords, SideDataKeepsItsHintsParametersAndValues) {
    triMC_SideDataArray array;
    array.sides.push_back(std::make_unique<triMC_SideData>());
    array.sides[0]->side = kSideBack;
    array.sides[0]->homeA = 180.0;
    array.sides[0]->hints.SetHint(triMC_HintList::kFillUndefinedKey, 0.0);
    array.sides[0]->SetDouble(QStringLiteral("Depth"), 2.5);
    const std::unique_ptr<triMC_SideData> second = std::make_unique<triMC_SideData>();
    const auto read = ReadRecord<triMC_SideDataArray>([&](Archive& ar) {
        ar << int32_t(1) << int32_t(3);
        ar.WriteObject(array.sides[0].get());
        ar.WriteObject(nullptr);
        ar.WriteObject(second.get());
    });
    ASSERT_EQ(read->sides.size(), 2u);
    triMC_SideData& back = *read->sides[0];
    EXPECT_EQ(back.side, kSideBack);
    EXPECT_EQ(back.homeA, 180.0);
    EXPECT_TRUE(back.hints.GetHint(triMC_HintList::kFillUndefinedKey, nullptr));
    EXPECT_EQ(back.GetDouble(QStringLiteral("Depth"), 0.0, false), 2.5);

    triMC_SideData empty;
    const auto old = ReadRecord<triMC_SideData>([&](Archive& ar) {
        empty.hints.Serialize(ar);
        empty.ParametersSerialize(ar);
        ar << int32_t(1) << int32_t(kSideFront) << 90.0;
    });
    EXPECT_EQ(old->side, kSideFront);
    EXPECT_EQ(old->homeA, 90.0) << "version 1 takes the first value";
}

TEST(triRoughingRecords, NewerVersionsAndDamagedCountsAreRefused) {
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message; // null: any ArchiveError
    };
    const auto versionOnly = [](int32_t version) {
        return [version](Archive& ar) { ar << version << int32_t(0); };
    };
    const Case cases[] = {
        {"hints", [&] { ReadRecord<triMC_HintList>(versionOnly(2)); },
         "triMC_HintList::Serialize - wrong version"},
        {"margins", [&] { ReadRecord<triModelMargins>(versionOnly(3)); },
         "triModelMargins::Serialize - wrong version"},
        {"depths", [&] { ReadRecord<triMachiningDepths>(versionOnly(3)); },
         "triMachiningDepths::Serialize - wrong version"},
        {"count",
         [] { ReadRecord<triMC_HintList>([](Archive& ar) { ar << int32_t(1) << int32_t(1000000); }); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const WrongVersionError& e) {
            EXPECT_STREQ(e.what(), c.message ? c.message : "");
        } catch (const ArchiveError&) {
            EXPECT_EQ(c.message, nullptr);
        }
    }
}

// One triangle (0, 0, z), (10, 0, z), (0, 10, z); none when `empty`.
std::unique_ptr<triIndexedTriMesh> Triangle(double z, bool empty = false) {
    auto mesh = std::make_unique<triIndexedTriMesh>();
    mesh->vertices = std::make_unique<triVertexArray>();
    mesh->vertices->coordinates = {0, 0, float(z), 10, 0, float(z), 0, 10, float(z)};
    if (!empty)
        mesh->triangles.push_back({0, 1, 2, {0, 0, 1}});
    return mesh;
}

class RecordingView : public z3dGraphicsView {
public:
    void DrawFaces(const z3dFaces& f) override { faces += f.faceCount; }
    void DrawBox(const geBox3&) override { boxColours.push_back(colour); }
    void SetDrawColour(z3dColour c) override { colour = c; }
    int faces = 0;
    z3dColour colour = 0;
    std::vector<z3dColour> boxColours;
};

// A stored model drops a mesh without triangles (its bounds come from the rest), and a tab
// without a model neither stops the list's triangle walk nor draws.
TEST(triTriangleModels, StoredModelsAndTabsKeepWhatHasTriangles) {
    // Both meshes live while stored: the archive knows objects by address.
    const std::unique_ptr<triIndexedTriMesh> empty = Triangle(9.0, true), flat = Triangle(2.0);
    const auto model = ReadRecord<triModel>([&](Archive& ar) {
        ar << int32_t(2) << QStringLiteral("tab") << uint32_t(255);
        for (int i = 0; i < 16; ++i)
            ar << double(i % 5 == 0);
        ar << false << int32_t(2);
        ar.WriteObject(empty.get());
        ar.WriteObject(flat.get());
        ar << uint32_t(0) << true;
    });
    EXPECT_EQ(model->MeshCount(), 1);
    EXPECT_TRUE(model->wireframe);
    EXPECT_EQ(model->GetBounds().max.z, 2.0) << "the bounds of the mesh kept";
    triModelTabList list;
    for (int i = 0; i < 3; ++i) {
        auto tab = std::make_unique<triModelTab>();
        if (i != 1) {
            tab->model = std::make_unique<triModel>();
            tab->model->AddMesh(Triangle(2.0 * i));
        }
        tab->drawAsBox = i == 2;
        list.tabs.push_back(std::move(tab));
    }
    const auto stored = RoundTrip(list);
    const triModelTabList& read = *stored;
    ASSERT_EQ(read.tabs.size(), 3u);
    int walked = 0;
    EXPECT_TRUE(read.ForEachTriangle([&](const gePoint3&, const gePoint3&, const gePoint3& c) {
        ++walked;
        return c.y == 10.0;
    }));
    EXPECT_EQ(walked, 2);
    EXPECT_EQ(read.GetTriangleCount(), 2);
    EXPECT_EQ(read.tabs[2]->GetBounds().max.z, 4.0);
    RecordingView view;
    read.tabs[0]->Draw(&view);
    EXPECT_FALSE(read.tabs[1]->Draw(&view)) << "no model";
    read.tabs[2]->Draw(&view);
    EXPECT_EQ(view.faces, 1);
    EXPECT_EQ(view.boxColours, std::vector<z3dColour>{triModelTab::kUnselectedColour});
}

TEST(triTriangleModels, UnknownVersionsAndDamagedCountsAreRefusedWithTheirMessages) {
    struct Case {
        const char* message;
        std::function<void(Archive&)> write;
        std::function<void(Archive&)> read;
    };
    const auto mesh = [](Archive& ar) { triIndexedTriMesh().Serialize(ar); };
    const auto vertices = [](Archive& ar) { triVertexArray().Serialize(ar); };
    const Case cases[] = {
        {"triIndexedTriMesh::Serialize - unsupported version", [](Archive& ar) { ar << int32_t(2); }, mesh},
        {"triVertexArray::Serialize - unsupported version", [](Archive& ar) { ar << int32_t(0); }, vertices},
        {"triVertexArray::Serialize - out of memory",
         [](Archive& ar) { ar << int32_t(1) << int32_t(1 << 30); }, vertices},
        {"triModel::Serialize - wrong version", [](Archive& ar) { ar << int32_t(3); },
         [](Archive& ar) { triModel().Serialize(ar); }},
        {"triModelTabList::Serialize - wrong version", [](Archive& ar) { ar << int32_t(2); },
         [](Archive& ar) { triModelTabList().Serialize(ar); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QByteArray bytes;
        Archive out(bytes, Archive::Mode::Store);
        c.write(out);
        Archive in(bytes, Archive::Mode::Load);
        try {
            c.read(in);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace triRoughingTest
