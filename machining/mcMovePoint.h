#pragma once
// The tool position a move builder carries from record to record: X, Y, Z and A as the records
// store them, in single precision, so that a builder's tests see exactly what it wrote.
#include "geometry/gePoint3.h"

#include <cmath>

// A values closer than this (degrees) count as the same angle.
inline constexpr double kMoveSameAngle = 0.001;

struct mcMovePoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float a = 0.0f;

    mcMovePoint() = default;
    mcMovePoint(float x_, float y_, float z_, float a_ = 0.0f) : x(x_), y(y_), z(z_), a(a_) {}
    static mcMovePoint From(const gePoint3& p, float a_ = 0.0f) {
        return {float(p.x), float(p.y), float(p.z), a_};
    }

    gePoint3 Point() const { return {x, y, z}; }
    bool SameAngle(const mcMovePoint& o) const { return std::fabs(float(a - o.a)) <= kMoveSameAngle; }

    // Both compare in floats; different A values never coincide.
    bool IsCoincident3D(const mcMovePoint& o, double tolerance) const {
        if (!SameAngle(o))
            return false;
        const float dx = x - o.x, dy = y - o.y, dz = z - o.z;
        const float tol = float(tolerance);
        return dx * dx + dy * dy + dz * dz < tol * tol;
    }
    bool IsCoincidentXY(const mcMovePoint& o, double tolerance) const {
        if (!SameAngle(o))
            return false;
        const float dx = x - o.x, dy = y - o.y;
        const float tol = float(tolerance);
        return dx * dx + dy * dy < tol * tol;
    }
};
