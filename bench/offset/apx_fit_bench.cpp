// Curve fitting of a traced outline: 100,000 points of a pixel staircase around a wavy blob, as a
// bitmap tracer hands them over, fitted with biarcs inside a band of one pixel either side.
// Reports the element count and the time of the band build and of the approximation alone.
#include "offset/apx/ApproximatorBase.h"
#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxElem.h"
#include "offset/apx/OverlapGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kTargetPoints = 100000;

// The staircase of pixel corners around r(a) = R (1 + 0.15 sin 5a), in pixels, and the pixel size.
std::vector<apx::Vec2> tracedOutline(double& pixel) {
    // About 8 R corner points per turn for a circle of radius R pixels; the waves add a little.
    const double radius = kTargetPoints / 9.0;
    std::vector<apx::Vec2> px;
    const int samples = kTargetPoints * 8;
    long lastX = 0, lastY = 0;
    for (int i = 0; i <= samples; ++i) {
        const double a = 2.0 * std::numbers::pi * i / samples;
        const double r = radius * (1.0 + 0.15 * std::sin(5.0 * a));
        const long x = std::lround(r * std::cos(a));
        const long y = std::lround(r * std::sin(a));
        if (i == 0) {
            px.push_back({double(x), double(y)});
        } else if (x != lastX || y != lastY) {
            // Move one axis at a time, as pixel edges do.
            if (x != lastX && y != lastY)
                px.push_back({double(x), double(lastY)});
            px.push_back({double(x), double(y)});
        } else {
            continue;
        }
        lastX = x;
        lastY = y;
    }
    if (px.size() > 1 && px.back() == px.front())
        px.pop_back();
    // Into the library's unit box.
    const double extent = 2.0 * radius * 1.15 + 2.0;
    pixel = 1.0 / extent;
    for (apx::Vec2& p : px)
        p = {(p.x + extent / 2.0) / extent, (p.y + extent / 2.0) / extent};
    return px;
}

std::unique_ptr<apx::ApxCurve> bandedCurve(const std::vector<apx::Vec2>& pts, double tol) {
    auto c = std::make_unique<apx::ApxCurve>(true);
    for (const apx::Vec2& p : pts)
        c->addPoint(p);
    c->removeDegeneratePoints();
    c->computeDirections();
    c->m_dl = tol;
    c->m_dr = -tol;
    c->m_fitTolerance = 0.02 * (c->m_dl - c->m_dr);
    if (!c->buildToleranceParts())
        return nullptr;
    c->clipAtTriangles();
    if (!apx::OverlapGrid::resolveCurves({c.get()}))
        return nullptr;
    c->buildBoundaries(false);
    c->buildNodes(true);
    c->smoothNodes();
    return c;
}

void BM_TracedOutlineBandAndFit(benchmark::State& state) {
    double pixel = 0.0;
    const std::vector<apx::Vec2> pts = tracedOutline(pixel);
    std::size_t elements = 0;
    for (auto _ : state) {
        auto c = bandedCurve(pts, pixel);
        if (!c ||
            !c->approximate(apx::ApproximatorBase::kDoublingBisection, true, apx::kKindBiarc, 5, false)) {
            state.SkipWithError("fit failed");
            return;
        }
        elements = c->m_elems->size();
    }
    state.counters["points"] = double(pts.size());
    state.counters["elements"] = double(elements);
}

void BM_TracedOutlineFitOnly(benchmark::State& state) {
    double pixel = 0.0;
    const std::vector<apx::Vec2> pts = tracedOutline(pixel);
    auto c = bandedCurve(pts, pixel);
    if (!c) {
        state.SkipWithError("band failed");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!c->approximate(apx::ApproximatorBase::kDoublingBisection, true, kind, 5, false)) {
            state.SkipWithError("fit failed");
            return;
        }
    }
    state.counters["points"] = double(pts.size());
    state.counters["nodes"] = double(c->m_anodes->size());
    state.counters["elements"] = double(c->m_elems->size());
}

// Two passes, as for densely sampled input: segments through the staircase within a pixel, then biarcs
// through the segments' ends within another pixel (the result stays within two pixels of the input).
void BM_TracedOutlineSegmentsThenBiarcs(benchmark::State& state) {
    double pixel = 0.0;
    const std::vector<apx::Vec2> pts = tracedOutline(pixel);
    std::size_t segments = 0;
    std::size_t elements = 0;
    for (auto _ : state) {
        auto first = bandedCurve(pts, pixel);
        if (!first ||
            !first->approximate(apx::ApproximatorBase::kDoublingBisection, true, apx::kKindSeg, 1, false)) {
            state.SkipWithError("first pass failed");
            return;
        }
        segments = first->m_elems->size();
        std::vector<apx::Vec2> ends;
        for (const auto& e : *first->m_elems)
            ends.push_back(e->startPos());
        auto second = bandedCurve(ends, pixel);
        if (!second || !second->approximate(apx::ApproximatorBase::kDoublingBisection, true, apx::kKindBiarc,
                                            5, false)) {
            state.SkipWithError("second pass failed");
            return;
        }
        elements = second->m_elems->size();
    }
    state.counters["points"] = double(pts.size());
    state.counters["segments"] = double(segments);
    state.counters["elements"] = double(elements);
}

} // namespace

BENCHMARK(BM_TracedOutlineSegmentsThenBiarcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracedOutlineBandAndFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracedOutlineFitOnly)->Arg(apx::kKindSeg)->Arg(apx::kKindBiarc)->Unit(benchmark::kMillisecond);
