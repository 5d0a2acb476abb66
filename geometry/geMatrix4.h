#pragma once
// 4 x 4 matrix of the 3D view, row-major, mapping the column vector (x, y, z, 1).
#include "geometry/gePoint3.h"
#include "geometry/geVector4.h"

struct geMatrix4 {
    double m[4][4] = {{kGeUnset, kGeUnset, kGeUnset, kGeUnset},
                      {kGeUnset, kGeUnset, kGeUnset, kGeUnset},
                      {kGeUnset, kGeUnset, kGeUnset, kGeUnset},
                      {kGeUnset, kGeUnset, kGeUnset, kGeUnset}};

    constexpr geMatrix4() = default;
    constexpr geMatrix4(const geVector4& r0, const geVector4& r1, const geVector4& r2, const geVector4& r3)
        : m{{r0.x, r0.y, r0.z, r0.w},
            {r1.x, r1.y, r1.z, r1.w},
            {r2.x, r2.y, r2.z, r2.w},
            {r3.x, r3.y, r3.z, r3.w}} {}
    // From a 16-value array (an OpenGL matrix): with columnMajor false row i is values 4i..4i+3,
    // with it true row i is values i, i+4, i+8, i+12.
    geMatrix4(const float* values, bool columnMajor);
    geMatrix4(const double* values, bool columnMajor);

    constexpr double* operator[](int r) { return m[r]; }
    constexpr const double* operator[](int r) const { return m[r]; }

    void Transpose(geMatrix4& out) const;
    // (x, y, z, 1) multiplied; the first three results, no division.
    gePoint3 TransformPoint(const gePoint3& p) const;
    // Gauss-Jordan as geMatrix3::Inverse (false for a singular matrix, nothing reported).
    bool Inverse(geMatrix4& out) const;

    friend constexpr bool operator==(const geMatrix4&, const geMatrix4&) = default;
};

geMatrix4 operator*(const geMatrix4& a, const geMatrix4& b);
geVector4 operator*(const geMatrix4& a, const geVector4& v);
// (x, y, z, 1) multiplied, then x, y, z divided by the resulting w.
gePoint3 operator*(const geMatrix4& a, const gePoint3& p);

geMatrix4 IdentityMatrix3D();
geMatrix4 TranslationMatrix3D(const geVector3& v);
geMatrix4 ScalingMatrix3D(const geVector3& v);
