// Peak heap use per input segment of the kernel and of the bare Boost.Polygon builder, counted by
// heap_meter.  Reported as counters, the time is incidental.
#include "heap_meter.h"
#include "voronoi_bench_input.h"

#include "offset/zdVoronoiKernel.h"

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

namespace bp = boost::polygon;

void BM_BareBoostPeakMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto grid = SnapToKernelGrid(MakeGearSegments(n));
    // Filled before the meter exists, so converting the input is not part of what happens under
    // measurement.
    std::vector<bp::segment_data<int32_t>> segs;
    for (const BenchGridSegment& s : grid)
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    double peak = 0.0;
    for (auto _ : state) {
        // A new meter for each pass. The inner block destroys the diagram before the peak is read,
        // while the meter itself lives on.
        HeapMeter meter;
        {
            bp::voronoi_diagram<double> vd;
            bp::construct_voronoi(segs.begin(), segs.end(), &vd);
            benchmark::DoNotOptimize(vd.num_edges());
        }
        peak = meter.PeakBytes();
    }
    // Dividing by n is exact because 100000 is a multiple of 40: 2500 whole gears, with no segment
    // dropped.
    state.counters["peak_bytes_per_segment"] = peak / n;
}

void BM_KernelPeakMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double peak = 0.0, kept = 0.0;
    const std::vector<BenchSegment> segments = MakeGearSegments(n);
    for (auto _ : state) {
        HeapMeter meter;
        {
            zdVoronoiKernel kernel;
            FeedGears(kernel, segments);
            kernel.ComputeVD();
            kernel.SplitBisectorsAtApex();
            const std::vector<int> listed = kernel.EdgeList(true, false, false);
            benchmark::DoNotOptimize(listed.size());
            // Must be read inside the block, while the kernel and the edge list are still alive.
            // The figure therefore includes the list as well as the kernel.
            kept = meter.LiveBytes();
        }
        peak = meter.PeakBytes();
    }
    state.counters["peak_bytes_per_segment"] = peak / n;
    state.counters["kept_bytes_per_segment"] = kept / n;
}

} // namespace

// One iteration is enough, since each pass overwrites the peak instead of adding to it.
BENCHMARK(BM_BareBoostPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
