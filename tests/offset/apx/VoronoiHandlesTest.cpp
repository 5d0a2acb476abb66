/*
 * Checks the handles VSite, VNode and VEdge, which name a record by a kernel pointer and an index,
 * sites also by a type. Most tests share a fixture that computes the diagram of a 4 by 2 rectangle
 * afresh for each test, so an error flag raised in one does not reach the next. The last test
 * fills the kernel with records written by hand, to get a loop edge that the rectangle is not
 * relied on to give.
 */
#include "offset/apx/ApxAssert.h"
#include "offset/apx/VEdge.h"
#include "offset/apx/VNode.h"
#include "offset/apx/VSite.h"
#include "offset/zdVoronoiKernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace VoronoiHandlesTest {

using apx::Vec2;
using apx::VSite;

namespace {

// A closed polygon with the given curve identifier on every site.
void addPolygon(zdVoronoiKernel& k, const std::vector<Vec2>& pts, int id) {
    const zdSiteData data{0, id, -1};
    const int first = k.AddPoint(pts[0].x, pts[0].y, data);
    int last = first;
    for (size_t i = 1; i < pts.size(); ++i)
        last = k.AddSegmentTo(pts[i].x, pts[i].y, data);
    // Joins the last corner to the first by index, so the first corner is not added a second time.
    k.AddClosingSegment(last, first, data);
}

class VoronoiHandles : public ::testing::Test {
protected:
    void SetUp() override {
        addPolygon(k, {{1, 1}, {5, 1}, {5, 3}, {1, 3}}, 7);
        // A fatal failure in SetUp keeps the test body from running, so no test reads a diagram
        // that was not computed.
        ASSERT_TRUE(k.ComputeVD());
    }
    zdVoronoiKernel k;
};

} // namespace

TEST_F(VoronoiHandles, PointSiteIsItsOwnStartAndEnd) {
    // The input corners take the point indices 2 to 5 in the order they were added, so 2 is (1,
    // 1).
    const VSite p(&k, 2, VSite::PNT);
    EXPECT_EQ(p.start(), p);
    EXPECT_EQ(p.end(), p);
    const Vec2 at = p.getPoint();
    EXPECT_NEAR(at.x, 1.0, 1e-9);
    EXPECT_NEAR(at.y, 1.0, 1e-9);
}

TEST_F(VoronoiHandles, SegmentSiteHasNoPointOfItsOwn) {
    ASSERT_FALSE(k.Segments().empty());
    const VSite s(&k, 0, VSite::SEG);
    EXPECT_EQ(s.getPoint(), Vec2(0.0, 0.0));
    // Its ends are point sites at the input corners, in library coordinates.
    const Vec2 a = s.start().getPoint(), b = s.end().getPoint();
    EXPECT_EQ(s.start().getType(), VSite::PNT);
    // The comparisons count as 0 or 1 and pick the side length, so the test need not know which
    // side segment 0 is: for (1,1)-(5,1) the sum is 4 * 1 + 2 * 0 = 4, for (5,1)-(5,3) it is 2.
    EXPECT_NEAR(distance(a, b), 4.0 * (std::fabs(a.y - b.y) < 1e-9) + 2.0 * (std::fabs(a.x - b.x) < 1e-9),
                1e-9);
    EXPECT_EQ(s.getCurveID(), 7);
    EXPECT_EQ(s.start().getCurveID(), 7);
}

TEST_F(VoronoiHandles, EverySiteKnowsAnEdgeOfItsCell) {
    for (int i = 0; i < static_cast<int>(k.Segments().size()); ++i) {
        const VSite s(&k, i, VSite::SEG);
        const apx::VEdge e(&k, s.getEdge());
        ASSERT_TRUE(e.isValid());
        // The edge borders the site's cell, but the site may be on either side of it.
        EXPECT_TRUE(e.getLeftSite() == s || e.getRightSite() == s);
    }
    for (int i = 2; i < 6; ++i) {
        const VSite p(&k, i, VSite::PNT);
        const apx::VEdge e(&k, p.getEdge());
        ASSERT_TRUE(e.isValid());
        EXPECT_TRUE(e.getLeftSite() == p || e.getRightSite() == p);
    }
}

TEST_F(VoronoiHandles, UnknownSiteTypeGivesNoSiteAndRaisesTheFlagUntilTheNextComputation) {
    const VSite odd(&k, 0, 9);
    // Making a handle with an unknown type raises nothing; the flag comes from the queries below.
    EXPECT_FALSE(k.HasErrorFlag());
    EXPECT_TRUE(odd.start().isNone());
    EXPECT_EQ(odd.end().getType(), VSite::PNT);
    EXPECT_EQ(odd.getEdge(), -1);
    EXPECT_TRUE(k.HasErrorFlag());
    ASSERT_TRUE(k.ComputeVD());
    EXPECT_FALSE(k.HasErrorFlag());
}

TEST_F(VoronoiHandles, IndexOutsideTheKernelIsAFailedCheckNamingIt) {
    struct Case {
        const char* check;
        std::function<void()> call;
    };
    // Arc 0 fails because the rectangle has no arcs at all. In the last case edge 0 does exist,
    // but the node is not one of its ends.
    const Case cases[] = {
        {"InPntsList(m_idx)", [&] { VSite(&k, 9999, VSite::PNT).getPoint(); }},
        {"InSegsList(m_idx)", [&] { VSite(&k, -5, VSite::SEG).start(); }},
        {"InArcsList(m_idx)", [&] { VSite(&k, 0, VSite::ARC).end(); }},
        {"InNodesList(m_node)", [&] { apx::VNode(&k, 9999).getRadius(); }},
        {"InEdgesList(m_edge)", [&] { apx::VEdge(&k, -1).getStartNode(); }},
        {"(edges[m_edge].n1 == n.m_node) || (edges[m_edge].n2 == n.m_node)",
         [&] { apx::VEdge(&k, 0).getNextEdge(apx::VNode(&k, 9999)); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call came back without throwing.
            ADD_FAILURE() << c.check;
        } catch (const apx::ApxAssertionError& e) {
            EXPECT_EQ(e.check(), c.check);
            EXPECT_EQ(e.module(), "vroniwrapper");
        }
    }
}

TEST_F(VoronoiHandles, WalkAroundEveryInnerNodeVisitsEachEdgeOnceAndReturns) {
    int walked = 0;
    for (int n = 0; n < static_cast<int>(k.Nodes().size()); ++n) {
        // A multiset, so that an edge met twice on the walk makes the comparison fail instead of
        // vanishing.
        std::multiset<int> incident;
        bool bounded = true;
        for (int e = 0; e < static_cast<int>(k.Edges().size()); ++e) {
            const ::VEdge& r = k.Edges()[e];
            if (r.start == n || r.end == n) {
                incident.insert(e);
                // The link is read at the end of the edge that touches n; a negative one means
                // there is no edge to turn to, so no full circle exists.
                bounded = bounded && (r.start == n ? r.ccwStart : r.ccwEnd) >= 0;
            }
        }
        if (!bounded || incident.empty())
            continue; // the stand-in far end of an unbounded edge
        const apx::VNode node(&k, n);
        const int first = node.getEdge();
        std::multiset<int> seen;
        int e = first;
        do {
            seen.insert(e);
            const int next = apx::VEdge(&k, e).getNextEdge(node);
            // Clockwise is the inverse step.
            EXPECT_EQ(apx::VEdge(&k, next).getPrevEdge(node), e);
            // The size limit ends a walk that never gets back to its first edge: with 3 incident
            // edges it stops after 4 steps, and the checks below then fail.
            e = next;
        } while (e != first && seen.size() <= incident.size());
        EXPECT_EQ(e, first);
        EXPECT_EQ(seen, incident);
        for (int f : seen)
            EXPECT_NE(apx::VEdge(&k, f).getOtherNode(node).getIdx(), -1);
        ++walked;
    }
    // Keeps the test from passing with nearly all nodes skipped.
    EXPECT_GT(walked, 4);
}

TEST(VoronoiHandlesByHand, LoopEdgeAnswersItsOneNodeAsTheOther) {
    zdVoronoiKernel k;
    std::vector<VPoint> points(3);
    // Index 2 again, where input points begin; the two before it stay at their defaults.
    points[2] = {0.0, 0.0, -1, 0, {}};
    std::vector<::VNode> nodes{{1.0, 0.0, 1.0, 0, -1, false}, {2.0, 0.0, 2.0, 1, -1, false}};
    ::VEdge loop;
    loop.start = loop.end = 0;
    loop.left = loop.right = 2;
    // The links are edge indices: around node 0 the loop (0) leads to the spur (1) and the spur
    // back to the loop.
    loop.ccwStart = 1;
    loop.cwStart = 1;
    loop.ccwEnd = 1;
    loop.cwEnd = 1;
    ::VEdge spur;
    spur.start = 0;
    spur.end = 1;
    spur.left = spur.right = 2;
    spur.ccwStart = spur.cwStart = 0;
    // The spur is the only edge at node 1, so it follows itself there.
    spur.ccwEnd = spur.cwEnd = 1;
    k.SetRecords(points, {}, nodes, {loop, spur});
    const apx::VEdge e(&k, 0);
    // With both ends on node 0, the other node is node 0 again, not an invalid one.
    EXPECT_EQ(e.getOtherNode(apx::VNode(&k, 0)).getIdx(), 0);
    EXPECT_EQ(apx::VEdge(&k, 1).getOtherNode(apx::VNode(&k, 0)).getIdx(), 1);
    EXPECT_EQ(apx::VEdge(&k, 1).getOtherNode(apx::VNode(&k, 1)).getIdx(), 0);
    EXPECT_EQ(e.getNextEdge(apx::VNode(&k, 0)), 1);
    EXPECT_DOUBLE_EQ(apx::VNode(&k, 1).getRadius(), 2.0);
    EXPECT_EQ(apx::VNode(&k, 0).getPointSite(), -1);
}

} // namespace VoronoiHandlesTest
