// Welding many overlapping shapes: the union of 10,000 overlapping circles through the program's
// clipping layer (the many-group unioner, and the pairwise Boolean level by level), against bare
// Clipper unions of the same facets.
//
// The layer's regions are even-odd (overlapping contours of one operand cancel), so a weld of
// many shapes unions them pairwise, level by level; bare Clipper can also take all of them at
// once with the non-zero fill rule.
#include "geometry/gpcHeap.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourBoolean.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupUnioner.h"

#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
constexpr double kTolerance = 0.01; // mm
constexpr int kGridSide = 100;      // 100 x 100 circles
constexpr double kSpacing = 10.0;   // mm between neighbouring centres
constexpr double kRadius = 8.0;     // mm: neighbours overlap

// Centres on a jittered grid (a fixed linear congruential sequence, so every run is the same).
std::vector<gePoint2> Centres() {
    std::vector<gePoint2> centres;
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) - 0.5;
    };
    for (int i = 0; i < kGridSide; ++i)
        for (int j = 0; j < kGridSide; ++j)
            centres.emplace_back(i * kSpacing + 3.0 * next(), j * kSpacing + 3.0 * next());
    return centres;
}

std::vector<std::unique_ptr<zdContourGroup>> CircleGroups() {
    std::vector<std::unique_ptr<zdContourGroup>> groups;
    for (const gePoint2& c : Centres()) {
        auto g = std::make_unique<zdContourGroup>(true);
        g->AddTail(zdContour::CreateCircle(c.x, c.y, kRadius, kTolerance, 0.0));
        groups.push_back(std::move(g));
    }
    return groups;
}

// The facets of every circle as Clipper paths, on the integer grid the layer picks for them.
ClipperLib::Paths CirclePaths() {
    const double scale =
        std::ldexp(1.0, int(std::floor(std::log2(1.0e9 / (kGridSide * kSpacing + kRadius)))));
    ClipperLib::Paths paths;
    std::vector<gePoint2> points;
    for (const gePoint2& c : Centres()) {
        auto circle = zdContour::CreateCircle(c.x, c.y, kRadius, kTolerance, 0.0);
        const int n = circle->GetPolygon(points, kTolerance);
        ClipperLib::Path path;
        for (int i = 0; i < n; ++i)
            path.emplace_back(ClipperLib::cInt(std::llround(points[size_t(i)].x * scale)),
                              ClipperLib::cInt(std::llround(points[size_t(i)].y * scale)));
        paths.push_back(std::move(path));
    }
    return paths;
}

// Pairwise union, level by level, until one group is left.
template <class T, class Union> T UnionTree(std::vector<T> items, Union&& unite) {
    while (items.size() > 1) {
        std::vector<T> next;
        for (size_t i = 0; i + 1 < items.size(); i += 2)
            next.push_back(unite(items[i], items[i + 1]));
        if (items.size() % 2)
            next.push_back(std::move(items.back()));
        items = std::move(next);
    }
    return std::move(items.front());
}

void BM_LayerUnionOfCircles(benchmark::State& state) {
    size_t vertices = 0;
    int contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto groups = CircleGroups();
        state.ResumeTiming();
        zdContourGroupUnioner unioner(kTolerance);
        for (const auto& g : groups)
            unioner.Add(g.get());
        auto result = unioner.Execute();
        contours = result->Count();
        vertices = 0;
        for (const zdContour* c : result->Contours())
            vertices += size_t(c->Count());
        benchmark::DoNotOptimize(result);
    }
    state.counters["contours"] = contours;
    state.counters["vertices"] = double(vertices);
}

// The same tree through the pairwise Boolean, every level turned into contours and back.
void BM_LayerPairwiseUnionOfCircles(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto groups = CircleGroups();
        state.ResumeTiming();
        gpcHeap arena(1000000, 0, 40, 1000);
        auto result = UnionTree(
            std::move(groups), [](std::unique_ptr<zdContourGroup>& a, std::unique_ptr<zdContourGroup>& b) {
                return ContourGroupBooleanOp(a.get(), b.get(), kZdBooleanUnion, kTolerance);
            });
        vertices = 0;
        for (const zdContour* c : result->Contours())
            vertices += size_t(c->Count());
        benchmark::DoNotOptimize(result);
    }
    state.counters["vertices"] = double(vertices);
}

void BM_ClipperUnionTreeEvenOdd(benchmark::State& state) {
    const ClipperLib::Paths circles = CirclePaths();
    size_t vertices = 0;
    for (auto _ : state) {
        std::vector<ClipperLib::Paths> items;
        for (const ClipperLib::Path& p : circles)
            items.push_back({p});
        auto result = UnionTree(std::move(items), [](const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
            ClipperLib::Clipper c;
            c.PreserveCollinear(true);
            c.AddPaths(a, ClipperLib::ptSubject, true);
            c.AddPaths(b, ClipperLib::ptClip, true);
            ClipperLib::Paths out;
            c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
            return out;
        });
        vertices = 0;
        for (const auto& p : result)
            vertices += p.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["vertices"] = double(vertices);
}

void BM_ClipperUnionAllAtOnceNonZero(benchmark::State& state) {
    const ClipperLib::Paths circles = CirclePaths();
    size_t vertices = 0;
    int contours = 0;
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPaths(circles, ClipperLib::ptSubject, true);
        ClipperLib::Paths out;
        c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        contours = int(out.size());
        vertices = 0;
        for (const auto& p : out)
            vertices += p.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["contours"] = contours;
    state.counters["vertices"] = double(vertices);
}
} // namespace

BENCHMARK(BM_LayerUnionOfCircles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerPairwiseUnionOfCircles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClipperUnionTreeEvenOdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClipperUnionAllAtOnceNonZero)->Unit(benchmark::kMillisecond)->Iterations(3);
