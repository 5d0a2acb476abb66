/*
 * Tests the straight element: which end points it accepts, which band pieces it hits, and how its
 * offset copies limit the input. Nodes come from the shared helper, and the pieces are built by
 * hand with a null first argument.
 */
#include "offset/apx/ApxSeg.h"

#include "ApxElemTestNodes.h"

#include <gtest/gtest.h>

namespace ApxSegTest {

using namespace apx;
using apxtest::node;

TEST(ApxSeg, StartTestAcceptsEndsInsideTheBoundarySector) {
    BandList upper{BandPiece::makeLine(nullptr, {0, 1}, {5, 1})};
    BandList lower{BandPiece::makeLine(nullptr, {0, -1}, {5, -1})};
    ApxNode start = node({0, 0}, {1, 0});
    // The node holds iterators into the two lists, so both lists must outlive its use. The
    // boundary starts (0, 1) and (0, -1) lie straight above and below the node, which makes the
    // accepted sector x >= 0, rays included. Passing true to isValid skips this test.
    start.upper = upper.begin();
    start.lower = lower.begin();
    struct {
        const char* name;
        Vec2 end;
        bool valid;
    } const cases[] = {
        {"Ahead", {3, 0}, true},       {"AheadUp", {3, 2}, true},     {"OnUpperRay", {0, 4}, true},
        {"OnLowerRay", {0, -4}, true}, {"Backwards", {-3, 0}, false}, {"BackUp", {-1, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApxSeg s(start, node(c.end, {1, 0}), 0.0);
        EXPECT_EQ(s.isValid(false), c.valid);
        EXPECT_TRUE(s.isValid(true));
    }
}

// Touching at an end point counts as a hit. The polyline crosses the segment at (2, 0) and the
// point lies on it, yet both give false because of their kind.
TEST(ApxSeg, HitsLineAndArcPiecesOnly) {
    ApxSeg s(node({0, 0}, {1, 0}), node({4, 0}, {1, 0}), 0.7);
    EXPECT_EQ(s.kind(), kKindSeg);
    struct {
        const char* name;
        BandPiece piece;
        bool hit;
    } const cases[] = {
        {"CrossingLine", BandPiece::makeLine(nullptr, {2, -1}, {2, 1}), true},
        {"TouchingLine", BandPiece::makeLine(nullptr, {4, 0}, {5, 1}), true},
        {"MissingLine", BandPiece::makeLine(nullptr, {2, 0.5}, {3, 1}), false},
        {"CrossingArc", BandPiece::makeArc(nullptr, {3, -1}, {3, 1}, {2, 0}, true), true},
        {"MissingArc", BandPiece::makeArc(nullptr, {1, 1}, {3, 1}, {2, 2}, true), false},
        {"Polyline", BandPiece::makePolyline(nullptr, {2, -1}, {2, 1}, {}), false},
        {"Point", BandPiece::makePoint(nullptr, {2, 0}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.hitsPiece(c.piece), c.hit);
    }
}

TEST(ApxSeg, CopiesRunAlongsideAndBoundTheInput) {
    ApxSeg s(node({0, 0}, {1, 0}), node({0, 4}, {0, 1}), 0.0);
    s.setOffsets(0.5, -0.25);
    // Left of travel up the y axis is -x.
    EXPECT_EQ(s.upperStart(), Vec2(-0.5, 0));
    EXPECT_EQ(s.upperEnd(), Vec2(-0.5, 4));
    EXPECT_EQ(s.lowerStart(), Vec2(0.25, 0));
    // The copies enclose x from -0.5 to 0.25. One end outside is enough to fail: -0.6 breaks the
    // upper limit and 0.3 the lower one.
    EXPECT_TRUE(s.keepsSegment({-0.4, 1}, {0.2, 3}));
    EXPECT_FALSE(s.keepsSegment({-0.6, 1}, {0.2, 3}));
    EXPECT_FALSE(s.keepsSegment({0, 1}, {0.3, 3}));
}

} // namespace ApxSegTest
