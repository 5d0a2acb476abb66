/*
 * Runs unions, differences, intersections and exclusive ors on groups of contours and compares the
 * outcome with the same logic applied point by point. Groups are turned into gpc polygons at a
 * given tolerance, combined, and returned as new groups of straight, closed contours, with null
 * standing for an empty or refused result. A region keeps one converted group and applies it to
 * other groups, contours or single lines. The polygon code takes its memory from a gpcHeap that
 * must exist at the time, which the test fixture provides.
 */
#include "geometry/zdContourBoolean.h"
#include "RegionTestSupport.h"
#include "geometry/gpcHeap.h"
#include "geometry/zrGpcRegion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdContourBooleanTest {

namespace {
constexpr double kTol = 0.01;

// The arena is passed to no call: merely being alive makes it available to the polygon code. As a
// member of the fixture it is built before each test body and destroyed after it, so polygons and
// regions local to a test are gone before their memory is.
class zdContourBooleanTest : public ::testing::Test {
protected:
    gpcHeap m_arena{1000000, 0, 40, 1000};
};

// A ring: the square (x0, y0)-(x0 + 10, y0 + 10) less its middle (x0 + 3, y0 + 3)-(x0 + 7, y0 + 7).
std::unique_ptr<zdContourGroup> Ring(double x0, double y0) {
    // release() gives each contour to the group, which holds it from then on.
    return GroupOf({RectContour(x0, y0, x0 + 10, y0 + 10).release(),
                    RectContour(x0 + 3, y0 + 3, x0 + 7, y0 + 7).release()});
}
// This must describe the same shape as Ring: for a ring at (0, 0) the point (1, 5) is inside,
// while (5, 5) falls in the middle and is not.
bool InRing(const gePoint2& p, double x0, double y0) {
    return InRect(p, x0, y0, x0 + 10, y0 + 10) && !InRect(p, x0 + 3, y0 + 3, x0 + 7, y0 + 7);
}

// Gives the expected answer for one point from its membership in the two operands. Only the
// difference depends on their order, and the default branch stands for exclusive or.
bool Apply(int kind, bool a, bool b) {
    switch (kind) {
    case kZdBooleanUnion:
        return a || b;
    case kZdBooleanDifference:
        return a && !b;
    case kZdBooleanIntersection:
        return a && b;
    default:
        return a != b;
    }
}

// Results are rebuilt from polygons, so whatever the inputs were, the output has tag -1, line
// spans and z = 0.
void ExpectOnlyLines(const zdContourGroup& group) {
    for (const zdContour* c : group.Contours()) {
        EXPECT_TRUE(c->IsClosed());
        EXPECT_EQ(c->Tag(), -1);
        c->ForEachSpan([](const zdSpan& s) {
            EXPECT_EQ(s.Type(), zdSpanType::NormalLine);
            EXPECT_EQ(s.StartPoint3D().z, 0.0);
        });
    }
}
} // namespace

TEST_F(zdContourBooleanTest, OverlappingSquares) {
    auto a = RectGroup(0, 0, 10, 10);
    auto b = RectGroup(5, 5, 15, 15);
    struct Case {
        int kind;
        int contours;
    };
    // Exclusive or leaves two L-shaped pieces that meet only at the points (10, 5) and (5, 10),
    // hence two contours where the other kinds give one.
    for (const Case c : {Case{kZdBooleanUnion, 1}, Case{kZdBooleanDifference, 1},
                         Case{kZdBooleanIntersection, 1}, Case{kZdBooleanExclusiveOr, 2}}) {
        auto r = ContourGroupBooleanOp(a.get(), b.get(), c.kind, kTol);
        ASSERT_TRUE(r) << c.kind;
        EXPECT_EQ(r->Count(), c.contours) << c.kind;
        ExpectOnlyLines(*r);
        // The contour count alone could not tell a wrong shape, so membership is compared over a
        // box that reaches one unit past both squares and would also show area added outside them.
        EXPECT_EQ(RegionMismatches(
                      r.get(),
                      [&](const gePoint2& p) {
                          return Apply(c.kind, InRect(p, 0, 0, 10, 10), InRect(p, 5, 5, 15, 15));
                      },
                      -1, -1, 16, 16, 0.5),
                  0)
            << c.kind;
    }
}

TEST_F(zdContourBooleanTest, SquareLessInnerSquareKeepsTheHole) {
    // The operand groups are temporaries that live until the end of this statement. The result is
    // used afterwards, so it must own its contours and not refer to the operands.
    auto r = ContourGroupBooleanOp(RectGroup(0, 0, 10, 10).get(), RectGroup(3, 3, 7, 7).get(),
                                   kZdBooleanDifference, kTol);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Count(), 2);
    EXPECT_EQ(RegionMismatches(
                  r.get(), [](const gePoint2& p) { return InRing(p, 0, 0); }, -1, -1, 11, 11, 0.25),
              0);
}

// An intersection without area comes back as null and not as an empty group. The valid kinds are 0
// to 3, so 4 and -1 lie just outside.
TEST_F(zdContourBooleanTest, DisjointIntersectionAndUnknownKindGiveNothing) {
    auto a = RectGroup(0, 0, 10, 10);
    auto b = RectGroup(20, 0, 30, 10);
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanIntersection, kTol));
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), b.get(), 4, kTol));
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), b.get(), -1, kTol));
}

TEST_F(zdContourBooleanTest, BadInputsGiveNothing) {
    auto a = RectGroup(0, 0, 10, 10);
    zdContourGroup empty(true);
    EXPECT_FALSE(ContourGroupBooleanOp(nullptr, a.get(), kZdBooleanUnion, kTol));
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), nullptr, kZdBooleanUnion, kTol));
    EXPECT_FALSE(ContourGroupBooleanOp(&empty, a.get(), kZdBooleanUnion, kTol));
    // Both operands are usable here, which leaves the zero tolerance as the reason for the null
    // result.
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), a.get(), kZdBooleanUnion, 0.0));
    EXPECT_FALSE(ContourGroupToGpcPolygon(&empty, kTol));
    EXPECT_FALSE(ContourGroupToGpcPolygon(nullptr, kTol));
}

TEST_F(zdContourBooleanTest, OpenContoursAreIgnored) {
    auto open = std::make_unique<zdContour>(-1, kTol);
    open->AppendPoint(0.0, 0.0);
    open->LineTo(10.0, 10.0);
    auto openGroup = GroupOf({open.release()});
    auto polygon = ContourGroupToGpcPolygon(openGroup.get(), kTol);
    // A group holding nothing but open contours still converts, to a polygon with no contours,
    // whereas a group without any contour gives null. In the operations below it then acts as an
    // empty area: intersecting yields nothing and the union yields the square alone.
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->num_contours, 0);
    auto square = RectGroup(2, 2, 4, 4);
    EXPECT_FALSE(ContourGroupBooleanOp(openGroup.get(), square.get(), kZdBooleanIntersection, kTol));
    auto onlySquare = ContourGroupBooleanOp(openGroup.get(), square.get(), kZdBooleanUnion, kTol);
    ASSERT_TRUE(onlySquare);
    EXPECT_EQ(
        RegionMismatches(
            onlySquare.get(), [](const gePoint2& p) { return InRect(p, 2, 2, 4, 4); }, 0, 0, 6, 6, 0.25),
        0);
}

TEST_F(zdContourBooleanTest, ShapesWithHoles) {
    auto a = Ring(0, 0);
    // The second ring covers x 5 to 15 and y 2 to 12 with its hole at x 8 to 12 and y 5 to 9, so
    // outlines and holes of both rings cut across each other.
    auto b = Ring(5, 2);
    for (int kind = 0; kind < 4; ++kind) {
        auto r = ContourGroupBooleanOp(a.get(), b.get(), kind, kTol);
        ASSERT_TRUE(r) << kind;
        ExpectOnlyLines(*r);
        EXPECT_EQ(RegionMismatches(
                      r.get(),
                      [&](const gePoint2& p) { return Apply(kind, InRing(p, 0, 0), InRing(p, 5, 2)); }, -1,
                      -1, 16, 13, 0.25),
                  0)
            << kind;
    }
}

TEST_F(zdContourBooleanTest, TouchingEdges) {
    auto a = RectGroup(0, 0, 10, 10);
    auto b = RectGroup(10, 0, 20, 10);  // shares the edge x = 10
    auto c = RectGroup(10, 10, 20, 20); // touches a at one corner
    auto u = ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanUnion, kTol);
    ASSERT_TRUE(u);
    // The shared edge must vanish: one contour of 20 * 10 = 200. As an edge has no area, the
    // intersection is null and the difference keeps the full 100.
    EXPECT_EQ(u->Count(), 1);
    EXPECT_NEAR(u->GetHead()->Area(), 200.0, 1e-9);
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanIntersection, kTol));
    auto d = ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanDifference, kTol);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Count(), 1);
    EXPECT_NEAR(d->GetHead()->Area(), 100.0, 1e-9);
    auto x = ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanExclusiveOr, kTol);
    ASSERT_TRUE(x);
    EXPECT_EQ(RegionMismatches(
                  x.get(), [](const gePoint2& p) { return InRect(p, 0, 0, 20, 10); }, -1, -1, 21, 11, 0.25),
              0);
    // For squares meeting at one corner the number of contours is left open, and just the covered
    // area is checked.
    auto corner = ContourGroupBooleanOp(a.get(), c.get(), kZdBooleanUnion, kTol);
    ASSERT_TRUE(corner);
    EXPECT_EQ(RegionMismatches(
                  corner.get(),
                  [](const gePoint2& p) { return InRect(p, 0, 0, 10, 10) || InRect(p, 10, 10, 20, 20); }, -1,
                  -1, 21, 21, 0.25),
              0);
    EXPECT_FALSE(ContourGroupBooleanOp(a.get(), c.get(), kZdBooleanIntersection, kTol));
}

// Corners that the operation does not cut must come through bit for bit, without rounding from any
// scaling. The square's corner sits on the circle's centre, so it covers one quarter of the circle
// and leaves three.
TEST_F(zdContourBooleanTest, SurvivingVerticesKeepTheirExactCoordinates) {
    auto circle = GroupOf({zdContour::CreateCircle(0.3, 0.7, 5.1, kTol, 0.0).release()});
    auto square = RectGroup(0.3, 0.7, 20, 20);
    std::vector<gePoint2> facets;
    // The facets are taken at the tolerance that the boolean uses, otherwise the two sets of
    // vertices would not match.
    circle->GetHead()->GetPolygon(facets, kTol);
    auto r = ContourGroupBooleanOp(circle.get(), square.get(), kZdBooleanUnion, kTol);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Count(), 1);
    int exact = 0;
    r->GetHead()->ForEachSpan([&](const zdSpan& s) {
        for (const gePoint2& f : facets)
            if (s.StartPoint2D() == f)
                ++exact;
    });
    // The three quarters outside the square survive vertex for vertex.
    EXPECT_GE(exact, int(facets.size()) * 3 / 4 - 2);
}

// The overlap is 5 * 5 = 25. Neighbouring doubles near 1e7 are about 2e-9 apart, which leaves room
// for the 1e-6 allowed on the area.
TEST_F(zdContourBooleanTest, LargeCoordinatesWithAFineTolerance) {
    auto a = RectGroup(1e7, 1e7, 1e7 + 10, 1e7 + 10);
    auto b = RectGroup(1e7 + 5, 1e7 + 5, 1e7 + 15, 1e7 + 15);
    auto r = ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanIntersection, 1e-4);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->GetHead()->Area(), 25.0, 1e-6);
}

// This is a plain TEST in a suite of its own because it needs the arena to be absent, and
// googletest does not allow TEST and TEST_F in one suite.
TEST(zdContourBoolean, OutsideAnArenaTheBooleanThrows) {
    auto a = RectGroup(0, 0, 10, 10);
    auto b = RectGroup(5, 5, 15, 15);
    try {
        ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanUnion, kTol);
        FAIL() << "no error";
    } catch (const gpcError& e) {
        EXPECT_STREQ(e.what(), "gpcHeap::Malloc - no heap");
    }
    // Unlike the free function, the region does not let the error out: it ends up empty, and
    // clipping with it returns null.
    zrGpcRegion region(a.get(), kTol);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_FALSE(region.ClipLine(gePoint2(-5, 5), gePoint2(15, 5), kZdBooleanIntersection));
}

// ---- Regions and strip clipping -------------------------------------------------------------

TEST_F(zdContourBooleanTest, RegionAppliesToGroupsAndContours) {
    auto squareGroup = RectGroup(0, 0, 10, 10);
    const zrGpcRegion region(squareGroup.get(), kTol);
    ASSERT_FALSE(region.IsEmpty());
    auto other = RectGroup(5, 5, 15, 15);
    // The argument is the first operand and the region the second, so this gives the other square
    // less the region and not the reverse.
    auto r = region.Apply(other.get(), kZdBooleanDifference);
    ASSERT_TRUE(r);
    EXPECT_EQ(RegionMismatches(
                  r.get(),
                  [](const gePoint2& p) { return InRect(p, 5, 5, 15, 15) && !InRect(p, 0, 0, 10, 10); }, 0, 0,
                  16, 16, 0.5),
              0);
    auto contour = RectContour(5, -5, 8, 5);
    auto piece = region.ApplyToContour(contour.get(), kZdBooleanIntersection);
    ASSERT_TRUE(piece);
    // The contour reaches from y = -5 to 5 and the region starts at y = 0, which leaves 3 * 5 =
    // 15.
    EXPECT_NEAR(piece->GetHead()->Area(), 15.0, 1e-9);
    zdContour open(-1, kTol);
    open.AppendPoint(0.0, 0.0);
    open.LineTo(1.0, 1.0);
    EXPECT_FALSE(region.ApplyToContour(&open, kZdBooleanIntersection));
    EXPECT_FALSE(region.ApplyToContour(nullptr, kZdBooleanIntersection));
    // The contour is a local object, so a clone goes to the group, which takes ownership of what
    // it is given.
    auto openGroup = GroupOf({open.Clone().release()});
    EXPECT_TRUE(zrGpcRegion(openGroup.get(), kTol).IsEmpty());
    EXPECT_TRUE(zrGpcRegion(squareGroup.get(), 0.0).IsEmpty());
}

TEST_F(zdContourBooleanTest, StripClipping) {
    auto squareGroup = RectGroup(0, 0, 10, 10);
    const zrGpcRegion region(squareGroup.get(), kTol);
    struct Line {
        gePoint2 start, end;
    };
    // Copies the end points out while the temporary group passed by the caller is still alive. A
    // null group becomes an empty list, so a missing result shows up as a wrong size.
    auto lines = [](const zdContourGroup* g) {
        std::vector<Line> v;
        if (g)
            for (const zdContour* c : g->Contours()) {
                EXPECT_EQ(c->Count(), 1);
                v.push_back({c->StartPoint2D(), c->EndPoint2D()});
            }
        return v;
    };
    // The line runs from right to left and the clipped piece keeps that direction, entering at x =
    // 10 and leaving at x = 0.
    auto crossing = lines(region.ClipLine(gePoint2(15, 5), gePoint2(-5, 5), kZdBooleanIntersection).get());
    ASSERT_EQ(crossing.size(), 1u);
    EXPECT_NEAR(crossing[0].start.x, 10.0, 1e-9);
    EXPECT_NEAR(crossing[0].end.x, 0.0, 1e-9);
    EXPECT_NEAR(crossing[0].start.y, 5.0, 1e-9);

    auto inside = lines(region.ClipLine(gePoint2(2, 2), gePoint2(8, 7), kZdBooleanIntersection).get());
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NEAR(inside[0].start.x, 2.0, 1e-9);
    EXPECT_NEAR(inside[0].end.y, 7.0, 1e-9);

    EXPECT_FALSE(region.ClipLine(gePoint2(12, 2), gePoint2(18, 7), kZdBooleanIntersection));
    // The line is 0.001 long, shorter than the tolerance of 0.01, and gives nothing even though it
    // lies inside. An unset start point gives nothing either.
    EXPECT_FALSE(region.ClipLine(gePoint2(2, 2), gePoint2(2, 2.001), kZdBooleanIntersection));
    EXPECT_FALSE(region.ClipLine(gePoint2(), gePoint2(2, 2), kZdBooleanIntersection));

    auto twoSquares = GroupOf({RectContour(0, 0, 10, 10).release(), RectContour(20, 0, 30, 10).release()});
    const zrGpcRegion two(twoSquares.get(), kTol);
    auto pieces = lines(two.ClipLine(gePoint2(-5, 5), gePoint2(35, 5), kZdBooleanIntersection).get());
    ASSERT_EQ(pieces.size(), 2u);
    for (const Line& l : pieces)
        EXPECT_LT(l.start.x, l.end.x);
    // The line is the first operand, so the difference keeps what lies outside the squares: x from
    // -5 to 0, 10 to 20 and 30 to 35.
    auto outside = lines(two.ClipLine(gePoint2(-5, 5), gePoint2(35, 5), kZdBooleanDifference).get());
    EXPECT_EQ(outside.size(), 3u);
}

// A group's contours are faceted against one budget: each contour within its own budget, many
// of them together beyond the group's.
TEST_F(zdContourBooleanTest, GroupOfTooManyFacetsGivesNoPolygon) {
    constexpr double kHugeRadius = 1e9; // mm; two half circles make a closed contour
    constexpr double kFacetTol = 0.01;
    auto circle = [&](double x, double radius) {
        auto contour = std::make_unique<zdContour>(-1, kFacetTol);
        // A bulge of 1 makes a half circle, and the second arc returns to the start, so the
        // contour closes.
        EXPECT_TRUE(contour->AddArc(gePoint3(x, 0, 0), gePoint3(x + 2 * radius, 0, 0), 1.0, 0.0));
        EXPECT_TRUE(contour->AddArc(gePoint3(x + 2 * radius, 0, 0), gePoint3(x, 0, 0), 1.0, 0.0));
        return contour;
    };
    std::vector<gePoint2> points;
    const long perContour = circle(0, kHugeRadius)->GetPolygon(points, kFacetTol);
    ASSERT_GT(perContour, 0) << "one contour is within its own budget";
    // Rounding down and adding one always passes the limit: with a limit of 1000 and 300 points
    // each, 1000 / 300 + 1 = 4 contours give 1200 points.
    const long contours = kZdContourGroupMaxWalkPoints / perContour + 1;

    zdContourGroup group;
    // Starts lie 3 radii apart and each circle is 2 radii wide, so the circles do not overlap.
    for (long i = 0; i < contours; ++i)
        group.AddTail(circle(double(i) * 3 * kHugeRadius, kHugeRadius).release());
    // Going over the budget refuses the whole group, and no polygon with just the first contours
    // is returned.
    EXPECT_EQ(ContourGroupToGpcPolygon(&group, kFacetTol), nullptr)
        << contours << " contours of " << perContour << " points";

    // Two small circles built the same way convert normally, which ties the refusal above to the
    // number of points and not to the shape.
    zdContourGroup few;
    few.AddTail(circle(0, 10).release());
    few.AddTail(circle(30, 10).release());
    const gpcPolygonPtr polygon = ContourGroupToGpcPolygon(&few, kFacetTol);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->num_contours, 2);
}

} // namespace zdContourBooleanTest
