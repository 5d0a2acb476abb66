// The hot contour queries (length, signed area, inside test, nearest point, facetting) over a
// set of 100,000 spans: 1,000 closed contours of 100 spans each, lines, arcs and Beziers mixed.
// None of them may touch the heap: every allocation made while a query runs is counted and
// reported as allocs_per_call, and a benchmark that allocates fails.
#include "geometry/zdContour.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr double kTolerance = 0.001; // mm
constexpr int kContours = 1000;
constexpr int kSpansPerContour = 100;

// A closed star of spans around (cx, cy): lines, anticlockwise arcs and Beziers in turn.
std::unique_ptr<zdContour> MakeStar(double cx, double cy) {
    auto c = std::make_unique<zdContour>(kTolerance);
    auto at = [&](int i) {
        const double a = 2 * kGePi * i / kSpansPerContour;
        const double r = i % 2 ? 40.0 : 32.0;
        return gePoint2(cx + r * std::cos(a), cy + r * std::sin(a));
    };
    c->AppendPoint(at(0));
    for (int i = 1; i <= kSpansPerContour; ++i) {
        const gePoint2 p = at(i % kSpansPerContour);
        switch (i % 3) {
        case 0:
            c->LineTo(p);
            break;
        case 1:
            c->ArcTo(p, 0.2);
            break;
        default: {
            const gePoint2 s = c->EndPoint2D();
            c->BezierTo(p, gePoint2(s.x + 0.3 * (p.x - s.x) + 1.0, s.y + 0.3 * (p.y - s.y)),
                        gePoint2(s.x + 0.7 * (p.x - s.x), s.y + 0.7 * (p.y - s.y) - 1.0));
            break;
        }
        }
    }
    return c;
}

const std::vector<std::unique_ptr<zdContour>>& ContourSet() {
    static const auto set = [] {
        std::vector<std::unique_ptr<zdContour>> contours;
        for (int i = 0; i < kContours; ++i)
            contours.push_back(MakeStar(100.0 * (i % 40), 100.0 * (i / 40)));
        return contours;
    }();
    return set;
}

// Runs `query` over every contour per iteration; reports spans per second and allocations.
template <class Query> void RunOverSet(benchmark::State& state, Query&& query) {
    const auto& set = ContourSet();
    double sink = 0.0;
    const long before = AllocationCount();
    for (auto _ : state) {
        for (const auto& c : set)
            sink += query(*c);
        benchmark::DoNotOptimize(sink);
    }
    const long allocations = AllocationCount() - before;
    const double calls = double(state.iterations()) * kContours;
    state.counters["allocs_per_call"] = calls > 0 ? allocations / calls : 0.0;
    state.SetItemsProcessed(state.iterations() * int64_t(kContours) * kSpansPerContour);
    if (allocations != 0)
        state.SkipWithError("a hot query allocated");
}

void BM_ContourLength(benchmark::State& state) {
    RunOverSet(state, [](const zdContour& c) { return c.Length(); });
}

void BM_ContourSignedArea(benchmark::State& state) {
    RunOverSet(state, [](const zdContour& c) {
        // The area is cached: clear it so that every call walks the contour.
        const_cast<zdContour&>(c).InvalidateBoundingBox();
        return c.GetSignedArea();
    });
}

void BM_ContourPointInside(benchmark::State& state) {
    RunOverSet(state, [](const zdContour& c) {
        const gePoint2 centre = c.BoundingBox2D().Centre();
        return c.IsPointInside(gePoint2(centre.x + 1.0, centre.y + 2.0)) ? 1.0 : 0.0;
    });
}

void BM_ContourNearestPoint(benchmark::State& state) {
    RunOverSet(state, [](const zdContour& c) {
        const gePoint2 centre = c.BoundingBox2D().Centre();
        gePoint2 out;
        int index = -1;
        double t = 0.0;
        c.FindClosestPoint(out, gePoint2(centre.x + 45.0, centre.y + 3.0), &index, &t, 0.0);
        return out.x + t;
    });
}

void BM_ContourFacetting(benchmark::State& state) {
    long points = 0;
    RunOverSet(state, [&points](const zdContour& c) {
        c.PolygonizeWith(
            [&points](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) {
                ++points;
                return true;
            },
            false, kTolerance);
        return double(points);
    });
    state.counters["points_per_contour"] =
        benchmark::Counter(double(points) / (double(state.iterations()) * kContours));
}
} // namespace

BENCHMARK(BM_ContourLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourSignedArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourPointInside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourNearestPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourFacetting)->Unit(benchmark::kMillisecond);
