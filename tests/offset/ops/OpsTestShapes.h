#pragma once
// Shapes for the fitting and offsetting tests: a letter-like outline with an island and a jagged
// outline as a bitmap tracer would give it.
#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace opstest {

// A letter "D": a straight stem and a bowl of two arcs joined by a line, with a "D"-shaped island.
inline std::unique_ptr<zdContour> letterD(double scale, double tol) {
    auto c = std::make_unique<zdContour>(tol);
    c->AppendPoint(0, 0);
    c->LineTo(4 * scale, 0);
    c->ArcTo(gePoint2(4 * scale, 10 * scale), gePoint2(4 * scale, 5 * scale), true);
    c->LineTo(0, 10 * scale);
    c->LineTo(0, 0);
    return c;
}

inline std::unique_ptr<zdContourGroup> letterWithIsland(double tol = 0.001) {
    auto g = std::make_unique<zdContourGroup>(true);
    g->AddTail(letterD(1.0, tol).release());
    auto island = std::make_unique<zdContour>(tol);
    island->AppendPoint(2, 2);
    island->LineTo(4, 2);
    island->ArcTo(gePoint2(4, 8), gePoint2(4, 5), true);
    island->LineTo(2, 8);
    island->LineTo(2, 2);
    g->AddTail(island.release());
    return g;
}

// A circle of radius r traced on a unit pixel grid: a staircase of horizontal and vertical steps.
inline std::unique_ptr<zdContour> jaggedCircle(double r, double tol = 0.001) {
    auto c = std::make_unique<zdContour>(tol);
    const int n = 720;
    int px = int(std::lround(r)), py = 0;
    c->AppendPoint(px, py);
    for (int i = 1; i <= n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const int qx = int(std::lround(r * std::cos(a)));
        const int qy = int(std::lround(r * std::sin(a)));
        if (qx != px) {
            c->LineTo(qx, py);
            px = qx;
        }
        if (qy != py) {
            c->LineTo(px, qy);
            py = qy;
        }
    }
    return c;
}

inline std::vector<gePoint2> pointsOf(const zdContour& c, double tol) {
    std::vector<gePoint2> v;
    c.PolygonizeWith(
        [&v](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            v.push_back(p.XY());
            return true;
        },
        false, tol);
    return v;
}

inline double distanceTo(const zdContour& c, const gePoint2& p) {
    gePoint2 q;
    c.FindClosestPoint(q, p, nullptr, nullptr, 1e-6);
    return std::sqrt(DistBetweenPointsSq(p, q));
}

// Largest distance from a point of `from` (facetted finely) to the nearest of `to`'s contours.
inline double worstDistance(const zdContourGroup& from, const zdContourGroup& to) {
    double worst = 0;
    for (const zdContour* a : from.Contours())
        for (const gePoint2& p : pointsOf(*a, 1e-4)) {
            double best = 1e300;
            for (const zdContour* b : to.Contours())
                best = std::fmin(best, distanceTo(*b, p));
            worst = std::fmax(worst, best);
        }
    return worst;
}

} // namespace opstest
