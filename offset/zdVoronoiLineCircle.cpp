#include "offset/zdVoronoiLineCircle.h"

#include <cmath>

namespace zdVoronoiExact {
namespace {

using Int128 = __int128;

// A value hi + lo with |lo| at most half a unit in the last place of hi.
struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

DoubleDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
    DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
    const double p = a.hi * b.hi;
    double e = std::fma(a.hi, b.hi, -p);
    e += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p, e);
}

// Square root, for hi > 0.
DoubleDouble SquareRoot(DoubleDouble v) {
    const double s = std::sqrt(v.hi);
    const double square = s * s;
    const double squareError = std::fma(s, s, -square);
    const double residual = ((v.hi - square) - squareError) + v.lo;
    return QuickTwoSum(s, residual / (2.0 * s));
}

// Each double-double operation errs by a few units of 2^-104 of its operands' magnitudes; the
// bounds below take 2^-100, and their own rounding is covered by doubling the final bound.
constexpr double kStepError = 0x1p-100;

// A double-double value with a bound on its absolute error.
struct Approx {
    DoubleDouble v;
    double error = 0.0;

    double Size() const { return std::fabs(v.hi); }
    // Certainly of the sign of hi, and away from zero.
    bool Settled() const { return Size() > 2.0 * error; }
};

Approx FromInt(Int128 n) {
    // Most values fit 62 bits, where 64-bit conversions do (128-bit ones are library calls).
    constexpr Int128 kSmall = Int128(1) << 62;
    if (n > -kSmall && n < kSmall) {
        const int64_t small = static_cast<int64_t>(n);
        const double hi = static_cast<double>(small);
        const DoubleDouble v = QuickTwoSum(hi, static_cast<double>(small - static_cast<int64_t>(hi)));
        return {v, std::fabs(hi) * kStepError};
    }
    const double hi = static_cast<double>(n);
    const double lo = static_cast<double>(n - static_cast<Int128>(hi));
    const DoubleDouble v = QuickTwoSum(hi, lo);
    return {v, std::fabs(hi) * kStepError};
}

Approx operator+(const Approx& a, const Approx& b) {
    return {Add(a.v, b.v), a.error + b.error + (a.Size() + b.Size()) * kStepError};
}

Approx operator*(const Approx& a, const Approx& b) {
    const DoubleDouble p = Multiply(a.v, b.v);
    return {p, a.Size() * b.error + b.Size() * a.error + a.error * b.error + std::fabs(p.hi) * kStepError};
}

// The root of a value that may be zero only when exact; false when the bound cannot keep it
// apart from zero or it may be negative.
bool Root(const Approx& a, Approx& root) {
    if (a.v.hi == 0.0 && a.error == 0.0) {
        root = {};
        return true;
    }
    if (!a.Settled() || a.v.hi < 0.0)
        return false;
    root.v = SquareRoot(a.v);
    // |sqrt(x') - sqrt(x)| = |x' - x| / (sqrt(x') + sqrt(x)) <= error / sqrt(x).
    root.error = a.error / std::sqrt(a.Size() - a.error) + root.Size() * kStepError;
    return true;
}

// A quotient whose rounding to double is within one unit in its last place, if the bounds vouch
// for that.
constexpr double kQuotientErrorLimit = 0x1p-58;

bool Quotient(const Approx& a, const Approx& b, double& out) {
    if (!b.Settled() || !(a.Size() > 0.0))
        return false;
    const double relative = 2.0 * (a.error / a.Size() + b.error / b.Size());
    if (!(relative <= kQuotientErrorLimit))
        return false;
    const double q1 = a.v.hi / b.v.hi;
    const DoubleDouble back = Multiply({q1, 0.0}, b.v);
    const DoubleDouble rest = Add(a.v, {-back.hi, -back.lo});
    out = q1 + rest.hi / b.v.hi;
    return std::isfinite(out);
}

bool InRange(int32_t v) {
    return v >= 0 && v <= kLineCircleCoordinateLimit;
}

bool InRange(const GridSegment& s) {
    return InRange(s.x0) && InRange(s.y0) && InRange(s.x1) && InRange(s.y1);
}

} // namespace

bool CircleOfThreeLines(const GridSegment& s1, const GridSegment& s2, const GridSegment& s3,
                        CircleEvent& out) {
    if (!InRange(s1) || !InRange(s2) || !InRange(s3))
        return false;
    const GridSegment* s[3] = {&s1, &s2, &s3};
    // Line k: dx_k y - dy_k x + c_k = 0, c_k = x0 y1 - y0 x1.  With coordinates in range every
    // integer below stays under 2^125.
    Int128 dx[3], dy[3], c[3];
    Approx length[3];
    for (int k = 0; k < 3; ++k) {
        dx[k] = int64_t(s[k]->x1) - s[k]->x0;
        dy[k] = int64_t(s[k]->y1) - s[k]->y0;
        c[k] = Int128(s[k]->x0) * s[k]->y1 - Int128(s[k]->y0) * s[k]->x1;
        if (!Root(FromInt(dx[k] * dx[k] + dy[k] * dy[k]), length[k]))
            return false;
    }
    // By Cramer's rule every unknown is a sum over k of (a term of lines i, j) x length_k, with
    // (i, j, k) the cyclic orders, over the same denominator.
    Approx denominator, x, y;
    Int128 radius = 0;
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3;
        const Int128 cross = dx[i] * dy[j] - dy[i] * dx[j];
        denominator = denominator + FromInt(cross) * length[k];
        x = x + FromInt(dx[i] * c[j] - dx[j] * c[i]) * length[k];
        y = y + FromInt(dy[i] * c[j] - dy[j] * c[i]) * length[k];
        radius -= cross * c[k];
    }
    const Approx lowerX = x + FromInt(radius);
    return Quotient(x, denominator, out.x) && Quotient(y, denominator, out.y) &&
           Quotient(lowerX, denominator, out.lowerX);
}

bool CircleOfPointAndTwoLines(const GridPoint& p, const GridSegment& s1, const GridSegment& s2,
                              bool positiveRoot, CircleEvent& out) {
    if (!InRange(p.x) || !InRange(p.y) || !InRange(s1) || !InRange(s2))
        return false;
    const Int128 a1 = int64_t(s1.x1) - s1.x0, b1 = int64_t(s1.y1) - s1.y0;
    const Int128 a2 = int64_t(s2.x1) - s2.x0, b2 = int64_t(s2.y1) - s2.y0;
    const Int128 orientation = a2 * b1 - a1 * b2;
    if (orientation == 0)
        return false;
    // The lines' crossing is (ix, iy) / orientation; (dx, dy) / orientation runs from the point
    // to it.  Every integer here stays under 2^124.
    const Int128 c1 = b1 * s1.x1 - a1 * s1.y1;
    const Int128 c2 = a2 * s2.y1 - b2 * s2.x1;
    const Int128 ix = a1 * c2 + a2 * c1;
    const Int128 iy = b1 * c2 + b2 * c1;
    const Int128 dx = ix - orientation * p.x;
    const Int128 dy = iy - orientation * p.y;
    if (dx == 0 && dy == 0)
        return false;
    const Int128 side1 = a1 * dy - b1 * dx;
    const Int128 side2 = a2 * dy - b2 * dx;
    // The centre lies on a bisector of the lines through their crossing; its place along it is a
    // root of a quadratic, each unknown of the form
    //   w1 sqrt(n1) + w2 sqrt(n2) + w3 sqrt(m (sqrt(n1 n2) + n12)) + w4,
    // n the squared lengths, n12 the dot product of the directions, m = -2 side1 side2.
    const Int128 n1 = a1 * a1 + b1 * b1, n2 = a2 * a2 + b2 * b2, n12 = a1 * a2 + b1 * b2;
    if ((side1 > 0 && side2 > 0) || (side1 < 0 && side2 < 0))
        return false; // the point is not between the lines
    Approx root1, root2, rootProduct, inner;
    if (!Root(FromInt(n1), root1) || !Root(FromInt(n2), root2) || !Root(FromInt(n1 * n2), rootProduct))
        return false;
    const Approx m = FromInt(-2) * FromInt(side1) * FromInt(side2);
    if (!Root(m * (rootProduct + FromInt(n12)), inner))
        return false;
    // Such a numerator, inner the nested root; each root's weight comes from the other line.
    const auto combine = [&](const Approx& w1, const Approx& w2, const Approx& w3, const Approx& w4) {
        return w1 * root1 + w2 * root2 + w3 * inner + w4;
    };
    const Approx sign = FromInt((positiveRoot ? 1 : -1) * (orientation < 0 ? 1 : -1));
    // Minus the projections of (dx, dy) on the directions.
    const Approx along1 = FromInt(-(a1 * dx + b1 * dy)), along2 = FromInt(-(a2 * dx + b2 * dy));
    const Approx scale = combine(along2, along1, sign, Approx{});
    if (!scale.Settled())
        return false;
    const Approx denominator = scale * FromInt(orientation);
    const Approx adx = FromInt(dx), ady = FromInt(dy);
    const Approx square = adx * adx + ady * ady;
    const Approx crossingX = FromInt(ix), crossingY = FromInt(iy);
    // Weights a Q - ix (dx a + dy b) for x, b Q - iy (dx a + dy b) for y, Q = dx^2 + dy^2.
    const Approx xWeight1 = FromInt(a2) * square + crossingX * along2,
                 xWeight2 = FromInt(a1) * square + crossingX * along1;
    const Approx yWeight1 = FromInt(b2) * square + crossingY * along2,
                 yWeight2 = FromInt(b1) * square + crossingY * along1;
    const Approx x = combine(xWeight1, xWeight2, crossingX * sign, Approx{});
    const Approx y = combine(yWeight1, yWeight2, crossingY * sign, Approx{});
    const Approx radius = FromInt(scale.v.hi < 0.0 ? -orientation : orientation) * square;
    const Approx lowerX = combine(xWeight1, xWeight2, crossingX * sign, radius);
    return Quotient(x, denominator, out.x) && Quotient(y, denominator, out.y) &&
           Quotient(lowerX, denominator, out.lowerX);
}

} // namespace zdVoronoiExact
