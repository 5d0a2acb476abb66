#pragma once
// 2D axis-aligned box.  Empty (invalid) when every coordinate is the largest double; never
// half-empty: every operation that fills it sets all four coordinates.
#include "geometry/gePoint2.h"

struct geBox2 {
    gePoint2 min; // both unset when empty
    gePoint2 max;

    constexpr geBox2() = default;
    // Either corner order.
    constexpr geBox2(const gePoint2& a, const gePoint2& b) {
        Merge(a);
        Merge(b);
    }

    constexpr void SetInvalid() {
        min.SetInvalid();
        max.SetInvalid();
    }
    constexpr bool IsInvalid() const { return min.x == kGeUnset; }

    constexpr void Merge(double x, double y) {
        if (IsInvalid()) {
            min.Set(x, y);
            max.Set(x, y);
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
    }
    constexpr void Merge(const gePoint2& p) { Merge(p.x, p.y); }
    constexpr void Merge(const geBox2& other) {
        if (other.IsInvalid())
            return;
        Merge(other.min);
        Merge(other.max);
    }

    // Strictly inside the box grown by tol.
    constexpr bool IsInside(const gePoint2& p, double tol) const {
        return min.x - tol < p.x && p.x < max.x + tol && min.y - tol < p.y && p.y < max.y + tol;
    }
    constexpr bool IsInsideOrOn(const gePoint2& p, double tol) const {
        return min.x - tol <= p.x && p.x <= max.x + tol && min.y - tol <= p.y && p.y <= max.y + tol;
    }
    // The other box lies within this one.
    constexpr bool IsInside(const geBox2& other) const {
        return min.x <= other.min.x && min.y <= other.min.y && max.x >= other.max.x && max.y >= other.max.y;
    }
    // With touching false, boxes that only meet (at the tolerance) do not intersect.
    bool Intersects(const geBox2& other, bool touching, double tol) const;
    // Whether the segment p + t dir, t in [0, 1], crosses the boundary; first and last are the
    // clipped ends then.  A segment wholly inside or wholly outside gives false.
    bool Intersects(const gePoint2& p, const geVector2& dir, gePoint2& first, gePoint2& last) const;
    bool Intersects(const gePoint2& p1, const gePoint2& p2, gePoint2& first, gePoint2& last) const;

    constexpr void Expand(double d) {
        if (IsInvalid())
            return;
        min.x -= d;
        min.y -= d;
        max.x += d;
        max.y += d;
    }
    // No empty test; an empty box gives (DBL_MAX, DBL_MAX) (halves summed, so no overflow).
    constexpr gePoint2 Centre() const { return {min.x * 0.5 + max.x * 0.5, min.y * 0.5 + max.y * 0.5}; }
    constexpr gePoint2 Center() const { return Centre(); }
    constexpr double XLength() const { return IsInvalid() ? 0.0 : max.x - min.x; }
    constexpr double YLength() const { return IsInvalid() ? 0.0 : max.y - min.y; }
    constexpr double MaxLength() const { return XLength() > YLength() ? XLength() : YLength(); }
    constexpr double MinLength() const { return XLength() < YLength() ? XLength() : YLength(); }
    constexpr gePoint2 BLC() const { return {min.x, min.y}; }
    constexpr gePoint2 BRC() const { return {max.x, min.y}; }
    constexpr gePoint2 TRC() const { return {max.x, max.y}; }
    constexpr gePoint2 TLC() const { return {min.x, max.y}; }
    constexpr double MinX() const { return min.x; }
    constexpr double MinY() const { return min.y; }
    constexpr double MaxX() const { return max.x; }
    constexpr double MaxY() const { return max.y; }

    friend constexpr bool operator==(const geBox2&, const geBox2&) = default;
};
