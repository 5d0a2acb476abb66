#pragma once
// A tool position as the packed moves hold it: X, Y, Z (absolute, toolpath units) and the
// rotary angle A in degrees, all single precision.  The move builders carry the current
// position in one; the end and first-cut queries answer one, all four at the largest float when
// there is no such point.
#include "geometry/gePoint3.h"

#include <limits>

struct mcMovePoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float a = 0.0f;

    static constexpr float kNone = std::numeric_limits<float>::max();
    static constexpr mcMovePoint None() { return {kNone, kNone, kNone, kNone}; }
    bool IsNone() const { return x == kNone && y == kNone && z == kNone && a == kNone; }

    gePoint3 Point() const { return gePoint3(x, y, z); }
    static mcMovePoint From(const gePoint3& p, float a = 0.0f) {
        return {float(p.x), float(p.y), float(p.z), a};
    }

    bool operator==(const mcMovePoint&) const = default;
};
