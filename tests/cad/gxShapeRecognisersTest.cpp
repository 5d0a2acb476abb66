// Which drawn vectors the shape forms take for their own shapes: the builders' circles,
// ellipses and rectangles, and near misses that must not pass.
#include "cad/gxShapeRecognisers.h"

#include "cad/gxShapeBuilders.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gxShapeRecognisersTest {

namespace {
const utJobContext kMM = utJobContext::Millimetres();
constexpr double kDefaultTolerance = 0.001;

// Four arcs through the circle's quarter points with the given bulge, or only `arcs` of them
// followed by a line back.
std::unique_ptr<gxCadContour> Arcs(double bulge, int arcs = 4) {
    auto contour = std::make_unique<zdContour>(0.001);
    // The points run anticlockwise from the top. Index k % 4 comes back to 0 at k = 4, so the
    // fourth arc ends where the first began.
    const gePoint2 points[] = {{0, 5}, {-5, 0}, {0, -5}, {5, 0}};
    contour->AppendPoint(0, 5);
    for (int k = 1; k <= arcs; ++k)
        contour->ArcTo(points[k % 4], bulge);
    // Three arcs end at (5, 0), and the line closes the outline to (0, 5). The result is closed
    // and has four spans, so it can only be turned down because one of them is not a quarter arc.
    if (arcs < 4)
        contour->LineTo(gePoint3(0, 5, 0));
    return std::make_unique<gxCadContour>(std::move(contour));
}

// The closing line is added explicitly, so four corners give four spans. The list must hold at
// least one corner, since the first is read without a check.
std::unique_ptr<gxCadContour> Polygon(std::initializer_list<gePoint2> corners) {
    auto contour = std::make_unique<zdContour>(0.001);
    const gePoint2 first = *corners.begin();
    contour->AppendPoint(first.x, first.y);
    for (auto it = corners.begin() + 1; it != corners.end(); ++it)
        contour->LineTo(gePoint3(it->x, it->y, 0));
    contour->LineTo(gePoint3(first.x, first.y, 0));
    return std::make_unique<gxCadContour>(std::move(contour));
}
} // namespace

TEST(gxShapeRecognisers, CirclesAreFourQuarterArcsOrARoundEllipse) {
    EXPECT_TRUE(IsCircleObject(CreateCircleObject(10, {3, 4}, kMM).get(), kDefaultTolerance));
    // A quarter arc has bulge tan(22.5 degrees), about 0.41421. The value 0.4137 is about 0.0005
    // away and passes at 0.001, while 0.40 is about 0.014 away and fails.
    EXPECT_TRUE(IsCircleObject(Arcs(0.4137).get(), kDefaultTolerance)) << "within 0.001 of a quarter's bulge";
    EXPECT_FALSE(IsCircleObject(Arcs(0.40).get(), kDefaultTolerance));
    EXPECT_FALSE(IsCircleObject(Arcs(0.41421356237309515, 3).get(), kDefaultTolerance)) << "three arcs";
    // A circle need not be made of arcs: an ellipse of equal width and height passes too, though
    // it is built from Bezier spans. At 20 by 10 the same construction fails.
    EXPECT_TRUE(IsCircleObject(BuildEllipseContour(10, 10, {0, 0}, kMM).get(), kDefaultTolerance));
    EXPECT_FALSE(IsCircleObject(BuildEllipseContour(20, 10, {0, 0}, kMM).get(), kDefaultTolerance));
    EXPECT_FALSE(IsCircleObject(nullptr, kDefaultTolerance));
}

TEST(gxShapeRecognisers, EllipsesAreTheBuildersFourBezierQuarters) {
    EXPECT_TRUE(IsEllipseContour(*BuildEllipseContour(20, 10, {0, 0}, kMM)->GetContour()));
    EXPECT_FALSE(IsEllipseContour(*CreateCircleObject(10, {0, 0}, kMM)->GetContour())) << "arcs, not Beziers";
}

TEST(gxShapeRecognisers, RectanglesNeedSquareCornersAndNotJustEqualDiagonals) {
    // Starting at -1 shows that the 0 for square corners is really written. By the concave case
    // the variable holds 1.5, so the -1 expected there must also come from the call.
    double radius = -1;
    EXPECT_TRUE(IsRectangleContour(*BuildRectanglePolyline(10, 4, {0, 0}, 0, kMM)->GetContour(), &radius));
    EXPECT_EQ(radius, 0);
    EXPECT_TRUE(IsRectangleContour(*BuildRectanglePolyline(10, 4, {0, 0}, 1.5, kMM)->GetContour(), &radius));
    EXPECT_NEAR(radius, 1.5, 1e-9);
    EXPECT_TRUE(IsRectangleContour(*BuildRectanglePolyline(10, 10, {0, 0}, -1, kMM)->GetContour(), &radius));
    EXPECT_NEAR(radius, -1, 1e-9) << "concave corners";
    // Both diagonals, (0, 0) to (8, 4) and (10, 0) to (2, 4), span 8 by 4 and are equally long, so
    // a test of diagonals alone would accept this shape.
    EXPECT_FALSE(IsRectangleContour(*Polygon({{0, 0}, {10, 0}, {8, 4}, {2, 4}})->GetContour(), &radius))
        << "an isosceles trapezoid has equal diagonals and a horizontal base";
    EXPECT_TRUE(IsRectangleContour(*Polygon({{0, 0}, {10, 0}, {10, 4}, {0, 4}})->GetContour(), &radius));
    EXPECT_FALSE(IsRectangleContour(*BuildEllipseContour(20, 10, {0, 0}, kMM)->GetContour(), &radius));
}

TEST(gxShapeRecognisers, RegularPolygonsAndStarsGiveBackWhatBuiltThem) {
    auto triangle = CreatePolygonObject({0, 0}, 1, 3, kMM);
    // With radius 1 the corners lie at -30, 90 and 210 degrees, for example cos(-30) = 0.8660254
    // and sin(-30) = -0.5.
    const std::vector<gePoint2> corners = {{0.8660254, -0.5}, {0, 1}, {-0.8660254, -0.5}};
    std::vector<gePoint2> made;
    // On a closed outline each corner is the start of exactly one span, so the start points give
    // every corner once.
    triangle->GetContour()->ForEachSpan([&](const zdSpan& span) { made.push_back(span.StartPoint2D()); });
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The first corner is at -30 degrees; which span starts where depends on the start.
        const bool found = std::any_of(made.begin(), made.end(), [&](const gePoint2& p) {
            return std::fabs(p.x - corners[i].x) < 1e-7 && std::fabs(p.y - corners[i].y) < 1e-7;
        });
        EXPECT_TRUE(found) << i;
    }
    gxRegularPolygonShape polygon;
    ASSERT_TRUE(GetRegularPolygon(triangle.get(), polygon));
    EXPECT_EQ(polygon.sides, 3);
    EXPECT_NEAR(polygon.radius, 1, 1e-9);
    // A square has four equal sides and counts as regular. The 6 by 4 rectangle has the same right
    // angles but unequal sides, and fails.
    EXPECT_TRUE(GetRegularPolygon(Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).get(), polygon)) << "a square";
    EXPECT_FALSE(GetRegularPolygon(Polygon({{0, 0}, {6, 0}, {6, 4}, {0, 4}}).get(), polygon))
        << "a rectangle";

    auto star = CreateStarObject({0, 0}, 1, 0.5, 5, kMM);
    // Five points give ten spans, since outer and inner corners alternate. The outline starts at
    // an inner corner, at 54 degrees on radius 0.5: 0.5 cos 54 = 0.29389 and 0.5 sin 54 = 0.40451.
    EXPECT_EQ(star->GetContour()->Count(), 10);
    EXPECT_NEAR(star->GetContour()->StartPoint2D().x, 0.29389, 1e-5);
    EXPECT_NEAR(star->GetContour()->StartPoint2D().y, 0.40451, 1e-5);
    gxStarShape shape;
    ASSERT_TRUE(GetStar(star.get(), shape));
    EXPECT_EQ(shape.points, 5);
    EXPECT_NEAR(shape.outerRadius, 1, 1e-9);
    EXPECT_NEAR(shape.innerRadius, 0.5, 1e-9);
    EXPECT_FALSE(GetStar(triangle.get(), shape));
}

TEST(gxShapeBuilders, EllipsesAndRoundedRectanglesAreBuiltAsTheFormsRecogniseThem) {
    // The point passed in is the lower left corner of the box, not the centre: at 20 by 10 the
    // centre is (10, 5) and the top is (10, 10).
    auto ellipse = BuildEllipseContour(20, 10, {0, 0}, kMM);
    const zdContour& e = *ellipse->GetContour();
    EXPECT_NEAR(e.StartPoint2D().x, 10, 1e-12) << "starts at the top";
    EXPECT_NEAR(e.StartPoint2D().y, 10, 1e-12);
    const auto* first = dynamic_cast<const zdBezierSpan*>(e.GetSpanByIndex(0));
    ASSERT_NE(first, nullptr);
    // The first quarter runs from the top to the left end, (0, 5). Its handles are 0.5522847 of
    // each half-axis long: 10 - 5.522847 = 4.477153 in x, and 5 + 2.761424 = 7.761424 in y.
    EXPECT_NEAR(first->Control1().x, 4.477152501692, 1e-9);
    EXPECT_NEAR(first->Control1().y, 10, 1e-12);
    EXPECT_NEAR(first->Control2().x, 0, 1e-12);
    EXPECT_NEAR(first->Control2().y, 7.761423749154, 1e-9);

    // Half the height is 2, so a radius of 3 does not fit and is dropped, leaving four lines.
    EXPECT_EQ(BuildRectanglePolyline(10, 4, {0, 0}, 3, kMM)->GetContour()->Count(), 4)
        << "a radius past half the height gives square corners";
    auto rounded = BuildRectanglePolyline(10, 10, {0, 0}, 1, kMM);
    const zdContour& r = *rounded->GetContour();
    // Four sides and four corner arcs make eight spans. The outline starts at (0, 1), where the
    // left side meets the lower left corner, so span 0 is an arc.
    ASSERT_EQ(r.Count(), 8);
    EXPECT_NEAR(r.StartPoint2D().x, 0, 1e-12);
    EXPECT_NEAR(r.StartPoint2D().y, 1, 1e-12);
    const auto* corner = dynamic_cast<const zdArcSpan*>(r.GetSpanByIndex(0));
    ASSERT_NE(corner, nullptr);
    EXPECT_DOUBLE_EQ(corner->Bulge(), 0.41421356237309515);
}

} // namespace gxShapeRecognisersTest
