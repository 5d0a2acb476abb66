/*
 * Builds sample curves, runs the band steps on them and answers geometric questions about the
 * result. The point generators feed makeCurve, buildBand then gives the curve its upper and lower
 * boundaries, and BandOutline flattens those into polygons for a winding test. buildBand has to
 * succeed before an outline is made, because the outline copies the boundaries as they stand and
 * does not follow later changes to the curve.
 */
#pragma once
// Curves and band checks shared by the approximation library's tests.
#include "offset/apx/ApxCurve.h"
#include "offset/apx/OverlapGrid.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace apxtest {

using apx::ApxCurve;
using apx::Vec2;

// dl and dr are signed distances, positive to the left of the curve: 0.15 and -0.15 give a band on
// both sides, 0.05 and 0.04 one that lies wholly on the left. Degenerate points go first so that
// directions are computed from the points that remain.
inline std::unique_ptr<ApxCurve> makeCurve(const std::vector<Vec2>& pts, bool closed, double dl, double dr) {
    auto c = std::make_unique<ApxCurve>(closed);
    for (const Vec2& p : pts)
        c->addPoint(p);
    c->removeDegeneratePoints();
    c->computeDirections();
    c->m_dl = dl;
    c->m_dr = dr;
    return c;
}

// The band steps of a run over one curve; false when the parts or their overlaps fail.
inline bool buildBand(ApxCurve& c) {
    if (!c.buildToleranceParts())
        return false;
    c.clipAtTriangles();
    if (!apx::OverlapGrid::resolveCurves({&c}))
        return false;
    // Boundaries are traced only once the overlaps are resolved. After an early return the curve
    // has parts but no new boundaries, so callers must check the result.
    c.buildBoundaries(false);
    c.buildNodes(true);
    c.smoothNodes();
    return true;
}

inline std::vector<Vec2> circlePoints(int n, double r, Vec2 centre = {0.5, 0.5}) {
    std::vector<Vec2> v;
    for (int i = 0; i < n; ++i) {
        // Dividing by n leaves the first point unrepeated: n = 4 gives 0, 90, 180 and 270 degrees,
        // and the closed flag of the curve supplies the last edge.
        const double a = 2.0 * std::numbers::pi * i / n;
        v.push_back(centre + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return v;
}

inline std::vector<Vec2> sinePoints(int n) {
    std::vector<Vec2> v;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last point exactly at x = 1, so n must be at least 2.
        const double x = static_cast<double>(i) / (n - 1);
        v.push_back({x, 0.5 + 0.3 * std::sin(2.0 * std::numbers::pi * x)});
    }
    return v;
}

// Archimedean spiral, two turns outwards from near the centre.
inline std::vector<Vec2> spiralPoints(int n) {
    std::vector<Vec2> v;
    for (int i = 0; i < n; ++i) {
        const double a = 4.0 * std::numbers::pi * i / (n - 1);
        // The radius grows from 0.05 to 0.45, which keeps the spiral inside the unit square.
        const double r = 0.05 + 0.4 * a / (4.0 * std::numbers::pi);
        v.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
    }
    return v;
}

// A boundary as a polyline; arcs sampled finely.
inline std::vector<Vec2> flatten(const apx::BandList& list) {
    std::vector<Vec2> out;
    for (const apx::BandPiece& p : list) {
        out.push_back(p.start);
        if (p.kind == apx::BandPiece::Arc) {
            const double r = apx::distance(p.start, p.centre);
            const double a0 = std::atan2(p.start.y - p.centre.y, p.start.x - p.centre.x);
            double a1 = std::atan2(p.end.y - p.centre.y, p.end.x - p.centre.x);
            double sweep = p.ccw ? a1 - a0 : a0 - a1;
            // atan2 jumps at half a turn, so the difference can come out negative:
            // counter-clockwise from 170 to -170 degrees gives -340, and one full turn makes it
            // 20.
            while (sweep < 0)
                sweep += 2 * std::numbers::pi;
            const int steps = 32;
            for (int i = 1; i < steps; ++i) {
                const double a = a0 + (p.ccw ? 1 : -1) * sweep * i / steps;
                out.push_back(p.centre + Vec2{std::cos(a), std::sin(a)} * r);
            }
        } else if (p.kind == apx::BandPiece::Polyline) {
            out.insert(out.end(), p.inner.begin(), p.inner.end());
        }
        out.push_back(p.end);
    }
    return out;
}

// Winding number of the closed polygon around x.
inline int winding(const std::vector<Vec2>& poly, const Vec2& x) {
    int w = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[(i + 1) % poly.size()];
        const double side = apx::cross(b - a, x - a);
        // The half-open comparison (one end included, the other not) counts a vertex level with x
        // once instead of twice, and ignores horizontal edges.
        if (a.y <= x.y) {
            if (b.y > x.y && side > 0)
                ++w;
        } else if (b.y <= x.y && side < 0) {
            --w;
        }
    }
    return w;
}

// Distance from x to the polygon's edges.
inline double edgeDistance(const std::vector<Vec2>& poly, const Vec2& x, bool closed) {
    double best = 1e300;
    const std::size_t n = closed ? poly.size() : poly.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[(i + 1) % poly.size()];
        const Vec2 ab = b - a;
        // A zero-length edge takes t = 0 and is measured as a point, which avoids a division by
        // zero.
        double t = ab.lengthSq() > 0 ? apx::dot(x - a, ab) / ab.lengthSq() : 0.0;
        t = std::fmax(0.0, std::fmin(1.0, t));
        best = std::fmin(best, apx::distance(a + ab * t, x));
    }
    return best;
}

// The band's outline: the two boundaries of a closed curve, or upper + reversed lower of an open one.
struct BandOutline {
    explicit BandOutline(const ApxCurve& c) : closed(c.m_closed), upper(flatten(c.m_upper)) {
        std::vector<Vec2> lo = flatten(c.m_lower);
        if (closed) {
            lower = std::move(lo);
        } else {
            outline = upper;
            outline.insert(outline.end(), lo.rbegin(), lo.rend());
        }
    }
    // x lies strictly inside the band.
    bool inside(const Vec2& x) const {
        // Between the two boundaries the winding numbers differ, say 1 and 0; inside both or
        // outside both they agree.
        return closed ? winding(upper, x) != winding(lower, x) : winding(outline, x) != 0;
    }

    bool closed;
    std::vector<Vec2> upper, lower, outline;
};

// Flattens both boundaries on each call; to test many points, keep one BandOutline instead.
inline bool insideBand(const ApxCurve& c, const Vec2& x) {
    return BandOutline(c).inside(x);
}

} // namespace apxtest
