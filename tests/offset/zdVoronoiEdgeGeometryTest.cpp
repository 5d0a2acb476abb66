/*
 * Checks the geometry laid over a computed kernel diagram: where on an edge a given clearance
 * lies, and how far a point is from the true curve of a site. The diagram tests feed a kernel, run
 * ComputeVD, in some cases split the bisectors at their apexes, and only then build the geometry
 * over that kernel. Clearances are passed in kernel units, so a world length is first multiplied
 * by GetScale(). Loops that skip edges count those they did check, so a test cannot pass by
 * skipping them all.
 */
#include "offset/zdVoronoiEdgeGeometry.h"
#include "offset/zdVoronoiKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zdVoronoiEdgeGeometryTest {

namespace {

// Kernel points sit on a grid of 2^-26 units.
constexpr double kTol = 1e-7;

double Dist(const gePoint2& a, double x, double y) {
    return std::hypot(a.x - x, a.y - y);
}

// Measures to the infinite line, not to the segment, so a foot beyond either end still counts. The
// value is a distance only while (a, b) has length one, which the comparisons below rely on.
double LineDistance(const zdVoronoiKernel& k, int seg, const gePoint2& p) {
    const VSegment& s = k.Segments()[seg];
    return std::fabs(s.a * p.x + s.b * p.y + s.c);
}

// A circle of radius 4 about (5, 5) as two half arcs, in chords of at most 0.05 sagitta.
void AddCircleOfTwoArcs(zdVoronoiKernel& k) {
    k.SetArcTolerance(0.05);
    const int first = k.AddPoint(9, 5);
    // Orientation 1 is anticlockwise: this arc runs over the top through (5, 9), and the closing
    // one returns underneath through (5, 1) to the first point's own index, so the circle's inside
    // lies on the left.
    const int last = k.AddArcTo(1, 5, 5, 5, 1);
    k.AddClosingArc(last, first, 5, 5, 1);
}

// Wound anticlockwise from the origin, which puts the inside on the left of each side. The last
// side reuses the first point's index, so no corner is entered twice.
void AddSquare(zdVoronoiKernel& k, double size) {
    const int first = k.AddPoint(0, 0);
    k.AddSegmentTo(size, 0);
    k.AddSegmentTo(size, size);
    const int last = k.AddSegmentTo(0, size);
    k.AddClosingSegment(last, first);
}

} // namespace

// The inner edges of the square are its half-diagonals, with clearance growing from 0 at the
// corner to 5 at the centre. Clearance 2 therefore names one point on each, (2, 2) or (8, 8) for
// instance, and taking the smaller of w and 10 - w folds the four corners into one expectation.
TEST(zdVoronoiEdgeGeometry, SegmentBisectorInterpolatesByClearance) {
    zdVoronoiKernel k;
    AddSquare(k, 10);
    ASSERT_TRUE(k.ComputeVD());
    zdVoronoiEdgeGeometry g(k);
    const double s = k.GetScale();
    for (int e : k.EdgeList(true, false, false)) {
        ASSERT_EQ(g.Bisector(e).kind, zdBisectorKind::SegmentSegment);
        const gePoint2 p = g.PointAt(e, 2.0 * s);
        const gePoint2 w = k.KernelToWorld(p.x, p.y);
        // Two from both walls of the corner the half-diagonal starts at.
        EXPECT_NEAR(std::min(w.x, 10 - w.x), 2.0, 1e-9);
        EXPECT_NEAR(std::min(w.y, 10 - w.y), 2.0, 1e-9);
        EXPECT_NEAR(g.TrueClearance(e, p), 2.0 * s, kTol);
    }
}

TEST(zdVoronoiEdgeGeometry, ParabolaBetweenPointAndSegment) {
    zdVoronoiKernel k;
    k.AddPoint(0, 0);
    k.AddSegmentTo(10, 0);
    k.AddPoint(5, 4); // lone point 4 above the segment's middle
    ASSERT_TRUE(k.ComputeVD());
    // An unsplit parabola can run through its apex, and a clearance above the apex value would
    // then fit two points, one on each branch. After the split an edge lies on one branch.
    k.SplitBisectorsAtApex();
    zdVoronoiEdgeGeometry g(k);
    const double s = k.GetScale();
    int checked = 0;
    for (int e = 0; e < static_cast<int>(k.Edges().size()); ++e) {
        const VEdge& edge = k.Edges()[e];
        if (edge.infinite || g.Bisector(e).kind != zdBisectorKind::PointSegment)
            continue;
        const zdBisector& b = g.Bisector(e);
        EXPECT_NEAR(b.spread, 4.0 * s, kTol);
        // The segment may be on either side of the edge, and the site type decides whether left
        // and right index Segments() or Points().
        const int seg = edge.leftType == zdSiteType::Segment ? edge.left : edge.right;
        const int pt = edge.leftType == zdSiteType::Point ? edge.left : edge.right;
        // A segment and its own end have a straight perpendicular between them, not a parabola, so
        // the apex formulas below would not apply.
        if (pt == k.Segments()[seg].start || pt == k.Segments()[seg].end)
            continue;
        const VPoint& p = k.Points()[pt];
        // The apex lies at half the distance; beyond it both branches are equidistant.
        const gePoint2 apex = g.PointAt(e, 2.0 * s);
        EXPECT_NEAR(apex.x, p.x, kTol);
        EXPECT_NEAR(apex.y, p.y - 2.0 * s, kTol);
        // With A = 4 the sideways offsets are 2, 4 and 6. At 6.5 the point is (11, 6.5) or (-1,
        // 6.5), past the segment's ends, yet still 6.5 from the lone point, as sqrt(36 + 6.25) =
        // 6.5, and from the segment's line.
        for (double r : {2.5, 4.0, 6.5}) {
            const gePoint2 q = g.PointAt(e, r * s);
            EXPECT_NEAR(Dist(q, p.x, p.y), r * s, kTol);
            EXPECT_NEAR(LineDistance(k, seg, q), r * s, kTol);
            // Foot + r normal +- sqrt(A (2r - A)) tangent.
            EXPECT_NEAR(std::fabs(q.x - p.x), std::sqrt(4.0 * (2 * r - 4.0)) * s, kTol);
        }
        // The branch is the edge's own side of the axis.
        const VNode& a = k.Nodes()[edge.start];
        const VNode& bn = k.Nodes()[edge.end];
        // One end of a split edge may be the apex itself, which sits on the axis and tells nothing
        // about the side, so the end farther from the axis decides.
        const double farX = std::fabs(a.x - p.x) > std::fabs(bn.x - p.x) ? a.x : bn.x;
        const gePoint2 q = g.PointAt(e, 5.0 * s);
        EXPECT_EQ(q.x > p.x, farX > p.x);
        ++checked;
    }
    // The lone point's parabola has a branch on each side of its axis, hence at least two edges.
    EXPECT_GE(checked, 2);
}

TEST(zdVoronoiEdgeGeometry, PointBisectorThroughTheMidPoint) {
    zdVoronoiKernel k;
    k.AddPoint(0, 0);
    k.AddPoint(4, 0);
    k.AddPoint(2, 10); // a third point bounds the bisector on one side
    ASSERT_TRUE(k.ComputeVD());
    k.SplitBisectorsAtApex();
    zdVoronoiEdgeGeometry g(k);
    int checked = 0;
    for (int e = 0; e < static_cast<int>(k.Edges().size()); ++e) {
        const VEdge& edge = k.Edges()[e];
        if (g.Bisector(e).kind != zdBisectorKind::PointPoint)
            continue;
        const VPoint& p = k.Points()[edge.left];
        const VPoint& q = k.Points()[edge.right];
        const double half = std::hypot(q.x - p.x, q.y - p.y) / 2;
        // For two points the spread is half their distance, 2 for (0, 0) and (4, 0), while for a
        // point and a segment it is the whole distance. In this case it is also the smallest
        // clearance on the bisector, reached at the midpoint.
        EXPECT_NEAR(g.Bisector(e).spread, half, kTol);
        const gePoint2 mid = g.PointAt(e, half);
        EXPECT_NEAR(mid.x, (p.x + q.x) / 2, kTol);
        EXPECT_NEAR(mid.y, (p.y + q.y) / 2, kTol);
        const gePoint2 far = g.PointAt(e, 3.0 * half);
        EXPECT_NEAR(Dist(far, p.x, p.y), 3.0 * half, kTol);
        EXPECT_NEAR(Dist(far, q.x, q.y), 3.0 * half, kTol);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(zdVoronoiEdgeGeometry, PerpendicularAtASegmentsOwnEnd) {
    zdVoronoiKernel k;
    AddSquare(k, 10);
    ASSERT_TRUE(k.ComputeVD());
    zdVoronoiEdgeGeometry g(k);
    const double s = k.GetScale();
    int checked = 0;
    for (int e : k.EdgeList(false, false, false)) {
        if (g.Bisector(e).kind != zdBisectorKind::SegmentEnd)
            continue;
        const VEdge& edge = k.Edges()[e];
        const int seg = edge.leftType == zdSiteType::Segment ? edge.left : edge.right;
        const int pt = edge.leftType == zdSiteType::Point ? edge.left : edge.right;
        const VPoint& p = k.Points()[pt];
        // Along this perpendicular the end point is also the foot on the segment's line, so both
        // distances equal the clearance. For the bottom side at corner (10, 0) the point is (10,
        // -3).
        const gePoint2 q = g.PointAt(e, 3.0 * s);
        EXPECT_NEAR(Dist(q, p.x, p.y), 3.0 * s, kTol);
        EXPECT_NEAR(LineDistance(k, seg, q), 3.0 * s, kTol);
        // Outside the square.
        const gePoint2 w = k.KernelToWorld(q.x, q.y);
        EXPECT_TRUE(w.x < -1 || w.x > 11 || w.y < -1 || w.y > 11);
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

// The bulge is the tangent of a quarter of the swept angle, signed by the orientation: 90 degrees
// gives tan(22.5) = 0.414 and 270 degrees gives tan(67.5) = 2.414. Coincident ends give 0, not a
// full circle.
TEST(zdVoronoiEdgeGeometry, BulgeAroundACentre) {
    const gePoint2 c(0, 0);
    const double quarter = std::tan(std::numbers::pi / 8);
    const double threeQuarters = std::tan(3 * std::numbers::pi / 8);
    struct Case {
        gePoint2 a, b;
        int orientation;
        double bulge;
    } cases[] = {
        {{1, 0}, {0, 1}, 1, quarter},         // quarter anticlockwise
        {{1, 0}, {0, 1}, -1, -threeQuarters}, // the long way round clockwise
        {{0, 1}, {1, 0}, -1, -quarter},       // quarter clockwise
        {{1, 0}, {-1, 0}, 1, 1.0},            // half circle
        {{1, 0}, {-1, 0}, -1, -1.0},
        {{1, 0}, {1, 0}, 1, 0.0},     // coincident ends
        {{2, 0}, {0, 2}, 1, quarter}, // the radius does not matter
    };
    for (const Case& t : cases)
        EXPECT_NEAR(zdVoronoiEdgeGeometry::Bulge(t.a, t.b, c, t.orientation), t.bulge, 1e-12)
            << t.a.x << "," << t.a.y << " -> " << t.b.x << "," << t.b.y << " o " << t.orientation;
    // The same quarter turn about a centre away from the origin must give the same value.
    EXPECT_NEAR(zdVoronoiEdgeGeometry::Bulge({6, 5}, {5, 6}, {5, 5}, 1), quarter, 1e-12);
}

TEST(zdVoronoiEdgeGeometry, ArcChordsGiveOffsetPointsOnTheTrueCircle) {
    zdVoronoiKernel k;
    AddCircleOfTwoArcs(k);
    ASSERT_TRUE(k.ComputeVD());
    k.SplitBisectorsAtApex();
    ASSERT_EQ(k.Arcs().size(), 2u);
    zdVoronoiEdgeGeometry g(k);
    const double s = k.GetScale();
    const VArc& arc = k.Arcs()[0];
    const gePoint2 centre = k.KernelToWorld(arc.x, arc.y);
    EXPECT_NEAR(centre.x, 5.0, 1e-7);
    EXPECT_NEAR(arc.radius / s, 4.0, 1e-9);
    int checked = 0;
    for (int e : k.EdgeList(true, false, false)) {
        const VEdge& edge = k.Edges()[e];
        // An edge's start need not be its end of lower clearance, so the two are sorted before
        // asking whether the offset at distance d crosses this edge.
        const double lo = std::min(k.Nodes()[edge.start].clearance, k.Nodes()[edge.end].clearance);
        const double hi = std::max(k.Nodes()[edge.start].clearance, k.Nodes()[edge.end].clearance);
        const double d = 1.0 * s;
        if (d < lo || d > hi)
            continue;
        // The two directions of travel ask for the sites on either side of the edge, and inside
        // the circle both must belong to an arc.
        for (bool reversed : {false, true}) {
            const zdSiteRef site = g.TraversalSite(e, reversed);
            EXPECT_GE(g.ArcOfSite(site), 0);
            EXPECT_EQ(g.OffsetKind(e, site), zdOffsetSiteKind::ArcInside);
            const gePoint2 p = g.OffsetPointAt(e, d, site);
            const gePoint2 w = k.KernelToWorld(p.x, p.y);
            EXPECT_NEAR(std::hypot(w.x - 5, w.y - 5), 3.0, 1e-9);
            EXPECT_NEAR(g.TrueDistance(p, site), d, 1e-12);
        }
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The questions here are put to sites and not to edges, so the bisectors need no split.
TEST(zdVoronoiEdgeGeometry, ChordDistanceLeavesItsPieceOfArcForTheNearerEnd) {
    // A chord stands for the piece of arc between its ends: a point past the centre is nearest one
    // of those ends, not at the circle's distance of radius minus centre distance.
    zdVoronoiKernel k;
    AddCircleOfTwoArcs(k);
    ASSERT_TRUE(k.ComputeVD());
    zdVoronoiEdgeGeometry g(k);
    int checked = 0;
    for (int i = 0; i < static_cast<int>(k.Segments().size()); ++i) {
        const VSegment& chord = k.Segments()[i];
        const VPoint& a = k.Points()[chord.start];
        const VPoint& b = k.Points()[chord.end];
        const VArc& arc = k.Arcs()[chord.arc];
        // Inside, on the chord's own radius: the circle's distance.
        const gePoint2 mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        // Points from the arc's centre to the middle of the chord, so that scaling it to half the
        // radius stays within the chord's own angle.
        const geVector2 out = mid - gePoint2(arc.x, arc.y);
        const double len = out.Length();
        const gePoint2 inside(arc.x + 0.5 * out.x / len * arc.radius, arc.y + 0.5 * out.y / len * arc.radius);
        EXPECT_NEAR(g.TrueDistance(inside, {i, zdSiteType::Segment}), 0.5 * arc.radius, 1e-9);
        // Past the centre, opposite the chord: the nearer end of the chord.
        const gePoint2 past(arc.x - 0.5 * out.x / len * arc.radius, arc.y - 0.5 * out.y / len * arc.radius);
        const double nearerEnd = std::min(Dist(past, a.x, a.y), Dist(past, b.x, b.y));
        EXPECT_NEAR(g.TrueDistance(past, {i, zdSiteType::Segment}), nearerEnd, 1e-9);
        // For a narrow chord the end is about 1.5 radii away, while the full circle's formula
        // would give only 0.5. The bound of 1.4 holds for chords spanning less than about 89
        // degrees.
        EXPECT_GT(nearerEnd, 1.4 * arc.radius);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(zdVoronoiEdgeGeometry, LineMeetingAnArcGetsTheCrossingOfTheTrueOffsets) {
    // A "D": a straight back from (0,-4) to (0,4) closed by a clockwise half circle about the origin.
    zdVoronoiKernel k;
    k.SetArcTolerance(0.05);
    // The back runs down from (0, 4) to (0, -4) and the arc returns through (4, 0), so the inside
    // is again on the left.
    const int first = k.AddPoint(0, 4);
    k.AddSegmentTo(0, -4);
    const int last = k.AddArcTo(0, 4, 0, 0, 1);
    (void)last;
    ASSERT_TRUE(k.ComputeVD());
    k.SplitBisectorsAtApex();
    zdVoronoiEdgeGeometry g(k);
    const double s = k.GetScale();
    const double d = 1.0 * s;
    int checked = 0;
    for (int e : k.EdgeList(true, false, false)) {
        // Picks the edges with an arc on exactly one side, those between the straight back and the
        // curve.
        const VEdge& edge = k.Edges()[e];
        const bool mixed = (g.ArcOfSite({edge.left, edge.leftType}) >= 0) !=
                           (g.ArcOfSite({edge.right, edge.rightType}) >= 0);
        const double lo = std::min(k.Nodes()[edge.start].clearance, k.Nodes()[edge.end].clearance);
        const double hi = std::max(k.Nodes()[edge.start].clearance, k.Nodes()[edge.end].clearance);
        if (!mixed || d < lo || d > hi)
            continue;
        const gePoint2 a = g.OffsetPointAt(e, d, g.TraversalSite(e, false));
        const gePoint2 b = g.OffsetPointAt(e, d, g.TraversalSite(e, true));
        // Both sides agree, one from the back and three from the centre.
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);
        const gePoint2 w = k.KernelToWorld(a.x, a.y);
        EXPECT_NEAR(w.x, 1.0, 1e-7);
        EXPECT_NEAR(std::hypot(w.x, w.y), 3.0, 1e-7);
        ++checked;
    }
    // The back's offset x = 1 meets the circle of radius 3 at y = sqrt(8) and y = -sqrt(8), one
    // crossing near each corner of the D.
    EXPECT_EQ(checked, 2);
    (void)first;
}

} // namespace zdVoronoiEdgeGeometryTest
