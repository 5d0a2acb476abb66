/*
 * Finds sides, nearest points and angles from cross and dot products. The left and right tests
 * both rest on SideOfPointOnLine, so a point within its tolerance is neither. The foot of a
 * perpendicular comes from a dot product over a squared length, with a zero-length line settled
 * before the division.
 */
#include "geometry/gePointFunctions.h"

#include <cmath>

int SideOfPointOnLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    // Twice the signed area of triangle a, b, p: a = (0, 0), b = (10, 0), p = (5, 2) give 20, so
    // left. The tolerance therefore applies to an area, not a distance.
    const double c = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
    if (std::fabs(c) < kGeSideTolerance)
        return 0;
    return c > 0.0 ? 1 : -1;
}

bool PointIsLeftOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    return SideOfPointOnLine(p, a, b) == 1;
}

bool PointIsRightOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    return SideOfPointOnLine(p, a, b) == -1;
}

double ClosestParameterOnLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    const geVector2 ab = b - a;
    const double dot = Dot(p - a, ab);
    // Also catches a equal to b, where dot is 0 and the division below would be 0 / 0.
    if (dot <= 0.0)
        return 0.0;
    const double lenSq = ab.LengthSq();
    if (dot >= lenSq)
        return 1.0;
    return dot / lenSq;
}

geVector2 PointOntoLineVector(const gePoint2& p, const gePoint2& a, const gePoint2& b, bool unbounded,
                              double* tOut) {
    double t;
    if (unbounded) {
        const geVector2 ab = b - a;
        const double lenSq = ab.LengthSq();
        // Not clamped: p = (15, 4) against (0, 0)-(10, 0) gives 150 / 100 = 1.5, where the segment
        // form gives 1.
        t = lenSq == 0.0 ? 0.0 : Dot(p - a, ab) / lenSq;
    } else {
        t = ClosestParameterOnLine(p, a, b);
    }
    if (tOut)
        *tOut = t;
    return ParameterPoint(a, b, t) - p;
}

double AngleCCWBetween(const geVector2& a, const geVector2& b) {
    const double cross = CrossZ(a, b);
    const double dot = Dot(a, b);
    if (cross == 0.0 && dot == 0.0)
        return 0.0;
    // Negating both arguments adds half a turn, so the angle is measured from -a: a = (1, 0), b =
    // (0, 1) give -pi/2, which becomes 3 pi/2 below.
    double angle = std::atan2(-cross, -dot);
    if (angle < 0.0)
        angle += kGeTwoPi;
    return angle;
}

gePoint3 ClosestPointOnSegment(const gePoint3& a, const gePoint3& b, const gePoint3& p) {
    const geVector3 u = b - a;
    const geVector3 w = p - a;
    const double uw = Dot(u, w);
    // The ends are returned exactly, with no rounding; a zero-length segment leaves here with a.
    if (uw <= 0.0)
        return a;
    const double uu = u.LengthSq();
    if (uu <= uw)
        return b;
    return a + u * (uw / uu);
}

gePoint3 ClosestPointOnLine(const gePoint3& a, const gePoint3& b, const gePoint3& p) {
    const geVector3 u = b - a;
    const double uu = u.LengthSq();
    if (uu == 0.0)
        return {};
    return a + u * (Dot(u, p - a) / uu);
}
