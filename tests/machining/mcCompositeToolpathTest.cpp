// Composite toolpaths: members chained end to start, forwarded operations, the archive form and
// its refusals (wrong version, back-references, unbounded counts and nesting).
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcToolpathTestSupport.h"

#include "machining/mcCompositeToolpath.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolpathOutputState.h"

#include <gtest/gtest.h>

namespace mcCompositeToolpathTest {

// Builds composites from drilling toolpaths, whose few points give moves and bounds that can be
// worked out by hand. The job's material block is shared by the whole program, so the guard member
// puts it back after each test.
class CompositeTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }

    // A hole's Z is its bottom. With the top at 0 and no peck depth, a point at Z -5 is a hole 5
    // deep drilled in one plunge.
    static std::unique_ptr<mcDrillingToolpath> Holes(std::vector<gePoint3> holes) {
        return std::make_unique<mcDrillingToolpath>(
            QStringLiteral("Drill"), std::make_unique<mcEndMillTool>(TestTool()), holes, TestPosition(),
            mcDrillingHeights{.topZ = 0.0, .peckDepth = 0.0, .retractZ = 0.0}, nullptr,
            GetAppMaterialBlock());
    }
    // This composite has no tool of its own; the cursor tests further down use CompositeWithTool
    // instead.
    static std::unique_ptr<mcCompositeToolpath> Composite() {
        return std::make_unique<mcCompositeToolpath>(QStringLiteral("Pocket 1"), nullptr, TestPosition(),
                                                     nullptr);
    }
    // Two members: holes at x 10..20 (depth 5) and at x 60..70 (depth 8).
    static std::unique_ptr<mcCompositeToolpath> TwoMembers() {
        // The helpers use EXPECT because ASSERT expands to a plain return, which a function with a
        // return value can't contain.
        auto composite = Composite();
        EXPECT_TRUE(composite->AddToolpath(Holes({gePoint3(10, 10, -5), gePoint3(20, 10, -5)})));
        EXPECT_TRUE(composite->AddToolpath(Holes({gePoint3(60, 30, -8), gePoint3(70, 30, -8)})));
        return composite;
    }
    // Plays a toolpath from its beginning into a fresh recorder. A failed run is reported here,
    // yet the caller still receives the moves recorded up to that point.
    static std::vector<mcToolpathMove> Output(mcToolpath& toolpath) {
        MoveRecorder recorder;
        EXPECT_TRUE(toolpath.OutputMoves(&recorder, GetAppMaterialBlock()));
        return recorder.moves;
    }

private:
    AppJobGuard m_job;
};

// Compares with no tolerance, since both sides come from the same stored data and should match to
// the bit. Only the kind and the end position count.
bool SameMove(const mcToolpathMove& a, const mcToolpathMove& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.z == b.z;
}

// HasNoMembers and IsEmpty answer different questions: a composite without members still says it
// is not empty. Its points are then none and its box invalid, so a caller must test for these
// before using the coordinates.
TEST_F(CompositeTest, EmptyCompositeHasNoMembersButIsNotEmpty) {
    auto composite = Composite();
    EXPECT_TRUE(composite->HasNoMembers());
    EXPECT_FALSE(composite->IsEmpty());
    EXPECT_TRUE(composite->GetEndPoint().IsNone());
    EXPECT_TRUE(composite->GetFirstCutPoint().IsNone());
    EXPECT_TRUE(composite->GetXYBounds().IsInvalid());
    EXPECT_EQ(composite->GetMoveData(), nullptr);
}

TEST_F(CompositeTest, SecondMemberStartsWhereTheFirstEnds) {
    auto composite = TwoMembers();
    // AddToolpath moved the second member's home to this point, replacing the (0, 0, 20) that
    // TestPosition gave it.
    const mcMovePoint end = composite->GetMember(0)->GetEndPoint();
    const std::vector<mcToolpathMove> second = Output(*composite->GetMember(1));
    ASSERT_FALSE(second.empty());
    // The first record the output sees leaves from the first member's end: its home is there.
    const mcToolpathPosData& pos = composite->GetMember(1)->GetPosData();
    EXPECT_EQ(pos.HomeX, end.x);
    EXPECT_EQ(pos.HomeY, end.y);
    EXPECT_EQ(pos.HomeZ, end.z);
    // A null member is turned down with false and leaves the count as it was.
    EXPECT_FALSE(composite->AddToolpath(nullptr));
    EXPECT_EQ(composite->GetMemberCount(), 2);
}

TEST_F(CompositeTest, OutputIsTheMembersOutputInOrder) {
    auto composite = TwoMembers();
    // Playing the members singly gives the expected moves because each already had its home set
    // when it was added, so the second leaves from the first one's end here too.
    std::vector<mcToolpathMove> expected = Output(*composite->GetMember(0));
    const std::vector<mcToolpathMove> second = Output(*composite->GetMember(1));
    expected.insert(expected.end(), second.begin(), second.end());
    const std::vector<mcToolpathMove> actual = Output(*composite);
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(SameMove(actual[i], expected[i])) << "move " << i;
}

TEST_F(CompositeTest, BoundsAreTheUnionOfTheMembers) {
    auto composite = TwoMembers();
    const geBox2 xy = composite->GetXYBounds();
    // The XY box spans the holes alone: its minimum is (10, 10), although the first member sets
    // off from a home at (0, 0).
    EXPECT_EQ(xy.min.x, 10.0);
    EXPECT_EQ(xy.min.y, 10.0);
    EXPECT_EQ(xy.max.x, 70.0);
    EXPECT_EQ(xy.max.y, 30.0);
    const geBox3 box = composite->GetBounds();
    // The deeper member decides the lowest Z, -8 against -5.
    EXPECT_EQ(box.min.z, -8.0);
    geBox3 expected = composite->GetMember(0)->GetBounds();
    expected.Merge(composite->GetMember(1)->GetBounds());
    EXPECT_EQ(box.min.x, expected.min.x);
    EXPECT_EQ(box.max.z, expected.max.z);
    mcToolpathStatistics statistics;
    composite->CalcStatistics(statistics);
    // Each plunge runs from the safe Z of 6 to the bottom of its hole, so the sum is 2 x 11 + 2 x
    // 14 = 50.
    EXPECT_EQ(statistics.plungeLength, 2 * (6 + 5) + 2 * (6 + 8));
}

TEST_F(CompositeTest, ArchiveRoundTripKeepsMembersInOrder) {
    auto composite = TwoMembers();
    // WriteObject stores the class along with the data, which lets ReadObject rebuild the
    // composite and each member as its own type.
    const QByteArray bytes = Stored([&](Archive& ar) { ar.WriteObject(composite.get()); });
    Archive ar(bytes, Archive::Mode::Load);
    // ReadObject hands over a raw pointer, and the unique_ptr takes ownership of it.
    std::unique_ptr<mcCompositeToolpath> read(ar.ReadObject<mcCompositeToolpath>());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetMemberCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const mcToolpath* a = composite->GetMember(i);
        const mcToolpath* b = read->GetMember(i);
        // The sizes must agree before memcmp, which would otherwise read past the end of the
        // shorter buffer.
        ASSERT_EQ(a->GetMoveByteCount(), b->GetMoveByteCount());
        EXPECT_EQ(0, std::memcmp(a->GetMoveData(), b->GetMoveData(), size_t(a->GetMoveByteCount())));
    }
    const std::vector<mcToolpathMove> before = Output(*composite), after = Output(*read);
    ASSERT_EQ(before.size(), after.size());
    // The unique_ptr in the lambda frees the object should a shortened archive be read without an
    // error.
    ExpectEveryTruncationFails(bytes,
                               [](Archive& a) { std::unique_ptr<SerialObject> o(a.ReadObject(nullptr)); });
}

TEST_F(CompositeTest, OtherVersionIsRefused) {
    auto composite = Composite();
    // The version and the count take four bytes each, so the byte at size - 8 is the low byte of
    // the version in the archive's little-endian order.
    QByteArray bytes = Stored([&](Archive& ar) { composite->Serialize(ar); });
    // An empty composite ends with its version word and a count of 0.
    bytes[bytes.size() - 8] = 2;
    mcCompositeToolpath read;
    Archive ar(bytes, Archive::Mode::Load);
    // Written out rather than left to EXPECT_THROW because the text of the exception is checked as
    // well as its type.
    try {
        read.Serialize(ar);
        FAIL() << "version 2 was read";
    } catch (const WrongVersionError& e) {
        EXPECT_STREQ(e.what(), "mcCompositeToolpath::Serialize - wrong version");
    }
}

TEST_F(CompositeTest, HugeMemberCountIsRefused) {
    auto composite = Composite();
    QByteArray bytes = Stored([&](Archive& ar) { composite->Serialize(ar); });
    // The largest positive 32-bit value, so a check for negative counts alone would let it
    // through. It overwrites the count of 0 in the last four bytes, with no member data behind it.
    // The read must end in ArchiveError; an allocation failure would not pass.
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
    mcCompositeToolpath read;
    Archive ar(bytes, Archive::Mode::Load);
    EXPECT_THROW(read.Serialize(ar), ArchiveError);
}

// A composite whose member refers back to the composite itself would own itself and be freed
// twice.
TEST_F(CompositeTest, MemberReferringBackToTheCompositeIsRefused) {
    auto composite = Composite();
    ASSERT_TRUE(composite->AddToolpath(Holes({gePoint3(10, 10, -5)})));
    QByteArray bytes = Stored([&](Archive& ar) { ar.WriteObject(composite.get()); });
    const qsizetype name = bytes.indexOf("mcDrillingToolpath");
    // indexOf gives -1 when the name is absent, so this also keeps the truncation below from
    // getting a negative length.
    ASSERT_GT(name, 6);
    // The member's new-class tag (FFFF, schema, name length) becomes a reference to object 2, the
    // composite (index 1 is its class).
    bytes.truncate(name - 6);
    // Two bytes, the size of the tag it replaces. The three 16-bit words before the name make up
    // the 6 bytes cut off.
    const uint16_t backReference = 2;
    bytes.append(reinterpret_cast<const char*>(&backReference), 2);
    Archive ar(bytes, Archive::Mode::Load);
    // The unique_ptr would own the result if the read wrongly succeeded; the test expects the
    // exception to come first.
    EXPECT_THROW(std::unique_ptr<SerialObject> o(ar.ReadObject(nullptr)), ArchiveError);
}

TEST_F(CompositeTest, NullMemberIsRefused) {
    auto composite = Composite();
    ASSERT_TRUE(composite->AddToolpath(Holes({gePoint3(10, 10, -5)})));
    QByteArray bytes = Stored([&](Archive& ar) { ar.WriteObject(composite.get()); });
    // The same cut as in the back-reference test, just before the member's tag.
    bytes.truncate(bytes.indexOf("mcDrillingToolpath") - 6);
    // A tag of 0 reads as a null object, which a composite refuses from an archive just as
    // AddToolpath refuses a null pointer.
    bytes.append(2, '\0');
    Archive ar(bytes, Archive::Mode::Load);
    EXPECT_THROW(std::unique_ptr<SerialObject> o(ar.ReadObject(nullptr)), ArchiveError);
}

TEST_F(CompositeTest, NestingBeyondTheLimitIsRefusedOnReading) {
    // Tries the limit itself and one level more, so a limit that is off by one in either direction
    // fails.
    for (int depth : {mcCompositeToolpath::kMaxNesting, mcCompositeToolpath::kMaxNesting + 1}) {
        std::unique_ptr<mcToolpath> inner = Holes({gePoint3(10, 10, -5)});
        // Wraps the drilling toolpath in depth composites, one inside the other. AddToolpath
        // accepts even the level beyond the limit; the refusal comes on reading.
        for (int i = 0; i < depth; ++i) {
            auto outer = Composite();
            ASSERT_TRUE(outer->AddToolpath(std::move(inner)));
            // The finished composite becomes the member of the next one, leaving a single owner
            // for the whole chain.
            inner = std::move(outer);
        }
        const QByteArray bytes = Stored([&](Archive& ar) { ar.WriteObject(inner.get()); });
        Archive ar(bytes, Archive::Mode::Load);
        if (depth <= mcCompositeToolpath::kMaxNesting) {
            std::unique_ptr<SerialObject> read(ar.ReadObject(nullptr));
            EXPECT_TRUE(read);
        } else {
            EXPECT_THROW(std::unique_ptr<SerialObject> read(ar.ReadObject(nullptr)), ArchiveError);
        }
    }
}

TEST_F(CompositeTest, FlattenReplacesNestedCompositesByTheirMembers) {
    auto composite = Composite();
    ASSERT_TRUE(composite->AddToolpath(Holes({gePoint3(10, 10, -5)})));
    ASSERT_TRUE(composite->AddToolpath(TwoMembers()));
    composite->FlattenNested();
    // One plain member and a nested pair give 1 + 2 = 3; the nested composite itself is gone.
    ASSERT_EQ(composite->GetMemberCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dynamic_cast<const mcCompositeToolpath*>(composite->GetMember(i)), nullptr);
}

TEST_F(CompositeTest, OrderingKeepsEveryMemberAndChainsStarts) {
    auto composite = Composite();
    for (double x : {90.0, 10.0, 50.0})
        ASSERT_TRUE(composite->AddToolpath(Holes({gePoint3(x, 10, -5)})));
    ASSERT_TRUE(composite->OrderToolpaths(nullptr, true));
    ASSERT_EQ(composite->GetMemberCount(), 3);
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i)
        xs.push_back(composite->GetMember(i)->GetFirstCutPoint().x);
    // Sorted before comparing, so the test asks only that no member is lost or doubled and does
    // not depend on the order chosen.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{10.0f, 50.0f, 90.0f}));
    // Homes set while adding fit the old order 90, 10, 50, so the ordering has to chain them
    // again: each member must start at the end of the one now before it.
    for (int i = 1; i < 3; ++i) {
        const mcMovePoint end = composite->GetMember(i - 1)->GetEndPoint();
        EXPECT_EQ(composite->GetMember(i)->GetPosData().HomeX, end.x);
    }
}

// keepGoing is asked while thousands of members are measured and ordered: told to stop, the
// ordering fails and the members keep their order; left to go on, it orders them as without it.
TEST_F(CompositeTest, KeepGoingStopsTheOrderingOfManyMembers) {
    constexpr int kMembers = 2500;
    auto build = [] {
        auto composite = Composite();
        // 37 and 2500 share no factor, so the products taken modulo 2500 give every X from 0 to
        // 2499 once, in scattered order: 0, 37, 74 and, at i = 68, 2516 - 2500 = 16. With no two
        // members alike, a list of first X values identifies the order exactly.
        for (int i = 0; i < kMembers; ++i)
            composite->AddToolpath(Holes({gePoint3(double((i * 37) % kMembers), 10, -5)}));
        return composite;
    };
    auto firstXs = [](const mcCompositeToolpath& composite) {
        std::vector<float> xs;
        for (int i = 0; i < composite.GetMemberCount(); ++i)
            xs.push_back(composite.GetMember(i)->GetFirstCutPoint().x);
        return xs;
    };
    auto plain = build();
    ASSERT_TRUE(plain->OrderToolpaths(nullptr, false));
    // Counts the questions of a full run; the loop at the end uses this number to stop at the very
    // last one.
    int asked = 0;
    auto going = build();
    ASSERT_TRUE(going->OrderToolpaths(nullptr, false, [&asked] {
        ++asked;
        return true;
    }));
    EXPECT_EQ(firstXs(*going), firstXs(*plain));
    EXPECT_GE(asked, kMembers / int(mcCompositeToolpath::kMembersBetweenChecks)) << "asked while measuring";

    // Stops at the first question and at the last. The callback answers true while its count is
    // below stopAt, so with 1 the first answer is already false, and with asked only the final one
    // is.
    for (int stopAt : {1, asked}) {
        auto stopped = build();
        const std::vector<float> before = firstXs(*stopped);
        int answers = 0;
        EXPECT_FALSE(stopped->OrderToolpaths(nullptr, false, [&] { return ++answers < stopAt; })) << stopAt;
        // Once told to stop, the ordering does not ask again.
        EXPECT_EQ(answers, stopAt);
        // Even a stop at the last question, with nearly all the work done, must leave the members
        // untouched.
        EXPECT_EQ(firstXs(*stopped), before) << "the order stands";
    }
}

// ---- One cursor through the members --------------------------------------------------------------

namespace {
using State = mcToolpathOutputState;

// As Composite, but with a tool, for the tests that build an output state from the composite
// itself.
std::unique_ptr<mcCompositeToolpath> CompositeWithTool() {
    return std::make_unique<mcCompositeToolpath>(
        QStringLiteral("Pocket 1"), std::make_unique<mcEndMillTool>(TestTool()), TestPosition(), nullptr);
}

// Steps the whole toolpath with one cursor in the mode; the moves each call output.
std::vector<size_t> StepThrough(mcToolpath& toolpath, int32_t mode, MoveRecorder& recorder, State& state) {
    // The mode decides how much a single call outputs before it returns; the state carries the
    // place from one call to the next.
    state.runMode = mode;
    std::vector<size_t> perCall;
    // The cap of 100 calls turns a cursor that never finishes into a failed test instead of an
    // endless loop.
    for (int guard = 0; guard < 100 && state.status != State::kFinished; ++guard) {
        const size_t before = recorder.moves.size();
        EXPECT_TRUE(toolpath.OutputMoves(&recorder, &state));
        perCall.push_back(recorder.moves.size() - before);
    }
    return perCall;
}

// Cursor tests on a composite inside a composite. Member positions are kept by depth: index 0 is
// the place in the outer composite, index 1 the place in the nested one.
class CompositeCursorTest : public CompositeTest {
protected:
    // Holes at x 10 and 20, then a composite of holes at x 60..70 and at x 90.
    static std::unique_ptr<mcCompositeToolpath> NestedMembers() {
        auto composite = CompositeWithTool();
        EXPECT_TRUE(composite->AddToolpath(Holes({gePoint3(10, 10, -5), gePoint3(20, 10, -5)})));
        auto inner = CompositeWithTool();
        EXPECT_TRUE(inner->AddToolpath(Holes({gePoint3(60, 30, -8), gePoint3(70, 30, -8)})));
        EXPECT_TRUE(inner->AddToolpath(Holes({gePoint3(90, 30, -8)})));
        EXPECT_TRUE(composite->AddToolpath(std::move(inner)));
        return composite;
    }
};
} // namespace

TEST_F(CompositeCursorTest, OneCursorRunsThroughEveryMemberInEachMode) {
    auto composite = NestedMembers();
    // The reference is a run without a cursor. Every mode must add up to these same moves, and
    // only their split over the calls may differ.
    const std::vector<mcToolpathMove> expected = Output(*composite);
    ASSERT_FALSE(expected.empty());
    for (const int32_t mode : {State::kRunToEnd, State::kRunOneCut, State::kRunStepBudget}) {
        SCOPED_TRACE(mode);
        MoveRecorder recorder;
        // A new state for each mode, since a finished one can't be stepped again.
        State state(composite.get(), &recorder, utJobContext::InUnits(true), GetAppMaterialBlock());
        ASSERT_FALSE(state.HasFailed());
        const std::vector<size_t> perCall = StepThrough(*composite, mode, recorder, state);
        EXPECT_EQ(state.status, State::kFinished);
        ASSERT_EQ(recorder.moves.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(SameMove(recorder.moves[i], expected[i])) << "move " << i;
        // Running to the end takes one call, crossing from member to member and into the nested
        // composite without a pause.
        if (mode == State::kRunToEnd) {
            EXPECT_EQ(perCall.size(), 1u);
        }
        if (mode == State::kRunStepBudget) {
            for (const size_t moves : perCall)
                EXPECT_LE(moves, 1u) << "one move per step, members or not";
        }
        // The outer composite has two members, at 0 and 1, so a finished cursor stands at 2.
        EXPECT_EQ(state.memberPositions[0], 2) << "past the last member";
    }
}

TEST_F(CompositeCursorTest, SteppingReturnsAfterEachMemberAndKeepsPositionsPerDepth) {
    auto composite = NestedMembers();
    MoveRecorder recorder;
    State state(composite.get(), &recorder, utJobContext::InUnits(true), GetAppMaterialBlock());
    state.runMode = State::kRunOneCut;
    // The first member's first hole, then its second: each call stops after one cut.
    ASSERT_TRUE(composite->OutputMoves(&recorder, &state));
    // The first member has two holes, so after one cut the cursor pauses with its outer position
    // still 0.
    EXPECT_EQ(state.status, State::kPaused);
    EXPECT_EQ(state.memberPositions[0], 0);
    int calls = 1;
    // Steps until the outer position moves on. The call limit ends the loop if it never does, and
    // the count carries over into the next loop, whose limit of 40 covers both.
    while (state.memberPositions[0] == 0 && calls < 20) {
        ASSERT_TRUE(composite->OutputMoves(&recorder, &state));
        ++calls;
    }
    EXPECT_EQ(state.status, State::kPaused) << "the second member remains";
    EXPECT_EQ(state.memberPositions[1], 0) << "the nested composite has not begun";
    // Remembered to show below that the nested composite added moves of its own.
    const size_t afterFirst = recorder.moves.size();
    // Into the nested composite: its first member, then the move onto its second.
    while (state.memberPositions[1] == 0 && calls < 40) {
        ASSERT_TRUE(composite->OutputMoves(&recorder, &state));
        ++calls;
    }
    // Moving on within the nested composite changes only the position at depth 1; the outer one
    // stays on its second member.
    EXPECT_EQ(state.memberPositions[0], 1) << "still inside the nested composite";
    EXPECT_EQ(state.memberPositions[1], 1);
    EXPECT_GT(recorder.moves.size(), afterFirst);
    EXPECT_EQ(state.status, State::kPaused);
    // The depth rises only during a call. Left above 0, it would make the next call take the outer
    // composite for a nested one and use the wrong position.
    EXPECT_EQ(state.memberDepth, 0) << "every call leaves at the top";
}

TEST_F(CompositeCursorTest, AFailedCursorOutputsNothing) {
    auto composite = NestedMembers();
    MoveRecorder recorder;
    // A state built without an output has failed from the start. The call below passes a working
    // recorder, but the failed state decides: it returns false and nothing is recorded.
    State state(composite.get(), nullptr, utJobContext::InUnits(true), GetAppMaterialBlock());
    EXPECT_FALSE(composite->OutputMoves(&recorder, &state));
    EXPECT_TRUE(recorder.moves.empty());
}

} // namespace mcCompositeToolpathTest
