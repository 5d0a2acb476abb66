#pragma once
// Helpers shared by the contour tests: building contours from point lists.
#include "geometry/zdContour.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// An open polyline through the points (z 0) with the given tolerance.
inline std::unique_ptr<zdContour> MakePolyline(std::initializer_list<gePoint2> points, double tol = 0.001) {
    auto c = std::make_unique<zdContour>(tol);
    bool first = true;
    for (const gePoint2& p : points) {
        if (first)
            EXPECT_TRUE(c->AppendPoint(p));
        else
            EXPECT_TRUE(c->LineTo(p));
        first = false;
    }
    return c;
}

// The closed anticlockwise square of side `side` with its lower left corner at (x, y).
inline std::unique_ptr<zdContour> MakeSquare(double side = 10.0, double tol = 0.001, double x = 0.0,
                                             double y = 0.0) {
    return MakePolyline({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, tol);
}

inline void ExpectNear2(const gePoint2& p, double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

inline void ExpectNear3(const gePoint3& p, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// Consecutive spans meet exactly.
inline void ExpectChained(const zdContour& c) {
    const zdSpan* previous = nullptr;
    c.ForEachSpan([&](const zdSpan& s) {
        if (previous) {
            EXPECT_EQ(previous->EndPoint3D(), s.StartPoint3D());
        }
        previous = &s;
    });
}
