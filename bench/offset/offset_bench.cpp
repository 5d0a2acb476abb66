// Ten inward offsets of a line of 50 letter-like outlines made of arcs and lines (O, D and C
// shapes with holes): the Voronoi offset creator, which keeps true arcs, against Clipper.
//
// Baseline (the headline ratio): BM_ClipperOffsetsPerIsland, Clipper's ClipperOffset with round
// joins fed each island's outline facetted at the offsets' own 0.01 mm tolerance and run at the
// same arc tolerance, one thread: the work and the error bound the group offset promises.  The
// group offset's single-thread figures to hold against it are BM_GroupOffsetOneCallTenPasses/1 and
// BM_GroupOffsetTenCallsOneSession/1.  The "KernelChords" runs feed Clipper the 0.001 mm chords
// the Voronoi kernel itself builds from arcs (three times the vertices): a kernel figure only,
// like the bare Boost runs.
//
// The creator's time splits into the diagram (BM_DiagramOnly) and the ten walks over it
// (BM_WalksOnly).  The diagram keeps what its walks record once (the visiting order, the edges'
// bisectors): BM_WalksOnly reuses one diagram, so only BM_VoronoiOffsets pays for that recording,
// once per diagram.
//
// The islands job further down has its own baseline: BM_IslandsClipperPerIsland.
#include "voronoi_bench_input.h"

#include "calc/calcToolOffset.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcCutter.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolData.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/ops/zdGroupOffsetSession.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"

#include <benchmark/benchmark.h>
#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double kTolerance = 0.01; // mm, the creator's and Clipper's arc tolerance
constexpr int kLetters = 50;
constexpr double kPitch = 10.0; // mm between letters
constexpr double kFirst = 0.1;  // mm, first offset
constexpr double kStep = 0.1;   // mm between offsets
constexpr int kOffsets = 10;
constexpr double kClipperScale = 1e5;         // integer units per mm
constexpr double kKernelChordSagitta = 0.001; // mm, the Voronoi kernel's chords of arcs

double BulgeOf(double sweep) {
    return std::tan(sweep / 4.0);
}

gePoint2 Polar(double cx, double cy, double r, double a) {
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

std::unique_ptr<zdContour> Ring(double cx, double cy, double r) {
    return zdContour::CreateCircle(cx, cy, r, 0.001, 0.0);
}

// A "D": a straight back closed by a half circle.
std::unique_ptr<zdContour> DShape(double cx, double cy, double r) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddLine(gePoint2(cx, cy - r), gePoint2(cx, cy + r));
    c->AddArc(gePoint2(cx, cy + r), gePoint2(cx, cy - r), -1.0);
    return c;
}

// A "C": three quarters of an annulus closed by two radial lines.
std::unique_ptr<zdContour> CShape(double cx, double cy, double outer, double inner) {
    const double a0 = std::numbers::pi / 4, a1 = 7 * std::numbers::pi / 4;
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddArc(Polar(cx, cy, outer, a0), Polar(cx, cy, outer, a1), BulgeOf(a1 - a0));
    c->AddLine(Polar(cx, cy, outer, a1), Polar(cx, cy, inner, a1));
    c->AddArc(Polar(cx, cy, inner, a1), Polar(cx, cy, inner, a0), -BulgeOf(a1 - a0));
    c->AddLine(Polar(cx, cy, inner, a0), Polar(cx, cy, outer, a0));
    return c;
}

std::unique_ptr<zdContourGroup> TextOutline() {
    auto g = std::make_unique<zdContourGroup>();
    for (int i = 0; i < kLetters; ++i) {
        const double x = i * kPitch;
        switch (i % 3) {
        case 0:
            g->AddTail(Ring(x, 0, 4.0));
            g->AddTail(Ring(x, 0, 1.6));
            break;
        case 1:
            g->AddTail(DShape(x - 3, 0, 4.0));
            g->AddTail(DShape(x - 0.6, 0, 1.6));
            break;
        default:
            g->AddTail(CShape(x, 0, 4.0, 1.6));
            break;
        }
    }
    return g;
}

void BM_VoronoiOffsets(benchmark::State& state) {
    auto outline = TextOutline();
    size_t contours = 0, arcs = 0;
    for (auto _ : state) {
        zdVoronoiDiagram diagram(
            outline.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
        zdOffsetCreator creator(true, kTolerance);
        contours = arcs = 0;
        for (int k = 0; k < kOffsets; ++k) {
            auto g = creator.CreateOffset(kFirst + k * kStep, false, &diagram);
            if (!g)
                continue;
            contours += g->Count();
            for (const zdContour* c : g->Contours())
                c->ForEachSpan([&](const zdSpan& s) { arcs += s.Type() == zdSpanType::Arc; });
            benchmark::DoNotOptimize(g);
        }
    }
    state.counters["contours"] = double(contours);
    state.counters["arcs"] = double(arcs);
}
BENCHMARK(BM_VoronoiOffsets)->Unit(benchmark::kMillisecond);

// Clipper wants outer boundaries anticlockwise and holes clockwise.  The region is the even-odd one
// the diagram sees: a path's depth is the number of other paths holding it, tested with one of its
// vertices strictly inside or outside (the D's counter touches its outline after facetting, so
// vertices on another path are skipped).  Each island is an outer path with the holes right inside.
std::vector<ClipperLib::Paths> OrientByContainment(ClipperLib::Paths& paths) {
    const size_t n = paths.size();
    std::vector<ClipperLib::IntRect> boxes;
    for (const auto& p : paths) {
        ClipperLib::IntRect r{p[0].X, p[0].Y, p[0].X, p[0].Y};
        for (const auto& q : p) {
            r.left = std::min(r.left, q.X);
            r.right = std::max(r.right, q.X);
            r.top = std::min(r.top, q.Y);
            r.bottom = std::max(r.bottom, q.Y);
        }
        boxes.push_back(r);
    }
    // A counter touching its outline may poke out of the facetted outline by a chord's sagitta.
    const ClipperLib::cInt margin = ClipperLib::cInt(kTolerance * kClipperScale);
    auto holds = [&](size_t outer, size_t inner) {
        const auto &o = boxes[outer], &i = boxes[inner];
        if (i.left < o.left - margin || i.right > o.right + margin || i.top < o.top - margin ||
            i.bottom > o.bottom + margin)
            return false;
        for (const auto& v : paths[inner]) {
            const int at = ClipperLib::PointInPolygon(v, paths[outer]);
            if (at >= 0)
                return at == 1;
        }
        return false;
    };
    std::vector<std::vector<size_t>> holders(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            if (j != i && holds(j, i))
                holders[i].push_back(j);
    std::vector<int> island(n, -1);
    std::vector<ClipperLib::Paths> islands;
    for (size_t i = 0; i < n; ++i)
        if (holders[i].size() % 2 == 0) {
            island[i] = static_cast<int>(islands.size());
            islands.emplace_back();
        }
    for (size_t i = 0; i < n; ++i) {
        const bool hole = holders[i].size() % 2 == 1;
        if (ClipperLib::Orientation(paths[i]) == hole)
            ClipperLib::ReversePath(paths[i]);
        size_t owner = i;
        if (hole)
            for (size_t j : holders[i])
                if (holders[j].size() + 1 == holders[i].size())
                    owner = j;
        islands[static_cast<size_t>(island[owner])].push_back(paths[i]);
    }
    return islands;
}

ClipperLib::Paths FlattenForClipper(const zdContourGroup& outline, double flattening) {
    ClipperLib::Paths paths;
    for (const zdContour* c : outline.Contours()) {
        std::vector<gePoint2> pts;
        const int n = c->GetPolygon(pts, flattening);
        ClipperLib::Path path;
        for (int i = 0; i < n; ++i)
            path.emplace_back(ClipperLib::cInt(std::llround(pts[i].x * kClipperScale)),
                              ClipperLib::cInt(std::llround(pts[i].y * kClipperScale)));
        paths.push_back(std::move(path));
    }
    return paths;
}

// The paths' even-odd region as Clipper's own outers and holes: a counter touching its outline
// (the D's) otherwise confuses ClipperOffset's union of the offset rings.
ClipperLib::Paths EvenOddRegion(const ClipperLib::Paths& paths) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths region;
    clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return region;
}

enum class ClipperCalls { WholeRegion, PerIsland };

// Clipper's input is the outline flattened at `flattening`: the offsets' arc tolerance, or the
// chord sagitta the Voronoi kernel itself works with (the same outline both sides see).  Flattening,
// nesting and the even-odd union are timed, as the diagram's orientation pass is.
void ClipperOffsets(benchmark::State& state, double flattening, ClipperCalls calls) {
    auto outline = TextOutline();
    size_t contours = 0, vertices = 0;
    for (auto _ : state) {
        ClipperLib::Paths paths = FlattenForClipper(*outline, flattening);
        std::vector<ClipperLib::Paths> islands = OrientByContainment(paths);
        if (calls == ClipperCalls::WholeRegion)
            islands = {paths};
        contours = vertices = 0;
        for (const ClipperLib::Paths& island : islands) {
            ClipperLib::ClipperOffset offset(2.0, kTolerance * kClipperScale);
            offset.AddPaths(EvenOddRegion(island), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            for (int k = 0; k < kOffsets; ++k) {
                ClipperLib::Paths solution;
                offset.Execute(solution, -(kFirst + k * kStep) * kClipperScale);
                contours += solution.size();
                for (const auto& p : solution)
                    vertices += p.size();
                benchmark::DoNotOptimize(solution);
            }
        }
    }
    state.counters["contours"] = double(contours);
    state.counters["vertices"] = double(vertices);
}

void BM_ClipperOffsets(benchmark::State& state) {
    ClipperOffsets(state, kTolerance, ClipperCalls::WholeRegion);
}
BENCHMARK(BM_ClipperOffsets)->Unit(benchmark::kMillisecond);

void BM_ClipperOffsetsOnKernelChords(benchmark::State& state) {
    ClipperOffsets(state, kKernelChordSagitta, ClipperCalls::WholeRegion);
}
BENCHMARK(BM_ClipperOffsetsOnKernelChords)->Unit(benchmark::kMillisecond);

void BM_ClipperOffsetsPerIsland(benchmark::State& state) {
    ClipperOffsets(state, kTolerance, ClipperCalls::PerIsland);
}
BENCHMARK(BM_ClipperOffsetsPerIsland)->Unit(benchmark::kMillisecond);

void BM_ClipperOffsetsPerIslandOnKernelChords(benchmark::State& state) {
    ClipperOffsets(state, kKernelChordSagitta, ClipperCalls::PerIsland);
}
BENCHMARK(BM_ClipperOffsetsPerIslandOnKernelChords)->Unit(benchmark::kMillisecond);

// The floor under the creator's time: Boost.Polygon's bare construction of the chords the kernel
// feeds it, on a grid as fine as the kernel's.
void BM_BareBoostOnKernelChords(benchmark::State& state) {
    namespace bp = boost::polygon;
    auto outline = TextOutline();
    const geBox2 box = outline->BoundingBox2D();
    const double scale =
        zdVoronoiKernel::kGridCellsPerUnit / std::max(box.max.x - box.min.x, box.max.y - box.min.y);
    std::vector<bp::segment_data<int32_t>> segments;
    for (const zdContour* c : outline->Contours()) {
        std::vector<gePoint2> pts;
        const int n = c->GetPolygon(pts, kKernelChordSagitta);
        auto grid = [&](const gePoint2& p) {
            return bp::point_data<int32_t>(int32_t(std::llround((p.x - box.min.x) * scale)),
                                           int32_t(std::llround((p.y - box.min.y) * scale)));
        };
        for (int i = 0; i < n; ++i)
            if (grid(pts[i]) != grid(pts[(i + 1) % n]))
                segments.emplace_back(grid(pts[i]), grid(pts[(i + 1) % n]));
    }
    for (auto _ : state) {
        bp::voronoi_diagram<double> vd;
        bp::construct_voronoi(segments.begin(), segments.end(), &vd);
        benchmark::DoNotOptimize(vd.num_edges());
    }
    state.counters["segments"] = double(segments.size());
}
BENCHMARK(BM_BareBoostOnKernelChords)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
void BM_DiagramOnly(benchmark::State& state) {
    auto outline = TextOutline();
    for (auto _ : state) {
        zdVoronoiDiagram diagram(
            outline.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
        benchmark::DoNotOptimize(diagram.GetMaxRadius());
    }
}
BENCHMARK(BM_DiagramOnly)->Unit(benchmark::kMillisecond);
} // namespace

namespace {
void BM_WalksOnly(benchmark::State& state) {
    auto outline = TextOutline();
    zdVoronoiDiagram diagram(outline.get(),
                             zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
    for (auto _ : state) {
        zdOffsetCreator creator(true, kTolerance);
        for (int k = 0; k < kOffsets; ++k)
            benchmark::DoNotOptimize(creator.CreateOffset(kFirst + k * kStep, false, &diagram));
    }
}
BENCHMARK(BM_WalksOnly)->Unit(benchmark::kMillisecond);
} // namespace

// The group offset entry point as the forms call it: ten separate calls for the ten distances
// (without and with a session keeping the diagrams) against one call with ten passes.  One thread,
// to compare with Clipper's single-threaded per-island runs; then the default thread count.
namespace {

zdGroupOffsetOptions InwardOptions(double distance, int threads) {
    zdGroupOffsetOptions o;
    o.distance = -distance;
    o.tolerance = kTolerance;
    o.inMM = true;
    o.threads = threads;
    return o;
}

void GroupOffsetTenCalls(benchmark::State& state, bool keepDiagrams) {
    auto outline = TextOutline();
    const int threads = static_cast<int>(state.range(0));
    size_t contours = 0;
    for (auto _ : state) {
        zdGroupOffsetSession session;
        contours = 0;
        for (int k = 0; k < kOffsets; ++k) {
            zdGroupOffsetOptions o = InwardOptions(kFirst + k * kStep, threads);
            o.session = keepDiagrams ? &session : nullptr;
            zdGroupOffsetResult r = zdContourGroupOffsetting(*outline).OffsetWithOptions(o);
            contours += r.contours ? static_cast<size_t>(r.contours->Count()) : 0;
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["contours"] = double(contours);
}

void BM_GroupOffsetTenCalls(benchmark::State& state) {
    GroupOffsetTenCalls(state, false);
}
BENCHMARK(BM_GroupOffsetTenCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupOffsetTenCallsOneSession(benchmark::State& state) {
    GroupOffsetTenCalls(state, true);
}
BENCHMARK(BM_GroupOffsetTenCallsOneSession)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GroupOffsetOneCallTenPasses(benchmark::State& state) {
    auto outline = TextOutline();
    size_t contours = 0;
    for (auto _ : state) {
        zdGroupOffsetOptions o = InwardOptions(kFirst, static_cast<int>(state.range(0)));
        o.stepover = kStep;
        o.passCount = kOffsets;
        zdGroupOffsetResult r = zdContourGroupOffsetting(*outline).OffsetWithOptions(o);
        contours = r.contours ? static_cast<size_t>(r.contours->Count()) : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_GroupOffsetOneCallTenPasses)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same ten inward offsets through the calculation library as a profile form asks for them: ten
// calls of calcOffsetByToolRadius (a 0.2 mm end mill, allowances 0 to 0.9 mm), each cloning and
// orienting the group afresh with no session kept.  Held against BM_GroupOffsetOneCallTenPasses/1.
void BM_CalcToolOffsetTenCalls(benchmark::State& state) {
    auto outline = TextOutline();
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 2.0 * kFirst;
    const mcEndMillTool tool(data);
    const mcCutter cutter = mcCutter::ForJob(tool, utJobContext::Millimetres());
    size_t contours = 0;
    for (auto _ : state) {
        contours = 0;
        for (int k = 0; k < kOffsets; ++k) {
            calcToolOffsetRequest request{.job = utJobContext::Millimetres(), .side = calcOffsetSide::Inside};
            request.allowance = k * kStep;
            const calcToolOffsetResult r = calcOffsetByToolRadius(cutter, *outline, request);
            contours += r.offsets ? static_cast<size_t>(r.offsets->Count()) : 0;
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_CalcToolOffsetTenCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

// The islands job: 2,500 gears of 40 sides (100k segments) offset inwards once.  Baseline:
// BM_IslandsClipperPerIsland, Clipper offsetting each island at the same 0.01 mm arc tolerance on
// one thread, against BM_IslandsGroupOffset/1.  Kernel figures only: bare Boost on the whole job in
// one diagram (BM_IslandsBareBoost) and island by island (BM_IslandsBareBoostPerIsland); the
// whole-group diagram is how the offset ran before the regions got diagrams of their own.  The
// group offset also runs on 2, 8 and all hardware threads (0).
constexpr int kIslandSegments = 100000;
constexpr double kIslandOffset = 0.1; // mm inwards

void BM_IslandsBareBoost(benchmark::State& state) {
    namespace bp = boost::polygon;
    std::vector<bp::segment_data<int32_t>> segs;
    for (const BenchGridSegment& s : SnapToKernelGrid(MakeGearSegments(kIslandSegments)))
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    for (auto _ : state) {
        bp::voronoi_diagram<double> vd;
        bp::construct_voronoi(segs.begin(), segs.end(), &vd);
        benchmark::DoNotOptimize(vd.num_edges());
    }
}
BENCHMARK(BM_IslandsBareBoost)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IslandsBareBoostPerIsland(benchmark::State& state) {
    namespace bp = boost::polygon;
    std::vector<bp::segment_data<int32_t>> segs;
    for (const BenchGridSegment& s : SnapToKernelGrid(MakeGearSegments(kIslandSegments)))
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    for (auto _ : state) {
        for (size_t g = 0; g + kBenchSegmentsPerGear <= segs.size(); g += kBenchSegmentsPerGear) {
            bp::voronoi_diagram<double> vd;
            bp::construct_voronoi(segs.begin() + ptrdiff_t(g),
                                  segs.begin() + ptrdiff_t(g + kBenchSegmentsPerGear), &vd);
            benchmark::DoNotOptimize(vd.num_edges());
        }
    }
}
BENCHMARK(BM_IslandsBareBoostPerIsland)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IslandsWholeDiagram(benchmark::State& state) {
    auto group = MakeGearGroup(kIslandSegments);
    size_t contours = 0;
    for (auto _ : state) {
        auto clone = group->Clone();
        zdVoronoiDiagram diagram(
            clone.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
        zdOffsetCreator creator(true, kTolerance);
        auto r = creator.CreateOffset(kIslandOffset, false, &diagram);
        contours = r ? static_cast<size_t>(r->Count()) : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_IslandsWholeDiagram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IslandsGroupOffset(benchmark::State& state) {
    auto group = MakeGearGroup(kIslandSegments);
    size_t contours = 0;
    for (auto _ : state) {
        zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(
            InwardOptions(kIslandOffset, static_cast<int>(state.range(0))));
        contours = r.contours ? static_cast<size_t>(r.contours->Count()) : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_IslandsGroupOffset)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IslandsClipperPerIsland(benchmark::State& state) {
    auto group = MakeGearGroup(kIslandSegments);
    size_t contours = 0;
    for (auto _ : state) {
        ClipperLib::Paths paths = FlattenForClipper(*group, kTolerance);
        std::vector<ClipperLib::Paths> islands = OrientByContainment(paths);
        contours = 0;
        for (const ClipperLib::Paths& island : islands) {
            ClipperLib::ClipperOffset offset(2.0, kTolerance * kClipperScale);
            offset.AddPaths(EvenOddRegion(island), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            ClipperLib::Paths solution;
            offset.Execute(solution, -kIslandOffset * kClipperScale);
            contours += solution.size();
        }
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_IslandsClipperPerIsland)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Bands round text-like strokes: 2,500 open polylines of 40 segments (100k segments), 50 rows of
// 50 strokes, each a wave running left to right.  Bare Boost on the whole input is the
// single-thread floor; the band through one diagram for the whole group is how it ran before the
// clusters; the clustered band runs on 1 and all hardware threads (0); the open-and-closed offset
// (one band per stroke) on 1 and all threads.
namespace {

constexpr int kStrokes = 2500;
constexpr int kStrokeSegments = 40;
constexpr int kStrokesPerRow = 50;
constexpr double kStrokePitchX = 3.0;  // mm between strokes in a row
constexpr double kStrokePitchY = 4.0;  // mm between rows
constexpr double kStrokeWidth = 2.0;   // mm each stroke spans in x
constexpr double kStrokeWave = 0.8;    // mm, the wave's amplitude
constexpr double kBandHalfWidth = 0.2; // mm

std::vector<std::vector<gePoint2>> StrokePolylines() {
    std::vector<std::vector<gePoint2>> strokes;
    for (int i = 0; i < kStrokes; ++i) {
        const double x0 = (i % kStrokesPerRow) * kStrokePitchX, y0 = (i / kStrokesPerRow) * kStrokePitchY;
        const double phase = 0.37 * i;
        std::vector<gePoint2> line;
        for (int k = 0; k <= kStrokeSegments; ++k) {
            const double t = double(k) / kStrokeSegments;
            line.emplace_back(x0 + kStrokeWidth * t,
                              y0 + kStrokeWave * std::sin(phase + 3.0 * std::numbers::pi * t));
        }
        strokes.push_back(std::move(line));
    }
    return strokes;
}

std::unique_ptr<zdContourGroup> StrokeGroup() {
    auto group = std::make_unique<zdContourGroup>(true);
    for (const std::vector<gePoint2>& line : StrokePolylines()) {
        auto c = std::make_unique<zdContour>(0, 0.001);
        c->AppendPoint(line.front());
        for (size_t k = 1; k < line.size(); ++k)
            c->LineTo(line[k]);
        group->AddTail(c.release());
    }
    return group;
}

zdGroupOffsetOptions BandOptions(int threads, bool split) {
    zdGroupOffsetOptions o;
    o.distance = kBandHalfWidth;
    o.tolerance = kTolerance;
    o.inMM = true;
    o.bothSides = true;
    o.threads = threads;
    o.splitRegions = split;
    return o;
}

void BM_StrokeBandsBareBoost(benchmark::State& state) {
    namespace bp = boost::polygon;
    std::vector<BenchSegment> segments;
    for (const std::vector<gePoint2>& line : StrokePolylines())
        for (size_t k = 1; k < line.size(); ++k)
            segments.push_back({line[k - 1], line[k]});
    std::vector<bp::segment_data<int32_t>> segs;
    for (const BenchGridSegment& s : SnapToKernelGrid(segments))
        segs.emplace_back(bp::point_data<int32_t>(s.x0, s.y0), bp::point_data<int32_t>(s.x1, s.y1));
    for (auto _ : state) {
        bp::voronoi_diagram<double> vd;
        bp::construct_voronoi(segs.begin(), segs.end(), &vd);
        benchmark::DoNotOptimize(vd.num_edges());
    }
}
BENCHMARK(BM_StrokeBandsBareBoost)->Unit(benchmark::kMillisecond)->UseRealTime();

void StrokeBands(benchmark::State& state, bool split) {
    auto group = StrokeGroup();
    size_t contours = 0;
    for (auto _ : state) {
        zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(
            BandOptions(static_cast<int>(state.range(0)), split));
        contours = r.contours ? static_cast<size_t>(r.contours->Count()) : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["contours"] = double(contours);
}

void BM_StrokeBandsWholeDiagram(benchmark::State& state) {
    StrokeBands(state, false);
}
BENCHMARK(BM_StrokeBandsWholeDiagram)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrokeBandsClustered(benchmark::State& state) {
    StrokeBands(state, true);
}
BENCHMARK(BM_StrokeBandsClustered)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrokeBandsOpenAndClosed(benchmark::State& state) {
    auto group = StrokeGroup();
    size_t contours = 0;
    for (auto _ : state) {
        zdGroupOffsetOptions o = BandOptions(static_cast<int>(state.range(0)), true);
        o.bothSides = false;
        zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetOpenAndClosed(o);
        contours = r.contours ? static_cast<size_t>(r.contours->Count()) : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_StrokeBandsOpenAndClosed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
