/*
 * Finds the real roots of polynomials up to degree four in closed form. Each solver hands an
 * equation with a zero leading coefficient to a lower degree, and the quartic also uses the cubic
 * for its resolvent. The answer is the number of roots written, in no sorted order, or -1 when
 * every x is a solution. Callers must provide room for as many roots as the degree.
 */
#include "offset/apx/ApxRoots.h"

#include <algorithm>
#include <cmath>

namespace apx {
namespace {

// Magnitudes at or below these count as zero.
constexpr double kZeroCoef = 1e-50;  // coefficients and denominators
constexpr double kZeroDisc = 1e-100; // discriminants and the quartic's inner roots
// Coefficients this small are scaled up by its inverse before solving.
constexpr double kSmallCoef = 1.0 / 128.0;
constexpr double kTwoPiThirds = 2.0943951023931953;

bool isZero(double v) {
    return std::fabs(v) <= kZeroCoef;
}
bool isZeroDisc(double v) {
    return std::fabs(v) <= kZeroDisc;
}

// y^2 + b y + c = 0 with the cancellation-free formula; answers 0 to 2 roots.
int monicQuadratic(double b, double c, double roots[2]) {
    const double d = b * b - 4.0 * c;
    if (isZeroDisc(d)) {
        roots[0] = -b / 2.0;
        return 1;
    }
    if (d < 0.0)
        return 0;
    const double sq = std::sqrt(d);
    // b and the square root are added with equal signs, so no digits cancel; the other root
    // follows from the product c. For y^2 - 3 y + 2, q is 2 and the second root 2 / 2 = 1.
    const double q = b > 0.0 ? -(b + sq) / 2.0 : -(b - sq) / 2.0;
    roots[0] = q;
    if (isZero(q))
        return 1;
    roots[1] = c / q;
    return 2;
}

} // namespace

int solveQuadratic(double a, double b, double c, double roots[2]) {
    // Scaling all three alike keeps the roots but lifts the discriminant, which shrinks with the
    // square of the coefficients. All-zero input must stay out, as the loop would never end.
    if (!(isZero(a) && isZero(b) && isZero(c))) {
        while (std::fabs(a) <= kSmallCoef && std::fabs(b) <= kSmallCoef && std::fabs(c) <= kSmallCoef) {
            a *= 128.0;
            b *= 128.0;
            c *= 128.0;
        }
    }
    if (isZero(a)) {
        if (isZero(b))
            return isZero(c) ? -1 : 0;
        roots[0] = -c / b;
        return 1;
    }
    const double d = b * b - 4.0 * a * c;
    if (d <= 0.0) {
        if (isZeroDisc(d)) {
            roots[0] = -b / (2.0 * a);
            return 1;
        }
        return 0;
    }
    const double sq = std::sqrt(d);
    const double q = b > 0.0 ? -(b + sq) / 2.0 : -(b - sq) / 2.0;
    roots[0] = q / a;
    if (isZero(q))
        return 1;
    roots[1] = c / q;
    return 2;
}

int solveCubic(double a, double b, double c, double d, double roots[3]) {
    if (isZero(a))
        return solveQuadratic(b, c, d, roots);
    if (a != 1.0) {
        b /= a;
        c /= a;
        d /= a;
    }
    // Depressed form t^3 - 3 r t + q = 0 with x = t - o.
    const double o = b / 3.0;
    const double r = o * o - c / 3.0;
    const double q = d + o * (2.0 * o * o - c);
    // What remains is t^3 = -q, with a single real root.
    if (isZero(r)) {
        roots[0] = std::cbrt(-q) - o;
        return 1;
    }
    const double h = q / 2.0;
    const double u = h * h - r * r * r;
    if (u < 0.0) {
        // Three real roots; u < 0 implies r > 0.
        const double sr = std::sqrt(r);
        // Rounding can push the ratio just past 1, where acos would give NaN. For x^3 - 6 x^2 + 11
        // x - 6, o is -2, r is 1/3 and phi is a quarter turn, which gives the roots 1, 3 and 2 in
        // this order.
        const double phi = std::acos(std::clamp(h / (sr * r), -1.0, 1.0));
        const double s = -2.0 * sr;
        roots[0] = s * std::cos(phi / 3.0) - o;
        roots[1] = s * std::cos(phi / 3.0 + kTwoPiThirds) - o;
        roots[2] = s * std::cos(phi / 3.0 - kTwoPiThirds) - o;
        return 3;
    }
    // With h zero, r is negative here and t = 0 is the only real root; sign 0 leads to it through
    // k = 0.
    const double sign = h > 0.0 ? 1.0 : (h < 0.0 ? -1.0 : 0.0);
    const double k = -sign * std::cbrt(std::sqrt(u) + std::fabs(h));
    if (isZero(k)) {
        roots[0] = -o;
        return 1;
    }
    // The two cube roots have the product r, so the second comes from a division. If they are
    // equal there is a double root: x^3 - 3 x + 2 has k = -1 and w = -2, hence the roots -2 and 1.
    const double w = k + r / k;
    roots[0] = w - o;
    if (isZero(k - r / k)) {
        roots[1] = -w / 2.0 - o;
        return 2;
    }
    return 1;
}

int solveQuartic(double a, double b, double c, double d, double e, double roots[4]) {
    if (isZero(a)) {
        if (!isZero(b))
            return solveCubic(1.0, c / b, d / b, e / b, roots);
        return solveQuadratic(c, d, e, roots);
    }
    if (a != 1.0) {
        b /= a;
        c /= a;
        d /= a;
        e /= a;
    }
    // Depressed form y^4 + p y^2 + q y + r = 0 with x = y - v.
    const double v = b / 4.0;
    const double p = c - 6.0 * v * v;
    const double q = d + v * (8.0 * v * v - 2.0 * c);
    const double r = e + v * (v * (c - 3.0 * v * v) - d);

    if (isZero(q)) {
        // Biquadratic: z^2 + p z + r = 0 with z = y^2.
        double z[2];
        int nz = 0;
        const double f = p * p - 4.0 * r;
        if (isZeroDisc(f)) {
            z[nz++] = -p / 2.0;
        } else if (f > 0.0) {
            const double sq = std::sqrt(f);
            const double z1 = p > 0.0 ? -(p + sq) / 2.0 : -(p - sq) / 2.0;
            z[nz++] = z1;
            if (!isZeroDisc(z1))
                z[nz++] = r / z1;
        }
        double kept[2];
        int nk = 0;
        // A negative z has no real y, and a z of zero gives one root instead of two. For y^4 - 5
        // y^2 + 4, z is 4 and 1 and the roots are 2, -2, 1 and -1.
        for (int i = 0; i < nz; ++i) {
            const double zi = isZeroDisc(z[i]) ? 0.0 : z[i];
            if (zi >= 0.0)
                kept[nk++] = zi;
        }
        if (nk == 2 && isZeroDisc(kept[0] - kept[1])) {
            kept[0] = kept[0] == 0.0 ? 0.0 : (kept[0] + kept[1]) / 2.0;
            nk = 1;
        }
        int n = 0;
        for (int i = 0; i < nk; ++i) {
            if (kept[i] == 0.0) {
                roots[n++] = -v;
            } else {
                const double s = std::sqrt(kept[i]);
                roots[n++] = s - v;
                roots[n++] = -s - v;
            }
        }
        return n;
    }

    // Ferrari: the first root z of the resolvent cubic splits the quartic into two quadratics.
    double cub[3];
    const int nc = solveCubic(1.0, -p / 2.0, -r, p * r / 2.0 - q * q / 8.0, cub);
    if (nc == -1) {
        roots[0] = 0.0;
        return 1;
    }
    if (nc <= 0)
        return 0;
    const double z = cub[0];
    const double s1 = z * z - r;
    const double s2 = 2.0 * z - p;
    // Both must have real square roots for real quadratic factors; tiny negative values are taken
    // as rounding of zero.
    if ((s1 < 0.0 && !isZeroDisc(s1)) || (s2 < 0.0 && !isZeroDisc(s2)))
        return 0;
    const double hh = isZeroDisc(s1) ? 0.0 : std::sqrt(s1);
    double jj = isZeroDisc(s2) ? 0.0 : std::sqrt(s2);
    // The factors multiply back to a linear term of 2 hh jj, which must equal q, so jj takes q's
    // sign.
    if (q < 0.0)
        jj = -jj;
    // For y^4 - 25 y^2 + 60 y - 36, z is -8, hh is 10 and jj is 3: y^2 + 3 y - 18 gives -6 and 3,
    // y^2 - 3 y + 2 gives 2 and 1.
    int n = monicQuadratic(jj, z - hh, roots);
    n += monicQuadratic(-jj, z + hh, roots + n);
    for (int i = 0; i < n; ++i)
        roots[i] -= v;
    return n;
}

} // namespace apx
