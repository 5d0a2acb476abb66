// The searches of the approximator over a node chain, with an element test that accepts ranges of
// at most a given number of steps, so the trial sequence is known exactly.
#include "offset/apx/Approximator.h"

#include "ApxTestCurves.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ApproximatorSearchTest {

using namespace apx;
using namespace apxtest;

namespace {

// Accepts a range solely by its length in nodes and logs each attempt, so a test can compare the
// exact order of trials with a hand-written list. Nodes are told apart by position, so no two
// nodes of the chain may share coordinates.
class RecordingApproximator : public Approximator<ApxSeg> {
public:
    RecordingApproximator(ApxCurve& c, std::size_t maxSpan)
        : Approximator<ApxSeg>(c, 1, false, 0.0), m_maxSpan(maxSpan) {
        // A snapshot taken at construction: a test that alters the node chain has to do so before
        // it builds the approximator.
        for (const ApxNode& n : *c.m_anodes)
            m_index.push_back(n.pos);
    }

    struct Trial {
        std::size_t s, e;
        bool boundaryEnds;
        friend bool operator==(const Trial&, const Trial&) = default;
    };
    std::vector<Trial> trials;

protected:
    std::unique_ptr<ApxElem> createElement(const ApxNode& start, const ApxNode& end, bool,
                                           bool boundaryEnds) override {
        const std::size_t s = indexOf(start.pos);
        std::size_t e = indexOf(end.pos);
        // On a closed chain the last range ends on a copy of node 0, which the lookup reports as
        // 0. With 4 nodes the step from node 3 becomes {3, 4}, span 1; left at 0, the unsigned e -
        // s would wrap to a huge value and the range would be refused.
        if (e == 0 && s != 0)
            e = m_index.size(); // the closing copy of the first node
        // Logged before the length check, so refused ranges appear in the sequence too.
        trials.push_back({s, e, boundaryEnds});
        if (e - s > m_maxSpan)
            return nullptr;
        return std::make_unique<ApxSeg>(start, end, 0.0);
    }

private:
    std::size_t indexOf(const Vec2& p) const {
        for (std::size_t i = 0; i < m_index.size(); ++i)
            if (m_index[i] == p)
                return i;
        return m_index.size() + 1;
    }

    std::size_t m_maxSpan;
    std::vector<Vec2> m_index;
};

// Needs at least two points, since the spacing divides by points - 1. Odd points sit 0.001 higher,
// a zigzag well inside the band of 0.01 to either side.
std::unique_ptr<ApxCurve> straightChain(int points) {
    std::vector<Vec2> pts;
    for (int i = 0; i < points; ++i)
        pts.push_back({0.1 + 0.8 * i / (points - 1), 0.5 + (i % 2 ? 0.001 : 0.0)});
    auto c = makeCurve(pts, false, 0.01, -0.01);
    EXPECT_TRUE(buildBand(*c));
    return c;
}

// Translates element ends back to node indices by exact position; a position that is no node comes
// out as the node count.
std::vector<std::pair<std::size_t, std::size_t>> spans(const ApxElemList& list, const ApxCurve& c) {
    std::vector<Vec2> nodes;
    for (const ApxNode& n : *c.m_anodes)
        nodes.push_back(n.pos);
    auto index = [&](const Vec2& p) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == p)
                return i;
        return nodes.size();
    };
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& e : list)
        out.emplace_back(index(e->startPos()), index(e->endPos()));
    return out;
}

using T = RecordingApproximator::Trial;

} // namespace

// The limit of 100 refuses nothing, so the step doubles through 1, 2, 4 and 8; the next, 16, would
// pass the end and is cut to node 11.
TEST(ApproximatorSearch, DoublingTriesEndsAtPowersOfTwoClampedToTheLastNode) {
    auto c = straightChain(12); // nodes 0..11
    ASSERT_EQ(c->m_anodes->size(), 12u);
    RecordingApproximator a(*c, 100);
    auto list = a.approximateDoubling(true);
    const std::vector<T> expected = {{0, 1, true}, {0, 2, true}, {0, 4, true}, {0, 8, true}, {0, 11, true}};
    EXPECT_EQ(a.trials, expected);
    ASSERT_EQ(list->size(), 1u);
}

// The flag is false just for the bisection trials. In the second range the steps 1, 2 and 4 give
// 7, 8 and 10, and step 8 would reach 14, hence the clamp to 11, a span of 5.
TEST(ApproximatorSearch, BisectionRefinesBetweenTheLastSuccessAndTheFailure) {
    auto c = straightChain(12);
    RecordingApproximator a(*c, 6);
    auto list = a.approximateDoublingBisection(true);
    // From 0: 1, 2, 4 succeed, 8 fails; bisection tries 6 (ok) and 7 (fails), so the range ends at 6.
    // From 6: 7, 8, 10 succeed, the clamped 11 too.
    const std::vector<T> expected = {{0, 1, true},  {0, 2, true}, {0, 4, true}, {0, 8, true},  {0, 6, false},
                                     {0, 7, false}, {6, 7, true}, {6, 8, true}, {6, 10, true}, {6, 11, true}};
    EXPECT_EQ(a.trials, expected);
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{0, 6}, {6, 11}};
    EXPECT_EQ(spans(*list, *c), want);
}

// From 0 the trial at 8 is refused and 4 kept. From 4 the ends 5, 6 and 8 pass, but the clamped 11
// spans 7 and is refused. From 8 the end is reached. That makes three elements where bisection
// needs two.
TEST(ApproximatorSearch, DoublingWithoutBisectionKeepsTheLastDoubledEnd) {
    auto c = straightChain(12);
    RecordingApproximator a(*c, 6);
    auto list = a.approximateDoubling(true);
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{0, 4}, {4, 8}, {8, 11}};
    EXPECT_EQ(spans(*list, *c), want);
}

// Each step is tried once and refused, yet the list still holds an element for it: the search
// bridges a single step itself, so the chain has no gap.
TEST(ApproximatorSearch, FailureAtTheFirstTrialGivesTheFallbackSegment) {
    auto c = straightChain(4);
    RecordingApproximator a(*c, 0);
    auto list = a.approximateDoublingBisection(true);
    const std::vector<T> expected = {{0, 1, true}, {1, 2, true}, {2, 3, true}};
    EXPECT_EQ(a.trials, expected); // no bisection after a first failure
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{0, 1}, {1, 2}, {2, 3}};
    EXPECT_EQ(spans(*list, *c), want);
}

// The end at 4 spans four steps and is refused, so the element stops at 3 and the search restarts
// from there.
TEST(ApproximatorSearch, GreedyExtendsOneNodeAtATime) {
    auto c = straightChain(6);
    RecordingApproximator a(*c, 3);
    auto list = a.approximateGreedy(true);
    const std::vector<T> expected = {{0, 1, true}, {0, 2, true}, {0, 3, true},
                                     {0, 4, true}, {3, 4, true}, {3, 5, true}};
    EXPECT_EQ(a.trials, expected);
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{0, 3}, {3, 5}};
    EXPECT_EQ(spans(*list, *c), want);
}

TEST(ApproximatorSearch, FewerThanTwoNodesGiveAnEmptyList) {
    auto c = straightChain(4);
    c->m_anodes->resize(1);
    RecordingApproximator a(*c, 10);
    EXPECT_TRUE(a.approximateDoublingBisection(true)->empty());
    EXPECT_TRUE(a.approximateGreedy(true)->empty());
}

TEST(ApproximatorSearch, PointPieceOnTheUpperSideMustLieLeftOfASegment) {
    // Three collinear nodes; the upper boundary is a single point piece.  A segment over all three is
    // accepted only when the point lies strictly left of it; otherwise two untested steps remain.
    for (double py : {0.6, 0.4}) {
        SCOPED_TRACE(py);
        auto c = makeCurve({{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}}, false, 0.01, -0.01);
        ASSERT_TRUE(buildBand(*c));
        c->m_upper.clear();
        c->m_upper.push_back(BandPiece::makePoint(nullptr, {0.5, py}));
        // Clearing the list invalidated the positions the nodes held in it, so they are set again
        // once the new piece is in place.
        for (ApxNode& n : *c->m_anodes)
            n.upper = c->m_upper.end();
        ASSERT_TRUE(c->approximate(ApproximatorBase::kDoublingBisection, false, kKindSeg, 1, false));
        // The chain runs towards positive x, so left means above: the point at y 0.6 allows one
        // segment, the one at 0.4 forces two.
        EXPECT_EQ(c->m_elems->size(), py > 0.5 ? 1u : 2u);
    }
}

namespace {

// Records the pieces it is asked about, by their start's x, and never hits.
class PieceRecorder : public ApxElem {
public:
    PieceRecorder() : ApxElem(ApxNode{}, ApxNode{}, kKindSeg) {}
    bool isValid(bool) const override { return true; }
    bool hitsPiece(const BandPiece& piece) const override {
        asked.push_back(static_cast<int>(piece.start.x));
        return false;
    }
    mutable std::vector<int> asked;
};

// Piece i starts at x = i, so the recorder can read a piece's index from its start.
BandList numberedPieces(int count) {
    BandList list;
    for (int i = 0; i < count; ++i)
        list.push_back(BandPiece::makeLine(nullptr, {double(i), 0}, {double(i + 1), 0}));
    return list;
}

} // namespace

// The range asked about is half open, from three before the start up to but excluding three after
// the end: 4 to 6 gives 1 to 8. The list end counts as a position of its own when wrapping, so
// three steps on from it lead to 2 and the last piece asked is 1.
TEST(ApproximatorSearch, PieceRangesWidenByThreeEachWayAndWrap) {
    auto c = straightChain(4);
    RecordingApproximator a(*c, 10);
    BandList list = numberedPieces(10);
    auto at = [&](int i) { return std::next(list.begin(), i); };
    struct {
        const char* name;
        BandPos from, to;
        std::vector<int> asked;
    } const cases[] = {
        {"Inner", at(4), at(6), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"WrapsBackOverTheStart", at(1), at(2), {8, 9, 0, 1, 2, 3, 4}},
        {"EndsAtTheListEnd", at(8), list.end(), {5, 6, 7, 8, 9, 0, 1}},
        {"SinglePosition", at(5), at(5), {2, 3, 4, 5, 6, 7}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        PieceRecorder r;
        EXPECT_FALSE(a.hitsPieces(r, cs.from, cs.to, list));
        EXPECT_EQ(r.asked, cs.asked);
    }
    // A point piece is not put to the element, and the widened walk must still come to an end in a
    // list of one piece.
    BandList point{BandPiece::makePoint(nullptr, {3, 3})};
    PieceRecorder r;
    EXPECT_FALSE(a.hitsPieces(r, point.begin(), point.end(), point));
    EXPECT_TRUE(r.asked.empty());
}

} // namespace ApproximatorSearchTest
