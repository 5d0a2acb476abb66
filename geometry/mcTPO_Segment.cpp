/*
 * Measures straight-line distance between points, widening each float to double before subtracting
 * to avoid float rounding.
 */
#include "geometry/mcTPO_Segment.h"

#include <cmath>

double mcTPO_Point::DistanceTo(const mcTPO_Point& o) const {
    const double dx = double(v[0]) - double(o.v[0]);
    const double dy = double(v[1]) - double(o.v[1]);
    const double dz = double(v[2]) - double(o.v[2]);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
