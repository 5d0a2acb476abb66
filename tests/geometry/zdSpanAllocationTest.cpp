// The hot span queries run in the inner loops of contour and toolpath code: they must not touch
// the heap.  The test program counts every allocation (tests/support/AllocationCounter).
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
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

} // namespace zdSpanAllocationTest
