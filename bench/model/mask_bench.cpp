// The split's cell mask: the cells of a 2,000 x 2,000 grid (4M cells, 200 x 200 mm) left of an
// open 2,000-segment wave across it, with the closest segment found through the bucket index
// (cmSegmentIndex).  Baseline: the same mask with the linear scan of every segment
// (cmSegmentScan), the reference the index agrees with bit for bit; at 4M cells it would make
// 8e9 distance tests, so it runs on a 200 x 200-cell grid (40,000 cells) and cells/s compares
// the two.
#include "model/cmBitMask.h"
#include "model/cmMeshModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kGridMM = 200.0;
constexpr int kSegments = 2000;

std::vector<gePoint2> Wave() {
    std::vector<gePoint2> points;
    for (int i = 0; i <= kSegments; ++i) {
        const double x = -5.0 + i * (kGridMM + 10.0) / kSegments;
        points.emplace_back(x, 0.5 * kGridMM + 0.3 * kGridMM * std::sin(x * 0.05) + 2.0 * std::sin(x * 3.0));
    }
    return points;
}

void RunMask(benchmark::State& state, int cells, bool indexed) {
    const cmMeshModel grid(cells, cells, kGridMM, kGridMM);
    const std::vector<gePoint2> wave = Wave();
    cmBitMask mask(cells, cells);
    for (auto _ : state) {
        if (indexed) {
            const cmSegmentIndex index(wave);
            benchmark::DoNotOptimize(cmMaskLeftOfPolyline(mask, grid, index, nullptr));
        } else {
            benchmark::DoNotOptimize(cmMaskLeftOfPolyline(mask, grid, cmSegmentScan(wave), nullptr));
        }
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(cells) * cells * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MaskLeftIndexed4M(benchmark::State& state) {
    RunMask(state, 2000, true);
}
BENCHMARK(BM_MaskLeftIndexed4M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaskLeftIndexedSmall(benchmark::State& state) {
    RunMask(state, 200, true);
}
BENCHMARK(BM_MaskLeftIndexedSmall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BaselineLinearScanSmall(benchmark::State& state) {
    RunMask(state, 200, false);
}
BENCHMARK(BM_BaselineLinearScanSmall)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
