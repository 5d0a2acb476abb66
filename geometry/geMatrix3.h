#pragma once
// 3 x 3 matrix used as a 2D homogeneous transform, held row-major: (x, y) maps to
// (m00 x + m01 y + m02, m10 x + m11 y + m12).  Row 2 is (0, 0, 1) for every matrix the program
// builds; only ProjectPoint reads it.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"

class utDiagnosticSink;

// Relative tolerance on the squared side lengths of the test triangle when deciding whether a
// transform keeps shapes (a similarity).
inline constexpr double kGeSimilarityRelTolerance = 1e-9;

struct geMatrix3 {
    double m[3][3] = {
        {kGeUnset, kGeUnset, kGeUnset}, {kGeUnset, kGeUnset, kGeUnset}, {kGeUnset, kGeUnset, kGeUnset}};

    constexpr geMatrix3() = default;
    constexpr geMatrix3(const geVector3& r0, const geVector3& r1, const geVector3& r2)
        : m{{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}} {}

    constexpr double* operator[](int r) { return m[r]; }
    constexpr const double* operator[](int r) const { return m[r]; }

    // Projective mapping: divides by w = m20 x + m21 y + m22 (not trapped when w is 0).
    gePoint2 ProjectPoint(const gePoint2& p) const;
    // Every entry within tol of the identity's.
    bool IsIdentity(double tol) const;
    // Gauss-Jordan with partial pivoting.  False for a singular matrix; `out` then holds no
    // inverse.  The second form also reports "Geometry Error" to the caller's sink.
    bool Inverse(geMatrix3& out) const;
    bool Inverse(geMatrix3& out, utDiagnosticSink& diagnostics) const;

    // Whether the affine part maps the equilateral test triangle (0, 0), (100, 0), (50, 86.6...)
    // onto an equilateral one: the squared side lengths agree within relTol of the largest.
    bool IsSimilarity(double relTol = kGeSimilarityRelTolerance) const;
    // Whether the affine part turns the test triangle clockwise (a mirror).
    bool IsMirroring() const;

    friend constexpr bool operator==(const geMatrix3&, const geMatrix3&) = default;
};

geMatrix3 operator+(const geMatrix3& a, const geMatrix3& b);
geMatrix3 operator-(const geMatrix3& a, const geMatrix3& b);
// Row i of the result is row i of a times b.
geMatrix3 operator*(const geMatrix3& a, const geMatrix3& b);
// Affine: row 2 is not read.
gePoint2 operator*(const geMatrix3& a, const gePoint2& p);
// All three rows with the input z taken as 1 (the input z is not read).
gePoint3 operator*(const geMatrix3& a, const gePoint3& p);

geMatrix3 IdentityMatrix2D();
geMatrix3 TranslationMatrix2D(const geVector2& t);
// Anticlockwise about c, in degrees.
geMatrix3 RotationMatrix2D(const gePoint2& c, double degrees);
geMatrix3 ScalingMatrix2D(const geVector2& s);
geMatrix3 ScalingMatrix2D(const gePoint2& c, const geVector2& s);
