/*
 * Checks the move builder by running short sequences of links, retracts, arcs and ramps and
 * decoding the bytes they give. Many tests use one helper that puts a start and an end marker
 * around the sequence and has it run twice, once to measure and once to write. Others drive a
 * builder and writer directly to reach failures. The expected heights rest on a shared toolpath
 * with home at (0, 0, 20) and safe Z at 5.
 */
#include "app/document/job/AppJob.h"
#include "mcMoveListTestSupport.h"

#include "machining/mcMoveWriter.h"
#include "util/utAppServices.h"
#include "util/utJobContext.h"

#include <gtest/gtest.h>

namespace mcMoveBuilderTest {

namespace {

const mcToolpath& Frame() {
    static const std::unique_ptr<mcToolpath> toolpath = MakeFrameToolpath();
    return *toolpath;
}

std::vector<int32_t> Kinds(const std::vector<DecodedMove>& moves) {
    std::vector<int32_t> kinds;
    for (const auto& m : moves)
        kinds.push_back(m.kind);
    return kinds;
}

// The body runs twice, so it has to write the same records each time. A failed build gives an
// empty list, which is why callers assert the size before indexing.
std::vector<DecodedMove> RunMoves(const std::function<void(mcMoveBuilder&)>& body, bool arcsWhole = true) {
    auto bytes = BuildTwice(Frame(), [&](mcMoveBuilder& b) {
        b.Marker(kMoveStart);
        body(b);
        // Setting the current point writes no record, so the end marker lies at home wherever the
        // body stopped.
        b.SetCurrent(b.Frame().home);
        b.Marker(kMoveEnd);
        return !b.Failed();
    });
    return DecodeMoves(bytes.data(), bytes.size(), arcsWhole);
}

} // namespace

TEST(mcMoveBuilder, LinkBetweenPoints) {
    struct Case {
        const char* name;
        mcMovePoint from;
        mcMovePoint to;
        std::vector<int32_t> kinds; // between the start and end markers
    };
    // With safe Z at 5, going from (10, 10, -1) to (30, 10, -2) rises to 5, crosses in XY, then
    // plunges. A start at 20 needs no rise. The 0.0005 step of the second case is below the
    // millimetre move tolerance of 0.001.
    const Case cases[] = {
        {"same XY below safe Z plunges in place", {10, 10, 1}, {10, 10, -2}, {kMovePlunge}},
        {"same point writes nothing", {10, 10, 1}, {10, 10, 1.0005f}, {}},
        {"other XY retracts, rapids and plunges",
         {10, 10, -1},
         {30, 10, -2},
         {kMoveRetract, kMoveRapid, kMovePlunge}},
        {"from above the safe Z only rapids and plunges",
         {10, 10, 20},
         {30, 10, -2},
         {kMoveRapid, kMovePlunge}},
        {"target at safe Z needs no plunge", {10, 10, -1}, {30, 10, 5}, {kMoveRetract, kMoveRapid}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto moves = RunMoves([&](mcMoveBuilder& b) {
            b.SetCurrent(c.from);
            b.AppendLink(c.to);
        });
        ASSERT_GE(moves.size(), 2u);
        const std::vector<int32_t> all = Kinds(moves);
        const std::vector<int32_t> inner(all.begin() + 1, all.end() - 1);
        EXPECT_EQ(inner, c.kinds);
        // Without inner moves the second record from the end is the start marker, which says
        // nothing about the target.
        if (!c.kinds.empty()) {
            EXPECT_FLOAT_EQ(moves[moves.size() - 2].end.x, c.to.x);
            EXPECT_FLOAT_EQ(moves[moves.size() - 2].end.z, c.to.z);
        }
    }
}

TEST(mcMoveBuilder, FrameTakesTheToolpathsUnitsOverTheProcessFlag) {
    const bool saved = InMM();
    for (const bool toolpathInMM : {false, true}) {
        SCOPED_TRACE(toolpathInMM ? "millimetre toolpath, inch flag" : "inch toolpath, millimetre flag");
        // The flag is set against the toolpath's units, so a frame that followed it would show the
        // wrong tolerance: 0.001 for millimetres, about 0.0000394 for inches.
        SetAppInMM(!toolpathInMM);
        mcToolpath toolpath;
        mcToolpathPosData pos(utJobContext::InUnits(toolpathInMM));
        toolpath.SetPosData(pos);
        mcMoveWriter sizing;
        const mcMoveBuilder builder(sizing, toolpath, GetAppMaterialBlock());
        EXPECT_EQ(builder.Frame().job, utJobContext::InUnits(toolpathInMM));
        EXPECT_EQ(builder.Frame().moveTolerance, MoveTolerance(utJobContext::InUnits(toolpathInMM)));
        EXPECT_NEAR(builder.Frame().moveTolerance, toolpathInMM ? 0.001 : 0.001 / 25.4, 1e-12);
    }
    SetAppInMM(saved);
}

TEST(mcMoveBuilder, RetractOnlyWhenBelowSafeZ) {
    auto moves = RunMoves([](mcMoveBuilder& b) {
        b.SetCurrent({1, 2, -3});
        b.AppendRetract();
        b.AppendRetract();
    });
    ASSERT_EQ(Kinds(moves), (std::vector<int32_t>{kMoveStart, kMoveRetract, kMoveEnd}));
    EXPECT_FLOAT_EQ(moves[1].end.z, 5.0f);
    EXPECT_FLOAT_EQ(moves[1].end.x, 1.0f);
}

// The buffer has room for one 32-byte record: the start marker fits, the feed would need 64.
// Refused calls leave the size at 32, and Finish hands out no partial block.
TEST(mcMoveBuilder, WritingRunRefusesToOverrunItsBuffer) {
    mcMoveWriter writer(kLineRecordSize);
    mcMoveBuilder b(writer, Frame(), GetAppMaterialBlock());
    EXPECT_TRUE(b.Marker(kMoveStart));
    EXPECT_FALSE(b.Line(kMoveFeed, {1, 1, 1}));
    EXPECT_FALSE(b.Marker(kMoveEnd));
    EXPECT_TRUE(b.Failed());
    EXPECT_FALSE(b.Error().isEmpty());
    EXPECT_EQ(b.Size(), size_t(kLineRecordSize));
    mcMoveBlock block;
    QString error;
    EXPECT_FALSE(writer.Finish(block, &error));
    EXPECT_TRUE(block.IsEmpty());
}

TEST(mcMoveBuilder, BuildWhoseRunsDisagreeGivesNoMovesAndAnError) {
    // Captured by reference, so it lasts from one run to the next. The sizing run measures 64
    // bytes; in the writing run the feed fills the second half and the end marker no longer fits.
    int run = 0;
    mcMoveBlock block;
    QString error;
    // The writing run writes one record more than the sizing run measured.
    const bool built = BuildMoveBlock(
        Frame(), GetAppMaterialBlock(),
        [&](mcMoveBuilder& b) {
            b.Marker(kMoveStart);
            if (run++ > 0)
                b.Line(kMoveFeed, {1, 1, 1});
            b.Marker(kMoveEnd);
            return !b.Failed();
        },
        block, error);
    EXPECT_FALSE(built);
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(mcMoveBuilder, ArcsWrittenWholeOrStraight) {
    const zdArcSpan quarter({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge);
    // A bulge of 1e-7 on a chord of 10 bows out by only 10 * 1e-7 / 2 = 0.0000005, so a straight
    // feed is expected.
    const zdArcSpan flat({0, 0, 0}, {10, 0, 0}, 1e-7);
    auto moves = RunMoves([&](mcMoveBuilder& b) {
        b.SetCurrent({10, 0, -1});
        EXPECT_TRUE(b.AppendArcSpan(quarter, {0, 10, -1}, 0.001));
        EXPECT_TRUE(b.AppendArcSpan(flat, {10, 0, -1}, 0.001));
    });
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[2].kind, kMoveFeed);
    const DecodedMove& arc = moves[1];
    EXPECT_EQ(arc.kind, kMoveArc);
    EXPECT_NEAR(arc.radius, 10.0, 1e-9);
    EXPECT_NEAR(arc.centre.x, 0.0, 1e-6);
    EXPECT_NEAR(arc.centre.y, 0.0, 1e-6);
    EXPECT_GT(arc.pieces, 2);

    // The pieces lie on the circle, at the start's Z, and end at the arc's end.
    auto pieces = RunMoves(
        [&](mcMoveBuilder& b) {
            // The span itself lies at Z 0, while the position and the target are at -1; the pieces
            // have to follow these two.
            b.SetCurrent({10, 0, -1});
            b.AppendArcSpan(quarter, {0, 10, -1}, 0.001);
        },
        false);
    ASSERT_EQ(int(pieces.size()), arc.pieces + 2);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].kind, kMoveFeed);
        EXPECT_NEAR(std::hypot(pieces[i].end.x, pieces[i].end.y), 10.0, 1e-4);
        EXPECT_FLOAT_EQ(pieces[i].end.z, -1.0f);
    }
    EXPECT_FLOAT_EQ(pieces[pieces.size() - 2].end.y, 10.0f);
}

TEST(mcMoveBuilder, ArcThatCannotBeDividedFailsInsteadOfCuttingItsChord) {
    const zdArcSpan quarter({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge);
    mcMoveWriter sizing;
    mcMoveBuilder b(sizing, Frame(), GetAppMaterialBlock());
    b.SetCurrent({10, 0, -1});
    // The size must still be 0 afterwards: neither a header nor a chord may be counted for an arc
    // that failed.
    EXPECT_FALSE(b.AppendArcSpan(quarter, {0, 10, -1}, -1.0));
    EXPECT_TRUE(b.Failed());
    EXPECT_EQ(b.Size(), 0u);
}

TEST(mcMoveBuilder, ZigZagComesBackToTheStartAtTheTargetDepth) {
    auto portion = std::make_unique<zdContour>(0, 0.001);
    portion->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(0, 0, -4), gePoint3(10, 0, -4)));
    auto moves = RunMoves([&](mcMoveBuilder& b) {
        b.SetCurrent({0, 0, 0});
        // Two round trips over a portion 10 long are four passes, and a descent of 4 shared among
        // them gives 1 each. The second and fourth run back, so the last ends at X 0.
        b.ZigZag(*portion, 2, 4.0, 10.0);
    });
    // Forward, back, forward, back: each a plunge record down by 1.
    ASSERT_EQ(moves.size(), 6u);
    const float z[] = {-1, -2, -3, -4};
    const float x[] = {10, 0, 10, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(moves[i + 1].kind, kMovePlunge);
        EXPECT_FLOAT_EQ(moves[i + 1].end.x, x[i]);
        EXPECT_FLOAT_EQ(moves[i + 1].end.z, z[i]);
    }
}

} // namespace mcMoveBuilderTest
