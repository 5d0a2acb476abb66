/*
 * Checks the offset of a square against hand-computed figures and then by measuring distances.
 * Corner points become a closed contour, a Shape's group owns it, a Voronoi diagram is built over
 * that group, and the creator draws the offset at a given distance out of the diagram. The result
 * is measured back against the same group, which the diagram holds by plain pointer, so the Shape
 * is declared first and outlives the diagram.
 */
#include "offset/zdOffsetCreator.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double kTol = 0.01; // creator tolerance, mm
using Outline = std::vector<gePoint2>;

std::unique_ptr<zdContour> Polygon(const Outline& pts) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    // The index wraps, so the last point joins the first: four points give four lines and a closed
    // ring.
    for (size_t i = 0; i < pts.size(); ++i)
        c->AddLine(pts[i], pts[(i + 1) % pts.size()]);
    return c;
}

Outline Rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A circle of n facets (counted anticlockwise).
Outline Facets(double cx, double cy, double r, int n) {
    Outline pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// A rounded "O": an outer and an inner circle of true arcs.
std::unique_ptr<zdContour> Circle(double cx, double cy, double r) {
    return zdContour::CreateCircle(cx, cy, r, 0.001, 0.0);
}

struct Shape {
    zdContourGroup group;
    // The group takes ownership through the released pointer.
    void Add(std::unique_ptr<zdContour> c) { group.AddTail(c.release()); }
};

// Distance from p to the nearest input contour.
double DistanceToInput(const zdContourGroup& input, const gePoint2& p) {
    // With no usable closest point the answer stays infinite, which fails the caller's distance
    // check instead of passing it.
    double best = HUGE_VAL;
    for (const zdContour* c : input.Contours()) {
        gePoint2 q;
        c->FindClosestPoint(q, p, nullptr, nullptr, 1e-5);
        if (!q.IsInvalid())
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    }
    return best;
}

// Every sampled point of every result contour lies at distance r from the input.
void ExpectAtDistance(const zdContourGroup& input, const zdContourGroup& result, double r, double tol) {
    // An empty result would pass unmeasured, so callers check the count first. A failed ASSERT
    // here leaves only this helper, not the calling test.
    for (const zdContour* c : result.Contours()) {
        std::vector<gePoint2> pts;
        const int n = c->GetPolygon(pts, 1e-4);
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(DistanceToInput(input, pts[i]), r, tol) << "at " << pts[i].x << ", " << pts[i].y;
    }
}

int CountArcs(const zdContourGroup& g) {
    int arcs = 0;
    for (const zdContour* c : g.Contours())
        c->ForEachSpan([&](const zdSpan& s) { arcs += s.Type() == zdSpanType::Arc; });
    return arcs;
}

std::unique_ptr<zdVoronoiDiagram> Diagram(zdContourGroup& g, bool keepArcs = true) {
    return std::make_unique<zdVoronoiDiagram>(&g, true, true, keepArcs, true, true, false, nullptr);
}

} // namespace

TEST(zdOffsetCreator, SquareOffsetByTwoIsOneSquareOfSixAtDepthTwo) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto r = creator.CreateOffset(2.0, false, d.get());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Count(), 1);
    const zdContour& c = *r->GetHead();
    EXPECT_TRUE(c.IsClosed());
    const geBox2 box = c.BoundingBox2D();
    // Every side moves in by 2: 0 + 2 = 2 and 10 - 2 = 8, leaving a side of 6 and an area of 36.
    EXPECT_NEAR(box.min.x, 2.0, 1e-6);
    EXPECT_NEAR(box.min.y, 2.0, 1e-6);
    EXPECT_NEAR(box.max.x, 8.0, 1e-6);
    EXPECT_NEAR(box.max.y, 8.0, 1e-6);
    // The absolute value accepts either direction of turning.
    EXPECT_NEAR(std::fabs(c.GetSignedArea()), 36.0, 1e-5);
    double lo = 0, hi = 0;
    ASSERT_TRUE(c.GetZRange(lo, hi));
    // The contour lies flat at minus the offset distance.
    EXPECT_NEAR(lo, -2.0, 1e-9);
    EXPECT_NEAR(hi, -2.0, 1e-9);
    // Inward offsets keep the corners sharp, so four spans remain with no joining arcs.
    EXPECT_EQ(c.Count(), 4);
    ExpectAtDistance(s.group, *r, 2.0, 1e-6);
}
