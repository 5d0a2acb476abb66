/*
 * Builds, combines and applies 3 x 3 transforms of the plane. Points are treated as columns (x, y,
 * 1), so the translation sits in the third column and in a product the right-hand matrix acts
 * first. The similarity and mirror tests do not inspect the coefficients; they map a known
 * triangle and examine its image.
 */
#include "geometry/geMatrix3.h"

#include "geometry/geGaussJordan.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <cmath>

void geReportSingularMatrix(utDiagnosticSink& diagnostics) {
    diagnostics.Report({.messageId = kGeSingularMatrixId,
                        .arguments = {},
                        .text = QStringLiteral("Geometry Error"),
                        .style = MB_OK});
}

// For a bottom row of 0, 0, 1 the divisor w is 1 and this equals operator*; otherwise w must not
// be zero at p.
gePoint2 geMatrix3::ProjectPoint(const gePoint2& p) const {
    const double w = m[2][0] * p.x + m[2][1] * p.y + m[2][2];
    return {(m[0][0] * p.x + m[0][1] * p.y + m[0][2]) / w, (m[1][0] * p.x + m[1][1] * p.y + m[1][2]) / w};
}

// The negated comparison makes a NaN element fail the test.
bool geMatrix3::IsIdentity(double tol) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m[r][c] - (r == c ? 1.0 : 0.0)) <= tol))
                return false;
    return true;
}

// out may be this matrix, as each element is copied before it is overwritten, but a failed call
// then destroys the original.
bool geMatrix3::Inverse(geMatrix3& out) const {
    return geGaussJordanInverse<3>(m, out.m);
}

bool geMatrix3::Inverse(geMatrix3& out, utDiagnosticSink& diagnostics) const {
    if (Inverse(out))
        return true;
    geReportSingularMatrix(diagnostics);
    return false;
}

namespace {
// The equilateral test triangle of the similarity and mirror tests.
constexpr gePoint2 kTestTriangle[3] = {{0.0, 0.0}, {100.0, 0.0}, {50.0, 86.60254037844386}};
} // namespace

bool geMatrix3::IsSimilarity(double relTol) const {
    gePoint2 t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = *this * kTestTriangle[i];
    const double s0 = (t[1] - t[0]).LengthSq();
    const double s1 = (t[2] - t[1]).LengthSq();
    const double s2 = (t[0] - t[2]).LengthSq();
    // The sides of the test triangle are equal only to rounding, so the bound scales with them.
    const double bound = relTol * std::max({s0, s1, s2});
    return std::fabs(s0 - s1) <= bound && std::fabs(s1 - s2) <= bound && std::fabs(s2 - s0) <= bound;
}

bool geMatrix3::IsMirroring() const {
    gePoint2 t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = *this * kTestTriangle[i];
    // The test triangle runs anticlockwise, so a negative cross product means its turning sense
    // was reversed. Scaling x by -1 gives about -8660; a triangle collapsed to a line gives 0 and
    // counts as not mirrored.
    return CrossZ(t[1] - t[0], t[2] - t[0]) < 0.0;
}

geMatrix3 operator+(const geMatrix3& a, const geMatrix3& b) {
    geMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][j] + b.m[i][j];
    return r;
}

geMatrix3 operator-(const geMatrix3& a, const geMatrix3& b) {
    geMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][j] - b.m[i][j];
    return r;
}

geMatrix3 operator*(const geMatrix3& a, const geMatrix3& b) {
    geMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// The third row is ignored; ProjectPoint is the form that divides by it.
gePoint2 operator*(const geMatrix3& a, const gePoint2& p) {
    return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2], a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2]};
}

// p.z is not read: the point is taken as (x, y, 1), and the undivided w comes back as z.
gePoint3 operator*(const geMatrix3& a, const gePoint3& p) {
    return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2], a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2],
            a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2]};
}

geMatrix3 IdentityMatrix2D() {
    return {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
}

geMatrix3 TranslationMatrix2D(const geVector2& t) {
    return {{1.0, 0.0, t.x}, {0.0, 1.0, t.y}, {0.0, 0.0, 1.0}};
}

geMatrix3 RotationMatrix2D(const gePoint2& c, double degrees) {
    const double a = degrees * kGePi / 180.0;
    const double co = std::cos(a);
    const double si = std::sin(a);
    // The third column is c minus the rotated c, which keeps c fixed: 90 degrees about (1, 0)
    // gives the translation (1, -1) and takes (2, 0) to (1, 1).
    return {{co, -si, c.x * (1.0 - co) + si * c.y}, {si, co, c.y * (1.0 - co) - si * c.x}, {0.0, 0.0, 1.0}};
}

geMatrix3 ScalingMatrix2D(const geVector2& s) {
    return {{s.x, 0.0, 0.0}, {0.0, s.y, 0.0}, {0.0, 0.0, 1.0}};
}

geMatrix3 ScalingMatrix2D(const gePoint2& c, const geVector2& s) {
    // Read from the right: c moves to the origin, the scale acts, c moves back. Doubling about x =
    // 10 takes 12 to 14.
    return TranslationMatrix2D({c.x, c.y}) * ScalingMatrix2D(s) * TranslationMatrix2D({-c.x, -c.y});
}
