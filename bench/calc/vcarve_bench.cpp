// V-bit carving of a 50-character line of text (DejaVu Sans, TrueType outlines with their curves,
// 20 mm high), character by character: each character its own diagram, the diagrams and carving
// walks spread over the threads.  A 90 degree V-bit 12 mm across, no flat bottom.
//   BM_VCarveText/1, /4, /0: the time of one calculation (outlines to the composite toolpath with
//     its moves) on 1 thread, 4 and all.  Goal: under 100 ms on one quiet core.  Baseline: this
//     benchmark built with the kernel on Boost.Polygon's stock builder, run interleaved with it.
//   BM_LetterDiagrams/0, /1: the part of that calculation the builder's arithmetic decides, in one
//     binary: the fifty characters' diagrams from the same segments (outlines flattened at the
//     carving's 0.01 mm, each character on the kernel's 2^30 grid), on one thread, by
//     Boost.Polygon's stock builder (/0, the baseline) and by the kernel's builder (/1: its exact
//     integer and its double-double circles of segments).
#include "app/document/job/AppJob.h"
#include "calc/calcGravix.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcVBitTool.h"
#include "offset/zdVoronoiTraits.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class SilentSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
    int Ask(const utDiagnostic&) override { return IDOK; }
};

// Fifty characters, all with ink.
const QString kText = QStringLiteral("GravixCarvesSignsQuickBrownFoxJumpsOverTheLazyDog1");

void BM_VCarveText(benchmark::State& state) {
    SetAppInMM(true);
    GetAppMaterialBlock().Setup(true, 1200, 100, 20, BLC, gePoint2(0, 0), Z_TOP);
    txtLogicalFont face;
    face.faceName = QStringLiteral("DejaVu Sans");
    txtTtfFont font(face);
    if (font.Status() != txtFontStatus::Ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    font.SetHeight(20.0);
    const txtBlock block(kText, font, gePoint2(10.0, 40.0), geVector2(1.0, 0.0), false);
    txtCharGroupList characters;
    if (!block.GetCharacterOutlines(characters)) {
        state.SkipWithError("no outlines");
        return;
    }
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 12.0;
    data.Stepdown = 20.0;
    data.Stepover = 1.2;
    const mcVBitTool vbit(90.0, data);
    mcGravixParameterData record{utJobContext::Millimetres()};
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    SilentSink sink;
    calcGravixRequest request;
    request.block = &GetAppMaterialBlock();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    request.threads = int(state.range(0));
    request.timeLimit.timeoutSeconds = 60.0;
    int members = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<zdContourGroup>> regions;
        for (const auto& c : characters)
            regions.push_back(c->Clone());
        calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
        members = result.carving ? result.carving->GetMemberCount() : 0;
        benchmark::DoNotOptimize(members);
    }
    state.counters["characters"] = double(characters.size());
    state.counters["members"] = members;
}
BENCHMARK(BM_VCarveText)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace bp = boost::polygon;
using GridSegments = std::vector<bp::segment_data<int32_t>>;

// Each character's outlines flattened as the carving feeds them, shifted and scaled onto the grid
// as the kernel puts them.
std::vector<GridSegments> LetterSegments(benchmark::State& state) {
    SetAppInMM(true);
    txtLogicalFont face;
    face.faceName = QStringLiteral("DejaVu Sans");
    txtTtfFont font(face);
    if (font.Status() != txtFontStatus::Ok) {
        state.SkipWithError("DejaVu Sans is not installed");
        return {};
    }
    font.SetHeight(20.0);
    const txtBlock block(kText, font, gePoint2(10.0, 40.0), geVector2(1.0, 0.0), false);
    txtCharGroupList characters;
    if (!block.GetCharacterOutlines(characters)) {
        state.SkipWithError("no outlines");
        return {};
    }
    constexpr double kFeedTolerance = 0.01;
    constexpr double kGridCells = 1073741824.0;
    std::vector<GridSegments> letters;
    for (const auto& c : characters) {
        std::vector<std::vector<gePoint2>> rings;
        double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
        zdContourPosition pos = c->GetHeadPosition();
        while (pos) {
            const zdContour* contour = c->GetNext(pos);
            std::vector<gePoint2> ring;
            if (!contour || contour->GetPolygon(ring, kFeedTolerance) < 3)
                continue;
            for (const gePoint2& p : ring) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
            rings.push_back(std::move(ring));
        }
        const double scale = kGridCells / std::max(maxX - minX, maxY - minY);
        const auto grid = [&](const gePoint2& p) {
            return bp::point_data<int32_t>(int32_t(std::llround((p.x - minX) * scale)),
                                           int32_t(std::llround((p.y - minY) * scale)));
        };
        GridSegments segments;
        for (const auto& ring : rings)
            for (size_t i = 0; i < ring.size(); ++i) {
                const auto a = grid(ring[i]), b = grid(ring[(i + 1) % ring.size()]);
                if (a != b)
                    segments.emplace_back(a, b);
            }
        letters.push_back(std::move(segments));
    }
    return letters;
}

template <class Builder> size_t BuildDiagrams(const std::vector<GridSegments>& letters) {
    size_t vertices = 0;
    for (const GridSegments& segments : letters) {
        bp::voronoi_diagram<double> diagram;
        Builder builder;
        bp::insert(segments.begin(), segments.end(), &builder);
        builder.construct(&diagram);
        vertices += diagram.num_vertices();
    }
    return vertices;
}

void BM_LetterDiagrams(benchmark::State& state) {
    const std::vector<GridSegments> letters = LetterSegments(state);
    size_t segments = 0;
    for (const GridSegments& l : letters)
        segments += l.size();
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = state.range(0) == 0 ? BuildDiagrams<bp::default_voronoi_builder>(letters)
                                       : BuildDiagrams<zdVoronoiExact::Builder>(letters);
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["segments"] = double(segments);
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_LetterDiagrams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
