// Ten inward offsets of a line of 50 letter-like outlines made of arcs and lines (O, D and C
// shapes with holes): the Voronoi offset creator, which keeps true arcs, against Clipper's
// ClipperOffset with round joins at the same arc tolerance on the facetted outline.  The creator's
// time splits into the diagram (BM_DiagramOnly) and the ten walks over it (BM_WalksOnly).
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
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
        zdVoronoiDiagram diagram(outline.get(), true, true, true, true, true, false, nullptr);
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

// Clipper wants outer boundaries anticlockwise and holes clockwise; in this outline a hole is a
// contour whose box lies inside another's (touching on one side, as the D's counter does).
void OrientForClipper(ClipperLib::Paths& paths) {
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
    for (size_t i = 0; i < paths.size(); ++i) {
        bool hole = false;
        for (size_t j = 0; j < paths.size() && !hole; ++j)
            hole = j != i && boxes[j].left < boxes[i].left && boxes[j].right >= boxes[i].right &&
                   boxes[j].top < boxes[i].top && boxes[j].bottom > boxes[i].bottom;
        if (ClipperLib::Orientation(paths[i]) == hole)
            ClipperLib::ReversePath(paths[i]);
    }
}

// Clipper's input is the outline flattened at `flattening`: the offsets' arc tolerance, or the
// chord sagitta the Voronoi kernel itself works with (the same outline both sides see).
void ClipperOffsets(benchmark::State& state, double flattening) {
    auto outline = TextOutline();
    size_t contours = 0, vertices = 0;
    for (auto _ : state) {
        ClipperLib::Paths paths;
        for (const zdContour* c : outline->Contours()) {
            std::vector<gePoint2> pts;
            const int n = c->GetPolygon(pts, flattening);
            ClipperLib::Path path;
            for (int i = 0; i < n; ++i)
                path.emplace_back(ClipperLib::cInt(std::llround(pts[i].x * kClipperScale)),
                                  ClipperLib::cInt(std::llround(pts[i].y * kClipperScale)));
            paths.push_back(std::move(path));
        }
        OrientForClipper(paths);
        ClipperLib::ClipperOffset offset(2.0, kTolerance * kClipperScale);
        offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        contours = vertices = 0;
        for (int k = 0; k < kOffsets; ++k) {
            ClipperLib::Paths solution;
            offset.Execute(solution, -(kFirst + k * kStep) * kClipperScale);
            contours += solution.size();
            for (const auto& p : solution)
                vertices += p.size();
            benchmark::DoNotOptimize(solution);
        }
    }
    state.counters["contours"] = double(contours);
    state.counters["vertices"] = double(vertices);
}

void BM_ClipperOffsets(benchmark::State& state) {
    ClipperOffsets(state, kTolerance);
}
BENCHMARK(BM_ClipperOffsets)->Unit(benchmark::kMillisecond);

void BM_ClipperOffsetsOnKernelChords(benchmark::State& state) {
    ClipperOffsets(state, kKernelChordSagitta);
}
BENCHMARK(BM_ClipperOffsetsOnKernelChords)->Unit(benchmark::kMillisecond);

// The floor under the creator's time: Boost.Polygon's bare construction of the chords the kernel
// feeds it, on a grid as fine as the kernel's.
void BM_BareBoostOnKernelChords(benchmark::State& state) {
    namespace bp = boost::polygon;
    auto outline = TextOutline();
    const geBox2 box = outline->BoundingBox2D();
    const double scale = 67108864.0 / std::max(box.max.x - box.min.x, box.max.y - box.min.y);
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
        zdVoronoiDiagram diagram(outline.get(), true, true, true, true, true, false, nullptr);
        benchmark::DoNotOptimize(diagram.GetMaxRadius());
    }
}
BENCHMARK(BM_DiagramOnly)->Unit(benchmark::kMillisecond);
} // namespace

namespace {
void BM_WalksOnly(benchmark::State& state) {
    auto outline = TextOutline();
    zdVoronoiDiagram diagram(outline.get(), true, true, true, true, true, false, nullptr);
    for (auto _ : state) {
        zdOffsetCreator creator(true, kTolerance);
        for (int k = 0; k < kOffsets; ++k)
            benchmark::DoNotOptimize(creator.CreateOffset(kFirst + k * kStep, false, &diagram));
    }
}
BENCHMARK(BM_WalksOnly)->Unit(benchmark::kMillisecond);
} // namespace
