/*
 * Checks what a contour reports about itself: length, area, boxes, centre, nearest points, corners
 * and neighbouring spans. The tests build small contours whose answers can be worked out by hand
 * and compare the results with them. Curves are mostly measured through straight facets that
 * follow the contour's tolerance, so circles are held to a band, while ExactSignedArea is held to
 * the closed formula. Empty contours and single points recur as edge cases, answering zero, false
 * or an invalid value. The signed area is cached inside the contour, so in the area tests the
 * order of calls matters.
 */
#include "ContourTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdLineSpan.h"

#include <cmath>

namespace zdContourMeasuresTest {

TEST(zdContourMeasures, LengthFollowsTheFacets) {
    EXPECT_NEAR(MakeSquare()->Length(), 40.0, 1e-12);
    EXPECT_EQ(zdContour().Length(), 0.0);
    zdContour point(0.1);
    point.AppendPoint(1.0, 1.0);
    EXPECT_EQ(point.Length(), 0.0);
    // Facets are chords, so their sum stays below the circumference of 62.832. If they keep within
    // 0.001 of a circle of radius 10, the total shortfall is only about 0.002, well inside the
    // 0.01 allowed below.
    const auto circle = zdContour::CreateCircle(0, 0, 10, 0.001, 0);
    EXPECT_LT(circle->Length(), 2 * kGePi * 10);
    EXPECT_GT(circle->Length(), 2 * kGePi * 10 - 0.01);
    // z takes no part.
    auto rising = MakePolyline({{0, 0}, {3, 4}});
    rising->OffsetInZ(100);
    EXPECT_NEAR(rising->Length(), 5.0, 1e-12);
}

TEST(zdContourMeasures, LeadInLengthSumsOnlyTheLeadingLeadIns) {
    zdContour c(0.001);
    // A chord of 2 with bulge 1 is a half circle of radius 1, so its length is close to pi.
    ASSERT_TRUE(c.AddArc(gePoint3(0, 0, 0), gePoint3(2, 0, 0), 1.0, zdSpanType::LeadInArc));
    ASSERT_TRUE(c.LineTo(gePoint3(2, 3, 0), zdSpanType::LeadInLine));
    ASSERT_TRUE(c.LineTo(gePoint3(12, 3, 0)));
    // This lead-in follows an ordinary line, so its 5 units must stay out of the sum: the answer
    // is arc + 3, not arc + 8.
    ASSERT_TRUE(c.LineTo(gePoint3(12, 8, 0), zdSpanType::LeadInLine));
    const double arc = c.GetFirstSpan()->GetLength(0.001);
    EXPECT_NEAR(arc, kGePi, 0.01);
    // A tolerance of zero or below gives the same sum as measuring the arc at 0.001, the contour's
    // own tolerance.
    EXPECT_NEAR(c.GetLeadInLength(0.0), arc + 3.0, 1e-12);
    EXPECT_NEAR(c.GetLeadInLength(-1.0), arc + 3.0, 1e-12);
    EXPECT_EQ(zdContour().GetLeadInLength(0.1), 0.0);
}

TEST(zdContourMeasures, SignedAreaOfCirclesAndTheCachedSign) {
    // The negative radius makes the circle run clockwise. Its polygon lies inside the true circle,
    // so the area stops just short of -314.159.
    const auto cw = zdContour::CreateCircle(0, 0, -10, 0.001, 0);
    const double area = cw->GetSignedArea();
    EXPECT_GT(area, -314.2);
    EXPECT_LT(area, -314.0);
    EXPECT_TRUE(cw->IsClockwise());
    EXPECT_TRUE(cw->IsCW());
    EXPECT_FALSE(cw->IsCCW());
    EXPECT_NEAR(cw->Area(), -area, 1e-12);
    ASSERT_TRUE(cw->IsAreaCached());
    // Reversing keeps the cached area and flips its sign, which is why the value is compared
    // exactly afterwards. A cache left as it was would report the old direction.
    ASSERT_TRUE(cw->Reverse());
    EXPECT_TRUE(cw->IsAreaCached());
    EXPECT_EQ(cw->GetSignedArea(), -area);
    EXPECT_TRUE(cw->IsAntiClockwise());
}

TEST(zdContourMeasures, SignedAreaCases) {
    struct Case {
        const char* name;
        std::unique_ptr<zdContour> contour;
        // Positive when anticlockwise. The open L closes into a triangle of 10 * 10 / 2 = 50, and
        // the clockwise square of side 2 gives -4.
        double area;
    } cases[] = {
        {"unit square anticlockwise", MakeSquare(1.0), 1.0},
        {"open L closed by a straight side", MakePolyline({{0, 0}, {10, 0}, {10, 10}}), 50.0},
        {"line traced forth and back", MakePolyline({{0, 0}, {10, 0}, {0, 0}}), 0.0},
        {"clockwise square", MakePolyline({{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}), -4.0},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(k.contour->GetSignedArea(), k.area, 1e-12) << k.name;
    }
    // A zero area has no direction of its own; it counts as anticlockwise.
    EXPECT_TRUE(cases[2].contour->IsAntiClockwise());
    EXPECT_EQ(zdContour().GetSignedArea(), 0.0);
    zdContour point(0.1);
    point.AppendPoint(1.0, 1.0);
    EXPECT_EQ(point.GetSignedArea(), 0.0);
    // The zero for a lone point is answered without filling the cache.
    EXPECT_FALSE(point.IsAreaCached());
}

TEST(zdContourMeasures, ExactAreaFollowsTheCurvesNotTheirPolygon) {
    auto top = std::make_unique<zdContour>(0.001);
    top->AppendPoint(0.0, 0.0);
    ASSERT_TRUE(top->LineTo(10, 0) && top->LineTo(10, 10));
    // Bulge 1 over a chord of 10 gives radius 5, so the half disc adds 25 * pi / 2 = 12.5 * pi to
    // the square's 100.
    ASSERT_TRUE(top->ArcTo(gePoint2(0, 10), 1.0)); // a half circle above the square
    ASSERT_TRUE(top->LineTo(0, 0));
    auto lens = std::make_unique<zdContour>(0.001); // both arcs of more than a half circle
    lens->AppendPoint(0.0, 0.0);
    // Bulge is the tangent of a quarter of the sweep, so 2 means about 253.7 degrees. The radius
    // is 10 * (1 + 4) / (4 * 2) = 6.25.
    ASSERT_TRUE(lens->ArcTo(gePoint2(10, 0), 2.0));
    auto hump = std::make_unique<zdContour>(0.001); // open: closed by its chord, clockwise
    hump->AppendPoint(0.0, 0.0);
    // The first two points are the ends, the last two the control points. The curve has y =
    // 30t(1-t) and dx = 60t(1-t) dt, so the area under it is 1800 / 30 = 60, negative because it
    // runs left to right above its chord.
    ASSERT_TRUE(hump->AddBezier(gePoint2(0, 0), gePoint2(10, 0), gePoint2(0, 10), gePoint2(10, 10)));
    // A circle of radius 6.25 through (0,0) and (10,0) less its segment below the chord.
    const double r = 6.25;
    // The angle the chord spans at the centre: 2 * asin(0.8), about 106.3 degrees, which is what
    // the arc's 253.7 leaves of a full turn.
    const double minor = 2.0 * std::asin(5.0 / r);
    const double lensArea = kGePi * r * r - 0.5 * r * r * (minor - std::sin(minor));
    struct Case {
        const char* name;
        std::unique_ptr<zdContour> contour;
        double area;
    } cases[] = {
        {"circle of radius 5", zdContour::CreateCircle(0, 0, 5, 0.001, 0), 25.0 * kGePi},
        {"clockwise circle", zdContour::CreateCircle(0, 0, -5, 0.001, 0), -25.0 * kGePi},
        {"square", MakeSquare(10.0), 100.0},
        {"square under a half circle", std::move(top), 100.0 + 12.5 * kGePi},
        {"wide arc closed by its chord", std::move(lens), lensArea},
        {"Bezier hump closed by its chord", std::move(hump), -60.0},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(k.contour->ExactSignedArea(), k.area, 1e-9) << k.name;
    EXPECT_EQ(zdContour().ExactSignedArea(), 0.0);
    // The cached polygon area stays what it was: smaller than the circle's.
    EXPECT_LT(cases[0].contour->Area(), 25.0 * kGePi - 0.01);
}

TEST(zdContourMeasures, FailedWalkDoesNotCacheTheArea) {
    auto c = MakeSquare();
    // With a zero tolerance the walk over the facets fails, even though the square has only
    // straight sides. A cached result would outlive the failure, so nothing may be stored, and the
    // length comes back as 0 instead of 40.
    c->SetTolerance(0.0);
    c->GetSignedArea();
    EXPECT_FALSE(c->IsAreaCached());
    EXPECT_EQ(c->Length(), 0.0);
}

TEST(zdContourMeasures, BoundingBoxes) {
    zdContour c(0.001);
    // Radius 1 over the chord from x = 0 to 2, so the top is at (1, 1). The box height gets a
    // looser allowance than the other sides because facets may miss that top slightly.
    ASSERT_TRUE(c.AddArc(gePoint3(0, 0, 1), gePoint3(2, 0, 5), -1.0)); // clockwise half circle over the chord
    const geBox2 box = c.BoundingBox2D();
    EXPECT_NEAR(box.min.x, 0, 1e-12);
    EXPECT_NEAR(box.max.x, 2, 1e-12);
    EXPECT_NEAR(box.min.y, 0, 1e-12);
    EXPECT_NEAR(box.max.y, 1, 1e-3);
    const geBox3 box3 = c.BoundingBox3D();
    EXPECT_EQ(box3.min.z, 1);
    EXPECT_EQ(box3.max.z, 5);
    EXPECT_TRUE(zdContour().BoundingBox2D().IsInvalid());
    EXPECT_TRUE(zdContour().BoundingBox3D().IsInvalid());
    zdContour point(0.1);
    point.AppendPoint(3.0, 4.0);
    // One point gives a valid box of no size, unlike the empty contour's invalid box.
    EXPECT_EQ(point.BoundingBox2D(), geBox2(gePoint2(3, 4), gePoint2(3, 4)));
}

TEST(zdContourMeasures, ZRangeComesFromSpanEndsOnly) {
    zdContour c(0.001);
    // The lowest z, -1, sits on the node shared by both spans, so looking at the contour's two
    // outer ends alone would miss it.
    ASSERT_TRUE(c.AddArc(gePoint3(0, 0, 2), gePoint3(10, 0, -1), 1.0));
    ASSERT_TRUE(c.LineTo(gePoint3(10, 10, 4)));
    double lo = 0, hi = 0;
    ASSERT_TRUE(c.GetZRange(lo, hi));
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 4);
    EXPECT_FALSE(zdContour().GetZRange(lo, hi));
}

TEST(zdContourMeasures, CentreOfGravity) {
    ExpectNear2(MakeSquare(2.0, 0.001, 1.0, 3.0)->CentreOfGravity(), 2, 4);
    // One span: the mid point of its ends, whatever the kind.
    zdContour arc(0.001);
    // The centroid of this half disc would lie about 0.85 off the chord; the single-span rule
    // gives (2, 0) on it.
    ASSERT_TRUE(arc.AddArc(gePoint3(0, 0, 0), gePoint3(4, 0, 0), 1.0));
    ExpectNear2(arc.CentreOfGravity(), 2, 0);
    // An open triangle is closed by a straight side.
    ExpectNear2(MakePolyline({{0, 0}, {3, 0}, {0, 3}})->CentreOfGravity(), 1, 1);
    // No area, no centre.
    EXPECT_TRUE(MakePolyline({{0, 0}, {10, 0}, {0, 0}})->CentreOfGravity().IsInvalid());
    EXPECT_TRUE(zdContour().CentreOfGravity().IsInvalid());
    const auto circle = zdContour::CreateCircle(5, -5, 3, 0.001, 0);
    ExpectNear2(circle->CentreOfGravity(), 5, -5, 1e-6);
}

TEST(zdContourMeasures, PointInside) {
    const auto square = MakeSquare();
    EXPECT_TRUE(square->IsPointInside({5, 5}));
    EXPECT_TRUE(square->IsPointInside({0.001, 9.999}));
    EXPECT_FALSE(square->IsPointInside({0, 5})); // on the box edge
    EXPECT_FALSE(square->IsPointInside({11, 5}));
    EXPECT_FALSE(square->IsPointInside(gePoint2()));
    const auto ring = zdContour::CreateCircle(0, 0, 10, 0.001, 0);
    // (7, 7) is 9.90 from the centre and (7.2, 7.2) is 10.18. Both are inside the bounding box, so
    // the box alone cannot decide.
    EXPECT_TRUE(ring->IsPointInside({7, 7}));
    EXPECT_FALSE(ring->IsPointInside({7.2, 7.2}));
    // A U shape: its notch is outside.
    const auto u = MakePolyline({{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}, {0, 0}});
    EXPECT_TRUE(u->IsPointInside({1, 5}));
    EXPECT_FALSE(u->IsPointInside({4.5, 5}));
    EXPECT_TRUE(u->IsPointInside({4.5, 2}));
    zdContour point(0.1);
    point.AppendPoint(0.0, 0.0);
    // A lone point encloses nothing, not even itself.
    EXPECT_FALSE(point.IsPointInside({0, 0}));
    EXPECT_FALSE(zdContour().IsPointInside({0, 0}));
}

TEST(zdContourMeasures, ClosestPoint) {
    const auto c = MakePolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}});
    gePoint2 out;
    // 99 is neither a span index nor a parameter of this contour, so a value that was not written
    // shows up.
    int index = 99;
    double t = 99;
    // Span 1 runs up x = 10, 2 away from the point, and the foot at y = 5 is halfway along it. The
    // next nearest side is 5 away.
    c->FindClosestPoint(out, {12, 5}, &index, &t, 0.0);
    ExpectNear2(out, 10, 5);
    EXPECT_EQ(index, 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    // On the shared node of spans 2 and 3, the span that ends there wins.
    c->FindClosestPoint(out, {20, 10}, &index, &t, 0.0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(t, 1.0);
    // Too far away: no point, index -1.
    c->FindClosestPoint(out, {1e8, 0}, &index, &t, 0.0);
    EXPECT_TRUE(out.IsInvalid());
    EXPECT_EQ(index, -1);
    // An unset point or an empty contour writes nothing.
    index = 42;
    c->FindClosestPoint(out, gePoint2(), &index, &t, 0.0);
    EXPECT_EQ(index, 42);
    zdContour().FindClosestPoint(out, {0, 0}, &index, nullptr, 0.0);
    EXPECT_EQ(index, 42);
    // Still the invalid point left by the search that was too far away, since neither later call
    // touched it.
    EXPECT_TRUE(out.IsInvalid());
    // Index and parameter are optional outputs; null skips them.
    c->FindClosestPoint(out, {5, 1}, nullptr, nullptr, 0.0);
    ExpectNear2(out, 5, 0);
}

TEST(zdContourMeasures, FirstPointWithinFromEitherEnd) {
    const auto c = MakePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    gePoint2 out;
    int index = 0;
    double t = 0;
    // The bottom, right and top sides are all exactly 5 from the centre, so the limit is inclusive
    // and the direction of the search alone decides between span 0 and span 2.
    c->FindFirstPointWithin(out, {5, 5}, 5.0, true, &index, &t, 0.0);
    EXPECT_EQ(index, 0);
    ExpectNear2(out, 5, 0);
    c->FindFirstPointWithin(out, {5, 5}, 5.0, false, &index, &t, 0.0);
    EXPECT_EQ(index, 2);
    ExpectNear2(out, 5, 10);
    // At 4.9 no side is within reach, and all three outputs are reset rather than left at the
    // previous hit.
    c->FindFirstPointWithin(out, {5, 5}, 4.9, true, &index, &t, 0.0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(t, 0.0);
    EXPECT_TRUE(out.IsInvalid());
}

TEST(zdContourMeasures, BottomLeftPoint) {
    gePoint2 out;
    MakePolyline({{5, 5}, {2, 0}, {8, 0}, {5, 5}})->GetBottomLeftPoint(out);
    ExpectNear2(out, 2, 0);
    // Open: only the ends compete, the end winning a tie.
    MakePolyline({{5, 3}, {0, -10}, {1, 3}})->GetBottomLeftPoint(out);
    ExpectNear2(out, 1, 3);
    // A forced-open loop also compares its ends only.
    auto loop = MakePolyline({{1, 3}, {0, -10}, {1, 3}});
    // The flag changes only how the loop is treated: while it is set, the inner node (0, -10) is
    // ignored, and clearing it brings that node back.
    loop->SetForcedOpen(true);
    loop->GetBottomLeftPoint(out);
    ExpectNear2(out, 1, 3);
    loop->SetForcedOpen(false);
    loop->GetBottomLeftPoint(out);
    ExpectNear2(out, 0, -10);
    // Unlike FindClosestPoint, an empty contour overwrites the output here, replacing the earlier
    // (0, -10) with an invalid point.
    zdContour().GetBottomLeftPoint(out);
    EXPECT_TRUE(out.IsInvalid());
}

TEST(zdContourMeasures, CornerSearch) {
    const auto square = MakeSquare();
    // An unset position starts the search at the beginning. A given position is itself passed
    // over, as the search from the head below shows, so each result can be fed back in to find the
    // next corner.
    zdSpanPosition corner = square->FindCorner(zdSpanPosition(), 45.0, 0.0);
    EXPECT_EQ(corner, square->GetHeadPosition());
    // The square turns by 90 degrees, so 91 finds nothing. A zero angle is refused rather than
    // matching every node.
    EXPECT_FALSE(square->FindCorner(zdSpanPosition(), 91.0, 0.0));
    EXPECT_FALSE(square->FindCorner(zdSpanPosition(), 0.0, 0.0));
    const zdSpanPosition second = square->FindCorner(square->GetHeadPosition(), 45.0, 0.0);
    EXPECT_EQ(square->GetSpanIndex(square->GetAt(second)), 1);
    // Short sides do not count when a minimum length is asked.
    const auto notch = MakePolyline({{0, 0}, {10, 0}, {10, 0.5}, {20, 0.5}});
    EXPECT_TRUE(notch->HasCorner(45.0, 0.0));
    EXPECT_FALSE(notch->HasCorner(45.0, 1.0));
    EXPECT_FALSE(notch->HasCorner(-1.0, 0.0));
    // An open contour does not test its ends against each other.
    EXPECT_FALSE(MakePolyline({{0, 0}, {10, 0}, {20, 0}})->HasCorner(1.0, 0.0));
    // Tangent arcs make no corner.
    const auto circle = zdContour::CreateCircle(0, 0, 5, 0.001, 0);
    EXPECT_FALSE(circle->HasCorner(1.0, 0.0));
}

TEST(zdContourMeasures, AdjacentSpans) {
    const auto square = MakeSquare();
    zdSpan* previous = nullptr;
    zdSpan* next = nullptr;
    EXPECT_TRUE(square->GetAdjacentSpans(square->GetHeadPosition(), previous, next));
    EXPECT_EQ(previous, square->GetLastSpan());
    EXPECT_EQ(next, square->GetSpanByIndex(1));
    const auto open = MakePolyline({{0, 0}, {1, 0}, {2, 0}});
    // False means that a neighbour is missing, but the one that exists is still handed back.
    EXPECT_FALSE(open->GetAdjacentSpans(open->GetHeadPosition(), previous, next));
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(next, open->GetLastSpan());
    EXPECT_FALSE(open->GetAdjacentSpans(zdSpanPosition(), previous, next));
    // Two spans of a closed contour have the same span on both sides.
    const auto pair = MakePolyline({{0, 0}, {1, 0}, {0, 0}});
    // Having neighbours is not enough for true; they must also be different spans.
    EXPECT_FALSE(pair->GetAdjacentSpans(pair->GetHeadPosition(), previous, next));
    EXPECT_EQ(previous, next);
}

} // namespace zdContourMeasuresTest
