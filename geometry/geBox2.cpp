#include "geometry/geBox2.h"

bool geBox2::Intersects(const geBox2&, bool, double) const {
    return false;
}
bool geBox2::Intersects(const gePoint2&, const geVector2&, gePoint2&, gePoint2&) const {
    return false;
}
bool geBox2::Intersects(const gePoint2&, const gePoint2&, gePoint2&, gePoint2&) const {
    return false;
}
