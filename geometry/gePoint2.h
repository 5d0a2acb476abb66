/*
 * Keeps positions apart from displacements: a point moves by a geVector2, and subtracting two
 * points yields one. The arithmetic does not test for the unset state, so a caller that may hold
 * an unset point has to ask IsInvalid first. Equality is exact, with IsCoincident for comparing
 * within a tolerance.
 */
#pragma once
// 2D point of doubles.  Default-constructed it is unset (x = y = the largest double).
#include "geometry/geConstants.h"
#include "geometry/geVector2.h"

struct gePoint2 {
    double x = kGeUnset;
    double y = kGeUnset;

    constexpr gePoint2() = default;
    constexpr gePoint2(double x_, double y_) : x(x_), y(y_) {}

    constexpr void Set(double x_, double y_) {
        x = x_;
        y = y_;
    }
    constexpr void SetInvalid() { x = y = kGeUnset; }
    constexpr bool IsInvalid() const { return x == kGeUnset || y == kGeUnset; }
    // Strictly closer than tol.
    constexpr bool IsCoincident(const gePoint2& o, double tol) const {
        // Squares are compared to avoid a root. With tol 0 nothing is coincident, not even a point
        // with itself.
        const double dx = x - o.x;
        const double dy = y - o.y;
        return tol * tol > dx * dx + dy * dy;
    }

    constexpr gePoint2& operator+=(const geVector2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr gePoint2& operator-=(const geVector2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }

    friend constexpr bool operator==(const gePoint2&, const gePoint2&) = default;
};

constexpr gePoint2 operator+(const gePoint2& p, const geVector2& v) {
    return {p.x + v.x, p.y + v.y};
}
constexpr gePoint2 operator-(const gePoint2& p, const geVector2& v) {
    return {p.x - v.x, p.y - v.y};
}
// Two unset points give the zero vector, which no longer looks unset.
constexpr geVector2 operator-(const gePoint2& a, const gePoint2& b) {
    return {a.x - b.x, a.y - b.y};
}
