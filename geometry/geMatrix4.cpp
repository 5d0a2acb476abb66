/*
 * Builds, multiplies and transposes 4 x 4 transforms and applies them to points. A point is
 * widened to (x, y, z, 1) and goes through the matrix-vector product; TransformPoint then drops
 * the resulting w, while the point operator divides by it. In a * b the right-hand matrix acts
 * first on a column vector.
 */
#include "geometry/geMatrix4.h"

#include "geometry/geGaussJordan.h"

namespace {
// In a column-major OpenGL array the x translation is values[12] and lands in m[0][3]; read
// row-major, that entry comes from values[3].
template <class T> void FillFrom(double (&m)[4][4], const T* values, bool columnMajor) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = double(columnMajor ? values[r + 4 * c] : values[4 * r + c]);
}
} // namespace

geMatrix4::geMatrix4(const float* values, bool columnMajor) {
    FillFrom(m, values, columnMajor);
}

geMatrix4::geMatrix4(const double* values, bool columnMajor) {
    FillFrom(m, values, columnMajor);
}

// out must be another matrix, since entries are written while later ones are still to be read.
void geMatrix4::Transpose(geMatrix4& out) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[c][r] = m[r][c];
}

gePoint3 geMatrix4::TransformPoint(const gePoint3& p) const {
    const geVector4 v = *this * geVector4(p);
    return {v.x, v.y, v.z};
}

bool geMatrix4::Inverse(geMatrix4& out) const {
    return geGaussJordanInverse<4>(m, out.m);
}

geMatrix4 operator*(const geMatrix4& a, const geMatrix4& b) {
    geMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

geVector4 operator*(const geMatrix4& a, const geVector4& v) {
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = a.m[i][0] * v.x + a.m[i][1] * v.y + a.m[i][2] * v.z + a.m[i][3] * v.w;
    return {r[0], r[1], r[2], r[3]};
}

// Agrees with TransformPoint when the bottom row is (0, 0, 0, 1); a resulting w of 0 gives
// non-finite coordinates.
gePoint3 operator*(const geMatrix4& a, const gePoint3& p) {
    const geVector4 v = a * geVector4(p);
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}

geMatrix4 IdentityMatrix3D() {
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}

geMatrix4 TranslationMatrix3D(const geVector3& v) {
    return {{1, 0, 0, v.x}, {0, 1, 0, v.y}, {0, 0, 1, v.z}, {0, 0, 0, 1}};
}

geMatrix4 ScalingMatrix3D(const geVector3& v) {
    return {{v.x, 0, 0, 0}, {0, v.y, 0, 0}, {0, 0, v.z, 0}, {0, 0, 0, 1}};
}
