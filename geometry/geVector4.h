/*
 * Carries homogeneous coordinates between gePoint3 and geMatrix4, which can also be built from
 * four of these as its rows. A point enters with w = 1; on the way back the code that uses the
 * vector decides whether to divide by w. There is no unset test here, although default
 * construction fills in the same marker.
 */
#pragma once
// 4-vector of doubles for the 3D view's homogeneous coordinates.
#include "geometry/geConstants.h"
#include "geometry/gePoint3.h"

#include <utility>

struct geVector4 {
    double x = kGeUnset;
    double y = kGeUnset;
    double z = kGeUnset;
    double w = kGeUnset;

    constexpr geVector4() = default;
    constexpr geVector4(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w = 1.
    constexpr explicit geVector4(const gePoint3& p) : x(p.x), y(p.y), z(p.z), w(1.0) {}

    // An index other than 0, 1 or 2 selects w, so one out of range is not trapped.
    constexpr double& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr double operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    constexpr geVector4& operator-=(const geVector4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr geVector4& operator/=(double s) {
        // s is a copy, so v /= v.w divides all four components by the old w.
        const double inv = 1.0 / s;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }

    friend constexpr bool operator==(const geVector4&, const geVector4&) = default;
};

constexpr geVector4 operator*(double s, const geVector4& v) {
    return {s * v.x, s * v.y, s * v.z, s * v.w};
}
// Exchanges the values component by component; an unqualified swap call finds it through its
// argument type.
inline void swap(geVector4& a, geVector4& b) noexcept {
    std::swap(a.x, b.x), std::swap(a.y, b.y), std::swap(a.z, b.z), std::swap(a.w, b.w);
}
