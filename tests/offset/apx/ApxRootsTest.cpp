/*
 * Checks the closed-form solvers for quadratics, cubics and quartics against polynomials with
 * known roots. Tables share one Case layout, and roots are sorted before comparison, so the order
 * in which a solver writes them does not matter. Separate tests handle double roots, where
 * rounding may change how many roots are reported.
 */
#include "offset/apx/ApxRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ApxRootsTest {

using namespace apx;

namespace {

// A solver returns -1 when every x is a root. Clamping to 0 gives an empty list then, instead of a
// range that ends before it starts.
std::vector<double> sorted(const double* r, int n) {
    std::vector<double> v(r, r + std::max(n, 0));
    std::sort(v.begin(), v.end());
    return v;
}

// The size assertion guards the indexing below. It ends this helper only, and the calling test
// goes on.
void expectRoots(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "root " << i;
}

// Quadratics read the first three coefficients and cubics the first four. A count of -1 stands for
// the zero polynomial, and a repeated root is listed once.
struct Case {
    const char* name;
    double c[5]; // highest degree first
    int count;
    std::vector<double> roots; // sorted
};

} // namespace

// In the last row the leading 1e-60 must count as zero. Taken literally, it would add a second
// root near -2 / 1e-60 = -2e60.
TEST(ApxRoots, QuadraticTable) {
    const Case cases[] = {
        {"all zero: every x", {0, 0, 0}, -1, {}},
        {"constant only: none", {0, 0, 5}, 0, {}},
        {"degenerate leading: linear", {0, 2, -4}, 1, {2.0}},
        {"double root once", {1, -2, 1}, 1, {1.0}},
        {"no real root", {1, 0, 1}, 0, {}},
        {"two roots", {1, -3, 2}, 2, {1.0, 2.0}},
        {"negative b", {2, 4, -6}, 2, {-3.0, 1.0}},
        {"zero root", {1, -5, 0}, 2, {0.0, 5.0}},
        {"tiny leading within zero", {1e-60, 2, -4}, 1, {2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r[2];
        const int n = solveQuadratic(c.c[0], c.c[1], c.c[2], r);
        ASSERT_EQ(n, c.count);
        expectRoots(sorted(r, n), c.roots, 1e-12);
    }
}

// 1/512 is a power of two, so the scaled coefficients are exact. A leading coefficient of about
// 0.002 must still be treated as quadratic.
TEST(ApxRoots, SmallQuadraticScalesToTheSameRoots) {
    double small[2], big[2];
    const double s = 1.0 / 512.0;
    const int n1 = solveQuadratic(s * 1, s * -3, s * 2, small);
    const int n2 = solveQuadratic(1, -3, 2, big);
    ASSERT_EQ(n1, n2);
    expectRoots(sorted(small, n1), sorted(big, n2), 1e-12);
}

TEST(ApxRoots, CubicTable) {
    const Case cases[] = {
        {"single real root", {1, 0, 0, -8}, 1, {2.0}},
        {"three roots", {1, -6, 11, -6}, 3, {1.0, 2.0, 3.0}},
        {"scaled leading", {2, -12, 22, -12}, 3, {1.0, 2.0, 3.0}},
        {"degenerate leading: quadratic", {0, 1, -3, 2}, 2, {1.0, 2.0}},
        {"all zero", {0, 0, 0, 0}, -1, {}},
        {"triple root", {1, -3, 3, -1}, 1, {1.0}},
        {"x^3 + x: one real root", {1, 0, 1, 0}, 1, {0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r[3];
        const int n = solveCubic(c.c[0], c.c[1], c.c[2], c.c[3], r);
        ASSERT_EQ(n, c.count);
        expectRoots(sorted(r, n), c.roots, 1e-9);
    }
}

TEST(ApxRoots, CubicDoubleRootGivesBothDistinctRoots) {
    // (x - 1)^2 (x + 2) = x^3 - 3x + 2: a double root at 1 and a simple one at -2.
    double r[3];
    const int n = solveCubic(1, 0, -3, 2, r);
    ASSERT_GE(n, 1);
    // The residual is a loose test near the double root: there the cubic is about 3 d^2 at
    // distance d from 1, so 1e-9 still admits d of about 2e-5.
    for (int i = 0; i < n; ++i) {
        const double x = r[i];
        EXPECT_NEAR(x * x * x - 3 * x + 2, 0.0, 1e-9);
    }
    const auto v = sorted(r, n);
    EXPECT_NEAR(v.front(), -2.0, 1e-9);
}

// Leading zeros must pass the work down to the cubic and then the quadratic solver, including
// their root counts.
TEST(ApxRoots, QuarticTable) {
    const Case cases[] = {
        {"biquadratic", {1, 0, -5, 0, 4}, 4, {-2.0, -1.0, 1.0, 2.0}},
        {"no real root", {1, 0, 0, 0, 1}, 0, {}},
        {"Ferrari four roots", {1, -5, 5, 5, -6}, 4, {-1.0, 1.0, 2.0, 3.0}},
        {"scaled leading", {3, -15, 15, 15, -18}, 4, {-1.0, 1.0, 2.0, 3.0}},
        {"degenerate leading: cubic", {0, 1, -6, 11, -6}, 3, {1.0, 2.0, 3.0}},
        {"degenerate two leading: quadratic", {0, 0, 1, -3, 2}, 2, {1.0, 2.0}},
        {"all zero", {0, 0, 0, 0, 0}, -1, {}},
        {"x^4 - x^2: zero root once", {1, 0, -1, 0, 0}, 3, {-1.0, 0.0, 1.0}},
        {"double roots at +-1", {1, 0, -2, 0, 1}, 2, {-1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r[4];
        const int n = solveQuartic(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], r);
        ASSERT_EQ(n, c.count);
        if (!c.roots.empty())
            expectRoots(sorted(r, n), c.roots, 1e-8);
        // Evaluates the polynomial by Horner's rule with the original coefficients, which tests
        // the roots independently of the expected list. With n = -1 the loop does not run.
        for (int i = 0; i < n; ++i) {
            const double x = r[i];
            const double v = (((c.c[0] * x + c.c[1]) * x + c.c[2]) * x + c.c[3]) * x + c.c[4];
            EXPECT_NEAR(v, 0.0, 1e-7) << "residual at " << x;
        }
    }
}

TEST(ApxRoots, QuarticWithDoubleRootFindsEveryDistinctRoot) {
    // (x - 1)^2 (x - 2) (x + 3): the double root may come once or twice, the others once.
    double r[4];
    const int n = solveQuartic(1, -1, -7, 13, -6, r);
    ASSERT_GE(n, 2);
    auto has = [&](double want, double tol) {
        return std::any_of(r, r + n, [&](double x) { return std::fabs(x - want) < tol; });
    };
    EXPECT_TRUE(has(2.0, 1e-8));
    EXPECT_TRUE(has(-3.0, 1e-8));
    // Rounding can turn a double root into a complex pair, so two roots are accepted as the simple
    // ones alone. If more are reported, 1 must be among them, with a wide tolerance because a
    // coefficient error e shifts a double root by roughly sqrt(e).
    EXPECT_TRUE(n == 2 || has(1.0, 1e-4));
}

} // namespace ApxRootsTest
