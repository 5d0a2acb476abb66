#pragma once
// Builders and checks shared by the contour group, clean-up and copy tests.
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace grouptest {

// A chain of NormalLine spans through the points (a closed one when the last repeats the first).
inline std::unique_ptr<zdContour> Polyline(std::initializer_list<gePoint3> points, double tol = 0.001) {
    auto c = std::make_unique<zdContour>(-1, tol);
    const gePoint3* previous = nullptr;
    for (const gePoint3& p : points) {
        if (previous) {
            EXPECT_TRUE(c->AddLine(*previous, p, zdSpanType::NormalLine));
        }
        previous = &p;
    }
    return c;
}

// An anticlockwise square from (x, y) with side `side` at height z.
inline std::unique_ptr<zdContour> Square(double x, double y, double side, double z = 0.0,
                                         double tol = 0.001) {
    return Polyline({{x, y, z}, {x + side, y, z}, {x + side, y + side, z}, {x, y + side, z}, {x, y, z}}, tol);
}

// Appends a span of the kind from the contour's end (or `from` when empty) without joining.
inline void Append(zdContour& c, std::unique_ptr<zdSpan> span) {
    ASSERT_TRUE(c.AppendSpan(std::move(span)));
}
inline std::unique_ptr<zdSpan> Line(const gePoint3& a, const gePoint3& b,
                                    zdSpanType kind = zdSpanType::NormalLine) {
    return std::make_unique<zdLineSpan>(a, b, kind);
}
inline std::unique_ptr<zdSpan> Arc(const gePoint3& a, const gePoint3& b, double bulge) {
    return std::make_unique<zdArcSpan>(a, b, bulge, zdSpanType::Arc);
}
// An arc about a centre, marked as a corner arc of the offset clean-up.
inline std::unique_ptr<zdSpan> CornerArc(const gePoint3& a, const gePoint3& b, const gePoint3& centre,
                                         bool ccw) {
    auto arc = std::make_unique<zdArcSpan>(a, b, centre, ccw, zdSpanType::Arc);
    arc->SetCornerFlag(true);
    return arc;
}

// Computes every cached measure so that a later check can tell whether an edit cleared them.
inline void PrimeCaches(const zdContour& c) {
    c.GetSignedArea();
    c.BoundingBox2D();
    c.CentreOfGravity();
    c.GetSnapPointCache().Build();
}

inline void ExpectCachesCleared(const zdContour& c) {
    EXPECT_FALSE(c.IsAreaCached());
    EXPECT_FALSE(c.GetSnapPointCache().IsValid());
}

inline void ExpectNear3(const gePoint3& actual, const gePoint3& expected, double tol = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

inline int CountCornerFlags(const zdContour& c) {
    int n = 0;
    c.ForEachSpan([&](const zdSpan& s) { n += s.HasCornerFlag() ? 1 : 0; });
    return n;
}

// Consecutive spans meet exactly.
inline void ExpectChainedWithin(const zdContour& c, double tol = 1e-9) {
    const zdSpan* previous = nullptr;
    c.ForEachSpan([&](const zdSpan& s) {
        if (previous)
            ExpectNear3(s.StartPoint3D(), previous->EndPoint3D(), tol);
        previous = &s;
    });
}

} // namespace grouptest
