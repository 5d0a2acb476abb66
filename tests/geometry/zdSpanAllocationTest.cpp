// The hot span queries run in the inner loops of contour and toolpath code: they must not touch
// the heap.  This file counts every allocation of the test program.
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The nothrow form (std::stable_sort's buffer) must pair with the deletes above too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

TEST(zdSpanAllocation, HotQueriesDoNotAllocate) {
    const zdLineSpan line({0, 0, 0}, {10, 3, 0});
    const zdArcSpan arc({10, 0, 0}, {0, 10, 0}, kZdQuarterCircleBulge);
    const zdBezierSpan bezier({0, 0, 0}, {10, 0, 0}, {3, 6}, {7, -6});
    const zdSpan* spans[] = {&line, &arc, &bezier};
    double sum = 0.0;
    int points = 0;
    const long before = g_allocations.load();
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
    EXPECT_EQ(g_allocations.load(), before);
    // The counter does see allocations.
    const auto copy = line.Clone();
    EXPECT_GT(g_allocations.load(), before);
    EXPECT_GT(points, 6);
    EXPECT_GT(sum, 0.0);
}
