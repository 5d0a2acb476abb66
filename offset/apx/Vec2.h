#pragma once
// Point or vector of the approximation library, in its normalised coordinates.
// A plain pair of doubles: the library mixes points and vectors freely.
#include <cmath>
#include <numbers>

namespace apx {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vec2 operator-() const { return {-x, -y}; }

    constexpr double lengthSq() const { return x * x + y * y; }
    double length() const { return std::sqrt(lengthSq()); }

    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

constexpr Vec2 operator+(const Vec2& a, const Vec2& b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator*(const Vec2& v, double s) {
    return {v.x * s, v.y * s};
}
constexpr Vec2 operator*(double s, const Vec2& v) {
    return {v.x * s, v.y * s};
}
constexpr Vec2 operator/(const Vec2& v, double s) {
    return {v.x / s, v.y / s};
}

constexpr double dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}
// Positive when b lies anticlockwise of a.
constexpr double cross(const Vec2& a, const Vec2& b) {
    return a.x * b.y - a.y * b.x;
}
// A quarter turn anticlockwise: the left normal of a direction.
constexpr Vec2 perp(const Vec2& v) {
    return {-v.y, v.x};
}
constexpr double distanceSq(const Vec2& a, const Vec2& b) {
    return (a - b).lengthSq();
}
inline double distance(const Vec2& a, const Vec2& b) {
    return (a - b).length();
}
inline double length(const Vec2& v) {
    return std::sqrt(dot(v, v));
}
// Unit vector of a non-zero v (times the reciprocal length; normalised divides and keeps zero).
inline Vec2 unit(const Vec2& v) {
    return (1.0 / length(v)) * v;
}
// Direction angle of v in radians, anticlockwise from +x, in [0, 2 pi).
inline double angleOf(const Vec2& v) {
    double a = std::atan2(v.y, v.x);
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    return a;
}
// Unit vector of v; the zero vector stays zero.
inline Vec2 normalised(const Vec2& v) {
    const double len = v.length();
    return len > 0.0 ? v / len : Vec2{};
}

} // namespace apx
