// The small geometry operations the forms, importers and toolpath drivers share: one row each,
// with the behaviour those callers rely on.
#include "ContourTestSupport.h"
#include "geometry/BulgePolyline.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdLineSpan.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GeometryServicesTest {

namespace {
// Only the Bezier contour below is built with this; the approximation rows pass their own
// tolerance of 0.01.
constexpr double kTol = 0.001; // mm

std::unique_ptr<zdContour> QuarterCircleBezier() {
    // The usual cubic approximation of a quarter circle of radius 10 about the origin.
    constexpr double k = 0.5522847498 * 10.0;
    auto c = std::make_unique<zdContour>(0, kTol);
    // Both end points come first, then the two controls. Each control lies on the circle's tangent
    // at its end, about 5.523 along it, so the curve leaves (10, 0) straight up and reaches (0,
    // 10) heading left.
    c->AddBezier(gePoint2(10, 0), gePoint2(0, 10), gePoint2(10, k), gePoint2(k, 10));
    return c;
}

// Every facet point of `polyline` lies within `tol` of the circle of radius r about the origin.
bool AllPointsOnCircle(const BulgePolyline& polyline, double r, double tol) {
    std::vector<gePoint2> points;
    // The facet tolerance is a tenth of the allowed error, so faceting itself uses up little of
    // it. An empty list fails, as the loop below would otherwise pass without testing a point.
    if (!polyline.GetPoints(points, tol / 10.0) || points.empty())
        return false;
    for (const gePoint2& p : points)
        if (std::fabs(std::hypot(p.x, p.y) - r) > tol)
            return false;
    return true;
}

// One test case. The check is a void callable because a failing ASSERT_ macro returns from the
// function it stands in, which ends that row alone.
struct Row {
    std::string operation;
    std::function<void()> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operation;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"ApproximateBeziersAtZeroToleranceIsNull",
         [] {
             // The temporary contour dies at the end of this statement, so the rest of the row
             // relies on the polyline not needing it any more.
             auto polyline = BulgePolyline::CreateFromContour(QuarterCircleBezier().get());
             ASSERT_NE(polyline, nullptr);
             using Mode = BulgePolyline::BezierApproximation;
             // Zero and negative tolerances are refused with a null result, so callers have to
             // test the pointer before using it.
             EXPECT_EQ(polyline->ApproximateBeziers(Mode::ArcsAndLines, 0.0), nullptr);
             EXPECT_EQ(polyline->ApproximateBeziers(Mode::ArcsAndLines, -1.0), nullptr);
             auto approximated = polyline->ApproximateBeziers(Mode::ArcsAndLines, 0.01);
             ASSERT_NE(approximated, nullptr);
             EXPECT_FALSE(approximated->HasBezier());
             EXPECT_EQ(approximated->GetRecord(0).kind, BulgePolyline::ArcRecord);
             // The curve itself strays from the circle by about 0.027% of the radius, 0.0027 here.
             // The 0.003 covers that on top of the 0.01 allowed to the approximation.
             EXPECT_TRUE(AllPointsOnCircle(*approximated, 10.0, 0.01 + 0.003));
             // The index Count() is valid and holds the end point of the last piece.
             ExpectNear2(approximated->GetRecord(approximated->Count()).point, 0.0, 10.0);
         }},
        {"ApproximateBeziersKeepsLinesAndArcs",
         [] {
             auto c = MakePolyline({{0, 0}, {10, 0}});
             c->AddArc(gePoint2(10, 0), gePoint2(10, 10), 0.5);
             auto polyline = BulgePolyline::CreateFromContour(c.get());
             auto approximated =
                 polyline->ApproximateBeziers(BulgePolyline::BezierApproximation::ArcsAndLines, 0.01);
             ASSERT_NE(approximated, nullptr);
             // With no Bezier present the records must come back as they were, not refitted within
             // the 0.01 that was allowed.
             EXPECT_TRUE(approximated->IsEqual(polyline.get(), 1e-12));
         }},
        {"ToggleIfRayCrossesEdgeCountsEachCrossingOnce",
         [] {
             const gePoint2 p(0, 0);
             // The flag carries over from call to call, so each expectation below depends on the
             // calls before it.
             bool inside = false;
             ToggleIfRayCrossesEdge(p, {1, -1}, {1, 1}, inside); // crosses right of p
             EXPECT_TRUE(inside);
             ToggleIfRayCrossesEdge(p, {-1, -1}, {-1, 1}, inside); // left of p: no crossing
             EXPECT_TRUE(inside);
             ToggleIfRayCrossesEdge(p, {2, 1}, {2, -1}, inside); // downwards, right of p
             EXPECT_FALSE(inside);
             ToggleIfRayCrossesEdge(p, {1, 0}, {5, 0}, inside); // horizontal edge on the ray
             EXPECT_FALSE(inside);
             // Two edges meeting on the ray cross it once between them.
             ToggleIfRayCrossesEdge(p, {3, -1}, {3, 0}, inside);
             // The flag is false before this pair. If both edges toggled it, or neither did, it
             // would end false; true needs exactly one of them to count the shared point (3, 0).
             ToggleIfRayCrossesEdge(p, {3, 0}, {3, 1}, inside);
             EXPECT_TRUE(inside);
         }},
        {"IsPointInsideWalksTheCrossingTest",
         [] {
             auto square = MakeSquare(10.0);
             EXPECT_TRUE(square->IsPointInside(gePoint2(5, 5)));
             EXPECT_FALSE(square->IsPointInside(gePoint2(15, 5)));
         }},
        {"SplitSpanAtHalfGivesTwoHalvesTheFirstAtTheOldPosition",
         [] {
             auto c = MakePolyline({{0, 0}, {10, 0}, {10, 10}});
             const zdSpanPosition pos = c->GetHeadPosition();
             ASSERT_TRUE(c->SplitSpan(pos, 0.5));
             ASSERT_EQ(c->Count(), 3);
             // The position taken before the split stays usable and now names the first half, (0,
             // 0) to (5, 0).
             EXPECT_EQ(c->GetAt(pos), c->GetSpanByIndex(0));
             ExpectNear2(c->GetSpanByIndex(0)->StartPoint2D(), 0, 0);
             ExpectNear2(c->GetSpanByIndex(0)->EndPoint2D(), 5, 0);
             ExpectNear2(c->GetSpanByIndex(1)->StartPoint2D(), 5, 0);
             ExpectNear2(c->GetSpanByIndex(1)->EndPoint2D(), 10, 0);
             // A split at either end would leave a half of no length, so 0 and 1 are refused like
             // the null position, and the count stays at 3.
             EXPECT_FALSE(c->SplitSpan(pos, 0.0));
             EXPECT_FALSE(c->SplitSpan(pos, 1.0));
             EXPECT_FALSE(c->SplitSpan(zdSpanPosition(), 0.5));
             EXPECT_EQ(c->Count(), 3);
         }},
        {"TrimContoursDropsShortSpansAndContoursShorterThanTheLength",
         [] {
             zdContourGroup group(true);
             // The spans measure 10, 0.2 and 10, and the second contour only 0.5. The group is
             // created as the owner, so the released pointers are its to delete.
             group.AddTail(MakePolyline({{0, 0}, {10, 0}, {10, 0.2}, {20, 0.2}}).release());
             group.AddTail(MakePolyline({{0, 5}, {0.5, 5}}).release());
             EXPECT_EQ(group.TrimContours(0.0), 0);
             // The second contour goes whole and the first loses its 0.2 span, yet the result is
             // 1: the two kinds of removal are not added together.
             EXPECT_EQ(group.TrimContours(1.0), 1);
             ASSERT_EQ(group.Count(), 1);
             EXPECT_EQ(group.GetHead()->Count(), 2);
             // Dropping the middle span leaves its neighbours 0.2 apart unless they are joined
             // again, hence the chain check.
             ExpectChained(*group.GetHead());
         }},
    };
    return rows;
}

class GeometryServicesTest : public ::testing::TestWithParam<Row> {};
} // namespace

TEST_P(GeometryServicesTest, BehavesAsItsCallersRelyOn) {
    GetParam().check();
}

// The operation becomes part of the test name, so it must be unique among the rows and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, GeometryServicesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.operation; });

} // namespace GeometryServicesTest
