/*
 * Builds the snap points of squares, lines, circles and single points and checks their kinds,
 * order and positions, then searches them by distance and filter. The cache belongs to its contour
 * and starts out invalid; Build fills it, and so does a search that finds it invalid. An edit of
 * the contour makes it invalid again, so the next search sees the new shape.
 */
#include "ContourTestSupport.h"

#include "geometry/zdArcSpan.h"

#include <algorithm>

namespace zdSnapPointCacheTest {

namespace {
int CountKind(const std::vector<zdSnapPoint>& points, int kind) {
    return int(
        std::count_if(points.begin(), points.end(), [kind](const zdSnapPoint& p) { return p.kind == kind; }));
}
} // namespace

TEST(zdSnapPointCache, PointsOfASquareAndOfAnOpenLine) {
    auto square = MakeSquare();
    zdSnapPointCache& cache = square->GetSnapPointCache();
    // Asking for the cache doesn't fill it.
    EXPECT_FALSE(cache.IsValid());
    ASSERT_TRUE(cache.Build());
    const auto& points = cache.Points();
    // One centre of gravity, four nodes and four mid points; the closing node is not listed twice.
    ASSERT_EQ(points.size(), 9u);
    EXPECT_EQ(points[0].kind, zdSnapCentreOfGravity);
    ExpectNear2(points[0].position, 5, 5);
    EXPECT_EQ(CountKind(points, zdSnapNode), 4);
    EXPECT_EQ(CountKind(points, zdSnapMidPoint), 4);
    // After the centre of gravity the points follow the spans, each start node before its mid
    // point.
    ExpectNear2(points[1].position, 0, 0);
    ExpectNear2(points[2].position, 5, 0);

    auto line = MakePolyline({{0, 0}, {10, 0}});
    ASSERT_TRUE(line->GetSnapPointCache().Build());
    const auto& lp = line->GetSnapPointCache().Points();
    // An open contour also lists its end node: centre, start, mid point, end.
    ASSERT_EQ(lp.size(), 4u);
    EXPECT_EQ(lp[1].kind, zdSnapNode);
    EXPECT_EQ(lp[2].kind, zdSnapMidPoint);
    EXPECT_EQ(lp[3].kind, zdSnapNode);
    ExpectNear2(lp[3].position, 10, 0);
}

TEST(zdSnapPointCache, ArcsAddTheirCentresAndASinglePointOnlyItsCentre) {
    const auto circle = zdContour::CreateCircle(1, 1, 5, 0.001, 0);
    ASSERT_TRUE(circle->GetSnapPointCache().Build());
    const auto& points = circle->GetSnapPointCache().Points();
    // The circle consists of four arcs. Each adds its own centre even though all four coincide,
    // next to 4 nodes, 4 mid points and the centre of gravity.
    EXPECT_EQ(points.size(), 1u + 4u + 8u);
    EXPECT_EQ(CountKind(points, zdSnapArcCentre), 4);

    zdContour point(0.01);
    point.AppendPoint(3.0, 4.0);
    ASSERT_TRUE(point.GetSnapPointCache().Build());
    // Without a span there is no node or mid point, only the centre of gravity at the point
    // itself.
    ASSERT_EQ(point.GetSnapPointCache().Points().size(), 1u);
    ExpectNear2(point.GetSnapPointCache().Points()[0].position, 3, 4);
}

TEST(zdSnapPointCache, FindSnapPointHonoursKindsAndDistance) {
    const auto circle = zdContour::CreateCircle(0, 0, 5, 0.001, 0);
    zdSnapPointCache& cache = circle->GetSnapPointCache();
    // The centre of gravity comes first when asked for.
    const zdSnapPoint* p = cache.FindSnapPoint({0.1, 0}, 0.5, zdSnapFilter{});
    ASSERT_TRUE(p);
    // Nothing called Build here; the search filled the cache itself.
    EXPECT_TRUE(cache.IsValid());
    // The arc centres lie at the same place and are allowed too, so order decides and not
    // distance.
    EXPECT_EQ(p->kind, zdSnapCentreOfGravity);
    // Without it, an arc centre.
    p = cache.FindSnapPoint({0.1, 0}, 0.5,
                            {.nodes = true, .midPoints = true, .centres = true, .centreOfGravity = false});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, zdSnapArcCentre);
    ExpectNear2(p->position, 0, 0, 1e-9);
    // With both kinds of centre filtered out, the nearest candidates are about 4.9 away, far
    // beyond the reach of 0.5.
    EXPECT_EQ(
        cache.FindSnapPoint({0.1, 0}, 0.5,
                            {.nodes = true, .midPoints = true, .centres = false, .centreOfGravity = false}),
        nullptr);
    // The nearest node.
    p = cache.FindSnapPoint({-4.8, 0.3}, 1.0,
                            {.nodes = true, .midPoints = true, .centres = true, .centreOfGravity = true});
    ASSERT_TRUE(p);
    // The node at (-5, 0) is about 0.36 from the query, inside the reach of 1.0. The centre of
    // gravity is allowed as well but lies 4.8 away.
    EXPECT_EQ(p->kind, zdSnapNode);
    ExpectNear2(p->position, -5, 0);
    // The same 0.36 is beyond a reach of 0.2.
    EXPECT_EQ(cache.FindSnapPoint({-4.8, 0.3}, 0.2, zdSnapFilter{}), nullptr);
    // A contour without points has nothing to offer, and the search returns null.
    EXPECT_EQ(zdContour().GetSnapPointCache().FindSnapPoint({0, 0}, 1.0, zdSnapFilter{}), nullptr);
}

TEST(zdSnapPointCache, EditsInvalidateIt) {
    auto c = MakeSquare();
    // This search fills the cache, so there is something for the edit to invalidate.
    ASSERT_TRUE(c->GetSnapPointCache().FindSnapPoint({0, 0}, 1.0, zdSnapFilter{}));
    // Halving the first side puts a node at (5, 0), where its mid point was.
    ASSERT_TRUE(c->SplitStraightSpan(c->GetHeadPosition(), 0.5));
    EXPECT_FALSE(c->GetSnapPointCache().IsValid());
    const zdSnapPoint* p = c->GetSnapPointCache().FindSnapPoint({5, 0.1}, 0.5, zdSnapFilter{});
    ASSERT_TRUE(p);
    // A stale cache would still answer with a mid point here, so the kind proves that the points
    // were rebuilt.
    EXPECT_EQ(p->kind, zdSnapNode);
}

} // namespace zdSnapPointCacheTest
