#include "import/trace/imgFitPath.h"

#include "import/trace/ImgBoundaryTracer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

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

// The straight runs step by step, as plainly as they are defined: from each point, go on while
// the steps do not take all four directions, each point lies between the constraints of the
// points before it (each point more than one step away narrowing them), and the run from the next
// point is not passed.  The fitter takes runs of equal steps whole; it must reach the same points.
std::vector<int> PivotsStepByStep(const imgFitPath& path) {
    const int n = path.n;
    const auto& pt = path.points;
    auto stepClass = [&](int k) {
        const auto& a = pt[size_t(k)];
        const auto& b = pt[size_t((k + 1) % n)];
        return b.x > a.x ? 0 : b.x < a.x ? 1 : b.y > a.y ? 2 : 3;
    };
    auto within = [&](int a, int b, int c) { // b in the cyclic closed interval [a, c]
        return b == c || (a <= c ? a <= b && b < c : a <= b || b < c);
    };
    std::vector<int> pivot(size_t(n), 0);
    for (int i = n - 1; i >= 0; --i) {
        int classes[4] = {0, 0, 0, 0};
        ++classes[stepClass(i)];
        int64_t c0x = 0, c0y = 0, c1x = 0, c1y = 0;
        int k = (i + 2) % n;
        while (k != i) {
            if (i < n - 1 && !within(i + 1, k, pivot[size_t(i + 1)]))
                break;
            ++classes[stepClass((k + n - 1) % n)];
            if (classes[0] && classes[1] && classes[2] && classes[3])
                break;
            const int64_t cx = pt[size_t(k)].x - pt[size_t(i)].x, cy = pt[size_t(k)].y - pt[size_t(i)].y;
            if (c0x * cy - c0y * cx < 0 || c1x * cy - c1y * cx > 0)
                break;
            if (std::abs(cx) > 1 || std::abs(cy) > 1) {
                int64_t ax = (cy > 0 || (cy == 0 && cx < 0)) ? 1 : -1;
                int64_t by = (cx < 0 || (cx == 0 && cy < 0)) ? 1 : -1;
                if (c0x * (cy + by) - c0y * (cx + ax) >= 0) {
                    c0x = cx + ax;
                    c0y = cy + by;
                }
                ax = (cy < 0 || (cy == 0 && cx < 0)) ? 1 : -1;
                by = (cx > 0 || (cx == 0 && cy < 0)) ? 1 : -1;
                if (c1x * (cy + by) - c1y * (cx + ax) <= 0) {
                    c1x = cx + ax;
                    c1y = cy + by;
                }
            }
            k = (k + 1) % n;
        }
        pivot[size_t(i)] = (k + n - 1) % n;
    }
    return pivot;
}

// lon from the pivots, as the fitter makes it.
std::vector<int> LonFromPivots(const std::vector<int>& pivot) {
    const int n = int(pivot.size());
    auto cyclic = [](int a, int b, int c) { return a <= c ? a <= b && b < c : a <= b || b < c; };
    std::vector<int> lon(size_t(n), 0);
    int j = pivot[size_t(n - 1)];
    lon[size_t(n - 1)] = j;
    for (int i = n - 2; i >= 0; --i) {
        if (cyclic(i + 1, pivot[size_t(i)], j))
            j = pivot[size_t(i)];
        lon[size_t(i)] = j;
    }
    for (int i = n - 1; i >= 0 && cyclic((i + 1) % n, j, lon[size_t(i)]); --i)
        lon[size_t(i)] = j;
    return lon;
}

// Outlines of random blobs, ellipses and thin slanted bars, large and small, traced.
std::vector<std::unique_ptr<imgBoundary>> RandomOutlines(int shapes) {
    std::vector<std::unique_ptr<imgBoundary>> outlines;
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int shape = 0; shape < shapes; ++shape) {
        const int side = 8 + int(unit(random) * 120);
        imgIndexedImage image(side + 4, side + 4);
        const double cx = side / 2.0 + 2, cy = side / 2.0 + 2, rx = side * (0.1 + 0.4 * unit(random)),
                     ry = side * (0.1 + 0.4 * unit(random)), turn = unit(random) * M_PI,
                     wobble = unit(random) * 0.3;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double u = (dx * std::cos(turn) + dy * std::sin(turn)) / rx;
                const double v = (-dx * std::sin(turn) + dy * std::cos(turn)) / ry;
                const double r = 1.0 + wobble * std::sin(3 * std::atan2(v, u));
                if (shape % 3 == 2 ? std::abs(v) < 0.2 && std::abs(u) < 1 : u * u + v * v < r * r)
                    image.Set(x, y, 1);
            }
        for (auto& boundary :
             ImgBoundaryTracer(image, false, imgTurnPolicy::kMinority).TraceColour(1, 0.0, nullptr))
            outlines.push_back(std::move(boundary));
    }
    outlines.push_back(std::make_unique<imgBoundary>(Block(3, 3, 700, 300))); // long straight runs
    // Rounded frames: long straight sides between arcs, where few points can be a vertex of a
    // polygon with the fewest segments, outside and in the hole.
    for (const std::array<int, 4>& frame :
         {std::array<int, 4>{300, 200, 40, 25}, {500, 90, 30, 12}, {160, 160, 75, 20}}) {
        // Named copies: a lambda cannot take a structured binding with every compiler in use.
        const int w = frame[0], h = frame[1], radius = frame[2], border = frame[3];
        imgIndexedImage image(w + 4, h + 4);
        auto inRounded = [&](double x, double y, double inset) {
            const double r = std::max(radius - inset, 1.0);
            const double dx = std::max(std::max(2 + inset + r - x, x - (2 + w - inset - r)), 0.0);
            const double dy = std::max(std::max(2 + inset + r - y, y - (2 + h - inset - r)), 0.0);
            return dx * dx + dy * dy <= r * r;
        };
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (inRounded(x + 0.5, y + 0.5, 0) && !inRounded(x + 0.5, y + 0.5, border))
                    image.Set(x, y, 1);
        for (auto& boundary :
             ImgBoundaryTracer(image, false, imgTurnPolicy::kMinority).TraceColour(1, 0.0, nullptr))
            outlines.push_back(std::move(boundary));
    }
    return outlines;
}

TEST(imgFitPath, StraightRunsTakenWholeReachWhereStepByStepReaches) {
    int compared = 0;
    for (const auto& outline : RandomOutlines(60)) {
        auto path = imgFitCreatePath(*outline);
        if (!path)
            continue;
        imgFitStraightRuns(*path);
        ASSERT_EQ(path->lon, LonFromPivots(PivotsStepByStep(*path))) << "outline " << compared;
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

// The fewest-segments polygon of least penalty, trying every start for every end.
std::vector<int> PolygonTryingEveryStart(const imgFitPath& path) {
    const int n = path.n;
    auto mod = [n](int a) { return ((a % n) + n) % n; };
    auto within = [](int a, int b, int c) { return b == c || (a <= c ? a <= b && b < c : a <= b || b < c); };
    std::vector<int> clip(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int c = mod(path.lon[size_t(mod(i - 1))] - 1);
        clip[size_t(i)] = c == i ? mod(i + 1) : c;
    }
    std::vector<int> seglen(size_t(n) + 1, 0), prev(size_t(n) + 1, 0);
    std::vector<double> pen(size_t(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) {
        seglen[size_t(j)] = 10000000;
        for (int i = j - 1; i >= 0 && within(i, mod(j), clip[size_t(i)]); --i)
            seglen[size_t(j)] = std::min(seglen[size_t(j)], seglen[size_t(i)] + 1);
        double best = std::numeric_limits<double>::infinity();
        prev[size_t(j)] = j - 1;
        for (int i = j - 1; i >= 0 && within(i, mod(j), clip[size_t(i)]); --i) {
            if (seglen[size_t(i)] + 1 != seglen[size_t(j)])
                continue;
            const double value = pen[size_t(i)] + imgFitSegmentPenalty(path, i, j);
            if (value < best) {
                best = value;
                prev[size_t(j)] = i;
            }
        }
        pen[size_t(j)] = best;
    }
    std::vector<int> polygon;
    for (int j = prev[size_t(n)]; j > 0; j = prev[size_t(j)])
        polygon.push_back(j);
    polygon.push_back(0);
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

TEST(imgFitPath, TheBestPolygonIsTheOneTryingEveryStartFinds) {
    int compared = 0;
    for (const auto& outline : RandomOutlines(60)) {
        auto path = imgFitCreatePath(*outline);
        if (!path)
            continue;
        imgFitStraightRuns(*path);
        imgFitCalcSums(*path);
        imgFitBestPolygon(*path);
        ASSERT_EQ(path->polygon, PolygonTryingEveryStart(*path)) << "outline " << compared;
        ++compared;
    }
    EXPECT_GT(compared, 60);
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
