#include "geometry/geMatrix3.h"

gePoint2 geMatrix3::ProjectPoint(const gePoint2& p) const {
    return p;
}
bool geMatrix3::IsIdentity(double) const {
    return false;
}
bool geMatrix3::Inverse(geMatrix3&) const {
    return false;
}
bool geMatrix3::IsSimilarity(double) const {
    return true;
}
bool geMatrix3::IsMirroring() const {
    return false;
}
geMatrix3 operator+(const geMatrix3& a, const geMatrix3&) {
    return a;
}
geMatrix3 operator-(const geMatrix3& a, const geMatrix3&) {
    return a;
}
geMatrix3 operator*(const geMatrix3& a, const geMatrix3&) {
    return a;
}
gePoint2 operator*(const geMatrix3&, const gePoint2& p) {
    return p;
}
gePoint3 operator*(const geMatrix3&, const gePoint3& p) {
    return p;
}
geMatrix3 IdentityMatrix2D() {
    return {};
}
geMatrix3 TranslationMatrix2D(const geVector2&) {
    return {};
}
geMatrix3 RotationMatrix2D(const gePoint2&, double) {
    return {};
}
geMatrix3 ScalingMatrix2D(const geVector2&) {
    return {};
}
geMatrix3 ScalingMatrix2D(const gePoint2&, const geVector2&) {
    return {};
}
