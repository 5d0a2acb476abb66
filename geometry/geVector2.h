/*
 * Supplies the displacement arithmetic for gePoint2. The free operators return new vectors and the
 * compound ones change the left side in place; both forms of division multiply by the reciprocal.
 * Cross returns a full geVector3, which is why that header is needed, while CrossZ gives the same
 * number as a plain double.
 */
#pragma once
// 2D vector of doubles.  Default-constructed it is unset (x = y = the largest double).
#include "geometry/geConstants.h"
#include "geometry/geVector3.h"

#include <cmath>

struct geVector2 {
    double x = kGeUnset;
    double y = kGeUnset;

    constexpr geVector2() = default;
    constexpr geVector2(double x_, double y_) : x(x_), y(y_) {}

    constexpr void Set(double x_, double y_) {
        x = x_;
        y = y_;
    }
    constexpr void SetInvalid() { x = y = kGeUnset; }
    // Matches the exact marker only: an unset vector that has been negated or halved is no longer
    // recognised.
    constexpr bool IsInvalid() const { return x == kGeUnset || y == kGeUnset; }

    // Enough for comparing lengths without a root. The squares of an unset vector overflow to
    // infinity.
    constexpr double LengthSq() const { return x * x + y * y; }
    double Length() const { return std::sqrt(LengthSq()); }
    // In place, with no zero test: a zero vector becomes non-finite.
    geVector2& Normalize() {
        const double len = Length();
        x /= len;
        y /= len;
        return *this;
    }
    // Turned 90 degrees clockwise.
    constexpr geVector2 NormalTo() const { return {y, -x}; }
    // (1, 0) by (0, 1) gives (0, 0, 1); swapping the two flips the sign.
    constexpr geVector3 Cross(const geVector2& o) const { return {0.0, 0.0, x * o.y - y * o.x}; }

    constexpr geVector2& operator+=(const geVector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr geVector2& operator-=(const geVector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr geVector2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    // One reciprocal serves both components, so the last digit can differ from a direct division;
    // s = 0 gives non-finite results.
    constexpr geVector2& operator/=(double s) { return *this *= 1.0 / s; }
    constexpr geVector2 operator-() const { return {-x, -y}; }

    friend constexpr bool operator==(const geVector2&, const geVector2&) = default;
};

constexpr geVector2 operator+(const geVector2& a, const geVector2& b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr geVector2 operator-(const geVector2& a, const geVector2& b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr geVector2 operator*(const geVector2& v, double s) {
    return {v.x * s, v.y * s};
}
constexpr geVector2 operator*(double s, const geVector2& v) {
    return v * s;
}
constexpr geVector2 operator/(const geVector2& v, double s) {
    return v * (1.0 / s);
}

// Zero for perpendicular vectors and negative beyond 90 degrees, which is how
// ClosestParameterOnLine knows that a point lies before the start of a segment.
constexpr double Dot(const geVector2& a, const geVector2& b) {
    return a.x * b.x + a.y * b.y;
}
// The z of the 3D cross product: positive when b lies anticlockwise of a.
constexpr double CrossZ(const geVector2& a, const geVector2& b) {
    return a.x * b.y - a.y * b.x;
}
