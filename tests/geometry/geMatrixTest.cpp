/*
 * Checks the matrices, the four-component vector, the plane and the cubic Bezier on small cases
 * that can be worked out by hand, comparing exactly where the arithmetic leaves no rounding.
 * Failed inversions are followed beyond their return value: a scoped guard swaps the installed
 * user-interface hooks for a recorder, so a test can show that no message box was requested, on
 * its own thread or on a worker. The guard has to exist before the inversion under test and puts
 * the earlier hooks back when it goes. A caller that wants the error passes a sink, and the report
 * is looked for there.
 */
#include "geometry/geBezier2.h"
#include "geometry/geMatrix3.h"
#include "geometry/geMatrix4.h"
#include "geometry/gePlane.h"
#include "support/RecordingSink.h"
#include "util/utUiHooks.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace geMatrixTest {

namespace {
// Stands in for the real message box: it keeps the text and answers at once, so no test waits for
// a user and an empty list means no box was requested.
class RecordingHooks : public utUiHooks {
public:
    QStringList texts;
    int MessageBox(const QString& text, unsigned, const QString&) override {
        texts << text;
        return IDOK;
    }
};

// Installs recording hooks for one test.
class ScopedHooks {
public:
    // The hooks member is already constructed when this body runs, and still alive when the
    // destructor body puts the old pointer back, so the installed pointer does not outlive its
    // object.
    ScopedHooks() { m_previous = utSetUiHooks(&hooks); }
    ~ScopedHooks() { utSetUiHooks(m_previous); }
    RecordingHooks hooks;

private:
    utUiHooks* m_previous;
};

// The default tolerance absorbs the rounding of sines and cosines, which rules out exact
// comparison for rotated points.
void ExpectNear(const gePoint2& a, const gePoint2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
} // namespace

TEST(geMatrix3, DefaultIsUnsetAndProductsFollowTheRows) {
    const geMatrix3 unset;
    EXPECT_EQ(unset[1][2], kGeUnset);
    const geMatrix3 t = TranslationMatrix2D({5, 7});
    EXPECT_EQ(t * gePoint2(1, 1), gePoint2(6, 8));
    // The 3D form reads all three rows with z taken as 1.
    EXPECT_EQ(t * gePoint3(1, 1, 99), gePoint3(6, 8, 1));
    // Scaling (1, 1) gives (2, 3), and the move by (5, 7) then gives (7, 10). The opposite order
    // would give (12, 24).
    const geMatrix3 s = ScalingMatrix2D({2, 3});
    // Scale first, then translate.
    EXPECT_EQ((t * s) * gePoint2(1, 1), gePoint2(7, 10));
    EXPECT_EQ((t + s)[0][0], 3.0);
    EXPECT_EQ((t - s)[1][1], -2.0);
    EXPECT_TRUE(IdentityMatrix2D().IsIdentity(0.0));
    EXPECT_FALSE(t.IsIdentity(1.0));
    // The largest departure from the identity is the 7 in the translation, and the bound is
    // inclusive, so 7.0 passes where 1.0 fails.
    EXPECT_TRUE(t.IsIdentity(7.0));
}

TEST(geMatrix3, RotationAndScalingAboutAPoint) {
    // The angle is in degrees, anticlockwise: (2, 1) lies (1, 0) from the centre, which turns into
    // (0, 1) and lands on (1, 2).
    ExpectNear(RotationMatrix2D({1, 1}, 90) * gePoint2(2, 1), {1, 2});
    ExpectNear(ScalingMatrix2D(gePoint2(1, 1), geVector2(2, 3)) * gePoint2(2, 2), {3, 4});
    geMatrix3 proj = IdentityMatrix2D();
    // A last entry of 2 makes the homogeneous divisor 2, so (4, 6) projects to (2, 3).
    proj[2][2] = 2.0;
    EXPECT_EQ(proj.ProjectPoint({4, 6}), gePoint2(2, 3));
}

TEST(geMatrix3, InverseOfScalingAndOfASingularMatrix) {
    ScopedHooks scoped;
    geMatrix3 inv;
    ASSERT_TRUE(ScalingMatrix2D(geVector2(2, 4)).Inverse(inv));
    EXPECT_EQ(inv[0][0], 0.5);
    EXPECT_EQ(inv[1][1], 0.25);
    EXPECT_EQ(inv[2][2], 1.0);
    EXPECT_TRUE(scoped.hooks.texts.isEmpty());

    const geMatrix3 r = RotationMatrix2D({3, -2}, 33) * TranslationMatrix2D({4, 1});
    ASSERT_TRUE(r.Inverse(inv));
    EXPECT_TRUE((r * inv).IsIdentity(1e-12));

    // The row of zeros makes the determinant zero. The failure has to be read from the return
    // value, as no box announces it.
    const geMatrix3 singular({1, 2, 3}, {0, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(singular.Inverse(inv));
    EXPECT_TRUE(scoped.hooks.texts.isEmpty()) << "nothing is shown";
}

TEST(geMatrix3, SingularInverseReachesTheCallersSinkAndShowsNothing) {
    ScopedHooks scoped;
    RecordingSink sink;
    geMatrix3 inv;
    EXPECT_TRUE(ScalingMatrix2D(geVector2(2, 4)).Inverse(inv, sink));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_FALSE(geMatrix3({1, 2, 3}, {0, 0, 0}, {0, 0, 1}).Inverse(inv, sink));
    // This has to be an ASSERT, because the lines below index the first report.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_STREQ(sink.reports[0].messageId, "GeometryError");
    EXPECT_EQ(sink.reports[0].text, QStringLiteral("Geometry Error"));
    EXPECT_TRUE(scoped.hooks.texts.isEmpty());
}

TEST(geMatrix3, SingularInverseOnAWorkerThreadOpensNoWindowThere) {
    ScopedHooks scoped;
    // Starts as true so that the check fails if the worker never stores a result.
    bool inverted = true;
    std::thread worker([&] {
        geMatrix3 inv;
        inverted = geMatrix3({1, 2, 3}, {0, 0, 0}, {0, 0, 1}).Inverse(inv);
    });
    // The join orders the worker's writes before the reads below and keeps the captured locals
    // alive for as long as the thread uses them.
    worker.join();
    EXPECT_FALSE(inverted);
    EXPECT_TRUE(scoped.hooks.texts.isEmpty());
}

TEST(geMatrix3, PivotingHandlesAZeroLeadingEntry) {
    // Elimination without a row exchange would divide by the zero in the corner. The matrix is its
    // own inverse and holds only zeros and ones, so the product is exactly the identity.
    const geMatrix3 swap({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    geMatrix3 inv;
    ASSERT_TRUE(swap.Inverse(inv));
    EXPECT_TRUE((swap * inv).IsIdentity(0.0));
}

// The similarity test decides whether arcs survive a transform; an absolute bound on the squared
// side lengths would call every large or scaled transform distorting.
TEST(geMatrix3, SimilarityToleranceIsRelative) {
    struct Case {
        const char* name;
        geMatrix3 m;
        bool similar;
        bool mirror;
    };
    // At scale 100 the squared sides are 10000, at 1e-4 they are 1e-8, so one absolute bound
    // cannot serve both. The stretch differs by about 0.002 in squared length and is refused. A
    // mirror still counts as a similarity and is told apart by the second query.
    const Case cases[] = {
        {"identity", IdentityMatrix2D(), true, false},
        {"scale to inches", ScalingMatrix2D(geVector2(25.4, 25.4)), true, false},
        {"rotation at scale 100", RotationMatrix2D({3, 4}, 37) * ScalingMatrix2D(geVector2(100, 100)), true,
         false},
        {"moved by 1e6", TranslationMatrix2D({1e6, -1e6}), true, false},
        {"tiny scale", ScalingMatrix2D(geVector2(1e-4, 1e-4)), true, false},
        {"mirror", ScalingMatrix2D(geVector2(-1, 1)), true, true},
        {"stretch", ScalingMatrix2D(geVector2(1, 1.001)), false, false},
        {"shear", geMatrix3({1, 0.01, 0}, {0, 1, 0}, {0, 0, 1}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.m.IsSimilarity(), c.similar);
        EXPECT_EQ(c.m.IsMirroring(), c.mirror);
    }
}

TEST(geMatrix4, LayoutsProductsAndInverse) {
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = i;
    // The flag selects column order: the same sixteen values put 4 at [1][0] when read by rows and
    // 1 when read by columns.
    const geMatrix4 rows(values, false);
    const geMatrix4 cols(values, true);
    EXPECT_EQ(rows[1][0], 4.0);
    EXPECT_EQ(cols[1][0], 1.0);
    geMatrix4 t;
    rows.Transpose(t);
    EXPECT_EQ(t, cols);
    float fvalues[16];
    for (int i = 0; i < 16; ++i)
        fvalues[i] = float(i);
    EXPECT_EQ(geMatrix4(fvalues, true), cols);

    const geMatrix4 m = TranslationMatrix3D({1, 2, 3}) * ScalingMatrix3D({2, 2, 2});
    EXPECT_EQ(m.TransformPoint({1, 1, 1}), gePoint3(3, 4, 5));
    // With w at 0 the vector is a direction, so it is scaled but not moved.
    EXPECT_EQ(m * geVector4(1, 1, 1, 0), geVector4(2, 2, 2, 0));
    geMatrix4 persp = IdentityMatrix3D();
    persp[3][3] = 2.0;
    EXPECT_EQ(persp * gePoint3(2, 4, 6), gePoint3(1, 2, 3));
    geMatrix4 inv;
    ASSERT_TRUE(m.Inverse(inv));
    EXPECT_EQ(inv.TransformPoint({3, 4, 5}), gePoint3(1, 1, 1));
    ScopedHooks scoped;
    // Each row is the one before plus 4 in every column, so row 2 equals twice row 1 minus row 0.
    EXPECT_FALSE(rows.Inverse(inv)); // rows of 0..15 are linearly dependent
    EXPECT_TRUE(scoped.hooks.texts.isEmpty()) << "the caller decides what to show";
}

TEST(geVector4, Arithmetic) {
    // One vector runs through the steps: halved to (1, 2, 3, 4), lowered to (0, 1, 2, 3), then
    // doubled in a copy.
    geVector4 a(2, 4, 6, 8);
    a /= 2.0;
    EXPECT_EQ(a, geVector4(1, 2, 3, 4));
    a -= geVector4(1, 1, 1, 1);
    EXPECT_EQ(a[2], 2.0);
    EXPECT_EQ(2.0 * a, geVector4(0, 2, 4, 6));
    geVector4 b(9, 9, 9, 9);
    swap(a, b);
    EXPECT_EQ(a, geVector4(9, 9, 9, 9));
    EXPECT_EQ(geVector4(gePoint3(1, 2, 3)).w, 1.0);
}

TEST(gePlane, ThroughPointsAndLineIntersection) {
    // Points on one line have a zero cross product and so give no normal; the plane is marked
    // invalid with d at 0.
    const gePlane collinear(gePoint3(0, 0, 0), gePoint3(1, 1, 1), gePoint3(2, 2, 2));
    EXPECT_TRUE(collinear.IsInvalid());
    EXPECT_EQ(collinear.d, 0.0);

    const gePlane floor(gePoint3(0, 0, 5), gePoint3(1, 0, 5), gePoint3(0, 1, 5));
    ASSERT_FALSE(floor.IsInvalid());
    // The normal of three anticlockwise points is negated.
    EXPECT_EQ(floor.normal, geVector3(0, 0, -1));
    // The offset is the normal times a point of the plane: -1 * 5 = -5.
    EXPECT_EQ(floor.d, -5.0);
    double t = 7;
    EXPECT_TRUE(floor.IntersectParameter({3, 4, 10}, {0, 0, -1}, t));
    EXPECT_EQ(t, 5.0);
    // A direction parallel to the plane fails and also resets the parameter to 0, overwriting the
    // earlier 5.
    EXPECT_FALSE(floor.IntersectParameter({3, 4, 10}, {1, 0, 0}, t));
    EXPECT_EQ(t, 0.0);
    gePoint3 out;
    EXPECT_TRUE(floor.Intersect({3, 4, 10}, {0, 0, -1}, out, false));
    EXPECT_EQ(out, gePoint3(3, 4, 5));
    // Going up from z 10, the plane at z 5 lies behind the start, at parameter -5. The last
    // argument decides whether such a hit counts.
    EXPECT_FALSE(floor.Intersect({3, 4, 10}, {0, 0, 1}, out, false));
    EXPECT_TRUE(floor.Intersect({3, 4, 10}, {0, 0, 1}, out, true));
    EXPECT_EQ(gePlane(geVector3(0, 0, 1), gePoint3(1, 2, 3)).d, 3.0);
}

TEST(geBezier2, FlatnessAndHalving) {
    const geBezier2 straight({0, 0}, {3, 0}, {6, 0}, {10, 0});
    EXPECT_EQ(straight.Flatness(1e-6), 0.0);
    const geBezier2 bump({0, 0}, {0, 2}, {10, 3}, {10, 0});
    // e1 from P1 - P2 = (-10, -1): 1; e2 from P2 - P0 = (10, 3): 9.
    EXPECT_DOUBLE_EQ(bump.Flatness(0.0), 9.0);
    // A measure below the given bound is reported as exactly 0, here 9 against 9.5.
    EXPECT_EQ(bump.Flatness(9.5), 0.0);
    geBezier2 l, r;
    bump.Halve(l, r);
    EXPECT_EQ(l.p[0], gePoint2(0, 0));
    EXPECT_EQ(l.p[1], gePoint2(0, 1));
    EXPECT_EQ(l.p[3], r.p[0]);
    // The shared point is (P0 + 3 P1 + 3 P2 + P3) / 8, which gives x = 40 / 8 and y = 15 / 8, both
    // exact in binary.
    EXPECT_EQ(l.p[3], gePoint2(5, 1.875));
    EXPECT_EQ(r.p[3], gePoint2(10, 0));
    // A closed piece still measures its controls.
    EXPECT_GT(geBezier2({0, 0}, {5, 5}, {-5, 5}, {0, 0}).Flatness(1e-6), 0.0);
}

} // namespace geMatrixTest
