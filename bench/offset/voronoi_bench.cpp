// The Voronoi kernel against the bare Boost.Polygon builder on the same segments.
//   BM_BareBoost:        construct_voronoi on the segments already on the integer grid.
//   BM_KernelOneSide:    our kernel from world coordinates: normalise, repair check, build, winged
//                        records, boundary nodes, apex splits and the one-side edge listing.
//   BM_DiagramOneSide:   the whole zdVoronoiDiagram from a contour group: orientation pass, feeding,
//                        kernel, corner filter and listing.
// The kernel's overhead over the bare builder is the ratio of the first two.
//   BM_BareKernelBuilder: the builder the kernel runs (Boost's with the kernel's own arithmetic,
//                        zdVoronoiTraits.h) on the same grid segments as BM_BareBoost.
//   BM_Star*:            the same on one star of long near-radial sides (MakeStarSegments), plus the
//                        kernel's input repair alone on its grid segments (BM_StarInputRepair; on one
//                        thread: BM_StarInputRepairOneThread) and the repair's search for meeting
//                        pairs alone (BM_StarPairFinder, one thread).
#include "voronoi_bench_input.h"

#include "geometry/zdContourGroup.h"
#include "offset/zdSegmentPairFinder.h"
#include "offset/zdVoronoiDiagram.h"
#include "offset/zdVoronoiInputCleaner.h"
#include "offset/zdVoronoiKernel.h"
#include "offset/zdVoronoiTraits.h"

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace bp = boost::polygon;

// The gears' segments on the kernel's integer grid, as both builders take them.
std::vector<bp::segment_data<int32_t>> GearSegmentsOnTheGrid(int count) {
    const auto grid = SnapToKernelGrid(MakeGearSegments(count));
    std::vector<bp::segment_data<int32_t>> segs;
    segs.reserve(grid.size());
    for (const BenchGridSegment& s : grid)
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    return segs;
}

void BM_BareBoost(benchmark::State& state) {
    const auto segs = GearSegmentsOnTheGrid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bp::voronoi_diagram<double> vd;
        bp::construct_voronoi(segs.begin(), segs.end(), &vd);
        benchmark::DoNotOptimize(vd.num_edges());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareKernelBuilder(benchmark::State& state) {
    const auto segs = GearSegmentsOnTheGrid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bp::voronoi_diagram<double> vd;
        zdVoronoiExact::Builder builder;
        bp::insert(segs.begin(), segs.end(), &builder);
        builder.construct(&vd);
        benchmark::DoNotOptimize(vd.num_edges());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KernelOneSide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<BenchSegment> segments = MakeGearSegments(n);
    for (auto _ : state) {
        zdVoronoiKernel kernel;
        FeedGears(kernel, segments);
        kernel.ComputeVD();
        kernel.SplitBisectorsAtApex();
        const std::vector<int> listed = kernel.EdgeList(true, false, false);
        benchmark::DoNotOptimize(listed.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DiagramOneSide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto group = MakeGearGroup(n);
        state.ResumeTiming();
        zdVoronoiDiagram diagram(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres()});
        benchmark::DoNotOptimize(diagram.ListedEdges().size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

std::vector<bp::segment_data<int32_t>> BoostSegments(const std::vector<BenchGridSegment>& grid) {
    std::vector<bp::segment_data<int32_t>> segs;
    segs.reserve(grid.size());
    for (const BenchGridSegment& s : grid)
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    return segs;
}

void BM_StarBareBoost(benchmark::State& state) {
    const auto segs = BoostSegments(SnapToKernelGrid(MakeStarSegments(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        bp::voronoi_diagram<double> vd;
        bp::construct_voronoi(segs.begin(), segs.end(), &vd);
        benchmark::DoNotOptimize(vd.num_edges());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StarInputRepair(benchmark::State& state, const zdVoronoiInputCleaner::Options& options) {
    std::vector<zdGridSegment> segs;
    for (const BenchGridSegment& s : SnapToKernelGrid(MakeStarSegments(static_cast<int>(state.range(0)))))
        segs.push_back({{s.x0, s.y0}, {s.x1, s.y1}});
    int passes = 0;
    for (auto _ : state) {
        std::vector<zdGridSegment> work = segs;
        std::vector<zdGridPoint> points;
        passes = 1;
        zdVoronoiInputCleaner([&] { ++passes; }, options).Clean(work, points);
        benchmark::DoNotOptimize(work.size());
    }
    state.counters["passes"] = passes;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// As the kernel runs it: large inputs search on every hardware thread (wall time counts).
void BM_StarInputRepair(benchmark::State& state) {
    StarInputRepair(state, zdVoronoiInputCleaner::Options{});
}

void BM_StarInputRepairOneThread(benchmark::State& state) {
    zdVoronoiInputCleaner::Options options;
    options.threads = 1;
    StarInputRepair(state, options);
}

void BM_StarPairFinder(benchmark::State& state) {
    std::vector<zdGridSegment> segs;
    for (const BenchGridSegment& s : SnapToKernelGrid(MakeStarSegments(static_cast<int>(state.range(0)))))
        segs.push_back({{s.x0, s.y0}, {s.x1, s.y1}});
    std::vector<zdSegmentPairFinder::Pair> pairs;
    for (auto _ : state) {
        zdSegmentPairFinder::FindPairs(segs, pairs);
        benchmark::DoNotOptimize(pairs.size());
    }
    state.counters["pairs"] = double(pairs.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StarKernelOneSide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<BenchSegment> star = MakeStarSegments(n);
    for (auto _ : state) {
        zdVoronoiKernel kernel;
        FeedClosedChain(kernel, star);
        kernel.ComputeVD();
        kernel.SplitBisectorsAtApex();
        const std::vector<int> listed = kernel.EdgeList(true, false, false);
        benchmark::DoNotOptimize(listed.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_StarBareBoost)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarInputRepair)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StarInputRepairOneThread)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarPairFinder)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarKernelOneSide)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBoost)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKernelBuilder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelOneSide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramOneSide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
