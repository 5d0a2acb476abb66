#pragma once
// Point or vector of the approximation library, in its normalised coordinates.
// A plain pair of doubles: the library mixes points and vectors freely.
#include <cmath>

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
// Unit vector of v; the zero vector stays zero.
inline Vec2 normalised(const Vec2& v) {
    const double len = v.length();
    return len > 0.0 ? v / len : Vec2{};
}

} // namespace apx
