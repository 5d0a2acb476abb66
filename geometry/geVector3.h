/*
 * Supplies the displacement arithmetic for gePoint3 and the normals of gePlane. Dot and Cross do
 * their work in free functions, to which the members forward. Division by a scalar multiplies by
 * its reciprocal, whereas Normalize divides each component by the length. The arithmetic does not
 * look at the unset marker.
 */
#pragma once
// 3D vector of doubles.  Default-constructed it is unset; only x marks the unset state.
#include "geometry/geConstants.h"

#include <cmath>

struct geVector3 {
    double x = kGeUnset;
    double y = kGeUnset;
    double z = kGeUnset;

    constexpr geVector3() = default;
    constexpr geVector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    constexpr void Set(double x_, double y_, double z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    // y and z keep their old values, so two unset vectors can differ under ==; IsInvalid is the
    // test to use.
    constexpr void SetInvalid() { x = kGeUnset; }
    constexpr bool IsInvalid() const { return x == kGeUnset; }

    constexpr double LengthSq() const { return x * x + y * y + z * z; }
    double Length() const { return std::sqrt(LengthSq()); }
    // In place, with no zero test: a zero vector becomes non-finite.
    geVector3& Normalize() {
        // Taken before x changes, since Length reads all three components.
        const double len = Length();
        x /= len;
        y /= len;
        z /= len;
        return *this;
    }
    // Defined below the free functions it calls, which in turn need the complete type.
    constexpr double Dot(const geVector3& o) const;
    constexpr geVector3 Cross(const geVector3& o) const;

    constexpr geVector3& operator+=(const geVector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr geVector3& operator-=(const geVector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr geVector3& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr geVector3& operator/=(double s) { return *this *= 1.0 / s; }
    constexpr geVector3 operator-() const { return {-x, -y, -z}; }

    friend constexpr bool operator==(const geVector3&, const geVector3&) = default;
};

constexpr geVector3 operator+(const geVector3& a, const geVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr geVector3 operator-(const geVector3& a, const geVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr geVector3 operator*(const geVector3& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr geVector3 operator*(double s, const geVector3& v) {
    return v * s;
}
constexpr geVector3 operator/(const geVector3& v, double s) {
    return v * (1.0 / s);
}

constexpr double Dot(const geVector3& a, const geVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Perpendicular to both by the right-hand rule: (1, 0, 0) by (0, 1, 0) gives (0, 0, 1). Its length
// is twice the area of the triangle the two span, so parallel inputs give zero, which is how the
// three-point gePlane constructor detects collinear points.
constexpr geVector3 Cross(const geVector3& a, const geVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The leading :: is needed because inside the class the member name hides the free function.
constexpr double geVector3::Dot(const geVector3& o) const {
    return ::Dot(*this, o);
}
constexpr geVector3 geVector3::Cross(const geVector3& o) const {
    return ::Cross(*this, o);
}
