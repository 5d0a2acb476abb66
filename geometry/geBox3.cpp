#include "geometry/geBox3.h"

bool geBox3::Intersects(const geBox3&, bool, double) const {
    return false;
}
bool geBox3::Intersects(const gePoint3&, const geVector3&, gePoint3&, gePoint3&) const {
    return false;
}
double geBox3::MaxLength() const {
    return 0.0;
}
double geBox3::MinLength() const {
    return 0.0;
}
void geBox3::GetBox2(geBox2& out) const {
    out.SetInvalid();
}
void geBox3::GetCorners(gePoint3[8]) const {}
