// Drilling toolpaths: plunges and peck cycles at hole centres, the retract height kept in air,
// bounded counts and the archive form.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcMoveListTestSupport.h"

#include "machining/mcDrillingToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMoveRecord.h"

#include <gtest/gtest.h>

namespace mcDrillingToolpathTest {

// Safe Z 6 above the top at Z 0 (the test material's surface); home (0, 0, 20).
constexpr double kSafeZ = 6.0;

class DrillingTest : public ::testing::Test {
protected:
    // The material must be set before a toolpath is built, since Drill hands the application's
    // material block to the constructor.
    void SetUp() override { SetTestMaterial(true); }

    static std::unique_ptr<mcDrillingToolpath> Drill(const std::vector<gePoint3>& holes,
                                                     mcDrillingHeights heights) {
        // The toolpath takes ownership of its own tool, so toolpaths built in one test share none.
        return std::make_unique<mcDrillingToolpath>(QStringLiteral("Drill 1"),
                                                    std::make_unique<mcEndMillTool>(TestTool()), holes,
                                                    TestPosition(), heights, nullptr, GetAppMaterialBlock());
    }
    static std::vector<DecodedMove> Moves(const mcToolpath& toolpath) {
        return DecodeMoves(toolpath.GetMoveData(), size_t(toolpath.GetMoveByteCount()), true);
    }
    static std::vector<int32_t> Kinds(const std::vector<DecodedMove>& moves) {
        std::vector<int32_t> kinds;
        for (const DecodedMove& m : moves)
            kinds.push_back(m.kind);
        return kinds;
    }

private:
    // As a member it is constructed before SetUp sets the material and destroyed after the test
    // body has finished.
    AppJobGuard m_job;
};

struct PeckCase {
    // Becomes part of the test's name, where GoogleTest accepts no points or minus signs, hence
    // Bottom9_02 for -9.02.
    const char* name;
    double bottom;
    // The Z each plunge must reach, in cutting order, the last being the hole's bottom.
    std::vector<double> peckBottoms;
};

class PeckCycles : public DrillingTest, public ::testing::WithParamInterface<PeckCase> {};

// Top 0, peck 3, retract 1: the kinds, the bottom of every peck, a retract between pecks, and as
// many bytes as the records take (the sizing run and the writing run agree).
TEST_P(PeckCycles, FollowTheRule) {
    const PeckCase& c = GetParam();
    auto toolpath = Drill({gePoint3(10, 20, c.bottom)}, {.topZ = 0.0, .peckDepth = 3.0, .retractZ = 1.0});
    ASSERT_TRUE(toolpath->BuildError().isEmpty()) << toolpath->BuildError().toStdString();
    const std::vector<DecodedMove> moves = Moves(*toolpath);
    // The expected sequence is built from the number of pecks. Four pecks give 3 opening records,
    // 4 plunges with 3 retracts between them, and 3 closing records, 13 in all.
    std::vector<int32_t> kinds = {kMoveStart, kMoveRapid, kMoveSegmentStart};
    for (size_t i = 0; i < c.peckBottoms.size(); ++i) {
        kinds.push_back(kMovePlunge);
        if (i + 1 < c.peckBottoms.size())
            kinds.push_back(kMoveRetract);
    }
    for (int32_t k : {kMoveRetract, kMoveSegmentEnd, kMoveEnd})
        kinds.push_back(k);
    EXPECT_EQ(Kinds(moves), kinds);
    // Holds because these records all have the same size, so a wrong sizing run shows up as a
    // wrong byte count.
    EXPECT_EQ(toolpath->GetMoveByteCount(), int32_t(kinds.size()) * kLineRecordSize);

    size_t peck = 0;
    bool first = true;
    for (const DecodedMove& m : moves) {
        if (m.kind == kMovePlunge) {
            // Stops the test before a surplus plunge would index past the expected bottoms.
            ASSERT_LT(peck, c.peckBottoms.size());
            EXPECT_NEAR(m.end.z, c.peckBottoms[peck++], 1e-5);
            // The first peck starts from the safe Z, the others from the retract height.
            EXPECT_NEAR(m.start.z, first ? kSafeZ : 1.0, 1e-6);
            first = false;
        }
    }
    // Catches too few plunges, which the loop alone would let through.
    EXPECT_EQ(peck, c.peckBottoms.size());
    // The last three records are the final retract, the segment end and the end marker. The final
    // retract goes up to the safe Z, not merely to the retract height used between pecks.
    EXPECT_NEAR(moves[moves.size() - 3].end.z, kSafeZ, 1e-6);
}

// The depth is split into equal pecks instead of full ones and a remainder: 10 / 3 needs four, so
// each is 2.5, and 4 / 3 needs two of 2. A slight excess adds no extra peck: 9.02 / 3 is 3.007,
// and three pecks of about 3.007 are accepted.
INSTANTIATE_TEST_SUITE_P(Top0Peck3, PeckCycles,
                         ::testing::Values(PeckCase{"Bottom10", -10.0, {-2.5, -5.0, -7.5, -10.0}},
                                           PeckCase{"Bottom9_02", -9.02, {-9.02 / 3, -2 * 9.02 / 3, -9.02}},
                                           PeckCase{"Bottom4", -4.0, {-2.0, -4.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrillingTest, WithoutPeckingEachHoleIsOnePlunge) {
    // A peck depth of 0 turns pecking off, so the full 8 is cut in one plunge.
    auto toolpath =
        Drill({gePoint3(10, 20, -8), gePoint3(30, 20, -8)}, {.topZ = 0.0, .peckDepth = 0.0, .retractZ = 1.0});
    const std::vector<int32_t> hole = {kMoveSegmentStart, kMovePlunge, kMoveRetract, kMoveSegmentEnd};
    std::vector<int32_t> kinds = {kMoveStart, kMoveRapid};
    kinds.insert(kinds.end(), hole.begin(), hole.end());
    // The move to the second hole is a rapid, possible because the first hole ended with a
    // retract.
    kinds.push_back(kMoveRapid);
    kinds.insert(kinds.end(), hole.begin(), hole.end());
    kinds.push_back(kMoveEnd);
    EXPECT_EQ(Kinds(Moves(*toolpath)), kinds);
}

// The retract between pecks is a rapid: below the top it would drive into uncut material, above
// the safe Z it is pointless.
struct RetractCase {
    const char* name;
    double retractZ;
    double expected;
};

class RetractHeights : public DrillingTest, public ::testing::WithParamInterface<RetractCase> {};

TEST_P(RetractHeights, StayBetweenTopAndSafeZ) {
    const RetractCase& c = GetParam();
    auto toolpath = Drill({gePoint3(10, 20, -10)}, {.topZ = 0.0, .peckDepth = 3.0, .retractZ = c.retractZ});
    // The height is clamped when the toolpath is built, so the getter returns the value in use,
    // not the one passed in.
    EXPECT_EQ(toolpath->RetractZ(), c.expected);
    int retracts = 0;
    for (const DecodedMove& m : Moves(*toolpath)) {
        if (m.kind == kMoveRetract || m.kind == kMoveRapid) {
            EXPECT_GE(m.end.z, 0.0) << "a rapid or retract ends below the top";
            ++retracts;
        }
    }
    // A depth of 10 gives four pecks, hence one rapid, three retracts between pecks and a final
    // one, five in all. Without this count an empty move list would pass the loop.
    EXPECT_GT(retracts, 3);
}

// The allowed range is 0 to 6: 1 is kept, 50 comes down to 6, and -2 and -1e9 both come up to 0.
INSTANTIATE_TEST_SUITE_P(Top0Safe6, RetractHeights,
                         ::testing::Values(RetractCase{"Inside", 1.0, 1.0},
                                           RetractCase{"AboveSafeZ", 50.0, kSafeZ},
                                           RetractCase{"NegativeGap", -2.0, 0.0},
                                           RetractCase{"FarBelow", -1e9, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrillingTest, SafeZAtOrBelowTheTopIsRefused) {
    // Equality is tested too, since a safe Z level with the top leaves no clearance. The hole and
    // retract height move with the top, so the safe Z is the only thing wrong.
    for (double top : {kSafeZ, kSafeZ + 1.0}) {
        auto toolpath = Drill({gePoint3(10, 20, top - 10)}, {.topZ = top, .peckDepth = 3.0, .retractZ = top});
        EXPECT_TRUE(toolpath->IsEmpty()) << top;
        EXPECT_STREQ(toolpath->BuildMessageId(), mcDrillingToolpath::kSafeZNotAboveTopId);
        EXPECT_FALSE(toolpath->BuildError().isEmpty());
    }
}

// A peck depth tiny against the hole would make millions of records.
TEST_F(DrillingTest, TinyPeckDepthIsRefused) {
    // 10 / 1e-7 is a hundred million pecks. The request is refused outright with an empty
    // toolpath, not cut with fewer pecks.
    auto toolpath = Drill({gePoint3(10, 20, -10)}, {.topZ = 0.0, .peckDepth = 1e-7, .retractZ = 1.0});
    EXPECT_TRUE(toolpath->IsEmpty());
    EXPECT_STREQ(toolpath->BuildMessageId(), mcDrillingToolpath::kTooManyPecksId);
}

TEST_F(DrillingTest, HoleAtSafeZGetsOnlyTheApproachAndMarkers) {
    // The bottom lies at the height the approach already reaches, so there is nothing to plunge
    // and nothing to retract from.
    auto toolpath = Drill({gePoint3(10, 20, kSafeZ)}, {.topZ = 0.0, .peckDepth = 3.0, .retractZ = 1.0});
    EXPECT_EQ(Kinds(Moves(*toolpath)),
              (std::vector<int32_t>{kMoveStart, kMoveRapid, kMoveSegmentStart, kMoveSegmentEnd, kMoveEnd}));
}

TEST_F(DrillingTest, NoHolesGiveOnlyTheStartAndEndMarkers) {
    auto toolpath = Drill({}, {.topZ = 0.0, .peckDepth = 3.0, .retractZ = 1.0});
    EXPECT_EQ(Kinds(Moves(*toolpath)), (std::vector<int32_t>{kMoveStart, kMoveEnd}));
    // An empty hole list counts as a valid toolpath with nothing to cut, unlike the refused cases
    // above.
    EXPECT_TRUE(toolpath->BuildError().isEmpty());
}

TEST_F(DrillingTest, ArchiveRoundTripKeepsHeightsAndMoves) {
    auto toolpath = Drill({gePoint3(10, 20, -10)}, {.topZ = 0.0, .peckDepth = 3.0, .retractZ = 1.0});
    const QByteArray bytes = Stored([&](Archive& ar) { toolpath->Serialize(ar); });
    mcDrillingToolpath read;
    Archive ar(bytes, Archive::Mode::Load);
    read.Serialize(ar);
    EXPECT_EQ(read.TopZ(), 0.0);
    EXPECT_EQ(read.PeckDepth(), 3.0);
    EXPECT_EQ(read.RetractZ(), 1.0);
    // Must be an ASSERT: with differing lengths the memcmp below could read past the shorter
    // buffer.
    ASSERT_EQ(read.GetMoveByteCount(), toolpath->GetMoveByteCount());
    EXPECT_EQ(0, std::memcmp(read.GetMoveData(), toolpath->GetMoveData(), size_t(read.GetMoveByteCount())));
    ExpectEveryTruncationFails(bytes, [](Archive& a) {
        // A fresh toolpath for each attempt, so a failed load leaves nothing behind for the next
        // one.
        mcDrillingToolpath t;
        t.Serialize(a);
    });
}

TEST_F(DrillingTest, LaterArchiveVersionIsRefused) {
    auto toolpath = Drill({}, {.topZ = 0.0, .peckDepth = 3.0, .retractZ = 1.0});
    QByteArray bytes = Stored([&](Archive& ar) { toolpath->Serialize(ar); });
    // The drilling part is the last 4 + 3 * 8 bytes: its version word first.
    const qsizetype at = bytes.size() - 28;
    // Only the drilling part's version changes; everything stored before it stays valid and loads
    // normally.
    bytes[at] = 3;
    mcDrillingToolpath read;
    Archive ar(bytes, Archive::Mode::Load);
    try {
        read.Serialize(ar);
        FAIL() << "a later version was read";
    } catch (const WrongVersionError& e) {
        // The text names this class, which shows that the drilling part itself rejected the data
        // and not an earlier part of the archive.
        EXPECT_STREQ(e.what(), "mcDrillingToolpath::Serialize - wrong version");
    }
}

} // namespace mcDrillingToolpathTest
