#pragma once
// Gauss-Jordan inversion with partial pivoting of an N x N row-major matrix, shared by the 3 x 3
// and 4 x 4 matrices.  Ties in the pivot search keep the upper row.  False for a singular matrix
// (a pivot exactly 0); `b` then holds no inverse.
#include <cmath>
#include <utility>

template <int N> bool geGaussJordanInverse(const double (&in)[N][N], double (&b)[N][N]) {
    double a[N][N];
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            a[r][c] = in[r][c];
            b[r][c] = r == c ? 1.0 : 0.0;
        }
    for (int k = 0; k < N; ++k) {
        int pivot = k;
        for (int r = k + 1; r < N; ++r)
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k]))
                pivot = r;
        if (pivot != k)
            for (int c = 0; c < N; ++c) {
                std::swap(a[k][c], a[pivot][c]);
                std::swap(b[k][c], b[pivot][c]);
            }
        if (a[k][k] == 0.0)
            return false;
        const double inv = 1.0 / a[k][k];
        for (int c = 0; c < N; ++c)
            b[k][c] *= inv;
        for (int c = 0; c < N; ++c)
            a[k][c] *= inv;
        for (int i = 0; i < N; ++i) {
            if (i == k)
                continue;
            const double f = a[i][k];
            for (int c = 0; c < N; ++c)
                b[i][c] -= f * b[k][c];
            for (int c = 0; c < N; ++c)
                a[i][c] -= f * a[k][c];
        }
    }
    return true;
}

class utDiagnosticSink;

// The message id of a transform that could not be inverted ("Geometry Error").
inline constexpr const char* kGeSingularMatrixId = "GeometryError";
// Reports to the caller's sink that a transform could not be inverted.
void geReportSingularMatrix(utDiagnosticSink& diagnostics);
