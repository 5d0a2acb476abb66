/*
 * Moves matrices, points and boxes to or from an Archive, whose own direction decides which.
 * Matrices go as one raw block, points coordinate by coordinate, and boxes as two points. The
 * order of the values is the stored format, so both branches of a function must change together.
 */
#include "geometry/utSerializeGeometry.h"

#include "platform/Archive.h"

namespace {
template <int N> void SerializeBlock(double (&m)[N][N], Archive& ar) {
    // Element (r, c) sits at N * r + c, for example (1, 2) of a 4 x 4 matrix at 6.
    double block[N * N];
    if (ar.IsStoring()) {
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                block[N * r + c] = m[r][c];
        ar.Write(block, sizeof block);
    } else {
        ar.Read(block, sizeof block);
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                m[r][c] = block[N * r + c];
    }
}
} // namespace

void utSerializeMatrix3(geMatrix3& m, Archive& ar) {
    SerializeBlock<3>(m.m, ar);
}

void utSerializeMatrix4(geMatrix4& m, Archive& ar) {
    SerializeBlock<4>(m.m, ar);
}

void utSerializePoint3(gePoint3& p, Archive& ar) {
    if (ar.IsStoring())
        ar << p.x << p.y << p.z;
    else
        ar >> p.x >> p.y >> p.z;
}

void utSerializePoint2(gePoint2& p, Archive& ar) {
    if (ar.IsStoring())
        ar << p.x << p.y;
    else
        ar >> p.x >> p.y;
}

void utSerializeBox2(geBox2& box, Archive& ar) {
    if (ar.IsStoring()) {
        utSerializePoint2(box.min, ar);
        utSerializePoint2(box.max, ar);
        return;
    }
    gePoint2 a, b;
    utSerializePoint2(a, ar);
    utSerializePoint2(b, ar);
    // Merge only grows a box, so the old contents must go first.
    box.SetInvalid();
    for (const gePoint2& corner : {a, b})
        if (!corner.IsInvalid())
            box.Merge(corner);
}
