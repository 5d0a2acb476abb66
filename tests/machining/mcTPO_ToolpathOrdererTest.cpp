/*
 * Checks that the cutting runs of a move block can be put in a new order while the bytes inside
 * each run stay as they were. The fixtures write a block of a start marker, bracketed runs linked
 * by rapids, and an end marker. Building an orderer on a toolpath already settles its status,
 * stages and order, and ApplyToToolpath then rewrites the block of that same toolpath. Most checks
 * take the runs as byte strings before and after, and walk the new block for gaps. Where ordering
 * is refused, the block must come out unchanged.
 */
#include "machining/mcTPO_ToolpathOrderer.h"
#include "mcMoveListTestSupport.h"
#include "mcToolpathTestSupport.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupMoveBuilder.h"
#include "machining/mcTPO_SegmentMcCompositeToolpath.h"

#include "machining/mcMoveBlock.h"
#include "machining/mcMoveWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace mcTPO_ToolpathOrdererTest {

namespace {

// Runs begin and end at the safe height, and the start and end markers lie at the home height, so
// each link has a known Z at both ends.
constexpr float kSafeZ = 5.0f;
constexpr float kHomeZ = 20.0f;

// One bracketed run: a cut at `depth` from (x, y) to (x + dx, y), entered and left at safe Z.
struct RunSpec {
    // A `dx` of 0 makes a plain hole without a feed, and a negative one cuts towards smaller x.
    float x, y, depth, dx;
};

// Home (0, 0, 20); each run entered from safe Z by a rapid; a rapid home after the last.
QByteArray RunBlock(const std::vector<RunSpec>& runs, bool rapidAfterStart = true) {
    // For the run {10, 5, -2, 7} the records are a rapid to (10, 5, 5), a start marker there, a
    // plunge to -2, a feed to x 17, a retract to 5 and an end marker at (17, 5, 5).
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, kHomeZ, 0, 0, kHomeZ);
    // Holds the end of the last record, so the next rapid starts exactly there and the block has
    // no gap.
    float x = 0, y = 0, z = kHomeZ;
    bool first = true;
    for (const RunSpec& r : runs) {
        // Only the first rapid can be left out. The block then jumps from home to the first start
        // marker.
        if (!first || rapidAfterStart)
            MoveLine(b, kMoveRapid, x, y, z, r.x, r.y, kSafeZ);
        first = false;
        MoveLine(b, kMoveSegmentStart, r.x, r.y, kSafeZ, r.x, r.y, kSafeZ);
        MoveLine(b, kMovePlunge, r.x, r.y, kSafeZ, r.x, r.y, r.depth);
        if (r.dx != 0)
            MoveLine(b, kMoveFeed, r.x, r.y, r.depth, r.x + r.dx, r.y, r.depth);
        MoveLine(b, kMoveRetract, r.x + r.dx, r.y, r.depth, r.x + r.dx, r.y, kSafeZ);
        MoveLine(b, kMoveSegmentEnd, r.x + r.dx, r.y, kSafeZ, r.x + r.dx, r.y, kSafeZ);
        x = r.x + r.dx;
        y = r.y;
        z = kSafeZ;
    }
    MoveLine(b, kMoveRapid, x, y, z, 0, 0, kHomeZ);
    MoveLine(b, kMoveEnd, 0, 0, kHomeZ, 0, 0, kHomeZ);
    return b.Bytes();
}

// The runs of a block as byte strings, in block order.
std::vector<QByteArray> Runs(const uint8_t* data, size_t size) {
    std::vector<QByteArray> runs;
    // A run's bytes go from its start marker up to and including its end marker of 32 bytes. For a
    // block with one hole the markers lie at bytes 64 and 160, so the run takes bytes 64 to 192.
    // The linking rapids belong to no run, as they change with the order.
    size_t open = 0;
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const int32_t kind = ReadRecordKind(walk.Current());
        if (kind == kMoveSegmentStart)
            open = walk.Offset();
        else if (kind == kMoveSegmentEnd)
            runs.emplace_back(reinterpret_cast<const char*>(data + open),
                              qsizetype(walk.Offset() + 32 - open));
    }
    return runs;
}

std::vector<QByteArray> Runs(const mcToolpath& t) {
    return Runs(t.GetMoveData(), size_t(t.GetMoveByteCount()));
}

// Every move starts where the one before it ended, the block is sound and its end marker lies
// at the home point, where the start marker is.
void ExpectSoundAndContinuous(const mcToolpath& t) {
    const uint8_t* data = t.GetMoveData();
    const size_t size = size_t(t.GetMoveByteCount());
    // Walking an unsound block could read past its end, so the check stops here. The assertion
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(mcMoveBlock::Validate(data, size).isEmpty())
        << mcMoveBlock::Validate(data, size).toStdString();
    bool first = true;
    gePoint3 at;
    for (mcMoveWalker walk(data, size); !walk.AtEnd(); walk.Next()) {
        const gePoint3 s = ReadRecordStart(walk.Current());
        // The start marker has no record before it to connect to.
        if (!first) {
            EXPECT_LT((s - at).Length(), 1e-5) << "gap before the record at byte " << walk.Offset();
        }
        at = ReadRecordEnd(walk.Current());
        first = false;
    }
    // The end marker is the last record and is 32 bytes long, so it is found from the end of the
    // block.
    const uint8_t* end = data + size - 32;
    EXPECT_EQ(ReadRecordKind(end), kMoveEnd);
    EXPECT_EQ(ReadRecordStart(end), ReadRecordStart(data)) << "end marker at the start marker's point";
}

mcSequencingData Strategies(std::initializer_list<int> types) {
    mcSequencingData data;
    for (int type : types)
        data.AddSequenceType(type);
    return data;
}

TEST(mcTPO_ToolpathOrderer, HolesAreReorderedWithEveryRunByteIdentical) {
    const std::vector<RunSpec> holes{{50, 0, -3, 0}, {10, 0, -3, 0}, {30, 0, -3, 0},
                                     {20, 0, -3, 0}, {40, 0, -3, 0}, {60, 0, -3, 0}};
    // The block is built afresh for every strategy, since applying one order would change the
    // input of the next.
    for (int type : {kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid, kSequenceShortestPath}) {
        auto toolpath = MakeToolpath(RunBlock(holes));
        const std::vector<QByteArray> before = Runs(*toolpath);
        mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({type}));
        // The status is known before anything is applied, as the order is worked out by the
        // constructor.
        ASSERT_EQ(orderer.GetStatus(), mcTPO_ToolpathOrderStatus::Ordered) << type;
        EXPECT_EQ(orderer.GetRunCount(), 6);
        ASSERT_TRUE(orderer.ApplyToToolpath(toolpath.get())) << type;
        ExpectSoundAndContinuous(*toolpath);
        const std::vector<QByteArray> after = Runs(*toolpath);
        // Sorting both lists removes the order from the comparison, so a lost, doubled or altered
        // run shows up whatever the strategy did.
        std::vector<QByteArray> sortedBefore = before, sortedAfter = after;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(sortedAfter.begin(), sortedAfter.end());
        EXPECT_EQ(sortedAfter, sortedBefore) << "every run once, strategy " << type;
        // Along the line from home, in order of x: 10, 20, 30, 40, 50, 60 (the row serpentine
        // may run the line the other way, at the same cost).
        if (type != kSequenceBottomToTop) {
            EXPECT_EQ(after, (std::vector<QByteArray>{before[1], before[3], before[2], before[4], before[0],
                                                      before[5]}))
                << type;
        }
        EXPECT_EQ(ReadRecordStart(toolpath->GetMoveData()), gePoint3(0, 0, kHomeZ)) << "start marker kept";
    }
}

TEST(mcTPO_ToolpathOrderer, ASingleRunIsRewrittenWithTheSameBytes) {
    const QByteArray block = RunBlock({{10, 5, -2, 7}});
    auto toolpath = MakeToolpath(block);
    mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({kSequenceGrid}));
    ASSERT_TRUE(orderer.ApplyToToolpath(toolpath.get()));
    // The whole block is compared here, not just the run, so the rapids and markers around it must
    // also be rebuilt exactly.
    EXPECT_EQ(
        QByteArray(reinterpret_cast<const char*>(toolpath->GetMoveData()), toolpath->GetMoveByteCount()),
        block);
}

TEST(mcTPO_ToolpathOrderer, AStartMarkerBeforeTheFirstRunGainsARapid) {
    // With the first rapid left out, the links cannot simply be copied from the old block; the
    // orderer has to make this one itself.
    auto toolpath = MakeToolpath(RunBlock({{10, 5, -2, 7}, {3, 3, -2, 0}}, false));
    mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({kSequenceSelectionOrder}));
    ASSERT_TRUE(orderer.ApplyToToolpath(toolpath.get()));
    ExpectSoundAndContinuous(*toolpath);
    // The first record is the 32-byte start marker, so the second one begins at byte 32. The
    // selection order keeps the run at (10, 5) first.
    const uint8_t* second = toolpath->GetMoveData() + 32;
    EXPECT_EQ(ReadRecordKind(second), kMoveRapid);
    EXPECT_EQ(ReadRecordEnd(second), gePoint3(10, 5, kSafeZ));
}

TEST(mcTPO_ToolpathOrderer, RunsWithArcsAreCopiedWhole) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, kHomeZ, 0, 0, kHomeZ);
    MoveLine(b, kMoveRapid, 0, 0, kHomeZ, 40, 0, kSafeZ);
    MoveLine(b, kMoveSegmentStart, 40, 0, kSafeZ, 40, 0, kSafeZ);
    MoveLine(b, kMovePlunge, 40, 0, kSafeZ, 40, 0, -1);
    // The arc header goes with the two feeds after it, from (40, 0) through (50, 10) to (40, 20).
    // Splitting them, or copying the feeds alone, would change the run's bytes.
    MoveArcHeader(b, 40, 0, 40, 20, -1, 40, 10, 50, 10, 10, -1, -180, 2);
    MoveLine(b, kMoveFeed, 40, 0, -1, 50, 10, -1);
    MoveLine(b, kMoveFeed, 50, 10, -1, 40, 20, -1);
    MoveLine(b, kMoveRetract, 40, 20, -1, 40, 20, kSafeZ);
    MoveLine(b, kMoveSegmentEnd, 40, 20, kSafeZ, 40, 20, kSafeZ);
    MoveLine(b, kMoveRapid, 40, 20, kSafeZ, 2, 0, kSafeZ);
    MoveLine(b, kMoveSegmentStart, 2, 0, kSafeZ, 2, 0, kSafeZ);
    MoveLine(b, kMovePlunge, 2, 0, kSafeZ, 2, 0, -1);
    MoveLine(b, kMoveRetract, 2, 0, -1, 2, 0, kSafeZ);
    MoveLine(b, kMoveSegmentEnd, 2, 0, kSafeZ, 2, 0, kSafeZ);
    MoveLine(b, kMoveRapid, 2, 0, kSafeZ, 0, 0, kHomeZ);
    MoveLine(b, kMoveEnd, 0, 0, kHomeZ, 0, 0, kHomeZ);
    auto toolpath = MakeToolpath(b.Bytes());
    const std::vector<QByteArray> before = Runs(*toolpath);
    // The run at x 2 comes second in the block and has to move in front of the one at x 40.
    mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({kSequenceLeftToRight}));
    ASSERT_TRUE(orderer.ApplyToToolpath(toolpath.get()));
    ExpectSoundAndContinuous(*toolpath);
    EXPECT_EQ(Runs(*toolpath), (std::vector<QByteArray>{before[1], before[0]}));
    // Either order needs three rapids: to the first run, between the two, and home.
    EXPECT_EQ(toolpath->GetMoveByteCount(), b.Bytes().size());
}

// A pocket cut level by level: both areas at -2, then both at -4.  Each deeper run starts
// nearer home than its shallower one, so ordering by the (safe Z) markers alone would cut the
// -4 level of an area before its -2 level.  Overlapping runs keep their depth order; the areas
// may still be swapped.
TEST(mcTPO_ToolpathOrderer, RunsOverlappingInPlanKeepTheirDepthOrder) {
    const std::vector<RunSpec> levels{
        {8, 0, -2, -8},   // area A at -2, from x 8 back to 0
        {108, 0, -2, -8}, // area B at -2
        {0, 0, -4, 8},    // area A at -4, from x 0 to 8
        {100, 0, -4, 8},  // area B at -4
    };
    for (int type : {kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid, kSequenceShortestPath}) {
        auto toolpath = MakeToolpath(RunBlock(levels));
        const std::vector<QByteArray> before = Runs(*toolpath);
        mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({type}));
        // The two runs at -2 make up the first stage and those at -4 the second, so a strategy can
        // swap the areas within a stage but not the levels of one area.
        EXPECT_EQ(orderer.GetStageCount(), 2);
        ASSERT_TRUE(orderer.ApplyToToolpath(toolpath.get())) << type;
        ExpectSoundAndContinuous(*toolpath);
        const std::vector<QByteArray> after = Runs(*toolpath);
        ASSERT_EQ(after.size(), 4u);
        // Finds a run's new place by its bytes, which works because the four runs all differ. A
        // run that got lost would give 4, one past the last place.
        const auto place = [&](int run) {
            return std::find(after.begin(), after.end(), before[size_t(run)]) - after.begin();
        };
        EXPECT_LT(place(0), place(2)) << "area A: -2 before -4, strategy " << type;
        EXPECT_LT(place(1), place(3)) << "area B: -2 before -4, strategy " << type;
    }
    // Apart by more than the cutter (6 mm), runs at other depths are free to move.
    auto toolpath = MakeToolpath(RunBlock({{100, 0, -2, 0}, {0, 0, -4, 0}}));
    mcTPO_ToolpathOrderer free(toolpath.get(), Strategies({kSequenceGrid}));
    EXPECT_EQ(free.GetStageCount(), 1);
    EXPECT_EQ(free.GetOrder(), (std::vector<int>{1, 0}));
    // Within the cutter's reach they are not.
    auto close = MakeToolpath(RunBlock({{5, 0, -2, 0}, {0, 0, -4, 0}}));
    mcTPO_ToolpathOrderer kept(close.get(), Strategies({kSequenceGrid}));
    EXPECT_EQ(kept.GetOrder(), (std::vector<int>{0, 1}));
    // Too many runs at several depths to compare: refused, nothing moves.
    mcTPO_ToolpathOrderOptions bounded;
    // The four runs of `levels` exceed a bound of 3.
    bounded.maxRunsAtSeveralDepths = 3;
    auto many = MakeToolpath(RunBlock(levels));
    mcTPO_ToolpathOrderer refused(many.get(), Strategies({kSequenceGrid}), bounded);
    EXPECT_EQ(refused.GetStatus(), mcTPO_ToolpathOrderStatus::TooManyRunsAtSeveralDepths);
    EXPECT_FALSE(refused.ApplyToToolpath(many.get()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(many->GetMoveData()), many->GetMoveByteCount()),
              RunBlock(levels));
    // At one depth the bound does not apply.
    auto holes = MakeToolpath(RunBlock({{1, 0, -2, 0}, {3, 0, -2, 0}, {2, 0, -2, 0}, {4, 0, -2, 0}}));
    EXPECT_EQ(mcTPO_ToolpathOrderer(holes.get(), Strategies({kSequenceGrid}), bounded).GetStatus(),
              mcTPO_ToolpathOrderStatus::Ordered);
}

// The move builder's level order over three separate areas, three levels each: every area
// keeps -2, -4, -6 in that order whatever the strategy.
TEST(mcTPO_ToolpathOrderer, ALevelOrderedPocketKeepsItsLevels) {
    zdContourGroup group;
    // The group takes over each released contour. The areas are added at x 200, 0 and 100, out of
    // order, so the strategies have a reason to change the sequence.
    group.AddTail(MakeRectangle(200, 0, 240, 30).release());
    group.AddTail(MakeRectangle(0, 100, 40, 130).release());
    group.AddTail(MakeRectangle(100, 0, 140, 30).release());
    mcContourPassPlan plan;
    plan.levels = {-2, -4, -6};
    // This makes the builder cut one level in all areas before it goes deeper, which is the case
    // where a reordering could mix up the levels.
    plan.order = mcPassOrder::LevelFirst;
    plan.tolerance = 0.01;
    auto toolpath = MakeToolpath();
    const std::vector<uint8_t> bytes = BuildTwice(*toolpath, [&](mcMoveBuilder& b) {
        return mcContourGroupMoveBuilder(b, plan, mcRampingData(utJobContext::FromApp())).Build(group);
    });
    ASSERT_TRUE(toolpath->SetMoveData(bytes));
    const std::vector<QByteArray> before = Runs(*toolpath);
    // Three areas at three levels give nine runs. The indexes used below depend on this count.
    ASSERT_EQ(before.size(), 9u);
    for (int type : {kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid, kSequenceShortestPath}) {
        // Each strategy works on its own copy of the same bytes, because applying an order
        // rewrites the toolpath.
        auto copy = MakeToolpath();
        ASSERT_TRUE(copy->SetMoveData(bytes));
        mcTPO_ToolpathOrderer orderer(copy.get(), Strategies({type}));
        ASSERT_TRUE(orderer.ApplyToToolpath(copy.get())) << type;
        ExpectSoundAndContinuous(*copy);
        const std::vector<QByteArray> after = Runs(*copy);
        ASSERT_EQ(after.size(), 9u);
        const auto place = [&](size_t run) {
            return std::find(after.begin(), after.end(), before[run]) - after.begin();
        };
        // Block order: area k at level l is run 3 l + k.
        for (size_t area = 0; area < 3; ++area) {
            EXPECT_LT(place(area), place(3 + area)) << "area " << area << ", strategy " << type;
            EXPECT_LT(place(3 + area), place(6 + area)) << "area " << area << ", strategy " << type;
        }
    }
}

TEST(mcTPO_SegmentMcCompositeToolpath, AMemberIsItsFirstCutToItsEnd) {
    auto member = MakeToolpath();
    const auto segment = mcTPO_SegmentMcCompositeToolpath::FromMember(member.get());
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->m_toolpath, member.get());
    // The sample: plunge at (10, 0, 20), last move a retract to (20, 30, 20).
    EXPECT_EQ(segment->m_start.v, (std::array<float, 4>{10, 0, 20, 0}));
    EXPECT_EQ(segment->m_end.v, (std::array<float, 4>{20, 30, 20, 0}));
    EXPECT_FALSE(segment->m_box.IsInvalid());
    mcToolpath empty;
    // A toolpath without moves and a null pointer both give no segment, so callers have to test
    // the result before using it.
    EXPECT_FALSE(mcTPO_SegmentMcCompositeToolpath::FromMember(&empty));
    EXPECT_FALSE(mcTPO_SegmentMcCompositeToolpath::FromMember(nullptr));
}

// Keeps only the message ids, as the refusal test needs to know how many reports were made.
class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override { ids.push_back(d.messageId); }
    std::vector<std::string> ids;
};

TEST(mcTPO_ToolpathOrderer, RefusalsLeaveTheToolpathAsItWas) {
    FixtureBytes twoStarts;
    // The second run starts before the first has ended, so the markers cannot be paired.
    MoveLine(twoStarts, kMoveStart, 0, 0, kHomeZ, 0, 0, kHomeZ);
    MoveLine(twoStarts, kMoveSegmentStart, 1, 0, kSafeZ, 1, 0, kSafeZ);
    MoveLine(twoStarts, kMoveSegmentStart, 2, 0, kSafeZ, 2, 0, kSafeZ);
    MoveLine(twoStarts, kMoveSegmentEnd, 2, 0, kSafeZ, 2, 0, kSafeZ);
    MoveLine(twoStarts, kMoveEnd, 0, 0, kHomeZ, 0, 0, kHomeZ);
    FixtureBytes rotary;
    // These records are bracketed in the same way, but with the rotary kinds of marker, which do
    // not count as runs here.
    MoveRotary(rotary, kMoveRotaryStart, 0, 0, kHomeZ, 0, 0, kHomeZ, 0, 0);
    MoveRotary(rotary, kMoveRotarySegmentStart, 1, 0, kSafeZ, 1, 0, kSafeZ, 0, 0);
    MoveRotary(rotary, kMoveRotaryPlunge, 1, 0, kSafeZ, 1, 0, -1, 0, 0);
    MoveRotary(rotary, kMoveRotarySegmentEnd, 1, 0, -1, 1, 0, -1, 0, 0);
    MoveRotary(rotary, kMoveRotaryEnd, 0, 0, kHomeZ, 0, 0, kHomeZ, 0, 0);
    // A sound block with two holes, used after the loop for the refusals that do not come from the
    // block itself.
    QByteArray heights = RunBlock({{10, 0, -2, 0}, {20, 0, -2, 0}});
    // The second run's start marker 1 mm higher.
    FixtureBytes raised;
    MoveLine(raised, kMoveStart, 0, 0, kHomeZ, 0, 0, kHomeZ);
    MoveLine(raised, kMoveSegmentStart, 10, 0, kSafeZ, 10, 0, kSafeZ);
    MoveLine(raised, kMoveSegmentEnd, 10, 0, kSafeZ, 10, 0, kSafeZ);
    MoveLine(raised, kMoveSegmentStart, 20, 0, kSafeZ + 1, 20, 0, kSafeZ + 1);
    MoveLine(raised, kMoveSegmentEnd, 20, 0, kSafeZ + 1, 20, 0, kSafeZ + 1);
    MoveLine(raised, kMoveEnd, 0, 0, kHomeZ, 0, 0, kHomeZ);
    // Pairs a block with the status it must lead to, and the name shows up in the failure text.
    struct Case {
        const char* name;
        QByteArray block;
        mcTPO_ToolpathOrderStatus status;
    };
    const Case cases[] = {
        {"no markers", SampleMoves(), mcTPO_ToolpathOrderStatus::NoRuns},
        {"two starts", twoStarts.Bytes(), mcTPO_ToolpathOrderStatus::UnbalancedMarkers},
        {"rotary", rotary.Bytes(), mcTPO_ToolpathOrderStatus::NoRuns},
        {"markers at other heights", raised.Bytes(), mcTPO_ToolpathOrderStatus::MarkersAtDifferentHeights},
    };
    for (const Case& c : cases) {
        auto toolpath = MakeToolpath(c.block);
        RecordingSink sink;
        mcTPO_ToolpathOrderOptions options;
        // The sink is declared before the orderer and so outlives it, as the options hold only a
        // pointer.
        options.sink = &sink;
        mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({kSequenceGrid}), options);
        EXPECT_EQ(orderer.GetStatus(), c.status) << c.name;
        EXPECT_FALSE(orderer.ApplyToToolpath(toolpath.get())) << c.name;
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(toolpath->GetMoveData()), toolpath->GetMoveByteCount()),
            c.block)
            << c.name;
        // Markers at different heights are the one case here that must send a message; the others
        // are told by their status alone.
        EXPECT_EQ(sink.ids.size(), c.status == mcTPO_ToolpathOrderStatus::MarkersAtDifferentHeights ? 1u : 0u)
            << c.name;
    }
    auto toolpath = MakeToolpath(heights);
    auto other = MakeToolpath(heights);
    mcTPO_ToolpathOrderer orderer(toolpath.get(), Strategies({kSequenceGrid}));
    // The other toolpath holds identical bytes and is refused all the same, so the check is on the
    // object and not on its content. The status changes only with this call.
    EXPECT_FALSE(orderer.ApplyToToolpath(other.get()));
    EXPECT_EQ(orderer.GetStatus(), mcTPO_ToolpathOrderStatus::OtherToolpath);
    mcToolpath empty;
    // No moves and no toolpath lead to the same status, even though the list of strategies is
    // empty as well.
    EXPECT_EQ(mcTPO_ToolpathOrderer(&empty, Strategies({})).GetStatus(), mcTPO_ToolpathOrderStatus::NoMoves);
    EXPECT_EQ(mcTPO_ToolpathOrderer(nullptr, Strategies({})).GetStatus(), mcTPO_ToolpathOrderStatus::NoMoves);
    // The block can be ordered, so this failure comes from the strategy number alone.
    mcTPO_ToolpathOrderer unknown(toolpath.get(), Strategies({3}));
    EXPECT_EQ(unknown.GetStatus(), mcTPO_ToolpathOrderStatus::OptimiserFailed);
}

} // namespace

} // namespace mcTPO_ToolpathOrdererTest
