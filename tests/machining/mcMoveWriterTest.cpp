// The two-run protocol of the move builders and the builders the generators share.
#include "app/document/job/AppJob.h"
#include "mcToolpathTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "machining/mcMoveWalker.h"
#include "machining/mcMoveWriter.h"

#include <cmath>

namespace mcMoveWriterTest {

namespace {

// Googletest builds a new fixture for each test. The guard member exists before SetUp runs and is
// destroyed after the test body, so the material is set within its lifetime.
class mcMoveBuilders : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
    AppJobGuard guard;
};

// The walk stops at the end marker, so kMoveEnd does not appear in the result: LinkBuilder writes
// one, yet the first test expects a list that closes with kMoveRetract.
std::vector<int32_t> Kinds(const mcMoveBlock& block) {
    std::vector<int32_t> kinds;
    for (mcMoveWalker walk(block.Data(), size_t(block.ByteCount()), {.arcsWhole = true}); !walk.AtEnd();
         walk.Next())
        kinds.push_back(ReadRecordKind(walk.Current()));
    return kinds;
}

// Home, a link down to `target`, a feed, a retract, the end marker.
auto LinkBuilder(const mcToolpath& toolpath, mcMovePoint target) {
    return [&toolpath, target](mcMoveWriter& writer) {
        const mcToolpathPosData& pos = toolpath.GetPosData();
        // Build runs the builder once for sizing and once for writing, so the lambda starts again
        // from home on each call. AppendLink takes current by reference and leaves it on the
        // target, where the feed then starts.
        mcMovePoint current{pos.HomeX, pos.HomeY, pos.HomeZ, pos.HomeA};
        writer.WritePoint(kMoveStart, current.Point());
        toolpath.AppendLink(current, target, writer, GetAppMaterialBlock());
        const mcMovePoint next{target.x + 10, target.y, target.z, 0};
        writer.WriteLine(kMoveFeed, current.Point(), next.Point());
        current = next;
        toolpath.AppendRetract(current, writer, GetAppMaterialBlock());
        writer.WritePoint(kMoveEnd, current.Point());
    };
}

} // namespace

// From home the link to (10, 0, -3) is a rapid at safe Z 6 and a plunge to Z -3. The feed adds 10
// in X and the retract climbs back to Z 6, so the toolpath ends at (20, 0, 6).
TEST_F(mcMoveBuilders, BothRunsAgreeAndTheBlockIsSound) {
    auto toolpath = MakeToolpath(QByteArray());
    mcMoveBlock block;
    QString error;
    ASSERT_TRUE(mcMoveWriter::Build(LinkBuilder(*toolpath, {10, 0, -3, 0}), block, &error))
        << error.toStdString();
    EXPECT_EQ(Kinds(block),
              (std::vector<int32_t>{kMoveStart, kMoveRapid, kMovePlunge, kMoveFeed, kMoveRetract}));
    // The start marker fills 32 bytes, so the second record begins at offset 32. The block must be
    // read before SetMoveData, which receives it by move.
    EXPECT_EQ(ReadRecordEnd(block.Data() + 32), gePoint3(10, 0, 6)) << "rapid at safe Z";
    EXPECT_TRUE(toolpath->SetMoveData(std::move(block)));
    EXPECT_EQ(toolpath->GetEndPoint(), (mcMovePoint{20, 0, 6, 0}));
}

// A builder whose writing run disagrees with its sizing run must not write past the block.
TEST_F(mcMoveBuilders, RunsThatDisagreeGiveNoMovesAndAnError) {
    // Sizing counts 2 feeds, which with the two markers make 4 records or 128 bytes. The writing
    // run then asks for 5 feeds (224 bytes) or 1 feed (96 bytes), and Build must fail in both
    // directions.
    struct Case {
        const char* name;
        int extraInWritingRun; // records added (or left out, negative) in the writing run
    };
    for (const Case& c : {Case{"writing run writes more", 3}, Case{"writing run writes less", -1}}) {
        SCOPED_TRACE(c.name);
        auto build = [&](mcMoveWriter& writer) {
            writer.WritePoint(kMoveStart, gePoint3(0, 0, 20));
            const int feeds = 2 + (writer.IsSizing() ? 0 : c.extraInWritingRun);
            for (int i = 0; i < feeds; ++i)
                writer.WriteLine(kMoveFeed, gePoint3(i, 0, 0), gePoint3(i + 1, 0, 0));
            writer.WritePoint(kMoveEnd, gePoint3(0, 0, 20));
        };
        mcMoveBlock block;
        // The block starts with valid moves, so that IsEmpty afterwards proves that a failed Build
        // clears the old contents.
        ASSERT_TRUE(block.Assign(ToBytes(SampleMoves())));
        QString error;
        EXPECT_FALSE(mcMoveWriter::Build(build, block, &error));
        EXPECT_TRUE(block.IsEmpty());
        EXPECT_TRUE(error.startsWith(QStringLiteral("move builder: "))) << error.toStdString();
    }
}

TEST_F(mcMoveBuilders, WriterRefusesRecordsBeyondItsCapacity) {
    // Of the 40 bytes the first point takes 32, and the 8 left cannot hold the second. A refused
    // write returns 0, leaves the offset at 32 and marks the writer as overrun, after which Finish
    // fails.
    mcMoveWriter writer(40);
    EXPECT_EQ(writer.WritePoint(kMoveStart, gePoint3(0, 0, 0)), 32);
    EXPECT_EQ(writer.WritePoint(kMoveEnd, gePoint3(0, 0, 0)), 0);
    EXPECT_TRUE(writer.IsOverrun());
    EXPECT_EQ(writer.Offset(), 32u);
    mcMoveBlock block;
    EXPECT_FALSE(writer.Finish(block, nullptr));

    mcMoveWriter unsound(64);
    unsound.WritePoint(kMoveFeed, gePoint3(0, 0, 0));
    unsound.WritePoint(kMoveEnd, gePoint3(0, 0, 0));
    QString error;
    EXPECT_FALSE(unsound.Finish(block, &error)) << "no start marker";
    EXPECT_FALSE(error.isEmpty());

    // A writer made without a capacity only measures. It has no bytes to hand over, so Finish
    // refuses.
    mcMoveWriter sizing;
    EXPECT_FALSE(sizing.Finish(block, nullptr));
    EXPECT_TRUE(mcMoveWriter::Build([](mcMoveWriter&) {}, block, nullptr)) << "nothing built: no moves";
    EXPECT_TRUE(block.IsEmpty());
}

TEST_F(mcMoveBuilders, LinksWriteOnlyTheMovesThatAreNeeded) {
    auto toolpath = MakeToolpath(QByteArray()); // safe Z 6
    struct Case {
        const char* name;
        mcMovePoint current, target;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        {"same XY below safe Z: one plunge", {0, 0, -1, 0}, {0, 0, -3, 0}, {kMovePlunge}},
        {"same point within the tolerance: nothing", {0, 0, -1, 0}, {0.0005f, 0, -1.0005f, 0}, {}},
        {"elsewhere: retract, rapid, plunge",
         {0, 0, -1, 0},
         {5, 0, -3, 0},
         {kMoveRetract, kMoveRapid, kMovePlunge}},
        {"already at safe Z: rapid and plunge", {0, 0, 6, 0}, {5, 0, -3, 0}, {kMoveRapid, kMovePlunge}},
        {"above safe Z, same XY: no retract", {5, 0, 20, 0}, {5, 0, -3, 0}, {kMoveRapid, kMovePlunge}},
        {"target at safe Z: rapid only", {0, 0, 6, 0}, {5, 0, 6, 0}, {kMoveRapid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcMoveWriter sizing;
        mcMovePoint current = c.current;
        toolpath->AppendLink(current, c.target, sizing, GetAppMaterialBlock());
        mcMoveWriter writing(sizing.Offset());
        // The sizing run has moved current to the target. Without this reset the writing run would
        // find itself already there and write nothing.
        current = c.current;
        toolpath->AppendLink(current, c.target, writing, GetAppMaterialBlock());
        EXPECT_FALSE(writing.IsOverrun());
        EXPECT_EQ(writing.Offset(), sizing.Offset());
        EXPECT_EQ(sizing.Offset(), 32 * c.kinds.size());
        if (!c.kinds.empty()) {
            EXPECT_EQ(current, c.target);
        }
    }
}

TEST_F(mcMoveBuilders, ArcSpansBecomeAnArcWithItsPiecesOrOneFeed) {
    std::vector<gePoint3> scratch;
    // A quarter circle of radius 10 about the origin at Z -2. Its size is an 88 byte arc header
    // plus 32 bytes for each piece, and the assertion below asks for more than two pieces.
    const gePoint3 start(10, 0, -2), end(0, 10, -2);
    const zdArcSpan quarter(start, end, kZdQuarterCircleBulge);
    mcMoveWriter sizing;
    const int32_t size = AppendArcSpan(quarter, start, end, sizing, 0.01, scratch);
    ASSERT_GT(size, 88 + 2 * 32);
    mcMoveWriter writing(size_t(size) + 64);
    writing.WritePoint(kMoveStart, start);
    EXPECT_EQ(AppendArcSpan(quarter, start, end, writing, 0.01, scratch), size);
    writing.WritePoint(kMoveEnd, end);
    mcMoveBlock block;
    QString error;
    ASSERT_TRUE(writing.Finish(block, &error)) << error.toStdString();
    const uint8_t* header = block.Data() + 32;
    ASSERT_EQ(ReadRecordKind(header), kMoveArc);
    EXPECT_EQ(ReadArcPieceCount(header), (size - 88) / 32);
    EXPECT_NEAR(ReadArcRadius(header), 10.0, 1e-9);
    EXPECT_NEAR(ReadArcSweepDegrees(header), 90.0, 1e-9);
    EXPECT_NEAR(ReadArcCentre(header).x, 0.0, 1e-5);
    EXPECT_NEAR(ReadArcCentre(header).y, 0.0, 1e-5);
    EXPECT_EQ(ReadArcCentre(header).z, -2.0) << "at start Z";
    EXPECT_NEAR(ReadArcMidPoint(header).x, 10 * std::sqrt(0.5), 1e-5);

    mcMoveWriter flat;
    const zdArcSpan almostStraight(start, end, 1e-7);
    EXPECT_EQ(AppendArcSpan(almostStraight, start, end, flat, 0.01, scratch), 32);
    mcMoveWriter shallow;
    // The chord is about 14.14 long and a bulge of 0.0001 lifts the arc about 0.0007 from it. That
    // is under the tolerance of 0.01, so one 32 byte feed replaces the arc.
    const zdArcSpan withinTolerance(start, end, 0.0001);
    EXPECT_EQ(AppendArcSpan(withinTolerance, start, end, shallow, 0.01, scratch), 32)
        << "closer to its chord than the tolerance";
    // The quarter circle rises 10 - 10 * cos(45 degrees), about 2.93, above its chord, which is
    // still less than 5.
    mcMoveWriter coarse;
    EXPECT_EQ(AppendArcSpan(quarter, start, end, coarse, 5.0, scratch), 32)
        << "flatter than a coarse tolerance";
}

} // namespace mcMoveWriterTest
