#include "geometry/geMatrix4.h"

geMatrix4::geMatrix4(const float*, bool) {}
geMatrix4::geMatrix4(const double*, bool) {}
void geMatrix4::Transpose(geMatrix4& out) const {
    out = *this;
}
gePoint3 geMatrix4::TransformPoint(const gePoint3& p) const {
    return p;
}
bool geMatrix4::Inverse(geMatrix4&) const {
    return false;
}
geMatrix4 operator*(const geMatrix4& a, const geMatrix4&) {
    return a;
}
geVector4 operator*(const geMatrix4&, const geVector4& v) {
    return v;
}
gePoint3 operator*(const geMatrix4&, const gePoint3& p) {
    return p;
}
geMatrix4 IdentityMatrix3D() {
    return {};
}
geMatrix4 TranslationMatrix3D(const geVector3&) {
    return {};
}
geMatrix4 ScalingMatrix3D(const geVector3&) {
    return {};
}
