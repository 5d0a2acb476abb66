#include "geometry/utBezier.h"

void utBezierPointAt(gePoint2& out, double, const gePoint2 v[4]) {
    out = v[0];
}
bool utBezierSplit(const gePoint2[4], double, gePoint2[4], gePoint2[4]) {
    return true;
}
void utBezierNearestPoint(gePoint2& out, const gePoint2&, const gePoint2 v[4], double*) {
    out = v[0];
}
