// Offset speed and peak memory on single large outlines of 10k, 100k and 1M segments: a traced
// outline (a wavy blob of short sides, as a bitmap trace gives) and a star of long near-radial
// sides (MakeStarSegments, the case that sends Clipper's sweep quadratic), each offset outwards
// by 1 mm at 0.01 mm.
//
//   BM_GroupOffset:   the group offset as the program calls it (it picks the polygon offset or
//                     the diagram itself), one thread.
//   BM_DiagramOffset: the group offset forced onto the Voronoi diagram (splitRegions off), one
//                     thread.
//   BM_Clipper:       the baseline: Clipper's ClipperOffset with round joins on the same polygon at
//                     the same 0.01 mm arc tolerance, one thread, the same work and error bound.
//
// Counters: peak heap bytes above the start (every allocation counted, all threads), result
// contours, a refusal flag (1 when the group offset gave no result) and the messages its
// diagnostics sink received.
//
// Release, one thread, a shared machine (times drift by a third):
//
//   input        group offset        diagram path        Clipper
//   traced 10k   0.12 s,   6.4 MB    0.48 s,  21 MB      0.12 s, 5.9 MB
//   traced 100k  3.4 s,    205 MB    3.0-4.6 s, 205 MB   58-70 s, 92 MB
//   star 10k     0.42 s,   21 MB     0.36-0.43 s, 21 MB  74 s
//   star 100k    4.6-5.4 s, 209 MB   4.2-6.6 s, 209 MB   not run
//   1M, either   refused with one message in 0.05 ms, no memory (more than kZdMostOffsetSpans
//                segments); before: refused after 20-60 s holding 1.1-2.5 GB
#include "heap_meter.h"
#include "voronoi_bench_input.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "util/utDiagnostics.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kTolerance = 0.01; // mm
constexpr double kDistance = 1.0;   // mm, outwards
constexpr double kClipperScale = 1e5;

enum Shape { kTraced = 0, kStar = 1 };

// A blob of about 100 mm whose radius waves at three frequencies, with a pixel's jitter: n short
// sides, none crossing.
std::vector<gePoint2> TracedCorners(int n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    std::vector<gePoint2> out;
    out.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * std::numbers::pi * k / n;
        const double r = 50.0 + 8.0 * std::sin(5.0 * a) + 2.0 * std::sin(37.0 * a) +
                         0.5 * std::sin(301.0 * a) + jitter(rng);
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

std::vector<gePoint2> Corners(Shape shape, int n) {
    if (shape == kTraced)
        return TracedCorners(n);
    std::vector<gePoint2> out;
    for (const BenchSegment& s : MakeStarSegments(n))
        out.push_back(s.a);
    return out;
}

std::unique_ptr<zdContourGroup> GroupOf(const std::vector<gePoint2>& corners) {
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AppendPoint(corners[0].x, corners[0].y);
    for (size_t k = 1; k <= corners.size(); ++k)
        c->LineTo(corners[k % corners.size()].x, corners[k % corners.size()].y);
    group->AddTail(std::move(c));
    return group;
}

class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};

void GroupOffset(benchmark::State& state, bool splitRegions) {
    const auto group = GroupOf(Corners(Shape(state.range(0)), int(state.range(1))));
    double peak = 0.0, contours = 0.0, refused = 0.0, messages = 0.0;
    for (auto _ : state) {
        CountingSink sink;
        HeapMeter meter;
        zdGroupOffsetOptions options;
        options.distance = kDistance;
        options.tolerance = kTolerance;
        options.threads = 1;
        options.splitRegions = splitRegions;
        options.diagnostics = &sink;
        zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        contours = r.contours ? double(r.contours->Count()) : 0.0;
        refused = r.contours ? 0.0 : 1.0;
        messages = sink.reports;
        r.contours.reset();
        peak = meter.PeakBytes();
    }
    state.counters["peakMB"] = peak / 1e6;
    state.counters["contours"] = contours;
    state.counters["refused"] = refused;
    state.counters["messages"] = messages;
}

void BM_GroupOffset(benchmark::State& state) {
    GroupOffset(state, true);
}
void BM_DiagramOffset(benchmark::State& state) {
    GroupOffset(state, false);
}

void BM_Clipper(benchmark::State& state) {
    const std::vector<gePoint2> corners = Corners(Shape(state.range(0)), int(state.range(1)));
    double peak = 0.0, contours = 0.0;
    for (auto _ : state) {
        HeapMeter meter;
        ClipperLib::Path path;
        path.reserve(corners.size());
        for (const gePoint2& p : corners)
            path.push_back({ClipperLib::cInt(std::llround(p.x * kClipperScale)),
                            ClipperLib::cInt(std::llround(p.y * kClipperScale))});
        ClipperLib::ClipperOffset offset(2.0, kTolerance * kClipperScale);
        offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        offset.Execute(solution, kDistance * kClipperScale);
        contours = double(solution.size());
        benchmark::DoNotOptimize(solution);
        solution.clear();
        peak = meter.PeakBytes();
    }
    state.counters["peakMB"] = peak / 1e6;
    state.counters["contours"] = contours;
}

// Shape, segments.  The million-segment runs take one iteration.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int shape : {kTraced, kStar}) {
        b->Args({shape, 10000});
        b->Args({shape, 100000});
        b->Args({shape, 1000000});
    }
    b->ArgNames({"shape", "segments"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_GroupOffset)->Apply(Sizes);
BENCHMARK(BM_DiagramOffset)->Apply(Sizes);
BENCHMARK(BM_Clipper)->Apply(Sizes);

} // namespace
