/*
 * Builds, multiplies and normalises quaternions and turns them into rotation matrices. Both
 * GetRotationMatrix methods share FillMatrix and differ in the scale: 2 / NormSq for a quaternion
 * of any length, a plain 2 for a unit one, which is right only while its length stays 1.
 */
#include "view3d/bcQuaternion.h"

void bcQuaternion::FillMatrix(float s, float m[16]) const {
    const float x = v.x, y = v.y, z = v.z;
    m[0] = 1.0f - s * (y * y + z * z);
    m[1] = s * (x * y - z * w);
    m[2] = s * (x * z + y * w);
    m[3] = 0.0f;
    m[4] = s * (x * y + z * w);
    m[5] = 1.0f - s * (x * x + z * z);
    m[6] = s * (y * z - x * w);
    m[7] = 0.0f;
    m[8] = s * (x * z - y * w);
    m[9] = s * (y * z + x * w);
    m[10] = 1.0f - s * (x * x + y * y);
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void bcQuaternion::GetRotationMatrix(float m[16]) const {
    const float normSq = NormSq();
    // Scale 0 leaves the identity matrix for a zero quaternion and avoids the division.
    FillMatrix(normSq == 0.0f ? 0.0f : 2.0f / normSq, m);
}

bcUnitQuaternion::bcUnitQuaternion(float angle, const bcVec3& axis)
    : bcQuaternion(std::cos(angle / 2.0f), axis * (std::sin(angle / 2.0f) / axis.Length())) {}

bcUnitQuaternion::bcUnitQuaternion(const bcQuaternion& q) : bcQuaternion(q) {
    Renormalize();
}

void bcUnitQuaternion::Renormalize() {
    const float norm = std::sqrt(NormSq());
    w /= norm;
    v.x /= norm;
    v.y /= norm;
    v.z /= norm;
}

bcUnitQuaternion& bcUnitQuaternion::operator*=(const bcQuaternion& other) {
    // Both parts are copied first, as w is overwritten before v is worked out from it.
    const float a = w;
    const bcVec3 A = v;
    w = a * other.w - Dot(A, other.v);
    v = a * other.v + other.w * A + Cross(A, other.v);
    return *this;
}

void bcUnitQuaternion::GetRotationMatrix(float m[16]) const {
    FillMatrix(2.0f, m);
}

bcUnitQuaternion operator*(const bcUnitQuaternion& a, const bcUnitQuaternion& b) {
    bcUnitQuaternion product = a;
    product *= b;
    return product;
}
