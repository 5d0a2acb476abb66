#pragma once
// Free functions on points and vectors: interpolation, distances, sides of lines, feet of
// perpendiculars and angles.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"

#include <cmath>

// Below this |cross product| a point counts as on the line.
inline constexpr double kGeSideTolerance = 1e-14;

// Neither coordinate is infinite or NaN.
inline bool IsFinite(const gePoint2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// a + t (b - a).
constexpr gePoint2 ParameterPoint(const gePoint2& a, const gePoint2& b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}
constexpr gePoint2 MidPoint(const gePoint2& a, const gePoint2& b) {
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}
constexpr gePoint3 MidPoint(const gePoint3& a, const gePoint3& b) {
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}
constexpr double DistBetweenPointsSq(const gePoint2& a, const gePoint2& b) {
    return (b - a).LengthSq();
}
constexpr double DistBetweenPointsSq(const gePoint3& a, const gePoint3& b) {
    return (b - a).LengthSq();
}

// +1 when p lies left of the line from a to b, -1 right of it, 0 on it (|cross| below 1e-14).
int SideOfPointOnLine(const gePoint2& p, const gePoint2& a, const gePoint2& b);
bool PointIsLeftOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b);
bool PointIsRightOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b);

// One step of the crossing-number test: flips `inside` when the ray from p towards +x crosses the
// edge from `start` to `end`.  The edge counts from its lower end up to, not including, its upper
// end, so a vertex on the ray is crossed once; horizontal edges never cross.  Walking every edge of
// a closed polygon leaves `inside` true for a point inside it.
inline void ToggleIfRayCrossesEdge(const gePoint2& p, const gePoint2& start, const gePoint2& end,
                                   bool& inside) {
    if ((end.y <= p.y && p.y < start.y) || (start.y <= p.y && p.y < end.y)) {
        const double x = end.x + (start.x - end.x) * (p.y - end.y) / (start.y - end.y);
        if (x > p.x)
            inside = !inside;
    }
}

// The parameter of p's foot on the segment a-b, clamped to [0, 1].
double ClosestParameterOnLine(const gePoint2& p, const gePoint2& a, const gePoint2& b);
// The vector from p to its foot on the segment (or, when unbounded, on the infinite line, with
// t = 0 for a zero-length line); the foot's parameter goes to tOut when given.
geVector2 PointOntoLineVector(const gePoint2& p, const gePoint2& a, const gePoint2& b, bool unbounded,
                              double* tOut = nullptr);
// The anticlockwise angle in radians, [0, 2 pi), from -a to b; exactly 0 when a x b and a . b are 0.
double AngleCCWBetween(const geVector2& a, const geVector2& b);

// The point of the segment a-b nearest to p.
gePoint3 ClosestPointOnSegment(const gePoint3& a, const gePoint3& b, const gePoint3& p);
// The foot of p on the infinite line through a and b; unset when a equals b.
gePoint3 ClosestPointOnLine(const gePoint3& a, const gePoint3& b, const gePoint3& p);
