/*
 * Measures how far a cubic segment strays from its chord and splits it in two, the steps needed to
 * halve a curve until its pieces are flat.
 */
#include "geometry/geBezier2.h"

#include "geometry/gePointFunctions.h"

#include <algorithm>

double geBezier2::Flatness(double tolSq) const {
    const geVector2 chord = p[3] - p[0];
    const double chordSq = chord.LengthSq();
    const geVector2 c = p[1] - p[2];
    const geVector2 e = p[2] - p[0];
    double e1, e2;
    if (chordSq == 0.0) {
        // A closed piece has no chord direction: measure the controls from its end instead.
        e1 = (p[1] - p[0]).LengthSq();
        e2 = e.LengthSq();
    } else {
        const geVector2 u = chord / std::sqrt(chordSq);
        const double cu = Dot(c, u);
        const double eu = Dot(e, u);
        e1 = c.LengthSq() - cu * cu;
        e2 = e.LengthSq() - eu * eu;
    }
    // Both measures count: controls (1, 3) and (3, 3) over a chord from (0, 0) to (4, 0) give e1 =
    // 0 but e2 = 9.
    const double f = std::max(e1, e2);
    return f < tolSq ? 0.0 : f;
}

void geBezier2::Halve(geBezier2& left, geBezier2& right) const {
    const gePoint2 m01 = MidPoint(p[0], p[1]);
    const gePoint2 m12 = MidPoint(p[1], p[2]);
    const gePoint2 m23 = MidPoint(p[2], p[3]);
    const gePoint2 a = MidPoint(m01, m12);
    const gePoint2 b = MidPoint(m12, m23);
    const gePoint2 c = MidPoint(a, b);
    // left must not be this object, because p[3] is still read after left is written.
    left = geBezier2(p[0], m01, a, c);
    right = geBezier2(c, b, m23, p[3]);
}
