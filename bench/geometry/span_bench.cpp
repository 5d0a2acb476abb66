// Span queries that contour and toolpath code run in their inner loops.
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
constexpr double kTolerance = 0.001; // mm

// A ring of spans of one kind: 1000 pieces of a closed star-like path.
std::vector<std::unique_ptr<zdSpan>> MakeSpans(int kind) {
    std::vector<std::unique_ptr<zdSpan>> spans;
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        // Piece i ends at the angle where piece i + 1 starts, computed by the same expression, so
        // neighbouring pieces share their end points.
        const double a0 = 2 * kGePi * i / n;
        const double a1 = 2 * kGePi * (i + 1) / n;
        // The radii alternate so that the ends meet: piece 0 runs from 80 to 100, piece 1 from 100
        // to 80. The count must stay even, or the last piece would end at radius 100 while the
        // first starts at 80.
        const double r0 = i % 2 ? 100 : 80;
        const double r1 = i % 2 ? 80 : 100;
        const gePoint3 s(r0 * std::cos(a0), r0 * std::sin(a0), 0);
        const gePoint3 e(r1 * std::cos(a1), r1 * std::sin(a1), 0);
        if (kind == 0)
            spans.push_back(std::make_unique<zdLineSpan>(s, e));
        else if (kind == 1)
            spans.push_back(std::make_unique<zdArcSpan>(s, e, 0.3));
        else
            spans.push_back(
                std::make_unique<zdBezierSpan>(s, e, gePoint2(s.x + 5, s.y - 7), gePoint2(e.x - 4, e.y + 6)));
    }
    return spans;
}

// The numbering must match the branches in MakeSpans, where every kind other than 0 and 1 also
// gives a Bezier span.
const char* KindName(int kind) {
    return kind == 0 ? "line" : kind == 1 ? "arc" : "bezier";
}

void BM_SpanLength(benchmark::State& state) {
    // The spans are built before the timed loop, so their allocation and construction are not
    // measured.
    const auto spans = MakeSpans(int(state.range(0)));
    state.SetLabel(KindName(int(state.range(0))));
    for (auto _ : state) {
        double total = 0.0;
        for (const auto& s : spans)
            total += s->GetLength(kTolerance);
        // Using the sum keeps the compiler from dropping the length calls as dead code.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spans.size()));
}

void BM_SpanNearestPoint(benchmark::State& state) {
    const auto spans = MakeSpans(int(state.range(0)));
    state.SetLabel(KindName(int(state.range(0))));
    // About 95.05 from the centre, so the probe lies between the ring's radii of 80 and 100.
    const gePoint2 probe(3.0, 95.0);
    for (auto _ : state) {
        double best = kGeUnset;
        double t = 0.0;
        gePoint2 q;
        // The best distance so far is not passed on, so each span gets a full query.
        for (const auto& s : spans)
            best = std::min(best, s->ClosestDistSq(probe, &t, &q, kTolerance));
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spans.size()));
}

void BM_SpanFacetting(benchmark::State& state) {
    const auto spans = MakeSpans(int(state.range(0)));
    state.SetLabel(KindName(int(state.range(0))));
    // Counts over all iterations, hence the division by iterations times spans below: 6000 points
    // in 2 iterations of 1000 spans give 3.
    int64_t points = 0;
    for (auto _ : state) {
        for (const auto& s : spans)
            s->PolygonizeWith(
                [&points](const gePoint3&, zdPointPosition, const zdSpan*, zdSpanType) {
                    ++points;
                    return true;
                },
                false, kTolerance);
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(state.iterations() * int64_t(spans.size()));
    state.counters["points/span"] = double(points) / double(state.iterations() * int64_t(spans.size()));
}
} // namespace

// The range is inclusive: arguments 0, 1 and 2, one run per span kind.
BENCHMARK(BM_SpanLength)->DenseRange(0, 2);
BENCHMARK(BM_SpanNearestPoint)->DenseRange(0, 2);
BENCHMARK(BM_SpanFacetting)->DenseRange(0, 2);
