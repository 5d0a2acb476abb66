/*
 * Checks the tolerance band laid around a polyline: its upper boundary on the left, its lower
 * boundary on the right, and the nodes placed between them. makeCurve cleans the points, then
 * buildBand fills the boundary lists, the parts attached to the points and the node list, so each
 * test first asserts that it succeeded before reading them. Boundaries and nodes are compared with
 * the input polyline by distance and by an inside test. Further tests cover node smoothing,
 * replacing arcs by polylines, point cleaning and copying.
 */
#include "ApxTestCurves.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/TPart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ApxCurveBandTest {

using namespace apx;
using namespace apxtest;

namespace {

struct BandCase {
    const char* name;
    std::vector<Vec2> points;
    bool closed;
    // Signed offsets from the curve, positive to the left of the direction of travel; dr has to be
    // less than dl.
    double dl, dr;
};

std::vector<BandCase> bandCases() {
    return {
        {"circle samples", circlePoints(64, 0.4), true, 0.02, -0.02},
        {"circle samples, coarse and wide", circlePoints(12, 0.4), true, 0.05, -0.03},
        {"clockwise circle",
         [] {
             // Reversing the points turns left turns into right turns, so the corners open towards
             // the other side of the band.
             auto v = circlePoints(48, 0.3);
             std::reverse(v.begin(), v.end());
             return v;
         }(),
         true, 0.02, -0.02},
        {"sine", sinePoints(100), false, 0.02, -0.02},
        {"sine, asymmetric band", sinePoints(60), false, 0.03, -0.005},
        {"spiral", spiralPoints(200), false, 0.01, -0.01},
    };
}

double polylineDistance(const ApxCurve& c, const Vec2& x) {
    std::vector<Vec2> pts;
    // The list ends in a marker node for which isEnd() holds, not in a null pointer.
    for (const ApxPoint* p = c.points().first(); !p->isEnd(); p = p->next)
        pts.push_back(p->pos);
    return edgeDistance(pts, x, c.m_closed);
}

} // namespace

TEST(ApxCurveBand, EveryInputPointLiesInsideItsBand) {
    for (const BandCase& bc : bandCases()) {
        SCOPED_TRACE(bc.name);
        auto c = makeCurve(bc.points, bc.closed, bc.dl, bc.dr);
        ASSERT_TRUE(buildBand(*c));
        ASSERT_FALSE(c->m_upper.empty());
        ASSERT_FALSE(c->m_lower.empty());
        const BandOutline band(*c);
        for (const ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next) {
            // An inside test is undecided for points on the outline itself, so the two ends of an
            // open curve are checked by their distance to it instead.
            const bool openEnd = !c->m_closed && (p == c->points().first() || p == c->points().last());
            if (openEnd) {
                // An open curve's end point lies on the cap between the two boundaries.
                EXPECT_LT(edgeDistance(band.outline, p->pos, true), 1e-9);
            } else {
                EXPECT_TRUE(band.inside(p->pos)) << "point " << p->pos.x << ", " << p->pos.y;
            }
        }
    }
}

TEST(ApxCurveBand, NodesRunInsideTheBandAndBoundariesStayWithinTheOffsets) {
    for (const BandCase& bc : bandCases()) {
        SCOPED_TRACE(bc.name);
        auto c = makeCurve(bc.points, bc.closed, bc.dl, bc.dr);
        ASSERT_TRUE(buildBand(*c));
        ASSERT_TRUE(c->m_anodes);
        // A corner may receive several nodes, so the count can exceed the number of points but not
        // fall below it.
        ASSERT_GE(c->m_anodes->size(), c->points().size());
        const BandOutline band(*c);
        const ApxNode* firstNode = &c->m_anodes->front();
        const ApxNode* lastNode = &c->m_anodes->back();
        for (const ApxNode& n : *c->m_anodes) {
            EXPECT_GE(n.offset, c->m_dr - 1e-12);
            EXPECT_LE(n.offset, c->m_dl + 1e-12);
            EXPECT_NEAR(n.dir.length(), 1.0, 1e-9);
            // The offset is the signed distance from the node's own input point, so its size must
            // equal the actual distance.
            EXPECT_NEAR(distance(n.pos, n.point->pos), std::fabs(n.offset), 1e-9);
            // The end nodes of an open curve are left out because they sit on the cap.
            if (c->m_closed || (&n != firstNode && &n != lastNode)) {
                EXPECT_TRUE(band.inside(n.pos)) << "node " << n.pos.x << ", " << n.pos.y;
            }
        }
        // The upper boundary may be up to dl away and the lower up to -dr. With 0.03 and -0.005
        // the common bound is 0.03, so this does not test the narrower side tightly.
        const double reach = std::max(c->m_dl, -c->m_dr);
        for (const BandList* list : {&c->m_upper, &c->m_lower}) {
            for (const Vec2& v : flatten(*list))
                EXPECT_LE(polylineDistance(*c, v), reach + 1e-9);
        }
    }
}

TEST(ApxCurveBand, OneSidedBandGivesOneSegmentPartPerPointAndNodesOnThatSide) {
    // Anticlockwise circle, band wholly inside it (to the left).
    auto c = makeCurve(circlePoints(40, 0.4), true, 0.03, 0.01);
    ASSERT_TRUE(buildBand(*c));
    // Offsets from 0.01 to 0.03 leave out 0, the curve itself, so parts exist on the left only and
    // the input points fall outside the band.
    for (const ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next) {
        EXPECT_TRUE(p->leftPart != nullptr);
        EXPECT_TRUE(p->rightPart == nullptr);
        EXPECT_FALSE(insideBand(*c, p->pos)); // the curve itself lies outside a one-sided band
    }
    for (const ApxNode& n : *c->m_anodes) {
        EXPECT_GE(n.offset, 0.01 - 1e-9);
        EXPECT_LE(n.offset, 0.03 + 1e-9);
        EXPECT_GT(n.refOffset, 0.0);
        EXPECT_TRUE(insideBand(*c, n.pos));
    }
}

TEST(ApxCurveBand, ZeroUpperOffsetMakesTheUpperBoundaryThePolylineItself) {
    auto c = makeCurve(sinePoints(20), false, 0.0, -0.02);
    ASSERT_TRUE(buildBand(*c));
    // An open polyline of n points has n - 1 edges, and each must appear as one piece with nothing
    // inserted at the corners.
    ASSERT_EQ(c->m_upper.size(), c->points().size() - 1);
    const ApxPoint* p = c->points().first();
    for (const BandPiece& piece : c->m_upper) {
        EXPECT_EQ(piece.kind, BandPiece::Line);
        // Exact equality is intended: with an offset of 0 the pieces have to reuse the input
        // positions without rounding. The walk also proves that the pieces follow the order of the
        // points.
        EXPECT_EQ(piece.start, p->pos);
        EXPECT_EQ(piece.end, p->next->pos);
        p = p->next;
    }
}

TEST(ApxCurveBand, StraightPolylineHasNoVertexPartsAndOneMiddleNodePerPoint) {
    auto c = makeCurve({{0, 0}, {0.25, 0}, {0.5, 0}, {1, 0}}, false, 0.03, -0.01);
    ASSERT_TRUE(buildBand(*c));
    for (const ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next)
        EXPECT_TRUE(p->vertexPart == nullptr);
    ASSERT_EQ(c->m_anodes->size(), 4u);
    for (const ApxNode& n : *c->m_anodes) {
        // The middle of the band is (0.03 - 0.01) / 2 = 0.01, and left of a path along +x means
        // +y.
        EXPECT_NEAR(n.offset, 0.01, 1e-12);
        EXPECT_NEAR(n.pos.y, 0.01, 1e-12);
    }
}

TEST(ApxCurveBand, RightTurnWithTheMiddleOnTheLeftGetsThreeNodesOnAnArc) {
    // Right turn at (0.5, 0); the band's middle lies 0.01 to the left, the outer side of the corner.
    auto c = makeCurve({{0, 0}, {0.5, 0}, {0.5, -0.5}}, false, 0.03, -0.01);
    ASSERT_TRUE(buildBand(*c));
    const ApxPoint* corner = c->points().first()->next;
    int atCorner = 0;
    for (const ApxNode& n : *c->m_anodes) {
        // Nodes keep a pointer to the input point they belong to, which is how the ones made for
        // the corner are picked out.
        if (n.point != corner)
            continue;
        ++atCorner;
        EXPECT_NEAR(distance(n.pos, corner->pos), 0.01, 1e-12);
        EXPECT_NEAR(n.offset, 0.01, 1e-12);
    }
    EXPECT_EQ(atCorner, 3);
    // The upper list turns round the corner on the vertex arc.
    EXPECT_TRUE(std::any_of(c->m_upper.begin(), c->m_upper.end(),
                            [](const BandPiece& p) { return p.kind == BandPiece::Arc; }));
}

TEST(ApxCurveBand, SmoothingNeverMovesANodeOnTheCurve) {
    auto c = makeCurve(sinePoints(30), false, 0.02, -0.02);
    ASSERT_TRUE(buildBand(*c));
    std::vector<Vec2> before;
    for (const ApxNode& n : *c->m_anodes)
        if (n.offset == 0.0)
            before.push_back(n.pos);
    // buildBand has already smoothed once; this further pass must leave nodes at offset exactly 0
    // where they are. A node that moves to or away from 0 changes the length of the list and is
    // noticed as well.
    c->smoothNodes();
    std::vector<Vec2> after;
    for (const ApxNode& n : *c->m_anodes)
        if (n.offset == 0.0)
            after.push_back(n.pos);
    EXPECT_EQ(before, after);
    // Without this check, two empty lists would compare equal and the test would prove nothing.
    EXPECT_FALSE(before.empty());
}

TEST(ApxCurveBand, SmoothingLimitsTheStepBetweenNeighbouringNodes) {
    // A sharp right turn narrows the right side: the middle shifts left there and is smoothed out.
    auto c = makeCurve({{0, 0}, {0.2, 0}, {0.4, 0}, {0.41, -0.2}, {0.42, -0.4}}, false, 0.02, -0.02);
    ASSERT_TRUE(buildBand(*c));
    // A tenth of the band width: (0.02 + 0.02) / 10 = 0.004.
    const double limit = (c->m_dl - c->m_dr) / 10.0;
    const ApxNode* prev = nullptr;
    for (const ApxNode& n : *c->m_anodes) {
        // Only steps from one input point to the next are limited; several nodes at the same
        // corner are not compared with each other. The step is measured on the shift away from the
        // reference offset, not on the offset itself.
        if (prev != nullptr && prev->point != n.point) {
            EXPECT_LE(std::fabs((n.offset - n.refOffset) - (prev->offset - prev->refOffset)), limit + 1e-12);
        }
        prev = &n;
    }
}

TEST(ApxCurveBand, PolygonizedArcsKeepTheirEndsAndStayOnTheBandSide) {
    auto c = makeCurve(circlePoints(16, 0.4), true, 0.05, -0.05);
    ASSERT_TRUE(buildBand(*c));
    // Copied beforehand because polygonizeArcs replaces the arcs within the list, and their
    // centres are needed for the comparison.
    std::vector<BandPiece> arcs;
    for (const BandPiece& p : c->m_lower)
        if (p.kind == BandPiece::Arc)
            arcs.push_back(p);
    ASSERT_FALSE(arcs.empty()); // left turns put disc arcs on the right (lower) side
    c->polygonizeArcs();
    std::size_t i = 0;
    for (const BandPiece& p : c->m_lower) {
        EXPECT_NE(p.kind, BandPiece::Arc);
        if (p.kind != BandPiece::Polyline)
            continue;
        // Guards the index below. Polylines must come in the same order as the arcs they replace,
        // and the count after the loop shows that none was lost.
        ASSERT_LT(i, arcs.size());
        EXPECT_EQ(p.start, arcs[i].start);
        EXPECT_EQ(p.end, arcs[i].end);
        const double r = distance(arcs[i].start, arcs[i].centre);
        // Chords between points on a circle stay within its disc, so the polyline cannot bulge out
        // further than the arc did.
        for (const Vec2& v : p.inner)
            EXPECT_NEAR(distance(v, arcs[i].centre), r, 1e-12); // inside polygon: vertices on the circle
        ++i;
    }
    EXPECT_EQ(i, arcs.size());
}

TEST(ApxCurveBand, BandWithNoWidthIsAFailedCheckNamingItsCondition) {
    auto c = makeCurve(sinePoints(10), false, 0.01, 0.01);
    try {
        // Called directly rather than through a context's checked step, so the exception reaches
        // the test.
        c->buildToleranceParts();
        FAIL() << "expected a failed check";
    } catch (const ApxAssertionError& e) {
        EXPECT_EQ(e.check(), "m_dr < m_dl");
        EXPECT_EQ(e.module(), "curve_tparts");
        EXPECT_GT(e.line(), 0);
        EXPECT_NE(std::string(e.what()).find("m_dr < m_dl"), std::string::npos);
    }
}

TEST(ApxCurveBand, CleaningDropsSpikesAndDuplicatesButKeepsEnoughPoints) {
    auto spike = makeCurve({{0, 0}, {1, 0}, {0.5, 0}}, false, 0.01, -0.01);
    // The path goes to x = 1 and turns straight back to 0.5. Dropping one point removes the
    // reversal and leaves the minimum of two for an open curve.
    EXPECT_EQ(spike->points().size(), 2u);
    auto dup = makeCurve({{0, 0}, {0.5, 0.1}, {0.5, 0.1}, {1, 0}}, false, 0.01, -0.01);
    EXPECT_EQ(dup->points().size(), 3u);
    auto twoSame = makeCurve({{0, 0}, {0, 0}}, false, 0.01, -0.01);
    EXPECT_EQ(twoSame->points().size(), 2u); // nothing deleted below the minimum
    EXPECT_EQ(ApxCurve::classifyVertex({0, 0}, {1, 0}, {2, 1}), ApxPoint::LeftTurn);
    EXPECT_EQ(ApxCurve::classifyVertex({0, 0}, {1, 0}, {2, -1}), ApxPoint::RightTurn);
    // A deviation of about 0.6 degrees still counts as straight, while the 45 degrees above are a
    // turn. Likewise a path that returns almost on itself is a reversal, and an edge of no length
    // has no direction to classify.
    EXPECT_EQ(ApxCurve::classifyVertex({0, 0}, {1, 0}, {2, 0.01}), ApxPoint::Straight);
    EXPECT_EQ(ApxCurve::classifyVertex({0, 0}, {1, 0}, {0, 0.01}), ApxPoint::Reversal);
    EXPECT_EQ(ApxCurve::classifyVertex({0, 0}, {0, 0}, {1, 0}), ApxPoint::Degenerate);
}

TEST(ApxCurveBand, DenseSamplingLengthFindsTightlyCurvedRuns) {
    // A small circle, densely sampled: strongly curved against a band of width 0.1.
    auto tight = makeCurve(circlePoints(40, 0.005), false, 0.05, -0.05);
    // Chord between neighbouring samples: 40 points stand 2 * pi / 40 apart, so the chord is 2 r
    // sin(pi / 40), about 0.00078.
    const double expected = 2 * 0.005 * std::sin(std::numbers::pi / 40);
    EXPECT_NEAR(tight->denseSamplingLength(), expected, 1e-9);
    auto straight = makeCurve({{0, 0}, {0.3, 0}, {0.6, 0}, {1, 0}}, false, 0.05, -0.05);
    // Zero reports that no tightly curved run was found.
    EXPECT_EQ(straight->denseSamplingLength(), 0.0);
}

TEST(ApxCurveBand, CurveFromCopyKeepsPointsAndBandOnly) {
    auto c = makeCurve(sinePoints(10), false, 0.02, -0.01);
    ASSERT_TRUE(buildBand(*c));
    auto copy = ApxCurve::copyOf(*c);
    EXPECT_EQ(copy->points().size(), c->points().size());
    EXPECT_EQ(copy->m_dl, 0.02);
    EXPECT_EQ(copy->m_dr, -0.01);
    // The average segment length is carried over too, while pieces, nodes and the parts hanging on
    // the points are not. The copy needs a band built anew before those can be read.
    EXPECT_EQ(copy->m_avgSegment, c->m_avgSegment);
    EXPECT_TRUE(copy->m_upper.empty());
    EXPECT_FALSE(copy->m_anodes);
    EXPECT_TRUE(copy->points().first()->leftPart == nullptr);
}

} // namespace ApxCurveBandTest
