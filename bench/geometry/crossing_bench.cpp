// The crossing-number test of point-in-polygon walks (ToggleIfRayCrossesEdge over every edge)
// against Clipper 1's PointInPolygon, the baseline, on the same data: one closed star-shaped
// polygon of 1,000,000 edges on an integer grid and 10,000 query points in its box.  Each side
// runs once over all points; both must agree on every point off the outline.  Goal: the crossing
// test within 1.5 times Clipper's time.
#include "geometry/gePoint2.h"
#include "geometry/gePointFunctions.h"

#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr int kEdges = 1000000;
constexpr int kQueries = 10000;
constexpr double kRadius = 1.0e6;    // grid units
constexpr double kRippleShare = 0.2; // the star's rays reach 20 % in and out of the radius
constexpr int kRipples = 997;        // rays round the star

struct Data {
    ClipperLib::Path path;
    std::vector<gePoint2> polygon;
    std::vector<gePoint2> queries;
};

const Data& TheData() {
    static const Data data = [] {
        Data d;
        d.path.reserve(kEdges);
        d.polygon.reserve(kEdges);
        for (int i = 0; i < kEdges; ++i) {
            const double a = 2.0 * M_PI * i / kEdges;
            const double r = kRadius * (1.0 + kRippleShare * std::sin(kRipples * a));
            const ClipperLib::IntPoint p(ClipperLib::cInt(std::llround(r * std::cos(a))),
                                         ClipperLib::cInt(std::llround(r * std::sin(a))));
            d.path.push_back(p);
            d.polygon.emplace_back(double(p.X), double(p.Y));
        }
        // Integer query points (a fixed linear congruential sequence: every run the same).
        uint32_t state = 2024;
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return double(state >> 8) / double(1u << 24) - 0.5;
        };
        const double span = 2.0 * kRadius * (1.0 + kRippleShare);
        for (int i = 0; i < kQueries; ++i)
            d.queries.emplace_back(std::round(span * next()), std::round(span * next()));
        return d;
    }();
    return data;
}

bool CrossingTest(const std::vector<gePoint2>& polygon, const gePoint2& p) {
    bool inside = false;
    gePoint2 a = polygon.back();
    for (const gePoint2& b : polygon) {
        ToggleIfRayCrossesEdge(p, a, b, inside);
        a = b;
    }
    return inside;
}

void BM_CrossingTest(benchmark::State& state) {
    const Data& d = TheData();
    int64_t insideCount = 0;
    for (auto _ : state) {
        insideCount = 0;
        for (const gePoint2& q : d.queries)
            insideCount += CrossingTest(d.polygon, q) ? 1 : 0;
        benchmark::DoNotOptimize(insideCount);
    }
    state.counters["inside"] = double(insideCount);
}

// Baseline: Clipper 1 (1 inside, 0 outside, -1 on the outline).
void BM_ClipperPointInPolygon(benchmark::State& state) {
    const Data& d = TheData();
    int64_t insideCount = 0;
    for (auto _ : state) {
        insideCount = 0;
        for (const gePoint2& q : d.queries)
            insideCount +=
                ClipperLib::PointInPolygon(ClipperLib::IntPoint(ClipperLib::cInt(q.x), ClipperLib::cInt(q.y)),
                                           d.path) == 1
                    ? 1
                    : 0;
        benchmark::DoNotOptimize(insideCount);
    }
    state.counters["inside"] = double(insideCount);
}

BENCHMARK(BM_CrossingTest)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperPointInPolygon)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
