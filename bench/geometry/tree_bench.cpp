// Containment tree and group sorting over a page of letters: "O", "B" and "8" in a square grid
// (2 or 3 contours each, lines and arcs), 2,500 to 40,000 contours.  The tree places each
// contour through a grid of the closed contours' boxes, so the build must scale as n log n, not
// n^2: the reported complexity says which.  Each size runs for two seconds at least, so the first
// pass over fresh memory (page faults) does not stand for the whole.
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourGroupSorter.h"
#include "geometry/zdContourTree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace {
constexpr double kTolerance = 0.001; // mm
constexpr double kPitch = 12.0;      // mm between letters
constexpr double kStepOver = 0.5;    // mm, the link distance of the sort

struct Vertex {
    double x, y, bulge;
};

void AddLoop(zdContourGroup& g, std::initializer_list<Vertex> vertices, double x0, double y0) {
    auto c = std::make_unique<zdContour>(-1, kTolerance);
    const Vertex* previous = nullptr;
    for (const Vertex& v : vertices) {
        if (previous) {
            const gePoint2 a(previous->x + x0, previous->y + y0), b(v.x + x0, v.y + y0);
            if (previous->bulge != 0.0)
                c->AddArc(a, b, previous->bulge);
            else
                c->AddLine(a, b);
        }
        previous = &v;
    }
    g.AddTail(std::move(c));
}

void AddCircle(zdContourGroup& g, double cx, double cy, double r) {
    g.AddTail(zdContour::CreateCircle(cx, cy, r, kTolerance, 0.0));
}

// About `contours` contours: letters in a square grid, row by row.
std::unique_ptr<zdContourGroup> Page(int contours) {
    auto g = std::make_unique<zdContourGroup>(true);
    const int columns = int(std::ceil(std::sqrt(contours / 2.67)));
    for (int i = 0; g->Count() < contours; ++i) {
        const double x = (i % columns) * kPitch, y = (i / columns) * kPitch;
        switch (i % 3) {
        case 0: // O
            AddCircle(*g, x + 3, y + 5, 3);
            AddCircle(*g, x + 3, y + 5, 2);
            break;
        case 1: // B
            AddLoop(*g, {{0, 0, 0}, {3, 0, 1}, {3, 5, 1}, {3, 10, 0}, {0, 10, 0}, {0, 0, 0}}, x, y);
            AddLoop(*g, {{1, 1, 0}, {3, 1, 0}, {3, 4, 0}, {1, 4, 0}, {1, 1, 0}}, x, y);
            AddLoop(*g, {{1, 6, 0}, {3, 6, 0}, {3, 9, 0}, {1, 9, 0}, {1, 6, 0}}, x, y);
            break;
        default: // 8
            AddLoop(*g, {{0, 3, 1}, {6, 3, 0}, {6, 9, 1}, {0, 9, 0}, {0, 3, 0}}, x, y);
            AddCircle(*g, x + 3, y + 3.5, 1.8);
            AddCircle(*g, x + 3, y + 8.5, 1.8);
            break;
        }
    }
    return g;
}

void BM_TreeBuild(benchmark::State& state) {
    std::unique_ptr<zdContourGroup> page;
    for (auto _ : state) {
        state.PauseTiming();
        page = Page(int(state.range(0)));
        state.ResumeTiming();
        zdContourTree tree(page.get(), false, zdContourTreeOptions{true, false, false, false}, kTolerance,
                           nullptr);
        if (tree.Failed())
            state.SkipWithError("tree build failed");
        benchmark::DoNotOptimize(tree.Root());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TreeBuild)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Builds the tree again inside, sorts it by height and links the rings: the pocket order.
void BM_SortGroup(benchmark::State& state) {
    std::unique_ptr<zdContourGroup> page;
    for (auto _ : state) {
        state.PauseTiming();
        page = Page(int(state.range(0)));
        state.ResumeTiming();
        zdContourGroupSorter sorter;
        if (!sorter.SortGroup(page.get(), true, nullptr, kTolerance, kStepOver, nullptr))
            state.SkipWithError("sort failed");
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortGroup)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// As above, then the join chains are ordered by the optimiser's nearest-neighbour stand-in,
// which is quadratic in the chain count.
void BM_SortGroupChains(benchmark::State& state) {
    mcSequencingData data;
    data.AddSequenceType(kSequenceShortestPath);
    std::unique_ptr<zdContourGroup> page;
    for (auto _ : state) {
        state.PauseTiming();
        page = Page(int(state.range(0)));
        state.ResumeTiming();
        zdContourGroupSorter sorter;
        if (!sorter.SortGroup(page.get(), false, &data, kTolerance, kStepOver, nullptr))
            state.SkipWithError("sort failed");
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortGroupChains)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
