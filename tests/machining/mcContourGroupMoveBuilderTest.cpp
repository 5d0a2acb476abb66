/*
 * Checks the move sequences a contour group turns into under different pass orders, joins, ramps
 * and cancellation. Most tests fill a group with simple contours, build it against one shared
 * frame toolpath, decode the resulting bytes and compare the kinds of move and a few end points.
 * Two tests drive the builder more directly, one to compare a sizing run with a writing run and
 * one to read the error after a cancel. The last part swaps the application's CAD document for a
 * recording one, to see which group a toolpath asks it to select.
 */
#include "app/document/job/AppJob.h"
#include "mcMoveListTestSupport.h"

#include "cad/gxCadDocument.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupMoveBuilder.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcMoveWriter.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <atomic>

namespace mcContourGroupMoveBuilderTest {

namespace {

// Built on first use and shared by the tests for the rest of the run, so it is handed out as
// const.
const mcToolpath& Frame() {
    static const std::unique_ptr<mcToolpath> toolpath = MakeFrameToolpath();
    return *toolpath;
}

std::vector<DecodedMove> Build(const zdContourGroup& group, const mcContourPassPlan& plan,
                               const mcRampingData& ramp = mcRampingData(utJobContext::FromApp()),
                               bool arcsWhole = true) {
    // The lambda constructs a new builder on whatever move builder it is given, so no state of one
    // run reaches the next.
    auto bytes = BuildTwice(Frame(), [&](mcMoveBuilder& b) {
        mcContourGroupMoveBuilder builder(b, plan, ramp);
        return builder.Build(group);
    });
    return DecodeMoves(bytes.data(), bytes.size(), arcsWhole);
}

std::vector<int32_t> Kinds(const std::vector<DecodedMove>& moves) {
    std::vector<int32_t> kinds;
    for (const auto& m : moves)
        kinds.push_back(m.kind);
    return kinds;
}

// Levels are Z heights with the start level at 0, so cuts are negative, listed from the top down.
mcContourPassPlan Plan(std::vector<float> levels, mcPassOrder order = mcPassOrder::ContourFirst) {
    mcContourPassPlan plan;
    plan.startLevel = 0.0f;
    plan.levels = std::move(levels);
    plan.order = order;
    plan.tolerance = 0.01;
    return plan;
}

// The line lies at Z 0, so its cutting depth is the plan's level alone unless a test offsets it.
std::unique_ptr<zdContour> OpenLine(double x0, double y0, double x1, double y1) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(x0, y0, 0), gePoint3(x1, y1, 0)));
    return c;
}

// One letter per kind keeps the expected sequences below readable as strings of moves.
constexpr int32_t S = kMoveStart, E = kMoveEnd, R = kMoveRapid, F = kMoveFeed, P = kMovePlunge,
                  U = kMoveRetract, B = kMoveSegmentStart, N = kMoveSegmentEnd;

} // namespace

TEST(mcContourGroupMoveBuilder, ClosedContourTwoPassesInContourOrder) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(10, 10, 40, 30).release());
    auto moves = Build(group, Plan({-2, -4}));
    // The closed contour ends where it began, so the second pass plunges on the spot, with no
    // retract between the two sets of four sides.
    EXPECT_EQ(Kinds(moves), (std::vector<int32_t>{S, R, B, P, F, F, F, F, P, F, F, F, F, U, N, E}));
    EXPECT_FLOAT_EQ(moves[1].end.z, 5.0f);
    EXPECT_FLOAT_EQ(moves[3].end.z, -2.0f);
    // The second plunge starts at the depth already cut, -2, and not from above the material.
    EXPECT_FLOAT_EQ(moves[8].start.z, -2.0f);
    EXPECT_FLOAT_EQ(moves[8].end.z, -4.0f);
    EXPECT_FLOAT_EQ(moves[8].end.x, 10.0f);
    EXPECT_FLOAT_EQ(moves.back().end.z, 20.0f);
}

TEST(mcContourGroupMoveBuilder, JoinableContoursAreFedWithoutRetract) {
    zdContourGroup group;
    auto first = OpenLine(0, 0, 10, 0);
    // The flag has to be set before release() gives the pointer away.
    first->SetCanJoinToParent(true);
    group.AddTail(first.release());
    group.AddTail(OpenLine(10, 5, 20, 5).release());
    auto one = Build(group, Plan({-1}));
    // The three feeds are the first line, the link from (10, 0) to (10, 5) and the second line;
    // moves[5] is that link, run at cutting depth.
    EXPECT_EQ(Kinds(one), (std::vector<int32_t>{S, R, B, P, F, F, F, U, N, E}));
    EXPECT_FLOAT_EQ(one[5].end.y, 5.0f);
    EXPECT_FLOAT_EQ(one[5].end.z, -1.0f);

    // With two passes every contour is a segment of its own, retracted before the next.
    auto two = Build(group, Plan({-1, -2}));
    int segments = 0;
    for (size_t i = 0; i < two.size(); ++i) {
        if (two[i].kind != N)
            continue;
        ++segments;
        // The sequence opens with a start record, so a segment end is not at index 0 and i - 1
        // stays in range.
        EXPECT_EQ(two[i - 1].kind, U);
    }
    EXPECT_EQ(segments, 2);
}

TEST(mcContourGroupMoveBuilder, LevelOrderPlungesToAJoinedStartStraightBelow) {
    zdContourGroup group;
    auto first = OpenLine(0, 0, 10, 0);
    first->SetCanJoinToParent(true);
    group.AddTail(first.release());
    auto second = OpenLine(10, 0, 20, 0);
    second->OffsetInZ(-1.0); // starts straight below the first one's end
    group.AddTail(second.release());
    auto moves = Build(group, Plan({-1}, mcPassOrder::LevelFirst));
    // The second contour's own Z of -1 adds to the level of -1, so its start is at -2. The XY
    // position is unchanged, and the link is therefore a plunge instead of a feed.
    EXPECT_EQ(Kinds(moves), (std::vector<int32_t>{S, R, B, P, F, P, F, U, N, E}));
    EXPECT_FLOAT_EQ(moves[5].end.z, -2.0f);
}

TEST(mcContourGroupMoveBuilder, RunOrderCutsEachLevelOverTheRun) {
    zdContourGroup group;
    auto first = OpenLine(0, 0, 10, 0);
    first->SetCanJoinToParent(true);
    group.AddTail(first.release());
    group.AddTail(OpenLine(10, 5, 20, 5).release());
    group.AddTail(OpenLine(50, 5, 60, 5).release());
    auto moves = Build(group, Plan({-1, -2}, mcPassOrder::RunFirst));
    // The first two lines join into one run, cut whole at -1 and then again at -2 after a retract
    // and a rapid back. The third line cannot be joined to, so it forms a run with its own
    // segment.
    EXPECT_EQ(Kinds(moves), (std::vector<int32_t>{S, R, B, P, F, F, F, U, R, P, F, F, F, U, N, // run 1
                                                  R, B, P, F, U, R, P, F, U, N, E}));          // run 2
}

TEST(mcContourGroupMoveBuilder, OpenContourAtARepeatedLevelIsLinkedNotFedAcross) {
    zdContourGroup group;
    group.AddTail(OpenLine(0, 0, 30, 0).release());
    // With equal levels there is no drop between the passes to force a plunge, yet the tool stands
    // at x = 30 and must return to x = 0 above the work.
    auto moves = Build(group, Plan({-2, -2}));
    EXPECT_EQ(Kinds(moves), (std::vector<int32_t>{S, R, B, P, F, U, R, P, F, U, N, E}));
    for (const auto& m : moves)
        if (m.kind == F) {
            EXPECT_FLOAT_EQ(m.start.x, 0.0f) << "every feed starts at the contour's start";
        }
}

TEST(mcContourGroupMoveBuilder, BeziersAreFlattenedNotCutAlongTheirChord) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    // Control points at y = 20 put the curve's middle at 3/4 of 20, which is 15, the height
    // checked below.
    c->AppendSpan(std::make_unique<zdBezierSpan>(gePoint3(0, 0, 0), gePoint3(30, 0, 0), gePoint2(10, 20),
                                                 gePoint2(20, 20)));
    zdContourGroup group;
    group.AddTail(c.release());
    auto moves = Build(group, Plan({-1}));
    int feeds = 0;
    double highest = 0.0;
    for (const auto& m : moves) {
        if (m.kind != F)
            continue;
        ++feeds;
        highest = std::max(highest, m.end.y);
    }
    // A single chord would give one feed; the plan's tolerance of 0.01 needs many short ones.
    EXPECT_GT(feeds, 10);
    EXPECT_NEAR(highest, 15.0, 0.05); // the curve's top, not the chord at y = 0
}

TEST(mcContourGroupMoveBuilder, ZigZagRampRunsForwardAndBackAlongTheFirstStretch) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 30, 20).release()); // 100 long
    mcRampingData ramp{utJobContext::FromApp()};
    ramp.DoRamping = true;
    ramp.RampType = RAMP_ZIG_ZAG;
    ramp.RampConstraint = CONSTRAIN_DISTANCE;
    // The ramp uses only 10 of the first side's 30, so it turns back at x = 10, having fallen half
    // of the 3 deep pass.
    ramp.RampDistance = 10.0;
    auto moves = Build(group, Plan({-3}), ramp);
    // Down to the previous level, forward to x = 10 half way down, back to the start at depth.
    EXPECT_EQ(Kinds(moves), (std::vector<int32_t>{S, R, B, P, P, P, F, F, F, F, U, N, E}));
    EXPECT_FLOAT_EQ(moves[3].end.z, 0.0f);
    EXPECT_FLOAT_EQ(moves[4].end.x, 10.0f);
    EXPECT_FLOAT_EQ(moves[4].end.z, -1.5f);
    EXPECT_FLOAT_EQ(moves[5].end.x, 0.0f);
    EXPECT_FLOAT_EQ(moves[5].end.z, -3.0f);
}

TEST(mcContourGroupMoveBuilder, LinearRampOverAClosedPortionDescendsAlongIt) {
    for (mcRampType type : {RAMP_LINEAR, RAMP_SPIRAL}) {
        SCOPED_TRACE(type);
        zdContourGroup group;
        group.AddTail(MakeRectangle(0, 0, 30, 20).release());
        mcRampingData ramp{utJobContext::FromApp()};
        ramp.DoRamping = true;
        ramp.RampType = type;
        ramp.RampDistance = 100.0; // the whole contour: a closed portion, no zig-zag
        auto moves = Build(group, Plan({-4}), ramp);
        // No record falls more than its share of the drop over its length.
        double walked = 0.0;
        for (const auto& m : moves) {
            // Straight plunges cover no distance in XY, so they have no slope to check and are
            // left out of the length.
            if (m.kind != P || DistXY(m.start, m.end) == 0.0)
                continue;
            const double run = DistXY(m.start, m.end);
            walked += run;
            // A drop of 4 over 100 allows a side of 30 to fall 1.2 at most; the small margin
            // absorbs rounding.
            EXPECT_LE(m.start.z - m.end.z, 4.0 * run / 100.0 + 1e-4);
        }
        EXPECT_NEAR(walked, 100.0, 1e-3);
        int flat = 0;
        for (const auto& m : moves)
            if (m.kind == F) {
                EXPECT_FLOAT_EQ(m.end.z, -4.0f);
                ++flat;
            }
        // The ramp leaves a sloping floor, so one full lap of four sides at -4 has to follow it.
        EXPECT_EQ(flat, 4);
    }
}

TEST(mcContourGroupMoveBuilder, SizingAndWritingRunsAgree) {
    zdContourGroup group;
    group.AddTail(MakeRoundedOffset(0, 0, 100, 50, 3).release());
    group.AddTail(OpenLine(0, 70, 50, 90).release());
    mcRampingData ramp{utJobContext::FromApp()};
    ramp.DoRamping = true;
    ramp.RampType = RAMP_ZIG_ZAG;
    ramp.RampDistance = 15.0;
    const mcContourPassPlan plan = Plan({-2, -4, -6});
    // The first writer is given no size and only yields the offset reached; the second is created
    // with that size. Both runs need the same plan, ramp and group, or the byte counts would
    // differ.
    mcMoveWriter sizingRun;
    mcMoveBuilder sizing(sizingRun, Frame(), GetAppMaterialBlock());
    ASSERT_TRUE(mcContourGroupMoveBuilder(sizing, plan, ramp).Build(group));
    mcMoveWriter writingRun(sizingRun.Offset());
    mcMoveBuilder writing(writingRun, Frame(), GetAppMaterialBlock());
    ASSERT_TRUE(mcContourGroupMoveBuilder(writing, plan, ramp).Build(group));
    mcMoveBlock block;
    QString error;
    EXPECT_TRUE(writingRun.Finish(block, &error)) << error.toStdString();
    EXPECT_EQ(size_t(block.ByteCount()), sizingRun.Offset());
}

namespace {
// Records the group the toolpath asks the document to select.
class SelectionRecordingDocument : public gxCadDocument {
public:
    gxCadLayerManager* GetLayerManager() override { return nullptr; }
    gxSelectionList* GetSelectionList() override { return nullptr; }
    bool SelectEntityGroup(zeEntityGroup* group) override {
        // The argument is stored even when null, so a call without a group still fails through the
        // return value.
        selected = group;
        return group != nullptr;
    }
    zeEntityGroup* selected = nullptr;
};
} // namespace

TEST(mcContourGroupToolpath, EditSelectsTheSourceVectorsInTheOpenDocument) {
    mcContourGroupToolpath toolpath;
    SelectionRecordingDocument document;
    // The application now points at a local object, so the pointer must be cleared before this
    // test returns. The checks in between are EXPECTs, which let the test run on to that reset.
    SetAppCadDocument(&document);
    EXPECT_FALSE(toolpath.Edit(GetAppCadDocument())); // no source vectors
    EXPECT_EQ(document.selected, nullptr);

    toolpath.SetEntityGroup(std::make_unique<zeEntityGroup>());
    EXPECT_TRUE(toolpath.Edit(GetAppCadDocument()));
    EXPECT_EQ(document.selected, toolpath.GetEntityGroup());

    SetAppCadDocument(nullptr);
    EXPECT_FALSE(toolpath.Edit(GetAppCadDocument())); // no document open
}

// Cancel pressed while the moves are built stops the build at its next cut, in every order of
// the passes; left alone, the same build makes its moves.
TEST(mcContourGroupMoveBuilder, CancelStopsTheBuildInEveryOrder) {
    zdContourGroup group;
    for (int i = 0; i < 50; ++i)
        group.AddTail(MakeRectangle(i * 10.0, 0, i * 10.0 + 5, 5).release());
    for (mcPassOrder order : {mcPassOrder::ContourFirst, mcPassOrder::LevelFirst, mcPassOrder::RunFirst}) {
        SCOPED_TRACE(int(order));
        for (bool cancelled : {true, false}) {
            // The flag is set before the build begins and is declared ahead of the scope that
            // refers to it, so it outlives that scope.
            const std::atomic<bool> cancel{cancelled};
            const zdProgress::WorkerScope scope(cancel);
            QString error;
            const mcContourPassPlan plan = Plan({-2, -4}, order);
            const mcRampingData ramp(utJobContext::FromApp());
            const std::vector<uint8_t> bytes = BuildTwice(
                Frame(),
                [&](mcMoveBuilder& b) { return mcContourGroupMoveBuilder(b, plan, ramp).Build(group); },
                &error);
            // A cancelled build must give no bytes at all, not a shortened program, and must say
            // why in the error.
            EXPECT_EQ(bytes.empty(), cancelled);
            EXPECT_EQ(error, cancelled ? QStringLiteral("Cancelled") : QString());
        }
    }
}

} // namespace mcContourGroupMoveBuilderTest
