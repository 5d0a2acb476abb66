/*
 * Serves both as a position in space and as the homogeneous form of a 2D point. A gePoint2 goes in
 * with z = 1, can be multiplied by a geMatrix3, and comes back through XY. Movement takes a
 * geVector3, and the difference of two points is one. The arithmetic does not test for unset
 * coordinates.
 */
#pragma once
// 3D point of doubles.  Default-constructed it is unset (every coordinate the largest double).
#include "geometry/geConstants.h"
#include "geometry/gePoint2.h"
#include "geometry/geVector3.h"

struct gePoint3 {
    double x = kGeUnset;
    double y = kGeUnset;
    double z = kGeUnset;

    constexpr gePoint3() = default;
    constexpr gePoint3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    // The homogeneous form used before a geMatrix3 product: z = 1.
    constexpr explicit gePoint3(const gePoint2& p) : x(p.x), y(p.y), z(1.0) {}
    constexpr gePoint3(const gePoint2& p, double z_) : x(p.x), y(p.y), z(z_) {}

    constexpr void Set(double x_, double y_, double z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    constexpr void Set(const gePoint2& p, double z_) { Set(p.x, p.y, z_); }
    constexpr void SetInvalid() { x = y = z = kGeUnset; }
    // One unset coordinate is enough here, unlike geVector3, where x alone decides.
    constexpr bool IsInvalid() const { return x == kGeUnset || y == kGeUnset || z == kGeUnset; }
    // Strictly closer than tol in 3D.
    constexpr bool IsCoincident(const gePoint3& o, double tol) const {
        // An unset point against one near the origin overflows to infinity in the squares, so the
        // test is false; two fully unset points differ by 0 and count as coincident for a nonzero
        // tol.
        const double dx = x - o.x;
        const double dy = y - o.y;
        const double dz = z - o.z;
        return tol * tol > dx * dx + dy * dy + dz * dz;
    }
    // z is dropped without dividing by it, which suits a product with a matrix whose row 2 is (0,
    // 0, 1), where z stays 1.
    constexpr gePoint2 XY() const { return {x, y}; }

    constexpr gePoint3& operator+=(const geVector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr gePoint3& operator-=(const geVector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    friend constexpr bool operator==(const gePoint3&, const gePoint3&) = default;
};

constexpr gePoint3 operator+(const gePoint3& p, const geVector3& v) {
    return {p.x + v.x, p.y + v.y, p.z + v.z};
}
constexpr gePoint3 operator-(const gePoint3& p, const geVector3& v) {
    return {p.x - v.x, p.y - v.y, p.z - v.z};
}
constexpr geVector3 operator-(const gePoint3& a, const gePoint3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
