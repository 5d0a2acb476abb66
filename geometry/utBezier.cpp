/*
 * Evaluates and splits cubic Bezier curves and finds the curve point nearest to a given one. For
 * the nearest point, ToBezierForm writes the condition that the offset is perpendicular to the
 * tangent as a quintic in Bezier form. FindRoots then halves that quintic with DeCasteljau until
 * each piece holds no crossing or one well-located root. utBezierNearestPoint compares the
 * distances at those roots and at both ends. Working values live on the stack, so calls share no
 * state.
 */
#include "geometry/utBezier.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDegree = 5; // of (B(t) - p) . B'(t)
constexpr int kMaxDepth = 64;
// Half the width of the interval in which a flat control polygon crosses zero: 2^-(64 + 1).
const double kFlatEpsilon = std::ldexp(1.0, -(kMaxDepth + 1));
// Weights of the products of the derivative's (rows) and the curve's (columns) control points.
constexpr double kWeights[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
// A degree-5 polynomial has at most 5 roots; subdivision never reports more sign changes.
constexpr int kMaxRoots = kDegree;

// Each x is a curve parameter and each y a polynomial coefficient. Subdivision carries x along, so
// roots found in a small piece are already parameters of the whole curve.
struct Poly5 {
    gePoint2 w[kDegree + 1];
};

// After each level the first live point belongs to the left half and the last live one to the
// right. At the final level they are the same point, B(t), so left[N - 1] equals right[0].
template <int N>
void DeCasteljau(const gePoint2 (&v)[N], double t, gePoint2 (&left)[N], gePoint2 (&right)[N]) {
    gePoint2 tmp[N];
    std::copy(v, v + N, tmp);
    left[0] = tmp[0];
    right[N - 1] = tmp[N - 1];
    for (int level = 1; level < N; ++level) {
        for (int i = 0; i < N - level; ++i)
            tmp[i] = {(1.0 - t) * tmp[i].x + t * tmp[i + 1].x, (1.0 - t) * tmp[i].y + t * tmp[i + 1].y};
        left[level] = tmp[0];
        right[N - 1 - level] = tmp[N - 1 - level];
    }
}

// Zero counts as non-negative: -1, 0, 2 gives one change, 0, 1, 2 none. The count bounds the
// number of roots from above, so 0 lets FindRoots drop the piece.
int CrossingCount(const Poly5& p) {
    int count = 0;
    bool negative = p.w[0].y < 0.0;
    for (int i = 1; i <= kDegree; ++i) {
        const bool n = p.w[i].y < 0.0;
        if (n != negative)
            ++count;
        negative = n;
    }
    return count;
}

bool ControlPolygonFlatEnough(const Poly5& p) {
    const gePoint2* w = p.w;
    // Never zero here: FindRoots asks only after exactly one sign change, so one end is negative
    // and the other is not. The divisions by a below depend on it.
    const double a = w[0].y - w[kDegree].y;
    const double b = w[kDegree].x - w[0].x;
    const double c = w[0].x * w[kDegree].y - w[kDegree].x * w[0].y;
    const double abSq = a * a + b * b;
    double above = 0.0;
    double below = 0.0;
    for (int i = 1; i < kDegree; ++i) {
        const double d = a * w[i].x + b * w[i].y + c;
        const double dSq = d * d / abSq;
        const double signedSq = d < 0.0 ? -dSq : dSq;
        above = std::max(above, signedSq);
        below = std::min(below, signedSq);
    }
    // Where the lines a x + b y + c + offset = 0 cross y = 0.
    const double x1 = -(c + above) / a;
    const double x2 = -(c + below) / a;
    const double error = 0.5 * (std::max(x1, x2) - std::min(x1, x2));
    return error < kFlatEpsilon;
}

// Where the chord between the end points meets y = 0; the ends must differ in sign. From (0, -1)
// to (1, 3) it gives 0 + 1 * 1 / 4 = 0.25.
double XIntercept(const Poly5& p) {
    const gePoint2& w0 = p.w[0];
    const gePoint2& w5 = p.w[kDegree];
    return w0.x - w0.y * (w5.x - w0.x) / (w5.y - w0.y);
}

// Appends to roots through the shared count. The left half is searched first, so the parameters
// come out in ascending order.
void FindRoots(const Poly5& p, int depth, double* roots, int& count) {
    switch (CrossingCount(p)) {
    case 0:
        return;
    case 1:
        // Stops the halving when the flatness test is still not met; the piece is then 2^-64 wide,
        // so its middle serves as the root.
        if (depth >= kMaxDepth) {
            if (count < kMaxRoots)
                roots[count++] = (p.w[0].x + p.w[kDegree].x) / 2.0;
            return;
        }
        if (ControlPolygonFlatEnough(p)) {
            if (count < kMaxRoots)
                roots[count++] = XIntercept(p);
            return;
        }
        break;
    default:
        // Several crossings that never separate (a double root blurred by rounding) would split
        // for ever: at the depth limit they count as one root.
        if (depth >= kMaxDepth) {
            if (count < kMaxRoots)
                roots[count++] = (p.w[0].x + p.w[kDegree].x) / 2.0;
            return;
        }
        break;
    }
    Poly5 left, right;
    DeCasteljau(p.w, 0.5, left.w, right.w);
    FindRoots(left, depth + 1, roots, count);
    FindRoots(right, depth + 1, roots, count);
}

Poly5 ToBezierForm(const gePoint2& p, const gePoint2 v[4]) {
    geVector2 c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = v[i] - p;
    geVector2 d[3];
    for (int j = 0; j < 3; ++j)
        d[j] = (v[j + 1] - v[j]) * 3.0;
    double m[3][4];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            m[j][i] = Dot(d[j], c[i]);
    Poly5 w;
    for (int k = 0; k <= kDegree; ++k)
        w.w[k] = {double(k) / kDegree, 0.0};
    for (int k = 0; k <= kDegree; ++k) {
        // Keeps j = k - i within 0..2 and i within 0..3. For k = 1 the sum is 0.6 * m[0][1] + 0.4
        // * m[1][0].
        const int lb = std::max(0, k - 2);
        const int ub = std::min(k, 3);
        for (int i = lb; i <= ub; ++i) {
            const int j = k - i;
            w.w[k].y += m[j][i] * kWeights[j][i];
        }
    }
    return w;
}
} // namespace

void utBezierPointAt(gePoint2& out, double t, const gePoint2 v[4]) {
    t = std::clamp(t, 0.0, 1.0);
    gePoint2 tmp[4] = {v[0], v[1], v[2], v[3]};
    for (int level = 1; level < 4; ++level)
        for (int i = 0; i < 4 - level; ++i)
            tmp[i] = {(1.0 - t) * tmp[i].x + t * tmp[i + 1].x, (1.0 - t) * tmp[i].y + t * tmp[i + 1].y};
    out = tmp[0];
}

bool utBezierSplit(const gePoint2 v[4], double t, gePoint2 left[4], gePoint2 right[4]) {
    // Working on copies lets the caller pass v itself as left or right. Unlike utBezierPointAt, t
    // is not clamped here.
    const gePoint2 in[4] = {v[0], v[1], v[2], v[3]};
    gePoint2 l[4], r[4];
    DeCasteljau(in, t, l, r);
    std::copy(l, l + 4, left);
    std::copy(r, r + 4, right);
    return true;
}

void utBezierNearestPoint(gePoint2& out, const gePoint2& p, const gePoint2 v[4], double* t) {
    const Poly5 w = ToBezierForm(p, v);
    double roots[kMaxRoots];
    int count = 0;
    FindRoots(w, 0, roots, count);

    // The search starts from V0 at t = 0. Roots may also be farthest points, hence the distance
    // comparison. Strict comparisons keep the smaller parameter on a tie, so a closed curve
    // nearest at its joint answers 0, not 1.
    double best = 0.0;
    double bestDistSq = (p - v[0]).LengthSq();
    for (int i = 0; i < count; ++i) {
        gePoint2 q;
        utBezierPointAt(q, roots[i], v);
        const double d = (p - q).LengthSq();
        if (d < bestDistSq) {
            bestDistSq = d;
            best = roots[i];
        }
    }
    if ((p - v[3]).LengthSq() < bestDistSq)
        best = 1.0;
    utBezierPointAt(out, best, v);
    if (t)
        *t = best;
}
