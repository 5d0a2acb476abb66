// Fluting paths and toolpaths: ramps over the length, at the start and at both ends, passes
// joined by plunges, short vectors, sampling caps, and the toolpath cut at the start depth.
#include "calc/calcFluting.h"

#include "calc/calcCarvePasses.h"

#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "calc/calcRecalculation.h"
#include "geometry/zdSpan.h"
#include "machining/mcFlutingParameterData.h"

#include <gtest/gtest.h>

namespace calcFlutingTest {

namespace {

constexpr double kTol = 0.001;

// The contour has one straight span, so on a line drawn from X 0 to 100 a ramp's length can be
// read directly as an X position.
std::unique_ptr<zdContour> Line(double x0, double y0, double x1, double y1) {
    auto line = std::make_unique<zdContour>(0, kTol);
    line->AppendPoint(x0, y0);
    line->LineTo(x1, y1);
    return line;
}

// The tests below fix what the arguments mean. Flute type 0 ramps over the whole length, 1 at the
// start and 2 at both ends. The ratio is the ramp's share of the vector: 0.25 of 100 mm reaches
// the level at X 25. Type 2 splits that share between its ends, so 1.0 meets in the middle at X
// 50.
mcFlutingParameterData Record(int fluteType, double depth, double ratio = 1.0) {
    mcFlutingParameterData record(utJobContext::Millimetres());
    record.CutDepth = depth;
    record.FluteType = fluteType;
    record.RampRatio = ratio;
    return record;
}

// Takes the start point and then the end of each span, leaving out point-type spans. Plunges are
// kept, so a step straight down shows up as two vertices with the same X and Y.
std::vector<gePoint3> Vertices(const zdContour& path) {
    std::vector<gePoint3> points{path.StartPoint3D()};
    for (zdSpanPosition p = path.GetHeadPosition(); p;) {
        const zdSpan* span = path.GetNext(p);
        if (!span->IsPointType())
            points.push_back(span->EndPoint3D());
    }
    return points;
}

void ExpectVertices(const zdContour& path, const std::vector<gePoint3>& expected) {
    const std::vector<gePoint3> got = Vertices(path);
    // A size mismatch returns from this helper before the loop can index past the shorter list.
    // The calling test still runs on after that.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i].IsCoincident(expected[i], 1e-6))
            << i << ": " << got[i].x << ", " << got[i].y << ", " << got[i].z;
}

// The ramp profile is built first because the path is laid from it; without a profile the result
// is null, which the tests catch with ASSERT_TRUE. The pass count comes from the caller here, not
// from a tool's stepdown.
std::unique_ptr<zdContour> Flute(const zdContour& vector, const mcFlutingParameterData& record, int passes,
                                 zdContourGroup* preview = nullptr) {
    std::unique_ptr<zdContour> profile = BuildFluteRampProfile(record, kTol);
    return profile ? BuildFlutePath(vector, record, passes, *profile, kTol, preview) : nullptr;
}

} // namespace

TEST(calcFluting, PassCountsFollowTheStepdownWithAFivePercentAllowance) {
    struct Case {
        double depth, stepdown;
        int passes;
    };
    // With a stepdown of 2.5, a depth of 5.1 is 4 % of a step over two passes and stays at 2,
    // while 5.2 is 8 % over and needs a third. The sign of the depth is ignored, so -6 counts like
    // 6. A zero or negative stepdown gives 0 passes instead of dividing by it.
    for (const Case& c : {Case{6, 2.5, 3}, Case{5, 2.5, 2}, Case{5.1, 2.5, 2}, Case{5.2, 2.5, 3},
                          Case{1, 5, 1}, Case{-6, 2.5, 3}, Case{6, 0, 0}, Case{6, -1, 0}})
        EXPECT_EQ(calcCarvePassCount(c.depth, c.stepdown), c.passes) << c.depth << " / " << c.stepdown;
}

TEST(calcFluting, ARampAtTheStartInThreePassesRunsBackAndForth) {
    const std::unique_ptr<zdContour> line = Line(0, 0, 100, 0);
    // Three passes of 6 mm lie at -2, -4 and -6, and the ramp takes 0.25 of 100 mm, ending at X
    // 25.
    std::unique_ptr<zdContour> path = Flute(*line, Record(1, 6, 0.25), 3);
    ASSERT_TRUE(path);
    // The first pass ramps down and runs to X 100. The second steps down there to -4, runs back to
    // X 25 and climbs its ramp to the surface at X 0. The third starts from that same point and
    // ramps to -6.
    ExpectVertices(*path, {{0, 0, 0},
                           {25, 0, -2},
                           {100, 0, -2},
                           {100, 0, -4},
                           {25, 0, -4},
                           {0, 0, 0},
                           {25, 0, -6},
                           {100, 0, -6}});
    // The one plunge is at X 100, from -2 to -4. The second pass ends at 0, 0, 0, exactly where
    // the third begins, so nothing has to join those two.
    int plunges = 0;
    for (zdSpanPosition p = path->GetHeadPosition(); p;)
        plunges += path->GetNext(p)->Type() == zdSpanType::PlungeLine;
    EXPECT_EQ(plunges, 1) << "only where a pass does not end where the next starts";
}

TEST(calcFluting, RampsOverTheLengthAndAtBothEnds) {
    const std::unique_ptr<zdContour> line = Line(0, 0, 100, 0);
    struct Case {
        const char* name;
        mcFlutingParameterData record;
        std::vector<gePoint3> expected;
    };
    // The ramp length only counts once the ratio is switched off. With 20 at each end the bottom
    // runs from X 20 to X 80.
    mcFlutingParameterData byLength = Record(2, 3);
    byLength.UseRampRatio = false;
    byLength.RampLength = 20; // each end ramps over the length itself, not half of it
    mcFlutingParameterData longRamp = Record(1, 3);
    longRamp.UseRampRatio = false;
    longRamp.RampLength = 500; // capped at the vector's length
    const Case cases[] = {
        {"whole length", Record(0, 3), {{0, 0, 0}, {100, 0, -3}}},
        {"both ends at 100 %", Record(2, 3, 1.0), {{0, 0, 0}, {50, 0, -3}, {100, 0, 0}}},
        {"both ends by length", byLength, {{0, 0, 0}, {20, 0, -3}, {80, 0, -3}, {100, 0, 0}}},
        {"start ramp longer than the vector", longRamp, {{0, 0, 0}, {100, 0, -3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single pass puts the full 3 mm into one ramp, so the expected vertices show the ramp's
        // shape alone.
        std::unique_ptr<zdContour> path = Flute(*line, c.record, 1);
        ASSERT_TRUE(path);
        ExpectVertices(*path, c.expected);
    }
}

TEST(calcFluting, ASmoothRampStaysOnItsCurveAndAShortVectorIsAPlunge) {
    const std::unique_ptr<zdContour> line = Line(0, 0, 100, 0);
    mcFlutingParameterData smooth = Record(0, 4);
    // Type 1 selects the curved ramp. The records above leave the type at its default, which gives
    // the straight ramps they expect.
    smooth.RampType = 1;
    std::unique_ptr<zdContour> path = Flute(*line, smooth, 1);
    ASSERT_TRUE(path);
    const std::vector<gePoint3> points = Vertices(*path);
    // A straight ramp over the whole length would have just two vertices, its start and its end.
    EXPECT_GT(points.size(), 4u) << "a curve, not a straight ramp";
    // Fifty samples along the vector make 51 vertices, counting the start.
    EXPECT_LE(points.size(), 51u) << "a single straight vector is sampled 50 times at most";
    EXPECT_NEAR(points.back().z, -4.0, 1e-9);
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_LE(points[i].z, points[i - 1].z + 1e-9) << "the smooth ramp only goes down";

    // This vector is 0.04 mm long, too short to ramp along.
    const std::unique_ptr<zdContour> tiny = Line(5, 5, 5.04, 5);
    // Three passes are asked for, yet the path comes back as a single point at the vector's start
    // and at the full depth, not as three levels.
    std::unique_ptr<zdContour> plunge = Flute(*tiny, Record(0, 4), 3);
    ASSERT_TRUE(plunge);
    ASSERT_TRUE(plunge->IsSinglePoint());
    EXPECT_TRUE(plunge->StartPoint3D().IsCoincident(gePoint3(5, 5, -4), 1e-9));
}

TEST(calcFluting, ACurvedVectorIsSampledFinelyEnoughToFollowItsCurve) {
    // A half circle of radius 500: fifty samples would cut chords 0.25 mm inside it.
    auto arc = std::make_unique<zdContour>(0, kTol);
    arc->AppendPoint(0, 0);
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 is a half circle. Between
    // these ends its centre is at 500, 0, which the distance check below relies on.
    arc->ArcTo(gePoint2(1000, 0), 1.0);
    mcFlutingParameterData smooth = Record(0, 4);
    smooth.RampType = 1;
    zdContourGroup preview;
    std::unique_ptr<zdContour> path = Flute(*arc, smooth, 2, &preview);
    ASSERT_TRUE(path);
    const std::vector<gePoint3> points = Vertices(*path);
    for (size_t i = 1; i < points.size(); ++i) {
        const double mx = (points[i].x + points[i - 1].x) / 2, my = (points[i].y + points[i - 1].y) / 2;
        // A chord strays farthest from its arc at its middle, so testing the midpoints bounds the
        // whole path. Staying within 0.06 mm at a radius of 500 means chords of about 15 mm at
        // most. Only X and Y are measured, so a plunge between passes, whose two ends share a
        // position on the arc, passes as well.
        ASSERT_NEAR(std::hypot(mx - 500.0, my), 500.0, 0.06) << i;
    }
    ASSERT_EQ(preview.Count(), 1) << "one single-pass path for the preview";
    // The path itself was asked for in two passes, but the preview goes to the full depth of 4 in
    // its one pass.
    EXPECT_NEAR(preview.GetHead()->EndPoint3D().z, -4.0, 1e-9);
}

TEST(calcFluting, TheToolpathCutsTheFlutesBelowTheStartDepthOrSaysWhyNot) {
    CalcJob job;
    zdContourGroup vectors;
    vectors.AddTail(Line(10, 10, 110, 10));
    mcFlutingParameterData record = Record(1, 6, 0.25);
    record.StartDepth = 1.0;
    record.Name = QStringLiteral("Fluting 1");
    RecordingSink sink;
    // With a stepdown of 2.5 the 6 mm cut needs three passes.
    std::unique_ptr<mcTool> tool = CalcEndMill(6, 2.5);
    calcFlutingRequest request;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(tool.get(), request.job);
    // The request holds plain pointers to the record, the sink and the block, so these locals have
    // to outlive each calculation.
    request.record = &record;
    request.diagnostics = &sink;
    calcFlutingResult made = CalculateFlutingToolpath(vectors, request);
    ASSERT_TRUE(made.toolpath) << made.messageId;
    const CutExtent box = CutBox(*made.toolpath);
    EXPECT_NEAR(box.minZ, -7.0, 1e-4) << "6 deep below a start depth of 1";
    // The extents are those of the tool's centre: they match the vector's ends at 10 and 110 with
    // no 3 mm radius added.
    EXPECT_NEAR(box.minX, 10.0, 1e-4);
    EXPECT_NEAR(box.maxX, 110.0, 1e-4);
    // The dialog name stored in the toolpath is also the key under which the recalculation test
    // finds the fluting driver.
    EXPECT_EQ(made.toolpath->GetString(QStringLiteral("EditingDialog"), QString(), false),
              QStringLiteral("uiFlutingForm"));
    EXPECT_TRUE(mcFlutingParameterData::HasParameters(made.toolpath.get()));

    // A tool without a pass depth cannot cut passes: nothing, and the reason.
    std::unique_ptr<mcTool> flat = CalcEndMill(6, 0.0);
    request.cutter = calcResolveCutter(flat.get(), request.job);
    made = CalculateFlutingToolpath(vectors, request);
    EXPECT_FALSE(made.toolpath);
    EXPECT_STREQ(made.messageId, kCalcNoFluteStepdownId);
    // The list holds this one id only, so the successful calculation before it reported nothing to
    // the same sink.
    EXPECT_EQ(sink.reported, std::vector<std::string>{kCalcNoFluteStepdownId});
}

// "ProjectToolpath" over a model drapes the flute at its depth below the surface; without a
// model it stays flat.
TEST(calcFluting, AProjectedFluteFollowsTheModelsSurfaceAtItsDepth) {
    CalcJob job;
    zdContourGroup vectors;
    vectors.AddTail(Line(10, 10, 110, 10));
    mcFlutingParameterData record = Record(0, 3);
    record.Name = QStringLiteral("Fluting 1");
    record.ProjectToolpath = true;
    std::unique_ptr<mcTool> tool = CalcEndMill(6, 5);
    cmMeshModel model = CalcSlopedModel(4, 0.02); // the surface from -6 at X 0 to -2 at X 200
    calcFlutingRequest request;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(tool.get(), request.job);
    request.record = &record;
    // The cast gives both list elements the same pointer type; a bare nullptr would stop the
    // loop's list type from being deduced. The record asks for projection in both rounds, so only
    // the model differs.
    for (cmMeshModel* over : {static_cast<cmMeshModel*>(nullptr), &model}) {
        SCOPED_TRACE(over ? "over the model" : "without one");
        request.model = over;
        const calcFlutingResult made = CalculateFlutingToolpath(vectors, request);
        ASSERT_TRUE(made.toolpath) << made.messageId;
        EXPECT_EQ(made.toolpath->GetName(), QStringLiteral("Fluting 1"));
        EXPECT_TRUE(mcFlutingParameterData::HasParameters(made.toolpath.get()));
        const std::vector<gePoint3> cuts = CutPoints(*made.toolpath);
        ASSERT_GE(cuts.size(), 2u);
        // The plunge starts at the surface; the flute runs 3 below it.
        for (size_t i = 0; i < cuts.size(); ++i) {
            const gePoint3& p = cuts[i];
            // The model's height is taken at the lower edge of a 0.5 mm cell. X 10.3 snaps to 10,
            // giving -6 + 0.02 * 10 = -5.8. One cell rises 0.01, so the 0.02 allowed below covers
            // a point that falls in a neighbouring cell.
            const double surface = over ? -6 + 0.02 * std::floor(p.x / 0.5) * 0.5 : 0.0;
            EXPECT_NEAR(p.z, i == 0 ? surface : surface - 3, 0.02) << p.x;
        }
    }
}

TEST(calcFluting, ARecalculationRebuildsTheStoredFlute) {
    CalcJob job;
    zdContourGroup vectors;
    vectors.AddTail(Line(10, 10, 110, 10));
    mcFlutingParameterData record = Record(0, 3);
    record.Name = QStringLiteral("Fluting 1");
    std::unique_ptr<mcTool> tool = CalcEndMill(6, 5);
    calcFlutingRequest request;
    request.block = &job.Block();
    request.posData = CalcJob::Position();
    request.cutter = calcResolveCutter(tool.get(), request.job);
    request.record = &record;
    calcFlutingResult made = CalculateFlutingToolpath(vectors, request);
    ASSERT_TRUE(made.toolpath);

    calcRecalcDriverRegistry drivers;
    calcRegisterFlutingDriver(drivers);
    // The lookup uses the dialog name that the calculation stores in the toolpath; a driver
    // registered under another name would not be found here.
    const calcRecalcDriverRegistry::Driver* driver = drivers.Find(QStringLiteral("uiFlutingForm"));
    ASSERT_TRUE(driver);
    calcRecalcRequest recalc;
    recalc.block = &job.Block();
    recalc.posData = CalcJob::Position();
    // This stands in for the drawing, and ignores which toolpath is asking. Returning a different
    // vector proves that the driver fetches the vectors again and does not reuse the old moves.
    recalc.vectors = [](const mcToolpath&) {
        auto moved = std::make_unique<zdContourGroup>();
        moved->AddTail(Line(10, 50, 110, 50)); // the vector moved up by 40
        return moved;
    };
    // The request carries no tool and no fluting settings, so the driver has to take both from the
    // stored toolpath.
    calcRecalcResult again = (*driver)(*made.toolpath, recalc);
    ASSERT_EQ(again.toolpaths.size(), 1u) << again.messageId;
    // The rebuilt toolpath keeps the id and name of the one it replaces, so whatever refers to it
    // by id still matches.
    EXPECT_EQ(again.toolpaths[0]->GetId(), made.toolpath->GetId());
    EXPECT_EQ(again.toolpaths[0]->GetName(), QStringLiteral("Fluting 1"));
    const CutExtent box = CutBox(*again.toolpaths[0]);
    // Y 50 shows that the moved vector was used, and Z -3 below shows that the stored cut depth
    // was.
    EXPECT_NEAR(box.minY, 50.0, 1e-4);
    EXPECT_NEAR(box.minZ, -3.0, 1e-4);
}

} // namespace calcFlutingTest
