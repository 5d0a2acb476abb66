/*
 * Runs CalculatePocketToolpath on small shapes of lines and arcs and checks what comes back: the
 * composite toolpath, the message id, the notes and the count of skipped regions, together with
 * what the RecordingSink was told or asked. A test makes its CalcJob first, then a tool, a record
 * and a sink, and joins them through the fixture into one request, which it may still adjust
 * before the calculation. Geometry is checked from the cut moves themselves, by their extents, by
 * sampled distances to the walls or byte for byte.
 */
#include "CalcJobSupport.h"
#include "CalcMoveSupport.h"
#include "app/document/job/AppJob.h"

#include "calc/calcCutThrough.h"
#include "calc/calcGravix.h"
#include "calc/calcPocket.h"
#include "geometry/zdArcSpan.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcProfileEnums.h"

#include <gtest/gtest.h>

namespace calcPocketTest {

// Request reads the application's material block and Record the application's job context, so a
// test makes its CalcJob before calling either.
class PocketCalc : public ::testing::Test {
protected:
    // The request keeps the addresses of the record and the sink, so both must be variables that
    // outlive the calculation, not temporaries. A model, a clearance cutter or a thread count is
    // set by the test on the returned copy.
    calcPocketRequest Request(const mcPocketParameterData& record, const mcTool& tool,
                              RecordingSink& sink) const {
        calcPocketRequest request;
        request.job = utJobContext::Millimetres();
        request.block = &GetAppMaterialBlock();
        request.posData = CalcJob::Position();
        request.cutter = calcResolveCutter(&tool, request.job);
        request.record = &record;
        // Interactive, so that a question about the cut is put to the sink, whose answer then
        // decides whether a toolpath is made.
        request.interactive = true;
        request.diagnostics = &sink;
        return request;
    }
    static mcPocketParameterData Record(double cutDepth) {
        mcPocketParameterData record{utJobContext::FromApp()};
        record.Name = QStringLiteral("Pocket 1");
        record.CutDepth = cutDepth;
        // The extents are compared within 0.02 further down, twice this tolerance.
        record.Tolerance = 0.01;
        return record;
    }
};

TEST_F(PocketCalc, SeparateShapesBecomeOneMemberEach) {
    CalcJob job;
    // The arguments are the diameter and the pass depth: with 3 a pass, the 6 deep pocket takes
    // two passes, at -3 and -6.
    auto mill = CalcEndMill(6.0, 3.0);
    const mcPocketParameterData record = Record(6.0);
    RecordingSink sink;
    // A rectangle is given as x0, y0, x1, y1, so these two lie 60 - 40 = 20 apart and cannot merge
    // into one region.
    calcPocketResult result = CalculatePocketToolpath(*Rectangles({{0, 0, 40, 30}, {60, 0, 100, 30}}),
                                                      Request(record, *mill, sink));
    // An assertion that ends the test, since the lines after it dereference the toolpath.
    ASSERT_TRUE(result.toolpath) << result.messageId;
    EXPECT_EQ(result.toolpath->GetMemberCount(), 2);
    EXPECT_EQ(result.skippedRegions, 0);
    EXPECT_EQ(result.toolpath->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("Pocket"));
    EXPECT_TRUE(sink.asked.empty());
}

// A square with round corners about a round island, its rings written by a post-processor
// without arcs: the pieces of the arcs that bend about the island keep off it, as those round the
// corners keep off the walls, so no piece comes nearer the walls than the tool's radius.
TEST_F(PocketCalc, ArcsWrittenAsLinesKeepOffTheWalls) {
    CalcJob job;
    auto mill = CalcEndMill(6.0, 3.0);
    constexpr double kCorner = 8.0, kIsland = 10.0;
    auto outline = std::make_unique<zdContour>(0.001);
    // The outline runs counter-clockwise from (8, 0). Each side stops 8 short of the corner and a
    // quarter circle turns into the next side; the last one ends on the starting point, which
    // closes the ring.
    outline->AppendPoint(kCorner, 0.0);
    outline->LineTo(60.0 - kCorner, 0.0);
    outline->ArcTo(gePoint3(60.0, kCorner, 0.0), kZdQuarterCircleBulge);
    outline->LineTo(60.0, 60.0 - kCorner);
    outline->ArcTo(gePoint3(60.0 - kCorner, 60.0, 0.0), kZdQuarterCircleBulge);
    outline->LineTo(kCorner, 60.0);
    outline->ArcTo(gePoint3(0.0, 60.0 - kCorner, 0.0), kZdQuarterCircleBulge);
    outline->LineTo(0.0, kCorner);
    outline->ArcTo(gePoint3(kCorner, 0.0, 0.0), kZdQuarterCircleBulge);
    zdContourGroup shape;
    shape.AddTail(std::move(outline));
    shape.AddTail(zdContour::CreateCircle(30.0, 30.0, kIsland, 0.001, 0.0));
    // The distance from a point of the pocket to its walls.
    const auto clearance = [&](double x, double y) {
        // The shape is symmetric about (30, 30), so one corner stands for all four. qx and qy tell
        // how far the point lies beyond the centre of the corner's arc, 22 from the middle. If
        // both are positive the arc is the nearest wall: at (55, 55) both are 3, giving 8 - 4.24 =
        // 3.76. Otherwise a straight side is nearest.
        const double qx = std::fabs(x - 30.0) - (30.0 - kCorner), qy = std::fabs(y - 30.0) - (30.0 - kCorner);
        const double wall = qx > 0 && qy > 0
                                ? kCorner - std::hypot(qx, qy)
                                : std::min(30.0 - std::fabs(x - 30.0), 30.0 - std::fabs(y - 30.0));
        // Either distance turns negative once the point is in the island or outside the outline,
        // so a trespass always lowers the minimum.
        return std::min(wall, std::hypot(x - 30.0, y - 30.0) - kIsland);
    };
    for (const mcCutDirection direction : {CLIMB_DIRECTION, CONVENTIONAL_DIRECTION}) {
        SCOPED_TRACE(direction);
        // As deep as one pass of the mill, so the rings are cut at a single level.
        mcPocketParameterData record = Record(3.0);
        record.CutDirection = direction;
        RecordingSink sink;
        calcPocketResult result = CalculatePocketToolpath(shape, Request(record, *mill, sink));
        ASSERT_TRUE(result.toolpath) << result.messageId;
        double nearest = 1e9;
        gePoint2 where;
        const std::vector<Rs274Motion> motions = ToolpathMotions(*result.toolpath, true);
        for (size_t k = 1; k < motions.size(); ++k) {
            const Rs274Motion &a = motions[k - 1], &b = motions[k];
            // Measures only feed moves with both ends below the top, which leaves out rapids and
            // the moves into and out of the material. An arc would be passed over as well, so the
            // motions have to come as lines.
            if (b.kind != Rs274Motion::feed || a.z >= 0.0 || b.z >= 0.0)
                continue;
            // Samples lie at most 0.01 apart: a piece 0.255 long gets 26 steps. The lower limit of
            // 1 serves a straight plunge, whose length in XY is 0 and would otherwise make t 0 /
            // 0.
            const int steps = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.01)));
            for (int i = 0; i <= steps; ++i) {
                const double t = double(i) / steps;
                const gePoint2 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
                if (const double c = clearance(p.x, p.y); c < nearest)
                    nearest = c, where = p;
            }
        }
        // 3 is the cutter's radius. The 1e-5 covers rounding only and is far below the record's
        // 0.01 tolerance, so a chord that cuts across the inside of its arc shows up here.
        EXPECT_GT(nearest, 3.0 - 1e-5)
            << "the tool's edge reaches into the wall at " << where.x << ", " << where.y;
    }
}

TEST_F(PocketCalc, RegionTheToolCannotEnterIsLeftOut) {
    CalcJob job;
    auto mill = CalcEndMill(6.0, 3.0);
    const mcPocketParameterData record = Record(6.0);
    RecordingSink sink;
    // The second rectangle is 64 - 60 = 4 wide, too narrow for the 6 mm cutter. It is counted as
    // skipped and does not fail the calculation, as the first still gives its member.
    calcPocketResult result =
        CalculatePocketToolpath(*Rectangles({{0, 0, 40, 30}, {60, 0, 64, 30}}), Request(record, *mill, sink));
    ASSERT_TRUE(result.toolpath);
    EXPECT_EQ(result.toolpath->GetMemberCount(), 1);
    EXPECT_EQ(result.skippedRegions, 1);
}

// Draping over the document's model cuts each pass its depth below the surface; without a model
// the pocket is cut flat and the user told so.
TEST_F(PocketCalc, DrapingCutsBelowTheModelOrFlatWithoutOneAndSaysSo) {
    CalcJob job;
    auto mill = CalcEndMill(6.0, 3.0);
    mcPocketParameterData record = Record(6.0);
    record.ProjectToolpath = true;
    cmMeshModel level = CalcSlopedModel(8, 0.0); // the surface 2 below the top
    // The cast gives both entries one pointer type, without which the braced list has no common
    // type to loop over.
    for (cmMeshModel* model : {static_cast<cmMeshModel*>(nullptr), &level}) {
        SCOPED_TRACE(model ? "over the model" : "without one");
        RecordingSink sink;
        calcPocketRequest request = Request(record, *mill, sink);
        request.model = model;
        calcPocketResult result = CalculatePocketToolpath(*Rectangles({{0, 0, 40, 30}}), request);
        ASSERT_TRUE(result.toolpath) << result.messageId;
        EXPECT_EQ(result.toolpath->GetName(), QStringLiteral("Pocket 1"));
        // The missing model is a note, not a failure: the toolpath is still made, and the same id
        // must reach both the sink and the result.
        const std::vector<std::string> told =
            model ? std::vector<std::string>{} : std::vector<std::string>{kCalcNoModelToProjectId};
        EXPECT_EQ(sink.reported, told);
        EXPECT_EQ(result.notes, told);
        const double drop = model ? 2.0 : 0.0;
        // The limit of 1e9 keeps both passes in the box, so minZ is the deep pass and maxZ the
        // shallow one. Over the model, 2 below the top, they move from -6 and -3 to -8 and -5.
        const CutExtent box = CutBox(*result.toolpath, 1e9);
        EXPECT_NEAR(box.minZ, -6 - drop, 0.02);
        EXPECT_NEAR(box.maxZ, -3 - drop, 0.02);
    }
}

// An empty composite used to pass as a result: no toolpath and the message instead.
TEST_F(PocketCalc, NothingCutGivesNoToolpathAndSaysSo) {
    CalcJob job;
    auto mill = CalcEndMill(6.0, 3.0);
    const mcPocketParameterData record = Record(6.0);
    RecordingSink sink;
    // The 4 wide strip is now the only shape, so leaving it out leaves nothing to cut, and the
    // result must carry a message instead of just a skipped count.
    calcPocketResult result =
        CalculatePocketToolpath(*Rectangles({{60, 0, 64, 30}}), Request(record, *mill, sink));
    EXPECT_FALSE(result.toolpath);
    EXPECT_STREQ(result.messageId, kCalcNoToolpathId);
    EXPECT_EQ(sink.reported, (std::vector<std::string>{kCalcNoToolpathId}));
}

TEST_F(PocketCalc, ZeroStepDownIsRefusedWithItsReason) {
    CalcJob job;
    // A pass depth of 0 cannot divide the 6 deep pocket into passes, and the message must be the
    // one for that status.
    auto mill = CalcEndMill(6.0, 0.0);
    const mcPocketParameterData record = Record(6.0);
    RecordingSink sink;
    calcPocketResult result =
        CalculatePocketToolpath(*Rectangles({{0, 0, 40, 30}}), Request(record, *mill, sink));
    EXPECT_FALSE(result.toolpath);
    EXPECT_STREQ(result.messageId, mcPocketMessageId(mcPocketStatus::NoStepDown));
}

// The outline cleared: a plain pocket moves the vectors in by the allowance (out for a negative
// one); the female pocket of an inlay closes and opens them by the cutter and grows them by the
// allowance whichever its sign; offsets that leave nothing say why.  A 40 x 30 rectangle, a 6 mm
// end mill whose path keeps 3 from the outline.
TEST_F(PocketCalc, TheAllowanceAndTheInlayModeMakeTheOutlineCleared) {
    CalcJob job;
    struct Case {
        const char* name;
        mcPPD_PocketMode mode;
        double allowance;
        double diameter;
        double pathMinX; // where the path comes nearest the rectangle's left side (x 0)
        // Empty where a toolpath is expected; otherwise the id that both the result and the sink
        // must hold.
        const char* message;
    };
    // For a plain pocket the path lies at radius plus allowance: 3 + 1 = 4, or 3 - 1 = 2. An
    // allowance of 15 from both long sides uses up the whole height of 30. The inlay grows by the
    // size of the allowance, so 0.5 and -0.5 both give 3 - 0.5 = 2.5, and a 40 mm cutter, 20 in
    // radius, does not fit into a height of 30.
    const Case cases[] = {
        {"pocket", POCKET_NORMAL, 0.0, 6.0, 3.0, ""},
        {"pocket, allowance", POCKET_NORMAL, 1.0, 6.0, 4.0, ""},
        {"pocket, negative allowance", POCKET_NORMAL, -1.0, 6.0, 2.0, ""},
        {"pocket, allowance leaving nothing", POCKET_NORMAL, 15.0, 6.0, 0.0, kCalcAllowanceOffsetFailedId},
        {"inlay pocket", POCKET_INLAY, 0.0, 6.0, 3.0, ""},
        {"inlay pocket, allowance", POCKET_INLAY, 0.5, 6.0, 2.5, ""},
        {"inlay pocket, negative allowance", POCKET_INLAY, -0.5, 6.0, 2.5, ""},
        {"inlay pocket, cutter too large", POCKET_INLAY, 0.5, 40.0, 0.0, kCalcInlayOffsetFailedId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mill = CalcEndMill(c.diameter, 3.0);
        mcPocketParameterData record = Record(6.0);
        record.PocketMode = c.mode;
        record.Allowance = c.allowance;
        RecordingSink sink;
        calcPocketResult result =
            CalculatePocketToolpath(*Rectangles({{0, 0, 40, 30}}), Request(record, *mill, sink));
        // The rows that fail end here, so their pathMinX is never read.
        if (*c.message) {
            EXPECT_FALSE(result.toolpath);
            EXPECT_STREQ(result.messageId, c.message);
            EXPECT_EQ(sink.reported, (std::vector<std::string>{c.message}));
            continue;
        }
        ASSERT_TRUE(result.toolpath) << result.messageId;
        EXPECT_TRUE(sink.reported.empty());
        // The limit of -5.9 keeps only the final pass at -6 in the box.
        const CutExtent box = CutBox(*result.toolpath, -5.9);
        EXPECT_NEAR(box.minX, c.pathMinX, 0.02);
        // The top side must have moved as far as the left one: with an allowance of 1 the path
        // reaches y 30 - 4 = 26.
        EXPECT_NEAR(box.maxY, 30 - c.pathMinX, 0.02);
    }
}

// PocketCalc already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class PocketCutThrough : public PocketCalc, public ::testing::WithParamInterface<CutThroughCase> {};

TEST_P(PocketCutThrough, AsksOnlyWhenDeeperThanTheBlock) {
    const CutThroughCase& c = GetParam();
    CalcJob job(c.zOrigin);
    auto mill = CalcEndMill(6.0, 6.0);
    const mcPocketParameterData record = Record(c.cutDepth);
    // The sink answers Cancel, so a question ends without a toolpath and silence ends with one.
    // The single flag c.asks therefore predicts both checks below.
    RecordingSink sink(IDCANCEL);
    calcPocketResult result =
        CalculatePocketToolpath(*Rectangles({{0, 0, 40, 30}}), Request(record, *mill, sink));
    EXPECT_EQ(sink.asked.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(bool(result.toolpath), !c.asks);
}

INSTANTIATE_TEST_SUITE_P(ZOrigins, PocketCutThrough, ::testing::ValuesIn(kCutThroughCases),
                         CutThroughCaseName);

// A clearance tool: two toolpaths of one group, the clearance one named " [Clear]" and typed
// "AreaClearToolpath", one member per region each.
TEST_F(PocketCalc, ClearanceToolGivesTwoToolpathsOfOneGroup) {
    CalcJob job;
    auto small = CalcEndMill(3.0, 3.0);
    auto large = CalcEndMill(10.0, 3.0);
    mcPocketParameterData record = Record(6.0);
    // Set to a value of its own, so that the group checks cannot be met by two toolpaths that were
    // never given a group.
    record.GroupId = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    RecordingSink sink;
    calcPocketRequest request = Request(record, *small, sink);
    // Resolved with the request's own job, as the main cutter was, so both tools are in the same
    // units.
    request.clearanceCutter = calcResolveCutter(large.get(), request.job);
    calcPocketResult result =
        CalculatePocketToolpath(*Rectangles({{0, 0, 60, 40}, {80, 0, 140, 40}}), request);
    ASSERT_TRUE(result.toolpath) << result.messageId;
    ASSERT_TRUE(result.clearanceToolpath);
    EXPECT_EQ(result.toolpath->GetMemberCount(), 2);
    EXPECT_EQ(result.clearanceToolpath->GetMemberCount(), 2);
    EXPECT_EQ(result.clearanceToolpath->GetName(), QStringLiteral("Pocket 1 [Clear]"));
    EXPECT_EQ(result.clearanceToolpath->GetString(QStringLiteral("ToolpathType"), QString(), false),
              QStringLiteral("AreaClearToolpath"));
    EXPECT_EQ(result.toolpath->GetGroupId(), record.GroupId);
    EXPECT_EQ(result.clearanceToolpath->GetGroupId(), record.GroupId);
    // The clearance toolpath must carry the large tool: 10 / 2 = 5, which a float holds exactly,
    // so plain equality will do.
    EXPECT_EQ(result.clearanceToolpath->GetTool()->GetRadius(true), 5.0f);
}

// The move bytes of every member, in order.
std::vector<std::vector<uint8_t>> MemberBytes(const mcCompositeToolpath* composite) {
    std::vector<std::vector<uint8_t>> bytes;
    // A null composite gives an empty list, so two runs without a clearance toolpath compare as
    // equal. Keeping one list per member also reveals moves that ended up in a different member.
    for (int i = 0; composite && i < composite->GetMemberCount(); ++i) {
        const mcToolpath* member = composite->GetMember(i);
        bytes.emplace_back(member->GetMoveData(), member->GetMoveData() + member->GetMoveByteCount());
    }
    return bytes;
}

// A plate with islands (two with counters, which are regions of their own) and a separate shape:
// five independent regions, computed in parallel and joined in region order, so that the result
// is byte for byte the same for every thread count.
TEST_F(PocketCalc, RegionsGiveTheSameToolpathOnAnyNumberOfThreads) {
    CalcJob job;
    auto small = CalcEndMill(3.0, 3.0);
    auto large = CalcEndMill(6.0, 3.0);
    // Nesting decides what is cut: the plate less its three islands, the 14 x 24 counters inside
    // the first and third island, and the shape at x 220. That makes 1 + 2 + 1 = 4 members.
    const std::unique_ptr<zdContourGroup> plate = Rectangles({{0, 0, 200, 120},
                                                              {10, 10, 40, 50},
                                                              {18, 18, 32, 42},
                                                              {60, 10, 90, 50},
                                                              {110, 10, 140, 50},
                                                              {118, 18, 132, 42},
                                                              {220, 0, 260, 40}});
    const bool twoTools[] = {false, true};
    for (bool raster : {false, true}) {
        for (bool withClearance : twoTools) {
            SCOPED_TRACE(std::string(raster ? "raster" : "offset") + (withClearance ? ", two tools" : ""));
            mcPocketParameterData record = Record(6.0);
            record.DoRasterClearance = raster;
            RecordingSink sink;
            calcPocketRequest request = Request(record, *small, sink);
            request.clearanceCutter = calcResolveCutter(withClearance ? large.get() : nullptr, request.job);
            // The run on one thread is the reference; afterwards only the thread count of the same
            // request changes.
            request.threads = 1;
            const calcPocketResult serial = CalculatePocketToolpath(*plate, request);
            ASSERT_TRUE(serial.toolpath) << serial.messageId;
            EXPECT_EQ(serial.toolpath->GetMemberCount(), 4) << "the plate, two counters, the separate shape";
            // 2 threads have to share the four regions, while 8 are more than there are regions.
            for (int threads : {2, 8}) {
                request.threads = threads;
                const calcPocketResult parallel = CalculatePocketToolpath(*plate, request);
                ASSERT_TRUE(parallel.toolpath) << parallel.messageId;
                // Compared as bytes without a tolerance, so even a change in the last bit of a
                // coordinate or in the order of the members fails.
                EXPECT_EQ(MemberBytes(parallel.toolpath.get()), MemberBytes(serial.toolpath.get()))
                    << threads << " threads";
                EXPECT_EQ(MemberBytes(parallel.clearanceToolpath.get()),
                          MemberBytes(serial.clearanceToolpath.get()))
                    << threads << " threads";
                EXPECT_EQ(parallel.skippedRegions, serial.skippedRegions);
            }
        }
    }
}

} // namespace calcPocketTest
