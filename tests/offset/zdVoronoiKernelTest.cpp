/*
 * Runs the Voronoi kernel through its public interface on shapes whose medial axis can be worked
 * out by hand. A test adds points, segments and arcs, calls ComputeVD, which repairs the input and
 * sweeps it, and then reads nodes and edges or asks EdgeList for those on one side of the
 * boundary. Splitting at the apexes is a separate step after that and changes the diagram in
 * place. Other tests cover damaged input, the hooks that watch or stop a computation, and the
 * state left after a failure. Nodes are in kernel units and are converted back before being
 * compared with world sizes.
 */
#include "offset/zdVoronoiKernel.h"
#include "offset/zdVoronoiFatal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zdVoronoiKernelTest {

namespace {

using Polygon = std::vector<std::pair<double, double>>;

// Needs at least one vertex, as the first is read unconditionally. AddPoint begins a separate
// chain, so several calls build several outlines in one kernel, and the order of the vertices
// decides which side is the left: the inside for an anticlockwise outline.
void AddClosed(zdVoronoiKernel& k, const Polygon& poly) {
    const int first = k.AddPoint(poly[0].first, poly[0].second);
    int last = first;
    for (size_t i = 1; i < poly.size(); ++i)
        last = k.AddSegmentTo(poly[i].first, poly[i].second);
    k.AddClosingSegment(last, first);
}

// Looking at the end nodes is enough, since the clearance along a bisector can dip at an apex but
// has no peak between its ends. An empty list gives 0.
double MaxListedRadius(const zdVoronoiKernel& k, const std::vector<int>& list) {
    double r = 0.0;
    for (int e : list)
        for (int n : {k.Edges()[e].start, k.Edges()[e].end})
            r = std::max(r, k.RadiusToWorld(k.Nodes()[n].clearance));
    return r;
}

// Passes on an empty diagram too, so it says nothing about whether a computation succeeded.
void ExpectFinite(const zdVoronoiKernel& k) {
    for (const VNode& n : k.Nodes()) {
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.clearance));
    }
}

const Polygon kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

TEST(zdVoronoiKernel, SquareListsItsHalfDiagonalsInside) {
    zdVoronoiKernel k;
    AddClosed(k, kSquare);
    ASSERT_TRUE(k.ComputeVD());
    const std::vector<int> inside = k.EdgeList(true, false, false);
    ASSERT_EQ(inside.size(), 4u);
    for (int e : inside) {
        const VNode& a = k.Nodes()[k.Edges()[e].start];
        const VNode& b = k.Nodes()[k.Edges()[e].end];
        // The direction of an edge is not fixed, so the clearances tell which end is the corner
        // and which the centre.
        const VNode& corner = a.clearance < b.clearance ? a : b;
        const VNode& centre = a.clearance < b.clearance ? b : a;
        EXPECT_EQ(corner.clearance, 0.0);
        // Input points are numbered from 2, so a smaller value would mean the node is not tied to
        // a corner of the square.
        EXPECT_GE(corner.point, 2);
        const gePoint2 c = k.KernelToWorld(centre.x, centre.y);
        EXPECT_NEAR(c.x, 5.0, 1e-6);
        EXPECT_NEAR(c.y, 5.0, 1e-6);
        EXPECT_NEAR(k.RadiusToWorld(centre.clearance), 5.0, 1e-6);
    }
    // Outside lie the perpendiculars at the corners; both sides list everything.
    const std::vector<int> outside = k.EdgeList(false, false, false);
    EXPECT_FALSE(outside.empty());
    for (int e : outside)
        for (int n : {k.Edges()[e].start, k.Edges()[e].end}) {
            const gePoint2 p = k.KernelToWorld(k.Nodes()[n].x, k.Nodes()[n].y);
            // The margin lets nodes on the boundary itself pass, such as the corners from which
            // the perpendiculars start.
            EXPECT_FALSE(p.x > 1e-6 && p.x < 10 - 1e-6 && p.y > 1e-6 && p.y < 10 - 1e-6);
        }
    EXPECT_EQ(k.EdgeList(true, true, false).size(), k.Edges().size());
}

// The ridge along the middle runs at y = 2, equally far from the two long sides, and the short
// sides only cut it off.
TEST(zdVoronoiKernel, RectangleLargestRadiusIsHalfItsWidth) {
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    ASSERT_TRUE(k.ComputeVD());
    EXPECT_NEAR(MaxListedRadius(k, k.EdgeList(true, false, false)), 2.0, 1e-6);
}

TEST(zdVoronoiKernel, LetterWithIslandStaysBetweenOutlineAndHole) {
    // An "O": outer square anticlockwise, the hole clockwise.
    zdVoronoiKernel k;
    AddClosed(k, kSquare);
    // Winding the hole the other way puts the ring on its left as well, so a single left-hand list
    // covers the space between both outlines.
    AddClosed(k, {{3, 3}, {3, 7}, {7, 7}, {7, 3}});
    ASSERT_TRUE(k.ComputeVD());
    const std::vector<int> list = k.EdgeList(true, false, false);
    // At (t, t) the walls are t away and the hole's corner (3 - t) * sqrt(2). They are equal at t
    // = 4.243 / 2.414, about 1.757, which is more than the 1.5 found midway along the straight
    // parts.
    ASSERT_FALSE(list.empty());
    // On the ring's diagonals, as far from the outer walls as from the hole's corner.
    EXPECT_NEAR(MaxListedRadius(k, list), 3.0 * std::sqrt(2.0) / (1.0 + std::sqrt(2.0)), 1e-6);
    for (int e : list)
        for (int n : {k.Edges()[e].start, k.Edges()[e].end}) {
            const gePoint2 p = k.KernelToWorld(k.Nodes()[n].x, k.Nodes()[n].y);
            const bool inRing = p.x > -1e-6 && p.x < 10 + 1e-6 && p.y > -1e-6 && p.y < 10 + 1e-6 &&
                                !(p.x > 3 + 1e-6 && p.x < 7 - 1e-6 && p.y > 3 + 1e-6 && p.y < 7 - 1e-6);
            EXPECT_TRUE(inRing) << p.x << "," << p.y;
        }
}

// Empty input is reported by returning false, not by throwing. AddPoint and AddSegmentTo share one
// numbering: the latter returns the index of the segment's end point, which is why a chain can be
// closed with it.
TEST(zdVoronoiKernel, FirstInputPointIsTwoAndEmptyInputComputesNothing) {
    zdVoronoiKernel k;
    EXPECT_FALSE(k.ComputeVD());
    EXPECT_EQ(k.AddPoint(1, 1), 2);
    EXPECT_EQ(k.AddSegmentTo(2, 1), 3);
}

TEST(zdVoronoiKernel, WinkedEdgeNeighboursPointBackAtEachOther) {
    zdVoronoiKernel k;
    AddClosed(k, kSquare);
    ASSERT_TRUE(k.ComputeVD());
    // Splitting inserts nodes and edges, so the links are checked after it and cover the new ones
    // too.
    k.SplitBisectorsAtApex();
    const auto& edges = k.Edges();
    for (size_t i = 0; i < edges.size(); ++i) {
        const VEdge& e = edges[i];
        for (int n : {e.start, e.end}) {
            const int ccw = n == e.start ? e.ccwStart : e.ccwEnd;
            if (ccw < 0)
                continue;
            // The neighbour may be stored in either direction. Whichever of its ends is the shared
            // node selects the clockwise link that has to lead back to edge i.
            const VEdge& o = edges[ccw];
            ASSERT_TRUE(o.start == n || o.end == n);
            EXPECT_EQ(o.start == n ? o.cwStart : o.cwEnd, static_cast<int>(i));
        }
    }
}

TEST(zdVoronoiKernel, ApexSplitsPointSegmentAndPointPointBisectors) {
    // A reflex vertex 1 above a wall: the parabola between the vertex and the wall gets a node at
    // clearance 0.5 straight above the wall.
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 0}, {10, 5}, {6, 5}, {5, 1}, {4, 5}, {0, 5}});
    ASSERT_TRUE(k.ComputeVD());
    // The loop below treats everything from this index on as new, which relies on the split
    // appending its nodes after the existing ones.
    const size_t before = k.Nodes().size();
    k.SplitBisectorsAtApex();
    ASSERT_GT(k.Nodes().size(), before);
    bool found = false;
    for (size_t n = before; n < k.Nodes().size(); ++n) {
        const gePoint2 p = k.KernelToWorld(k.Nodes()[n].x, k.Nodes()[n].y);
        // The tip at (5, 1) is 1 above the wall y = 0, so the apex is halfway between them.
        if (std::fabs(p.x - 5) < 1e-6 && std::fabs(p.y - 0.5) < 1e-6) {
            found = true;
            EXPECT_NEAR(k.RadiusToWorld(k.Nodes()[n].clearance), 0.5, 1e-6);
        }
    }
    EXPECT_TRUE(found);
}

TEST(zdVoronoiKernel, ArcsBecomeTaggedChordsWithUntaggedEnds) {
    zdVoronoiKernel k;
    k.SetArcTolerance(0.001);
    const int a = k.AddPoint(1, 0);
    const int b = k.AddArcTo(-1, 0, 0, 0, 1);
    k.AddClosingArc(b, a, 0, 0, 1);
    ASSERT_TRUE(k.ComputeVD());
    // Counts the arcs as they were entered, not the chords they were cut into.
    EXPECT_EQ(k.ArcCount(), 2);
    EXPECT_EQ(k.Points()[a].arc, -1);
    EXPECT_EQ(k.Points()[b].arc, -1);
    for (const VSegment& s : k.Segments()) {
        EXPECT_GE(s.arc, 0);
        const gePoint2 p = k.KernelToWorld(k.Points()[s.start].x, k.Points()[s.start].y);
        const gePoint2 q = k.KernelToWorld(k.Points()[s.end].x, k.Points()[s.end].y);
        // The cross and dot products of the two end vectors give the angle between them as seen
        // from the origin, which is the chord's sweep only because the circle is centred there.
        const double sweep = std::fabs(std::atan2(p.x * q.y - p.y * q.x, p.x * q.x + p.y * q.y));
        // A sagitta of 0.001 on radius 1 already limits a chord to 2 * acos(0.999), about 5.1
        // degrees, so ten degrees is the looser bound here.
        EXPECT_LE(sweep, 10.0 * M_PI / 180.0 + 1e-9);
    }
    // The facetted circle of radius 1 has its largest clearance at the centre.
    EXPECT_NEAR(MaxListedRadius(k, k.EdgeList(true, false, false)), 1.0, 1e-3);
}

struct DegenerateCase {
    const char* name;
    std::vector<Polygon> polys;
};

// Two outcomes are accepted: a diagram with finite nodes, before and after the split, or a
// zdVoronoiFatal. Another kind of exception fails the test, and the result of ComputeVD is
// deliberately left unchecked.
TEST(zdVoronoiKernel, DegenerateInputIsRepairedWithoutNaN) {
    const std::vector<DegenerateCase> cases{
        {"crossing bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}},
        {"T-junction", {kSquare, {{5, 0}, {5, 5}}}},
        {"duplicate point", {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}}},
        {"collinear joint", {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}}},
        {"overlapping squares", {kSquare, kSquare}},
        {"collinear overlap", {kSquare, {{2, 0}, {8, 0}, {8, -3}, {2, -3}}}},
        {"all one point", {{{1, 1}, {1, 1}, {1, 1}}}},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        zdVoronoiKernel k;
        for (const Polygon& p : c.polys) {
            // Two vertices make an open segment. Closing them would add the same segment a second
            // time, backwards.
            if (p.size() == 2) {
                k.AddPoint(p[0].first, p[0].second);
                k.AddSegmentTo(p[1].first, p[1].second);
            } else {
                AddClosed(k, p);
            }
        }
        try {
            k.ComputeVD();
            ExpectFinite(k);
            k.SplitBisectorsAtApex();
            ExpectFinite(k);
            (void)k.EdgeList(true, false, false);
        } catch (const zdVoronoiFatal&) {
            SUCCEED();
        }
    }
}

// The two long diagonals cross at (5, 5), where neither has a vertex, so at least one repair pass
// is needed. The hook receives the running restart count, and its last value must match the final
// one.
TEST(zdVoronoiKernel, RepairPassesCountAsRestartsAndCallTheHook) {
    zdVoronoiKernel k;
    std::vector<int> seen;
    k.SetTimeLimitHook([&](int restarts) { seen.push_back(restarts); });
    AddClosed(k, {{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    ASSERT_TRUE(k.ComputeVD());
    EXPECT_GE(k.GetRestartCount(), 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), k.GetRestartCount());
}

// An exception from the hook has to pass through ComputeVD to the caller and leave neither nodes
// nor an up-to-date mark behind.
TEST(zdVoronoiKernel, HookThatThrowsStopsTheComputation) {
    zdVoronoiKernel k;
    k.SetTimeLimitHook([](int) { throw zdVoronoiFatal("time limit"); });
    AddClosed(k, {{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    EXPECT_THROW(k.ComputeVD(), zdVoronoiFatal);
    EXPECT_FALSE(k.IsUpToDate());
    EXPECT_TRUE(k.Nodes().empty());
}

TEST(zdVoronoiKernel, BadCoordinatesFailCleanly) {
    const std::vector<Polygon> cases{
        {{0, 0}, {NAN, 0}, {1, 1}},
        {{0, 0}, {INFINITY, 0}, {1, 1}},
        {{-1e308, 0}, {1e308, 0}, {0, 1e308}},
    };
    // In the last case each coordinate is finite, but the width, 2e308, exceeds the largest double
    // of about 1.8e308 and overflows to infinity.
    for (const Polygon& p : cases) {
        zdVoronoiKernel k;
        AddClosed(k, p);
        EXPECT_THROW(k.ComputeVD(), zdVoronoiFatal);
    }
    // Huge but representable coordinates are normalised into the unit box.
    zdVoronoiKernel k;
    // Near 1e12 neighbouring doubles are about 0.00012 apart, so the radius of 2 is compared less
    // strictly than in the other tests.
    AddClosed(k, {{1e12, 1e12}, {1e12 + 10, 1e12}, {1e12 + 10, 1e12 + 4}, {1e12, 1e12 + 4}});
    ASSERT_TRUE(k.ComputeVD());
    EXPECT_NEAR(MaxListedRadius(k, k.EdgeList(true, false, false)), 2.0, 1e-3);
}

TEST(zdVoronoiKernel, TwoKernelsKeepSeparateDiagrams) {
    zdVoronoiKernel a, b;
    AddClosed(a, kSquare);
    AddClosed(b, {{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    ASSERT_TRUE(a.ComputeVD());
    ASSERT_TRUE(b.ComputeVD());
    b.Release();
    // A diagram shared between the kernels would now be empty or give the rectangle's radius of 2.
    EXPECT_NEAR(MaxListedRadius(a, a.EdgeList(true, false, false)), 5.0, 1e-6);
}

namespace {

// Every edge's neighbours at each end point back at it from the other side.
void ExpectConsistentWings(const zdVoronoiKernel& k) {
    const auto& edges = k.Edges();
    for (size_t i = 0; i < edges.size(); ++i) {
        const VEdge& e = edges[i];
        for (int n : {e.start, e.end}) {
            const int ccw = n == e.start ? e.ccwStart : e.ccwEnd;
            if (ccw < 0)
                continue;
            const VEdge& o = edges[ccw];
            // A failed ASSERT returns from this helper only, and the calling test carries on.
            ASSERT_TRUE(o.start == n || o.end == n) << "edge " << i;
            EXPECT_EQ(o.start == n ? o.cwStart : o.cwEnd, static_cast<int>(i)) << "edge " << i;
        }
    }
}

} // namespace

TEST(zdVoronoiKernel, EveryInputPointIsABoundaryNode) {
    // Loose ends and a collinear joint get no vertex from the builder.
    zdVoronoiKernel k;
    // The open chain takes points 2 to 5, with loose ends at 2 and 5 and the straight joint at 3.
    // The triangle that follows takes 6 to 8.
    k.AddPoint(0, 0);
    k.AddSegmentTo(5, 0);
    k.AddSegmentTo(10, 0);
    k.AddSegmentTo(10, 4);
    const int first = k.AddPoint(20, 0);
    k.AddSegmentTo(30, 0);
    const int last = k.AddSegmentTo(30, 10);
    k.AddClosingSegment(last, first);
    ASSERT_TRUE(k.ComputeVD());
    // Starts at 2, the first index given to input. Each point must own exactly one node, so both a
    // missing one and a duplicate fail.
    for (int p = 2; p < static_cast<int>(k.InputPoints().size()); ++p) {
        int nodes = 0;
        for (const VNode& n : k.Nodes())
            if (n.point == p) {
                ++nodes;
                EXPECT_EQ(n.clearance, 0.0);
                EXPECT_NEAR(n.x, k.Points()[p].x, 1e-12);
                EXPECT_NEAR(n.y, k.Points()[p].y, 1e-12);
            }
        EXPECT_EQ(nodes, 1) << "point " << p;
    }
    ExpectConsistentWings(k);
    k.SplitBisectorsAtApex();
    ExpectConsistentWings(k);
    // No listed edge crosses the boundary: each lies on one side of every segment it touches.
    for (bool left : {true, false})
        for (int e : k.EdgeList(left, false, false)) {
            const VEdge& edge = k.Edges()[e];
            for (int s : {edge.left, edge.right}) {
                if ((s == edge.left ? edge.leftType : edge.rightType) != zdSiteType::Segment)
                    continue;
                const VSegment& seg = k.Segments()[s];
                // The line function is positive on one side and negative on the other, so the
                // product of its values at the two ends turns negative only if the edge crosses
                // the segment's line. An end on the line gives zero and passes.
                const double a = seg.a * k.Nodes()[edge.start].x + seg.b * k.Nodes()[edge.start].y + seg.c;
                const double b = seg.a * k.Nodes()[edge.end].x + seg.b * k.Nodes()[edge.end].y + seg.c;
                // An end on the segment's line may read a rounding error off it (kernel units: the unit box).
                EXPECT_TRUE(a * b >= 0.0 || std::min(std::fabs(a), std::fabs(b)) <= 1e-15)
                    << "edge " << e << ": " << a << ", " << b;
            }
        }
}

TEST(zdVoronoiKernel, ApexSplitsPointPointBisectorsOnce) {
    // Two notches point at each other across a neck: their tips' bisector has its apex midway.
    zdVoronoiKernel k;
    // The tips at (5, 4) and (5, 6) are 2 apart, which puts the apex at (5, 5) with clearance 1.
    AddClosed(k, {{0, 0}, {4, 0}, {5, 4}, {6, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 6}, {4, 10}, {0, 10}});
    ASSERT_TRUE(k.ComputeVD());
    k.SplitBisectorsAtApex();
    const size_t nodes = k.Nodes().size();
    int found = 0;
    for (const VNode& n : k.Nodes()) {
        const gePoint2 p = k.KernelToWorld(n.x, n.y);
        if (std::fabs(p.x - 5) < 1e-6 && std::fabs(p.y - 5) < 1e-6) {
            ++found;
            EXPECT_NEAR(k.RadiusToWorld(n.clearance), 1.0, 1e-6);
        }
    }
    EXPECT_EQ(found, 1);
    // A second call must find nothing left to split, so the node count stays as it was.
    k.SplitBisectorsAtApex();
    EXPECT_EQ(k.Nodes().size(), nodes);
    ExpectConsistentWings(k);
}

TEST(zdVoronoiKernel, ArcsAreKeptInKernelCoordinates) {
    zdVoronoiKernel k;
    const int a = k.AddPoint(12, 10);
    k.AddArcTo(8, 10, 10, 10, 1);
    // The inner call runs first and repeats the arc's end, giving a segment of no length. The
    // closing one then runs along the diameter back to the start.
    k.AddClosingSegment(k.AddSegmentTo(8, 10), a);
    ASSERT_TRUE(k.ComputeVD());
    ASSERT_EQ(k.Arcs().size(), 1u);
    const VArc& arc = k.Arcs()[0];
    const gePoint2 c = k.KernelToWorld(arc.x, arc.y);
    EXPECT_NEAR(c.x, 10, 1e-12);
    EXPECT_NEAR(c.y, 10, 1e-12);
    EXPECT_NEAR(k.RadiusToWorld(arc.radius), 2, 1e-12);
    EXPECT_EQ(arc.orientation, 1);
}

TEST(zdVoronoiKernel, CancelThroughTheProgressHookThrowsAndIsRemembered) {
    zdVoronoiKernel k;
    AddClosed(k, {{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    // Returning false from this hook asks for a cancel, true lets the work go on.
    k.SetProgressHook([] { return false; });
    EXPECT_THROW(k.ComputeVD(), zdVoronoiFatal);
    EXPECT_TRUE(k.IsCancelled());
    k.SetProgressHook(nullptr);
    // The input survives the cancel, so the same kernel can compute again without being fed anew.
    // The successful run must clear both the restart flag and the cancelled state.
    k.SetRestartFlag(true);
    ASSERT_TRUE(k.ComputeVD());
    EXPECT_FALSE(k.IsCancelled());
    EXPECT_FALSE(k.GetRestartFlag());
}

// A grid of 5,041 squares, each touching its neighbours along a side: one input, one sweep.  The
// sweep reports as it goes, so Cancel stops it inside, not only once the whole diagram is swept;
// left alone, it reports about once every so many of its edges and builds the same diagram.
TEST(zdVoronoiKernel, TheSweepOfALargeInputLooksAtCancelAsItGoes) {
    constexpr int kSide = 71;
    auto feed = [](zdVoronoiKernel& k) {
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j)
                AddClosed(k, {{10.0 * i, 10.0 * j},
                              {10.0 * i + 10, 10.0 * j},
                              {10.0 * i + 10, 10.0 * j + 10},
                              {10.0 * i, 10.0 * j + 10}});
    };
    // A run without a hook gives the edge and node counts that the reporting run has to reproduce.
    zdVoronoiKernel quiet;
    feed(quiet);
    ASSERT_TRUE(quiet.ComputeVD());
    const size_t edges = quiet.Edges().size(), nodes = quiet.Nodes().size();

    zdVoronoiKernel told;
    feed(told);
    int calls = 0;
    told.SetProgressHook([&] {
        ++calls;
        return true;
    });
    ASSERT_TRUE(told.ComputeVD());
    EXPECT_EQ(told.Edges().size(), edges);
    EXPECT_EQ(told.Nodes().size(), nodes);
    // The input has 4 * 71 * 71 = 20,164 sides, counting shared ones twice, and the integer
    // quotient is the least number of reports expected.
    EXPECT_GE(told.GetSweepReportCount(), 4 * kSide * kSide / zdVoronoiKernel::kSweepEdgesBetweenReports);

    zdVoronoiKernel cancelled;
    feed(cancelled);
    // Cancel at the first report made inside the sweep (the input's repair before it reports too).
    cancelled.SetProgressHook([&] { return cancelled.GetSweepReportCount() == 0; });
    // The hook reads the kernel's own report count: it is 0 during the repair, so work continues,
    // and already 1 when the sweep first calls, so that call cancels. This depends on the count
    // being raised before the hook runs.
    EXPECT_THROW(cancelled.ComputeVD(), zdVoronoiFatal);
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(cancelled.GetSweepReportCount(), 1) << "the sweep went on after the cancel";
    EXPECT_TRUE(cancelled.Nodes().empty());
    EXPECT_FALSE(cancelled.IsUpToDate());
}

} // namespace zdVoronoiKernelTest
