/*
 * Computes angles, circles and crossings in closed form, each function from its arguments alone.
 * The segment, sphere and arc routines unset their output points first and fill them only on
 * success, so an output must not be one of the input points. utIntersectCircles instead leaves its
 * outputs untouched when it answers false. utIntersectArcCircle builds on it, treating the arc as
 * a full circle and then keeping the crossings inside the arc's sector.
 */
#include "geometry/utIntersect.h"

#include "geometry/geConstants.h"
#include "geometry/zdArcSpan.h"

#include <cmath>

namespace {
// Below this |g| three points count as collinear (absolute, on a quantity that grows with the
// square of the coordinates).
constexpr double kCollinearTolerance = 1e-6;
// Segments shorter than this make no line; crossings may lie this far outside the segments' boxes.
constexpr double kSegmentTolerance = 1e-8;
} // namespace

// atan2 of cross and dot gives a signed angle, and negative ones are moved up a full turn. From
// (1, 0) to (0, -1) about the origin, cross is -1 and dot 0, so -pi/2 becomes 3 pi/2.
double utAngleBetween(double x1, double y1, double cx, double cy, double x2, double y2) {
    const double ax = x1 - cx;
    const double ay = y1 - cy;
    const double bx = x2 - cx;
    const double by = y2 - cy;
    const double cross = ax * by - ay * bx;
    const double dot = ax * bx + ay * by;
    // Happens when either ray has no length, so there is no direction to measure.
    if (cross == 0.0 && dot == 0.0)
        return 0.0;
    double angle = std::atan2(cross, dot);
    if (angle < 0.0)
        angle += kGeTwoPi;
    return angle;
}

double utCircleFrom3Points(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, gePoint2* centre) {
    // Twice the signed area of the triangle: (1, 0), (0, 1), (-1, 0) gives 2. It is also the
    // determinant of the two linear equations left when the circle equations are subtracted in
    // pairs.
    const double g = (p2.y - p3.y) * (p1.x - p2.x) - (p2.x - p3.x) * (p1.y - p2.y);
    // Written as a negated >= so that a NaN from bad coordinates also counts as no circle.
    if (!(std::fabs(g) >= kCollinearTolerance))
        return 0.0;
    const double n1 = p1.x * p1.x + p1.y * p1.y;
    const double n2 = p2.x * p2.x + p2.y * p2.y;
    const double n3 = p3.x * p3.x + p3.y * p3.y;
    const double u = (n1 - n2) / 2.0;
    const double v = (n2 - n3) / 2.0;
    const gePoint2 c(((p2.y - p3.y) * u - (p1.y - p2.y) * v) / g,
                     ((p1.x - p2.x) * v - (p2.x - p3.x) * u) / g);
    if (centre)
        *centre = c;
    return (c - p1).Length();
}

void utIntersectSegments(gePoint2* out, const gePoint2& a1, const gePoint2& a2, const gePoint2& b1,
                         const gePoint2& b2, bool asLines) {
    out->SetInvalid();
    if (a1.IsCoincident(a2, kSegmentTolerance) || b1.IsCoincident(b2, kSegmentTolerance))
        return;
    // A x + B y + C = 0 through each segment.
    const double A1 = a2.y - a1.y;
    const double B1 = a1.x - a2.x;
    const double C1 = a2.x * a1.y - a1.x * a2.y;
    const double A2 = b2.y - b1.y;
    const double B2 = b1.x - b2.x;
    const double C2 = b2.x * b1.y - b1.x * b2.y;
    const double det = A1 * B2 - A2 * B1;
    // Only exactly parallel lines stop here; nearly parallel ones go on and can give a very
    // distant point.
    if (det == 0.0)
        return;
    const double inv = 1.0 / det;
    const gePoint2 p((B1 * C2 - B2 * C1) * inv, (A2 * C1 - A1 * C2) * inv);
    if (!asLines) {
        // p already lies on both lines, so a box test is enough to place it within a segment. The
        // margin is essential for level or upright segments, whose box has no height or width and
        // would fail the strict comparisons.
        auto inside = [&p](const gePoint2& s, const gePoint2& e) {
            const double t = kSegmentTolerance;
            return std::fmin(s.x, e.x) - t < p.x && p.x < std::fmax(s.x, e.x) + t &&
                   std::fmin(s.y, e.y) - t < p.y && p.y < std::fmax(s.y, e.y) + t;
        };
        if (!inside(a1, a2) || !inside(b1, b2))
            return;
    }
    *out = p;
}

bool utIntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2, double* ix1,
                        double* iy1, double* ix2, double* iy2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double l = std::sqrt(dx * dx + dy * dy);
    // The zero test matters for equal radii, where the nested test lets concentric circles through
    // and the divisions by l would fail.
    if (l > r1 + r2 || l < std::fabs(r1 - r2) || l == 0.0)
        return false;
    // Distance from the first centre to the common chord, measured along the line of centres; h is
    // half the chord. Radii 5 and 5 with centres (0, 0) and (6, 0) give a = 3, h = 4 and the
    // points (3, 4) and (3, -4), the first on the left when looking from centre 1 to centre 2.
    const double a = (r1 * r1 - r2 * r2 + l * l) / (2.0 * l);
    // Rounding can take a tangent case just below zero.
    const double h = std::sqrt(std::fmax(r1 * r1 - a * a, 0.0));
    const double px = x1 + a * dx / l;
    const double py = y1 + a * dy / l;
    *ix1 = px - h * dy / l;
    *iy1 = py + h * dx / l;
    *ix2 = px + h * dy / l;
    *iy2 = py - h * dx / l;
    return true;
}

int utIntersectLineSphere(const gePoint3& p1, const gePoint3& p2, const gePoint3& centre, double radius,
                          gePoint3* out1, gePoint3* out2) {
    out1->SetInvalid();
    out2->SetInvalid();
    const geVector3 d = p2 - p1;
    const geVector3 c(centre.x, centre.y, centre.z);
    const geVector3 p(p1.x, p1.y, p1.z);
    // Coefficients of A t^2 + B t + C = 0 for the point p1 + t d. A is zero when p1 equals p2,
    // which the divisions below cannot take.
    const double A = d.LengthSq();
    const double B = 2.0 * Dot(d, p - c);
    const double C = c.LengthSq() + p.LengthSq() - 2.0 * Dot(c, p) - radius * radius;
    const double disc = B * B - 4.0 * A * C;
    if (disc < 0.0)
        return 0;
    if (disc == 0.0) {
        *out1 = p1 + d * (-B / (2.0 * A));
        return 1;
    }
    // The larger t goes to out1. From the origin towards (1, 0, 0), a sphere of radius 2 about (5,
    // 0, 0) gives t = 7 in out1 and t = 3 in out2.
    const double root = std::sqrt(disc);
    *out1 = p1 + d * ((root - B) / (2.0 * A));
    *out2 = p1 + d * ((-root - B) / (2.0 * A));
    return 2;
}

int utIntersectArcCircle(const zdArcSpan& arc, const gePoint3& centre, double radius, gePoint3* out1,
                         gePoint3* out2, gePoint3* arcCentre) {
    gePoint3 c;
    const double R = arc.RadiusAndCentre(&c);
    if (arcCentre)
        *arcCentre = c;
    out1->SetInvalid();
    out2->SetInvalid();
    double x[2], y[2];
    // Works in the XY plane: centre.z plays no part, and the results take the z of the arc's
    // centre.
    if (!utIntersectCircles(centre.x, centre.y, radius, c.x, c.y, R, &x[0], &y[0], &x[1], &y[1]))
        return 0;
    gePoint3* outs[2] = {out1, out2};
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        const gePoint3 q(x[i], y[i], c.z);
        // Hits are packed from out1 on, so a single hit is in out1 whichever crossing it was. A
        // touching circle yields the same point twice and can count 2.
        if (arc.IsInArcSector(q, c))
            *outs[count++] = q;
    }
    return count;
}
