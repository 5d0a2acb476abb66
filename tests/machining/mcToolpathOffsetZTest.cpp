// Shifting a toolpath's cut heights and moving it to new position data.
#include "mcToolpathTestSupport.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveWalker.h"

namespace mcToolpathOffsetZTest {

namespace {
// Safe Z 6 on a block with Z 0 on the surface.  Start at home, rapid to safe Z, plunge to -3,
// feed, an anticlockwise half arc of two pieces, a feed down to -5, retract to safe Z, rapid
// home, end.
QByteArray CutAtSafeZ() {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveRapid, 0, 0, 20, 10, 0, 6);
    MoveLine(b, kMovePlunge, 10, 0, 6, 10, 0, -3);
    MoveLine(b, kMoveFeed, 10, 0, -3, 10, 10, -3);
    // The header repeats the arc as a whole: start (10, 10), end (10, 30), centre (10, 20), mid
    // point (20, 20), radius 10, bulge 1, sweep 180 and two pieces. The next two feeds are those
    // pieces, so their outer ends have to match it.
    MoveArcHeader(b, 10, 10, 10, 30, -3, 10, 20, 20, 20, 10, 1, 180, 2);
    MoveLine(b, kMoveFeed, 10, 10, -3, 20, 20, -3);
    MoveLine(b, kMoveFeed, 20, 20, -3, 10, 30, -3);
    MoveLine(b, kMoveFeed, 10, 30, -3, 20, 30, -5);
    MoveLine(b, kMoveRetract, 20, 30, -5, 20, 30, 6);
    MoveLine(b, kMoveRapid, 20, 30, 6, 0, 0, 20);
    MoveLine(b, kMoveEnd, 0, 0, 20, 0, 0, 20);
    return b.Bytes();
}

// (kind, start Z, end Z) of every visited record.
struct Heights {
    int32_t kind;
    float startZ;
    float endZ;
    bool operator==(const Heights&) const = default;
};
// Walks the block from the first record. The arc header and the end marker do not come up, so the
// eleven records of CutAtSafeZ give nine entries: the two arc pieces appear as plain feeds.
std::vector<Heights> HeightsOf(const mcToolpath& toolpath) {
    std::vector<Heights> heights;
    const mcMoveBlock& block = toolpath.GetMoveBlock();
    for (mcMoveWalker walk(block.Data(), size_t(block.ByteCount())); !walk.AtEnd(); walk.Next())
        heights.push_back({ReadRecordKind(walk.Current()), float(ReadRecordStart(walk.Current()).z),
                           float(ReadRecordEnd(walk.Current()).z)});
    return heights;
}

class OffsetZTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
};
} // namespace

TEST_F(OffsetZTest, NothingChangesForZeroWithTheSamePositionData) {
    auto toolpath = MakeToolpath(CutAtSafeZ());
    // A deep copy, taken first because OffsetZ may rewrite the bytes that GetMoveData points to.
    // Comparing bytes also covers the arc header, which HeightsOf passes over.
    const QByteArray before(reinterpret_cast<const char*>(toolpath->GetMoveData()),
                            toolpath->GetMoveByteCount());
    toolpath->OffsetZ(toolpath->GetPosData(), 0.0);
    EXPECT_EQ(
        QByteArray(reinterpret_cast<const char*>(toolpath->GetMoveData()), toolpath->GetMoveByteCount()),
        before);
}

// Ends at safe Z 6 or home Z 20 keep their height, the others drop by 1. The plunge from 6 to -3
// therefore becomes 6 to -4 and the retract starts at -6, so neighbouring records still meet.
TEST_F(OffsetZTest, CutsMoveWhileRapidsStayAtSafeZ) {
    auto toolpath = MakeToolpath(CutAtSafeZ());
    toolpath->OffsetZ(toolpath->GetPosData(), -1.0);
    EXPECT_EQ(HeightsOf(*toolpath), (std::vector<Heights>{{kMoveStart, 20, 20},
                                                          {kMoveRapid, 20, 6},
                                                          {kMovePlunge, 6, -4},
                                                          {kMoveFeed, -4, -4},
                                                          {kMoveFeed, -4, -4},
                                                          {kMoveFeed, -4, -4},
                                                          {kMoveFeed, -4, -6},
                                                          {kMoveRetract, -6, 6},
                                                          {kMoveRapid, 6, 20}}));
}

// Regression guard: an output taking arcs whole reads the header, which must follow its pieces.
TEST_F(OffsetZTest, AnArcCapableOutputWritesTheNewZ) {
    auto toolpath = MakeToolpath(CutAtSafeZ());
    toolpath->OffsetZ(toolpath->GetPosData(), -1.0);
    MoveRecorder arcs({kFeatureArcs});
    ASSERT_TRUE(toolpath->OutputMoves(&arcs, GetAppMaterialBlock()));
    // Counted because the height check inside the loop would pass unnoticed if no arc came
    // through.
    int arcCount = 0;
    for (const mcToolpathMove& move : arcs.moves) {
        if (move.IsArc()) {
            ++arcCount;
            EXPECT_FLOAT_EQ(float(move.z), -4.0f);
        }
    }
    EXPECT_EQ(arcCount, 1);
}

TEST_F(OffsetZTest, NewPositionDataLiftsSafeHeightsAndMovesTheStart) {
    auto toolpath = MakeToolpath(CutAtSafeZ());
    mcToolpathPosData higher = toolpath->GetPosData();
    higher.SafeZGap = 8.0;
    higher.HomeX = 5.0f;
    higher.HomeZ = 25.0f;
    // An offset of 0 leaves the cuts alone, so whatever changes comes from the position data. With
    // the surface at Z 0 the gap of 8 puts safe Z at 8, and ends that lay at the old safe Z of 6
    // follow.
    toolpath->OffsetZ(higher, 0.0);
    const std::vector<Heights> heights = HeightsOf(*toolpath);
    EXPECT_FLOAT_EQ(heights[1].endZ, 8.0f) << "rapid to safe Z";
    EXPECT_FLOAT_EQ(heights[2].startZ, 8.0f) << "plunge from safe Z";
    EXPECT_FLOAT_EQ(heights[2].endZ, -3.0f);
    EXPECT_FLOAT_EQ(heights[7].endZ, 8.0f) << "retract to safe Z";
    // The first record is the start marker; its Y stays 0 because HomeY was not changed.
    EXPECT_EQ(ReadRecordStart(toolpath->GetMoveData()), gePoint3(5, 0, 25));
    EXPECT_DOUBLE_EQ(toolpath->GetPosData().SafeZGap, 8.0);
}

} // namespace mcToolpathOffsetZTest
