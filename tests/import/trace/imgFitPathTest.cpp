#include "import/trace/imgFitPath.h"

#include "import/trace/ImgBoundaryTracer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace imgFitPathTest {

// The outline of a w x h block of pixels with its lower left corner at (x, y), anticlockwise
// from that corner, as the tracer gives it.
imgBoundary Block(int x, int y, int w, int h) {
    imgBoundary b(false);
    for (int k = 0; k < w; ++k)
        b.AddPoint(x + k, y);
    for (int k = 0; k < h; ++k)
        b.AddPoint(x + w, y + k);
    for (int k = 0; k < w; ++k)
        b.AddPoint(x + w - k, y + h);
    for (int k = 0; k < h; ++k)
        b.AddPoint(x, y + h - k);
    return b;
}

std::unique_ptr<imgFitPath> Fit(const imgBoundary& b) {
    auto path = imgFitCreatePath(b);
    if (!path)
        return nullptr;
    imgFitStraightRuns(*path);
    imgFitCalcSums(*path);
    imgFitBestPolygon(*path);
    imgFitAdjustVertices(*path);
    return path;
}

TEST(imgFitPath, SmallBlocksKeepTheirCorners) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<int> polygon;
    };
    const Case cases[] = {{"one pixel", 1, 1, {0, 1, 2, 3}},
                          {"1 x 2", 1, 2, {0, 2, 4}},
                          {"2 x 2", 2, 2, {0, 2, 4, 6}},
                          {"3 x 40: long straight sides", 3, 40, {0, 3, 43, 46}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = Fit(Block(5, 5, c.w, c.h));
        ASSERT_TRUE(path);
        EXPECT_EQ(path->polygon, c.polygon);
    }
}

// 64-bit sums: the squared sums of a square 1,200 pixels a side pass the 32-bit range (about
// 1.7 side^3 = 2.9e9), and it still fits its four corners.
TEST(imgFitPath, ALargeSquareGivesItsFourCorners) {
    auto path = Fit(Block(3000, 2000, 1200, 1200));
    ASSERT_TRUE(path);
    ASSERT_EQ(path->polygon.size(), 4u);
    const imgPointD expected[4] = {{3000, 2000}, {4200, 2000}, {4200, 3200}, {3000, 3200}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(path->curve[size_t(k)].vertex.x, expected[k].x, 0.5) << k;
        EXPECT_NEAR(path->curve[size_t(k)].vertex.y, expected[k].y, 0.5) << k;
    }
}

// Every adjusted vertex stays within half a pixel of its corner, also where its two lines are
// parallel (the singular case) and on staircases.
TEST(imgFitPath, AdjustedVerticesStayWithinHalfAPixelOfTheirCorners) {
    imgIndexedImage image(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const double dx = x - 19.5, dy = y - 19.5;
            image.Set(x, y, dx * dx + dy * dy < 15.0 * 15.0 || (x > 30 && y > 5 && y < 8) ? 1 : 0);
        }
    const ImageBoundaryList list = ImgBoundaryTracer(image, false).TraceColour(1, 0.1, nullptr);
    ASSERT_FALSE(list.empty());
    for (const auto& boundary : list) {
        auto path = Fit(*boundary);
        ASSERT_TRUE(path);
        ASSERT_GE(path->polygon.size(), 3u);
        for (size_t k = 0; k < path->polygon.size(); ++k) {
            const imgBoundaryPoint& p = path->points[size_t(path->polygon[k])];
            EXPECT_LE(std::abs(path->curve[k].vertex.x - p.x), 0.5 + 1e-9);
            EXPECT_LE(std::abs(path->curve[k].vertex.y - p.y), 0.5 + 1e-9);
        }
    }
}

TEST(imgFitPath, PenaltyIsZeroOnAStraightStretchAndGrowsOffIt) {
    auto path = imgFitCreatePath(Block(0, 0, 10, 1));
    ASSERT_TRUE(path);
    imgFitCalcSums(*path);
    EXPECT_NEAR(imgFitSegmentPenalty(*path, 0, 10), 0.0, 1e-9);
    EXPECT_GT(imgFitSegmentPenalty(*path, 0, 12), 0.1);
}

TEST(imgSolveLinear, RegularSingularAndInconsistentSystems) {
    double a[4] = {2, 1, 1, 3}, b[2] = {3, 5}, x[2];
    EXPECT_EQ(imgSolveLinear(2, a, b, x), 0);
    EXPECT_NEAR(x[0], 0.8, 1e-12);
    EXPECT_NEAR(x[1], 1.4, 1e-12);
    double s[4] = {1, 2, 2, 4}, sb[2] = {3, 6};
    EXPECT_EQ(imgSolveLinear(2, s, sb, x), 1);
    double i[4] = {1, 2, 2, 4}, ib[2] = {3, 7};
    EXPECT_EQ(imgSolveLinear(2, i, ib, x), -1);
}

TEST(imgFitPath, BoundariesBelowThreePointsAreRefused) {
    imgBoundary two(false);
    two.AddPoint(0, 0);
    two.AddPoint(1, 0);
    EXPECT_EQ(imgFitCreatePath(two), nullptr);
}

} // namespace imgFitPathTest
