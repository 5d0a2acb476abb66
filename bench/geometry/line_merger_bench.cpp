// Merging a raster finishing pass into straight moves: 10 million points along raster rows with
// noise at the merger's tolerance, through utLineMerger, against a plain copy of the same points
// (the baseline: the least any pass over the stream costs).  Goal: within 3x of the copy.
#include "geometry/utLineMerger.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
constexpr double kToleranceMm = 0.01;
constexpr int kPointCount = 10'000'000;
constexpr int kRowLength = 10'000; // points per raster row
constexpr double kStepMm = 0.1;    // between points along a row

// Raster rows in alternating directions; each point's height wobbles by up to the tolerance
// (a fixed linear congruential sequence, so every run is the same).
const std::vector<gePoint3>& RasterPoints() {
    static const std::vector<gePoint3> points = [] {
        std::vector<gePoint3> result;
        result.reserve(kPointCount);
        uint32_t state = 12345;
        for (int i = 0; i < kPointCount; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = (double(state >> 8) / double(1u << 24) - 0.5) * kToleranceMm;
            const int row = i / kRowLength;
            const int column = (row % 2 == 0) ? i % kRowLength : kRowLength - 1 - i % kRowLength;
            result.emplace_back(column * kStepMm, row * 1.0, noise);
        }
        return result;
    }();
    return points;
}

void BM_LineMerger(benchmark::State& state) {
    const std::vector<gePoint3>& points = RasterPoints();
    for (auto _ : state) {
        utLineMerger merger(kToleranceMm);
        int segments = 0;
        gePoint3 start, end;
        for (const gePoint3& p : points) {
            if (!merger.AddPoint(p)) {
                merger.TakeSegment(&start, &end);
                ++segments;
                merger.AddPoint(p);
            }
        }
        if (merger.TakeSegment(&start, &end))
            ++segments;
        benchmark::DoNotOptimize(segments);
        state.counters["segments"] = segments;
    }
}

void BM_PlainCopy(benchmark::State& state) {
    const std::vector<gePoint3>& points = RasterPoints();
    for (auto _ : state) {
        std::vector<gePoint3> copy(points.begin(), points.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_PlainCopy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineMerger)->Iterations(1)->Unit(benchmark::kMillisecond);
