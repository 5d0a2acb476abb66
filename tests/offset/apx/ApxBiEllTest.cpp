/*
 * Builds bi-ellipses from two end nodes, each a position with a tangent, and checks which parts
 * result. Depending on the tangents there are no parts (a straight piece), one arc, or two arcs
 * meeting at a joint. The later tests rely on that split: hits, moved ends and corner transitions
 * are handled by the part concerned, while a straight one is bounded by shifted copies of its
 * line.
 */
#include "offset/apx/ApxBiEll.h"
#include "offset/apx/ApxSeg.h"

#include "ApxElemTestNodes.h"

#include <gtest/gtest.h>

namespace ApxBiEllTest {

using namespace apx;
using apxtest::node;

TEST(ApxBiEll, EndConditionsDecideTheParts) {
    struct {
        const char* name;
        Vec2 p0, t0, p1, t1;
        bool straight;
        int parts;
    } const cases[] = {
        {"StraightAhead", {0, 0}, {1, 0}, {3, 0}, {1, 0}, true, 0},
        {"WithinTwoDegrees", {0, 0}, {1, 0.02}, {3, 0}, {1, -0.02}, true, 0},
        {"StraightBehind", {0, 0}, {1, 0}, {-3, 0}, {1, 0}, false, 2},
        {"CShape", {0, 0}, {1, 0}, {3, 2}, {0, 1}, false, 1},
        {"SShape", {0, 0}, {1, 1}, {4, 0}, {1, 1}, false, 2},
    };
    // The turns from start tangent to chord and from chord to end tangent decide: both go left in
    // the C shape, so one arc does, while the S shape turns right and then left and needs two. A
    // tangent of slope 0.02 is about 1.15 degrees off and still counts as straight.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApxBiEll e(node(c.p0, c.t0), node(c.p1, c.t1), 0.0);
        EXPECT_EQ(e.straight(), c.straight);
        EXPECT_EQ((e.firstPart() ? 1 : 0) + (e.secondPart() ? 1 : 0), c.parts);
        EXPECT_EQ(e.kind(), kKindBiEll);
    }
}

TEST(ApxBiEll, SShapeJoinsTwoArcsOnThePerpendicularBisector) {
    ApxBiEll e(node({0, 0}, {1, 1}), node({4, 0}, {1, 1}), 0.0);
    ASSERT_TRUE(e.firstPart() && e.secondPart());
    const Vec2 j = e.firstPart()->endPos();
    EXPECT_EQ(j, e.secondPart()->startPos());
    // Equal distance to both ends puts the joint on x = 2, so the first arc has to cross the line
    // at x = 1 tested below.
    EXPECT_NEAR(distance(j, {0, 0}), distance(j, {4, 0}), 1e-12);
    EXPECT_TRUE(e.isValid(false));
    // Up and to the right, then back down through the joint: right turn first, left turn second.
    EXPECT_FALSE(e.firstPart()->anticlockwise());
    EXPECT_TRUE(e.secondPart()->anticlockwise());
    EXPECT_TRUE(e.hitsPiece(BandPiece::makeLine(nullptr, {1, -3}, {1, 3})));
    EXPECT_FALSE(e.hitsPiece(BandPiece::makeLine(nullptr, {-1, -3}, {-1, 3})));
}

TEST(ApxBiEll, StraightBiEllipseBoundsInputWithStraightCopies) {
    ApxBiEll e(node({0, 0}, {1, 0}), node({4, 0}, {1, 0}), 0.0);
    ASSERT_TRUE(e.isValid(false));
    e.setOffsets(0.5, -0.5);
    EXPECT_TRUE(e.keepsSegment({1, 0.4}, {3, -0.4}));
    // One end outside the offset of 0.5 is enough to refuse the segment.
    EXPECT_FALSE(e.keepsSegment({1, 0.6}, {3, -0.4}));
}

TEST(ApxBiEll, MovedEndNodesReachTheirParts) {
    ApxBiEll e(node({0, 0}, {1, 1}), node({4, 0}, {1, 1}), 0.0);
    e.setEndNode(node({3.9, -0.1}, {1, 1}));
    EXPECT_EQ(e.secondPart()->endPos(), Vec2(3.9, -0.1));
    e.setStartNode(node({0.1, 0.1}, {1, 1}));
    EXPECT_EQ(e.firstPart()->startPos(), Vec2(0.1, 0.1));
}

TEST(ApxBiEll, TransitionUsesThePartAtTheCorner) {
    ApxSeg s(node({-4, 0}, {1, 0}), node({0, 0}, {1, 0}), 0.0);
    // Leaves the corner upwards and turns right about (1, 0) with radius 1, so a transition ending
    // on it lies at distance 1 from that centre.
    ApxBiEll n(node({0, 0}, {0, 1}), node({1, 1}, {1, 0}), 0.0); // one clockwise part
    ASSERT_TRUE(n.firstPart());
    auto t = ApxBiEll::buildTransition(s, n, 0.25, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind(), kKindEll);
    EXPECT_NEAR(distance(t->endPos(), {1, 0}), 1.0, 1e-9);
    // With a plain segment as neighbour there is no arc part to use, and the transition is a
    // bi-ellipse.
    ApxSeg n2(node({0, 0}, {0, 1}), node({0, 4}, {0, 1}), 0.0);
    auto t2 = ApxBiEll::buildTransition(s, n2, 0.5, true);
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2->kind(), kKindBiEll);
}

} // namespace ApxBiEllTest
