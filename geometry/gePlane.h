#pragma once
// Plane normal . p = d with a unit normal; invalid when normal.x is the largest double.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

struct gePlane {
    geVector3 normal;
    double d = 0.0;

    constexpr gePlane() = default;
    // The normal is stored as given; d = n . p.
    gePlane(const geVector3& n, const gePoint3& p);
    constexpr gePlane(const geVector3& n, double d_) : normal(n), d(d_) {}
    // Through three points; invalid (normal.x unset, d = 0) when they are collinear.
    gePlane(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3);

    constexpr bool IsInvalid() const { return normal.x == kGeUnset; }

    // Parameter of the line o + t v where it meets the plane; false (t = 0) when parallel.
    bool IntersectParameter(const gePoint3& o, const geVector3& v, double& t) const;
    // The meeting point; false when parallel or, unless allowBehind, when t is negative.
    bool Intersect(const gePoint3& o, const geVector3& v, gePoint3& out, bool allowBehind) const;
};
