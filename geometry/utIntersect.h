#pragma once
// Angles between rays and intersections of segments, lines, circles, spheres and arcs.  None of
// them throws: "no result" is the unset point, a zero radius, false or a count of 0.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"

class zdArcSpan;

// The anticlockwise angle in radians, [0, 2 pi), from (p1 - c) to (p2 - c); 0 when the cross and
// the dot product are both exactly 0.
double utAngleBetween(double x1, double y1, double cx, double cy, double x2, double y2);
// The circle through three points: its radius, the centre through `centre`; 0 (centre untouched)
// for collinear points.
double utCircleFrom3Points(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, gePoint2* centre);
// The crossing of segments a1-a2 and b1-b2 (of the infinite lines when asLines); unset in `out`
// when there is none.
void utIntersectSegments(gePoint2* out, const gePoint2& a1, const gePoint2& a2, const gePoint2& b1,
                         const gePoint2& b2, bool asLines);
// The two crossing points of two circles (equal when they touch); false when apart, nested or
// concentric.
bool utIntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2, double* ix1,
                        double* iy1, double* ix2, double* iy2);
// Where the infinite line through p1 and p2 (which must differ) meets the sphere: 0, 1 or 2.
int utIntersectLineSphere(const gePoint3& p1, const gePoint3& p2, const gePoint3& centre, double radius,
                          gePoint3* out1, gePoint3* out2);
// The points of the arc span on the circle, in order; the arc's centre goes to arcCentre.
int utIntersectArcCircle(const zdArcSpan& arc, const gePoint3& centre, double radius, gePoint3* out1,
                         gePoint3* out2, gePoint3* arcCentre);
