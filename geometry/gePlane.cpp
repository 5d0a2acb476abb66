#include "geometry/gePlane.h"

gePlane::gePlane(const geVector3& n, const gePoint3&) : normal(n) {}
gePlane::gePlane(const gePoint3&, const gePoint3&, const gePoint3&) {}
bool gePlane::IntersectParameter(const gePoint3&, const geVector3&, double& t) const {
    t = 0;
    return false;
}
bool gePlane::Intersect(const gePoint3&, const geVector3&, gePoint3&, bool) const {
    return false;
}
