#pragma once
// Closed-form real roots of polynomials of degree two to four, for the ellipse predicates.
// No iteration and no allocation. Each solver answers the number of roots written (0 to its
// degree), or -1 when every coefficient is zero. Roots are unsorted; a double root comes once.

namespace apx {

// a x^2 + b x + c = 0
int solveQuadratic(double a, double b, double c, double roots[2]);
// a x^3 + b x^2 + c x + d = 0
int solveCubic(double a, double b, double c, double d, double roots[3]);
// a x^4 + b x^3 + c x^2 + d x + e = 0 (Ferrari)
int solveQuartic(double a, double b, double c, double d, double e, double roots[4]);

} // namespace apx
