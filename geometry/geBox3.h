/*
 * Grows an axis-aligned 3D extent from points or other boxes and answers containment, overlap and
 * size questions about it. A box starts empty, the first merged point becomes both corners, and
 * later points only push the corners outwards. The size queries test for emptiness themselves,
 * while the centre and corner queries return what the stored coordinates give.
 */
#pragma once
// 3D axis-aligned box with the same empty rule as geBox2.
#include "geometry/geBox2.h"
#include "geometry/gePoint3.h"

struct geBox3 {
    gePoint3 min;
    gePoint3 max;

    constexpr geBox3() = default;
    // Merging both points sorts each axis on its own, so (5, 0, 9) and (1, 7, 2) give min (1, 0,
    // 2) and max (5, 7, 9).
    constexpr geBox3(const gePoint3& a, const gePoint3& b) {
        Merge(a);
        Merge(b);
    }

    constexpr void SetInvalid() {
        min.SetInvalid();
        max.SetInvalid();
    }
    // Testing min.x alone is enough only while all six coordinates are set together; code that
    // writes the corners directly must keep to that.
    constexpr bool IsInvalid() const { return min.x == kGeUnset; }

    constexpr void Merge(double x, double y, double z) {
        // Without this seeding, max would stay at the largest double, as no point could exceed it.
        if (IsInvalid()) {
            min.Set(x, y, z);
            max.Set(x, y, z);
            return;
        }
        if (x < min.x)
            min.x = x;
        if (x > max.x)
            max.x = x;
        if (y < min.y)
            min.y = y;
        if (y > max.y)
            max.y = y;
        if (z < min.z)
            min.z = z;
        if (z > max.z)
            max.z = z;
    }
    constexpr void Merge(const gePoint3& p) { Merge(p.x, p.y, p.z); }
    constexpr void Merge(const geBox3& other) {
        // The unset corners of an empty box would otherwise be merged as real points and stretch
        // max to the largest double.
        if (other.IsInvalid())
            return;
        Merge(other.min);
        Merge(other.max);
    }

    // With tol 0 a point on a face is outside, so a box flat in one axis contains nothing by this
    // test; IsInsideOrOn accepts such points.
    constexpr bool IsInside(const gePoint3& p, double tol) const {
        return min.x - tol < p.x && p.x < max.x + tol && min.y - tol < p.y && p.y < max.y + tol &&
               min.z - tol < p.z && p.z < max.z + tol;
    }
    constexpr bool IsInsideOrOn(const gePoint3& p, double tol) const {
        return min.x - tol <= p.x && p.x <= max.x + tol && min.y - tol <= p.y && p.y <= max.y + tol &&
               min.z - tol <= p.z && p.z <= max.z + tol;
    }
    bool Intersects(const geBox3& other, bool touching, double tol) const;
    // Segment p + t dir, t in [0, 1], against the box, as geBox2's form.
    bool Intersects(const gePoint3& p, const geVector3& dir, gePoint3& first, gePoint3& last) const;

    constexpr gePoint3 Centre() const {
        return {min.x * 0.5 + max.x * 0.5, min.y * 0.5 + max.y * 0.5, min.z * 0.5 + max.z * 0.5};
    }
    constexpr gePoint3 Center() const { return Centre(); }
    constexpr double XLength() const { return IsInvalid() ? 0.0 : max.x - min.x; }
    constexpr double YLength() const { return IsInvalid() ? 0.0 : max.y - min.y; }
    constexpr double ZLength() const { return IsInvalid() ? 0.0 : max.z - min.z; }
    double MaxLength() const;
    double MinLength() const;
    // The corner names mix faces: BLC and BRC lie at min.z, TRC and TLC at max.z.
    constexpr gePoint3 BLC() const { return {min.x, min.y, min.z}; }
    constexpr gePoint3 BRC() const { return {max.x, min.y, min.z}; }
    constexpr gePoint3 TRC() const { return {max.x, max.y, max.z}; }
    constexpr gePoint3 TLC() const { return {min.x, max.y, max.z}; }
    constexpr double MinX() const { return min.x; }
    constexpr double MinY() const { return min.y; }
    constexpr double MinZ() const { return min.z; }
    constexpr double MaxX() const { return max.x; }
    constexpr double MaxY() const { return max.y; }
    constexpr double MaxZ() const { return max.z; }

    // The XY extent; empty when this box is empty.
    void GetBox2(geBox2& out) const;
    // Bottom face (z = min.z) anticlockwise from min, then the top face (z = max.z) alike.
    void GetCorners(gePoint3 corners[8]) const;

    friend constexpr bool operator==(const geBox3&, const geBox3&) = default;
};
