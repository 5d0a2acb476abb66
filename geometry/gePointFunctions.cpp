#include "geometry/gePointFunctions.h"

int SideOfPointOnLine(const gePoint2&, const gePoint2&, const gePoint2&) {
    return 0;
}
bool PointIsLeftOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    return SideOfPointOnLine(p, a, b) == 1;
}
bool PointIsRightOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    return SideOfPointOnLine(p, a, b) == -1;
}
double ClosestParameterOnLine(const gePoint2&, const gePoint2&, const gePoint2&) {
    return 0.0;
}
geVector2 PointOntoLineVector(const gePoint2&, const gePoint2&, const gePoint2&, bool, double*) {
    return {};
}
double AngleCCWBetween(const geVector2&, const geVector2&) {
    return 0.0;
}
gePoint3 ClosestPointOnSegment(const gePoint3& a, const gePoint3&, const gePoint3&) {
    return a;
}
gePoint3 ClosestPointOnLine(const gePoint3& a, const gePoint3&, const gePoint3&) {
    return a;
}
