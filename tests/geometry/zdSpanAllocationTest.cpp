// The hot span queries run in the inner loops of contour and toolpath code: they must not touch
// the heap.  The test program counts every allocation (tests/support/AllocationCounter).
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace zdSpanAllocationTest {

TEST(zdSpanAllocation, HotQueriesDoNotAllocate) {
    const zdLineSpan line({0, 0, 0}, {10, 3, 0});
    const zdArcSpan arc({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge);
    const zdBezierSpan bezier({0, 0, 0}, {10, 0, 0}, {3, 6}, {7, -6});
    const zdSpan* spans[] = {&line, &arc, &bezier};
    double sum = 0.0;
    int points = 0;
    const long before = AllocationCount();
    for (const zdSpan* s : spans) {
        sum += s->GetLength(0.001);
        double t;
        gePoint2 q;
        sum += s->ClosestDistSq({4, 5}, &t, &q, 0.001);
        sum += s->PointAtParameter(0.3, 0.001).x;
        s->PolygonizeWith(
            [&points](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) {
                ++points;
                return true;
            },
            false, 0.001);
        zdSnapPoint snap;
        s->GetSnapPoint(0, 0.001, snap);
        sum += s->StartVector(true).x;
    }
    EXPECT_EQ(AllocationCount(), before);
    // The counter does see allocations.
    const auto copy = line.Clone();
    EXPECT_GT(AllocationCount(), before);
    EXPECT_GT(points, 6);
    EXPECT_GT(sum, 0.0);
}

// A drawing holds a contour per vector: the caches few of them are asked for (centre of gravity,
// snap points) cost nothing until they are, and then work as before.
TEST(zdSpanAllocation, AContourCarriesItsSeldomCachesOnlyOnceAsked) {
    const long long before = AllocatedBytes();
    auto square = std::make_unique<zdContour>(0, 0.01);
    EXPECT_LE(AllocatedBytes() - before, 136);
    ASSERT_TRUE(square->AddLine(gePoint2(0, 0), gePoint2(4, 0)));
    ASSERT_TRUE(square->LineTo(4.0, 2.0) && square->LineTo(0.0, 2.0) && square->LineTo(0.0, 0.0));
    EXPECT_EQ(square->CentreOfGravity(), gePoint2(2, 1));
    ASSERT_TRUE(square->GetSnapPointCache().Build());
    EXPECT_EQ(square->Clone()->CentreOfGravity(), gePoint2(2, 1));
    ASSERT_TRUE(square->Transform(TranslationMatrix2D(geVector2(1, 1))));
    EXPECT_FALSE(square->GetSnapPointCache().IsValid());
    EXPECT_EQ(square->CentreOfGravity(), gePoint2(3, 2));
}

} // namespace zdSpanAllocationTest
