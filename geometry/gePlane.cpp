/*
 * Builds planes and meets them with lines. IntersectParameter solves normal . (o + t v) = d for t,
 * and Intersect turns that t into a point, leaving out untouched when it returns false. Neither
 * tests for an invalid plane, so that is up to the caller.
 */
#include "geometry/gePlane.h"

#include <cmath>

namespace {
// Below this |n|^2 the three points are collinear, and below this |n . v| a line is parallel.
constexpr double kPlaneDegenerateTolerance = 1e-14;
} // namespace

gePlane::gePlane(const geVector3& n, const gePoint3& p) : normal(n), d(Dot(n, geVector3(p.x, p.y, p.z))) {}

gePlane::gePlane(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3) {
    geVector3 n = Cross(p2 - p1, p3 - p1);
    if (n.LengthSq() > kPlaneDegenerateTolerance) {
        n.Normalize();
        // The normal faces the side from which p1, p2, p3 run clockwise: (0, 0, 5), (1, 0, 5), (0,
        // 1, 5) give (0, 0, -1) and d = -5.
        normal = -n;
        d = Dot(normal, geVector3(p1.x, p1.y, p1.z));
    } else {
        normal.SetInvalid();
        d = 0.0;
    }
}

bool gePlane::IntersectParameter(const gePoint3& o, const geVector3& v, double& t) const {
    const double nv = Dot(normal, v);
    if (std::fabs(nv) < kPlaneDegenerateTolerance) {
        t = 0.0;
        return false;
    }
    // t counts in lengths of v: normal (0, 0, 1), d = 6, o at the origin and v = (0, 0, 2) give t
    // = 3.
    t = -(Dot(normal, geVector3(o.x, o.y, o.z)) - d) / nv;
    return true;
}

bool gePlane::Intersect(const gePoint3& o, const geVector3& v, gePoint3& out, bool allowBehind) const {
    double t;
    if (!IntersectParameter(o, v, t))
        return false;
    if (t < 0.0 && !allowBehind)
        return false;
    out = o + v * t;
    return true;
}
