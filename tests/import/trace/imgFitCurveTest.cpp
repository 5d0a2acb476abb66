/*
 * Checks that traced pixel boundaries become closed contours made of straight and Bezier spans. A
 * test paints a shape through a predicate, gets its boundaries from Trace and hands them to
 * ImgBoundaryToContour, with default or changed settings. The result is judged by the number of
 * spans of either kind, by its extent, or by its distance from the ideal shape. Coordinates stay
 * in the predicate's pixels throughout, because the doubling in Trace is undone by the tracer.
 */
#include "import/trace/imgFitCurve.h"

#include "geometry/zdContour.h"
#include "import/trace/ImgBoundaryTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace imgFitCurveTest {

// Traces index 1 of a w x h image painted by `inside`, with every pixel doubled for halving.
ImageBoundaryList Trace(int w, int h, const std::function<bool(int, int)>& inside) {
    // The image has twice the size in both directions, and x / 2, y / 2 give the four pixels of a
    // 2 x 2 block the same answer: (6, 4) to (7, 5) all ask for inside(3, 2). The tracer's halving
    // then brings the points back to w x h units.
    imgIndexedImage image(2 * w, 2 * h);
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            image.Set(x, y, inside(x / 2, y / 2) ? 1 : 0);
    return ImgBoundaryTracer(image, true).TraceColour(1, 0.1, nullptr);
}

int CountSpans(const zdContour& c, bool beziers) {
    int n = 0;
    // Comparing the two booleans lets one loop count either kind: with beziers false, a span
    // counts when it is not a Bezier.
    c.ForEachSpan([&](const zdSpan& s) { n += (s.Type() == zdSpanType::Bezier) == beziers; });
    return n;
}

TEST(imgFitCurve, SquaresWiderThanEightPixelsKeepSharpCornersAndStraightSides) {
    for (int side : {9, 20}) {
        SCOPED_TRACE(side);
        // Pixels 2 to side + 1 are painted, so the outline runs from 2 to side + 2, with a border
        // of two empty pixels around it.
        const ImageBoundaryList list = Trace(side + 4, side + 4, [&](int x, int y) {
            return x >= 2 && y >= 2 && x < side + 2 && y < side + 2;
        });
        ASSERT_EQ(list.size(), 1u);
        auto contour = ImgBoundaryToContour(*list[0], {}, true);
        ASSERT_TRUE(contour);
        EXPECT_TRUE(contour->IsClosed());
        EXPECT_EQ(CountSpans(*contour, true), 0);
        EXPECT_LE(contour->Count(), 5); // four sides, the one through the start in two pieces
        const geBox2 box = contour->BoundingBox2D();
        EXPECT_NEAR(box.min.x, 2.0, 0.5);
        EXPECT_NEAR(box.max.x, side + 2.0, 0.5);
    }
    // Pixels 2 to 9 make a block 8 wide, one less than the smallest sharp square above; with the
    // same default settings it must already get a curve.
    const ImageBoundaryList small =
        Trace(12, 12, [](int x, int y) { return x >= 2 && y >= 2 && x < 10 && y < 10; });
    auto rounded = ImgBoundaryToContour(*small[0], {}, true);
    ASSERT_TRUE(rounded);
    EXPECT_GT(CountSpans(*rounded, true), 0);
}

TEST(imgFitCurve, ADiscBecomesAFewBeziersAndMoreWithASmallerTolerance) {
    // Measuring from pixel centres puts the edge where the circle is: in row 29, pixel 54 is about
    // 24.5 from the centre and inside, pixel 55 is 25.5 away and outside, so the outline reaches x
    // = 55 = 30 + 25.
    auto disc = [](int x, int y) { return std::hypot(x + 0.5 - 30.0, y + 0.5 - 30.0) < 25.0; };
    const ImageBoundaryList list = Trace(60, 60, disc);
    ASSERT_EQ(list.size(), 1u);
    auto loose = ImgBoundaryToContour(*list[0], {}, true);
    imgTraceSettings fine;
    fine.SetPixelTolerance(0.01);
    auto tight = ImgBoundaryToContour(*list[0], fine, true);
    ASSERT_TRUE(loose);
    ASSERT_TRUE(tight);
    const int few = CountSpans(*loose, true), more = CountSpans(*tight, true);
    EXPECT_GE(few, 3);
    EXPECT_LE(few, 12);
    EXPECT_GT(more, few);
    // The curve keeps to the circle within a pixel.
    std::vector<gePoint2> points;
    // The flattening tolerance of 0.01 is small beside the one pixel allowed below, so the check
    // measures the fit and not the flattening.
    loose->GetPolygon(points, 0.01);
    for (const gePoint2& p : points)
        EXPECT_NEAR(std::hypot(p.x - 30.0, p.y - 30.0), 25.0, 1.0);
}

TEST(imgFitCurve, TheCornerLimitDecidesCornersAndSettingsAreClamped) {
    imgTraceSettings settings;
    settings.SetCornerLimit(10.0);
    // Exact comparison works here because an out-of-range value is replaced by the limit itself.
    EXPECT_EQ(settings.cornerLimit, imgTraceSettings::kMaxCornerLimit);
    settings.SetCornerLimit(0.0);
    EXPECT_EQ(settings.cornerLimit, imgTraceSettings::kMinCornerLimit);
    settings.SetPixelTolerance(-1.0);
    EXPECT_EQ(settings.pixelTolerance, imgTraceSettings::kMinPixelTolerance);

    auto disc = [](int x, int y) { return std::hypot(x + 0.5 - 15.0, y + 0.5 - 15.0) < 12.0; };
    const ImageBoundaryList list = Trace(30, 30, disc);
    imgTraceSettings sharp;
    sharp.SetCornerLimit(0.1);
    auto polygonal = ImgBoundaryToContour(*list[0], sharp, true);
    auto smooth = ImgBoundaryToContour(*list[0], {}, true);
    ASSERT_TRUE(polygonal);
    ASSERT_TRUE(smooth);
    // Only vertices with no turn to speak of (alpha 0.1 or less) stay curves.
    EXPECT_LT(CountSpans(*polygonal, true), CountSpans(*smooth, true));
    EXPECT_GT(CountSpans(*polygonal, false), CountSpans(*smooth, false));
}

// A hole comes out turning the other way from its traced chain, and every boundary below three
// points or of a tiny block still gives a closed contour, never the raw staircase.
TEST(imgFitCurve, HolesReverseAndSmallBlocksStillCurve) {
    const ImageBoundaryList ring = Trace(30, 30, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - 15.0, y + 0.5 - 15.0);
        return r < 12.0 && r > 6.0;
    });
    ASSERT_EQ(ring.size(), 2u);
    ASSERT_TRUE(ring[1]->IsHole());
    auto outer = ImgBoundaryToContour(*ring[0], {}, true);
    auto hole = ImgBoundaryToContour(*ring[1], {}, true);
    ASSERT_TRUE(outer);
    ASSERT_TRUE(hole);
    // The two contours are compared with each other, so the test does not depend on which
    // direction the fitter uses.
    EXPECT_EQ(outer->IsAntiClockwise(), hole->IsAntiClockwise());

    // One pixel wide and two high, this block has an outline of only six unit steps.
    const ImageBoundaryList block = Trace(4, 4, [](int x, int y) { return x == 1 && (y == 1 || y == 2); });
    ASSERT_EQ(block.size(), 1u);
    auto small = ImgBoundaryToContour(*block[0], {}, true);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->IsClosed());
    EXPECT_LT(small->Count(), block[0]->Count());
}

} // namespace imgFitCurveTest
