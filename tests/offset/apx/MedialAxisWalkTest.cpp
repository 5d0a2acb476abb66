/*
 * Checks walks along the edges of a Voronoi diagram against shapes whose widest places and gaps
 * can be worked out by hand. Most tests enter curves into a kernel, compute the diagram, pick a
 * starting edge from a site and compare the nodes the walk reaches or marks. Sites, nodes and
 * edges are handles made of a kernel pointer and an index, so the kernel must stay in place while
 * they are used. Where a computed diagram could not give the wanted links, the records are written
 * by hand.
 */
#include "offset/apx/MedialAxisWalk.h"

#include "VoronoiTestShapes.h"

#include "offset/apx/ApxCurve.h"
#include "offset/zdVoronoiKernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MedialAxisWalkTest {

using apx::MedialAxisWalk;
using apx::Vec2;
using apx::VSite;

namespace {

struct Shape {
    const char* name;
    std::vector<Vec2> points;
    double halfWidth; // largest inscribed radius
    Vec2 centre;
};

// The circle is really a 48-sided polygon, so its inscribed circle touches the middles of the
// sides: 0.4 * cos(pi / 48) is about 0.39914, not 0.4. The tests' tolerance of 1e-7 would show the
// difference.
std::vector<Shape> shapes() {
    return {
        {"square", vtest::rectangle(0.1, 0.1, 0.9, 0.9), 0.4, {0.5, 0.5}},
        {"rectangle", vtest::rectangle(0.1, 0.3, 0.9, 0.7), 0.2, {0.5, 0.5}},
        {"circle", vtest::wavyCircle(48, 0.4, 0.0, 0), 0.4 * std::cos(std::numbers::pi / 48), {0.5, 0.5}}};
}

// One diagram of the curves, identifiers from 1.
struct Diagram {
    explicit Diagram(std::vector<apx::ApxCurve*> curves) {
        for (size_t i = 0; i < curves.size(); ++i)
            MedialAxisWalk::addCurveSites(kernel, *curves[i], static_cast<int>(i) + 1);
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // computation is recorded here and the test carries on.
        EXPECT_TRUE(kernel.ComputeVD());
        kernel.SplitBisectorsAtApex();
    }
    zdVoronoiKernel kernel;
};

struct Lists {
    std::vector<char> flags;
    std::vector<std::pair<int, int>> inner, elements;
    std::vector<apx::VoronoiBandPoint> target;
    // The view holds the addresses of these vectors, so the Lists object must stay alive and
    // unmoved while a walk fills them.
    apx::OffsetWalkLists view() { return {&flags, &inner, &elements, &target, true}; }
};

} // namespace

TEST(MedialAxisWalk, CurveSitesCarryTheCurveOnEverySite) {
    auto c = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    Diagram d({c.get()});
    EXPECT_EQ(c->m_curveId, 1);
    ASSERT_EQ(d.kernel.Segments().size(), 4u);
    const MedialAxisWalk walk(d.kernel);
    for (int i = 0; i < 4; ++i) {
        const VSite s(&d.kernel, i, VSite::SEG);
        EXPECT_EQ(s.getCurveID(), 1);
        // Points carry data of their own besides the segment's, so both ends are asked separately.
        EXPECT_EQ(s.start().getCurveID(), 1);
        EXPECT_EQ(s.end().getCurveID(), 1);
        EXPECT_FALSE(walk.siteSide(s));
    }
}

TEST(MedialAxisWalk, WidestNodeInsideSimpleShapesIsTheirCentre) {
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        auto c = vtest::closedCurve(shape.points);
        Diagram d({c.get()});
        const MedialAxisWalk walk(d.kernel);
        const VSite s(&d.kernel, 0, VSite::SEG);
        const auto [e0, q0] = walk.endPointEdge(s, true, true);
        ASSERT_GE(e0, 0);
        // The answer leaves the segment's start point.
        EXPECT_EQ(apx::VNode(&d.kernel, q0).getPointSite(), s.start().getIdx());
        // Starts from the far end of e0, so that the walk leads away from the segment's start
        // point and into the shape.
        const int b =
            walk.widestNode(e0, apx::VEdge(&d.kernel, e0).getOtherNode(apx::VNode(&d.kernel, q0)).getIdx());
        EXPECT_NEAR(d.kernel.RadiusToWorld(apx::VNode(&d.kernel, b).getRadius()), shape.halfWidth,
                    1e-7); // the kernel snaps input to its grid
        // The rectangle has no single widest place: along its middle line from x = 0.3 to 0.7 the
        // radius is 0.2 throughout, so the node found need not be the centre.
        if (std::string(shape.name) != "rectangle") {
            EXPECT_NEAR(apx::distance(apx::VNode(&d.kernel, b).getPoint(), shape.centre), 0.0, 1e-6);
        }
        // Alone, the curve has nothing foreign beside it.
        EXPECT_EQ(walk.firstForeignEdge(e0, q0, c->m_curveId), -1);
    }
}

TEST(MedialAxisWalk, OffsetWalkOfALoneClosedCurveAnchorsAtTheWidestPlace) {
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        auto c = vtest::closedCurve(shape.points);
        Diagram d({c.get()});
        c->m_lastSiteIdx = 0;
        const MedialAxisWalk walk(d.kernel);

        Lists fits;
        auto view = fits.view();
        // For the square this asks for 0.36 where 0.4 is available, so nothing may be marked.
        EXPECT_TRUE(walk.offsetWalk(*c, shape.halfWidth * 0.9, view));
        EXPECT_TRUE(fits.target.empty());
        EXPECT_TRUE(fits.inner.empty());

        Lists tooWide;
        view = tooWide.view();
        // The square now gets 0.44 against 0.4. The walk still returns true: an offset that does
        // not fit is reported through the lists, not as a failure.
        EXPECT_TRUE(walk.offsetWalk(*c, shape.halfWidth * 1.1, view));
        // These two are assertions because the lines below index the first element.
        ASSERT_EQ(tooWide.target.size(), 1u);
        ASSERT_EQ(tooWide.inner.size(), 1u);
        EXPECT_EQ(tooWide.inner[0].second, -1);
        // The first member of an inner pair is a node index, and flags is indexed by node.
        EXPECT_TRUE(tooWide.flags[tooWide.inner[0].first]);
        EXPECT_EQ(tooWide.target[0].curveId, 1);
        EXPECT_EQ(c->m_upperAnchor, tooWide.target[0].pos);
        EXPECT_NEAR(d.kernel.RadiusToWorld(apx::VNode(&d.kernel, tooWide.inner[0].first).getRadius()),
                    shape.halfWidth, 1e-7); // the kernel snaps input to its grid
    }
}

TEST(MedialAxisWalk, NeighbourCurveIsFoundAndItsNarrowPlacesMarked) {
    // A frame (curve 1) around an island (curve 2, clockwise) with a gap of 0.1 all round.
    auto outer = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    // Clockwise order puts the island's left side towards the gap.
    auto island = vtest::closedCurve({{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}, {0.8, 0.2}});
    Diagram d({outer.get(), island.get()});
    const MedialAxisWalk walk(d.kernel);
    const VSite s(&d.kernel, 0, VSite::SEG);
    ASSERT_EQ(s.getCurveID(), 1);
    const auto [e0, q0] = walk.endPointEdge(s, true, true);
    ASSERT_GE(e0, 0);
    const int f = walk.firstForeignEdge(e0, q0, 1);
    ASSERT_GE(f, 0);
    const apx::VEdge edge(&d.kernel, f);
    // Comparing the two answers with each other demands that exactly one side of the edge belongs
    // to curve 1.
    EXPECT_NE(edge.getLeftSite().getCurveID() == 1, edge.getRightSite().getCurveID() == 1);

    // Half the gap fits; more does not, and the walk along the gap marks inner nodes.
    outer->m_lastSiteIdx = 0;
    Lists fits;
    auto view = fits.view();
    // The middle of the gap is 0.05 from either curve, so 0.04 fits and the 0.08 below does not.
    EXPECT_TRUE(walk.offsetWalk(*outer, 0.04, view));
    EXPECT_TRUE(fits.inner.empty());
    Lists narrow;
    view = narrow.view();
    walk.offsetWalk(*outer, 0.08, view);
    EXPECT_FALSE(narrow.inner.empty());
    for (const auto& [n, e] : narrow.inner) {
        EXPECT_EQ(e, -1);
        EXPECT_TRUE(narrow.flags[n]);
    }
}

TEST(MedialAxisWalk, SkipsDegenerateSeparatingEdgesAndTurnsToTheNextSeparatingOne) {
    // Upper sites (side 1) inside, lower sites (side 0) outside: every edge between them separates.
    zdVoronoiKernel k;
    const zdSiteData up{1, 1, -1}, down{0, 1, -1};
    // Adds a counter-clockwise square with corners (a, a) and (b, b). The closing segment reuses
    // the first point's index, so no corner is entered twice.
    auto square = [&](double a, double b, const zdSiteData& data) {
        const int first = k.AddPoint(a, a, data);
        k.AddSegmentTo(b, a, data);
        k.AddSegmentTo(b, b, data);
        const int last = k.AddSegmentTo(a, b, data);
        k.AddClosingSegment(last, first, data);
    };
    square(0.3, 0.7, up);
    square(0.1, 0.9, down);
    ASSERT_TRUE(k.ComputeVD());
    for (int i = 0; i < static_cast<int>(k.Segments().size()); ++i) {
        // Gives the corner points the data of their segments, so that siteSide can also be asked
        // about point sites. Each corner joins two segments of the same square, so the second
        // write stores the same value.
        k.SetPointData(k.Segments()[i].start, k.Segments()[i].data);
        k.SetPointData(k.Segments()[i].end, k.Segments()[i].data);
    }
    const MedialAxisWalk walk(k);
    int separating = -1;
    for (int e = 0; e < static_cast<int>(k.Edges().size()) && separating < 0; ++e) {
        const apx::VEdge edge(&k, e);
        if (walk.siteSide(edge.getLeftSite()) != walk.siteSide(edge.getRightSite()))
            separating = e;
    }
    ASSERT_GE(separating, 0);
    const apx::VNode n = apx::VEdge(&k, separating).getStartNode();
    const int next = walk.nextSeparatingEdge(separating, n.getIdx());
    const apx::VEdge ne(&k, next);
    EXPECT_NE(walk.siteSide(ne.getLeftSite()), walk.siteSide(ne.getRightSite()));
    const auto [e, m] = walk.skipDegenerateEdges(separating, n.getIdx());
    const apx::VEdge se(&k, e);
    // The limit is a squared length, hence distanceSq.
    EXPECT_GE(apx::distanceSq(se.getStartNode().getPoint(), se.getEndNode().getPoint()),
              MedialAxisWalk::kDegenerateEdgeSq);
    // The returned node must be an end of the returned edge, otherwise a walk could not continue
    // from the pair.
    EXPECT_TRUE(se.getStartNode().getIdx() == m || se.getEndNode().getIdx() == m);
}

TEST(MedialAxisWalk, MiddleLineThatCirclesWithoutComingBackEndsAsAFailure) {
    // Hand-made records whose links at nodes 1 and 3 send the walk round 1 -> 3 -> 1 for ever,
    // never reaching node 2, the far end of its first edge.
    zdVoronoiKernel k;
    std::vector<VPoint> points(4);
    // Points 2 and 3 are the sites to either side of each edge made below; their first data
    // values, 1 and 0, put them on different sides.
    points[2] = {0.0, 0.5, -1, 0, {1, 1, -1}};
    points[3] = {0.0, -0.5, -1, 0, {0, 1, -1}};
    std::vector<::VNode> nodes{{0, 0, 0.1, 0, -1, false},
                               {1, 0, 0.1, 0, -1, false},
                               {2, 0, 0.1, 1, -1, false},
                               {1, 1, 0.1, 2, -1, false}};
    auto edge = [](int s, int e, int ccwS, int ccwE) {
        ::VEdge r;
        r.start = s;
        r.end = e;
        r.left = 2;
        r.right = 3;
        // Both turning directions get the same link, so the route does not depend on which way the
        // walk turns.
        r.ccwStart = r.cwStart = ccwS;
        r.ccwEnd = r.cwEnd = ccwE;
        return r;
    };
    k.SetRecords(points, {}, nodes,
                 {edge(0, 1, 0, 1),   // 0
                  edge(1, 2, 2, 1),   // 1: at node 1 turns to 2
                  edge(1, 3, 3, 3),   // 2: at node 3 turns to 3
                  edge(3, 1, 2, 2)}); // 3: at node 1 turns back to 2
    auto curve = vtest::closedCurve(vtest::rectangle(0.1, 0.1, 0.9, 0.9));
    // This curve never passes through addCurveSites, so its identifier and start edge are set by
    // hand.
    curve->m_curveId = 1;
    curve->m_startEdge = 0;
    curve->m_startEdgeOrientation = false;
    MedialAxisWalk(k).buildMiddleLine(*curve);
    // The failure shows as a curve without middle line nodes.
    EXPECT_FALSE(curve->m_anodes);

    // With the links mended the same walk closes at node 2.
    k.SetRecords(points, {}, nodes, {edge(0, 1, 0, 1), edge(1, 2, 2, 1), edge(1, 3, 3, 3), edge(3, 1, 2, 1)});
    // Edge 3 now turns to edge 1 at node 1 instead of back to edge 2, so the round trip through
    // node 3 ends at node 2.
    MedialAxisWalk(k).buildMiddleLine(*curve);
    EXPECT_TRUE(curve->m_anodes);
}

} // namespace MedialAxisWalkTest
