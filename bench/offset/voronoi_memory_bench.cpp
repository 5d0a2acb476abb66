// Peak heap use per input segment of the kernel and of the bare Boost.Polygon builder, counted by
// replacing the global allocation functions (single-threaded).  Reported as counters, the time is
// incidental.
#include "voronoi_bench_input.h"

#include "offset/zdVoronoiKernel.h"

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
size_t g_live = 0;
size_t g_peak = 0;

void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p) {
        g_live += malloc_usable_size(p);
        g_peak = std::max(g_peak, g_live);
    }
    return p;
}
void Release(void* p) {
    if (p)
        g_live -= malloc_usable_size(p);
    std::free(p);
}

// Peak bytes above the live bytes at the start of the measurement.
class PeakMeter {
public:
    PeakMeter() : m_base(g_live) { g_peak = g_live; }
    double PeakBytes() const { return static_cast<double>(g_peak - m_base); }

private:
    size_t m_base;
};
} // namespace

void* operator new(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace {

namespace bp = boost::polygon;

void BM_BareBoostPeakMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto grid = SnapToKernelGrid(MakeGearSegments(n));
    std::vector<bp::segment_data<int32_t>> segs;
    for (const BenchGridSegment& s : grid)
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    double peak = 0.0;
    for (auto _ : state) {
        PeakMeter meter;
        {
            bp::voronoi_diagram<double> vd;
            bp::construct_voronoi(segs.begin(), segs.end(), &vd);
            benchmark::DoNotOptimize(vd.num_edges());
        }
        peak = meter.PeakBytes();
    }
    state.counters["peak_bytes_per_segment"] = peak / n;
}

void BM_KernelPeakMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double peak = 0.0, kept = 0.0;
    const std::vector<BenchSegment> segments = MakeGearSegments(n);
    for (auto _ : state) {
        PeakMeter meter;
        {
            zdVoronoiKernel kernel;
            FeedGears(kernel, segments);
            kernel.ComputeVD();
            kernel.SplitBisectorsAtApex();
            const std::vector<int> listed = kernel.EdgeList(true, false);
            benchmark::DoNotOptimize(listed.size());
            kept = static_cast<double>(g_live) - static_cast<double>(g_peak - meter.PeakBytes());
        }
        peak = meter.PeakBytes();
    }
    state.counters["peak_bytes_per_segment"] = peak / n;
    state.counters["kept_bytes_per_segment"] = kept / n;
}

} // namespace

BENCHMARK(BM_BareBoostPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
