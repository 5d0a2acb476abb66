#include "geometry/utIntersect.h"

#include "geometry/zdArcSpan.h"

double utAngleBetween(double, double, double, double, double, double) {
    return 0.0;
}
double utCircleFrom3Points(const gePoint2&, const gePoint2&, const gePoint2&, gePoint2*) {
    return 0.0;
}
void utIntersectSegments(gePoint2* out, const gePoint2&, const gePoint2&, const gePoint2&, const gePoint2&,
                         bool) {
    out->SetInvalid();
}
bool utIntersectCircles(double, double, double, double, double, double, double*, double*, double*, double*) {
    return false;
}
int utIntersectLineSphere(const gePoint3&, const gePoint3&, const gePoint3&, double, gePoint3*, gePoint3*) {
    return 0;
}
int utIntersectArcCircle(const zdArcSpan&, const gePoint3&, double, gePoint3*, gePoint3*, gePoint3*) {
    return 0;
}
