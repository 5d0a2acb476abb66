// Prism carving and texture clipping beside their yardsticks, each pair in one run.
//
// BM_PrismText carves 30 characters of Liberation Sans 50 mm high as prisms (90 degree V-bit 30 mm
// across, prism depth 10, pass depth 2: four level pockets and the final pass per character);
// BM_VCarveSameText V-carves the same outlines with the same bit (the baseline: one diagram and
// carving walk per character).  Goal: the prism within 2x of the V-carve.  Run both on the same
// cores: the prism spreads its levels and final passes over the threads, the V-carve its characters.
//
// BM_TextureClip clips the strokes of a 600 x 400 mm texture (10 mm strokes, 3 mm apart, 30 %
// overlap) to a disc of radius 190 mm through the program's clipping region; BM_ClipperOpenPaths
// clips the same strokes to the same disc facets as open paths with Clipper 1 at the same
// resolution (the baseline).  Goal: within 1.5x.
#include "app/document/job/AppJob.h"
#include "calc/calcGravix.h"
#include "calc/calcPrism.h"
#include "calc/calcTexture.h"
#include "geometry/mcSequencingData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zrRasterTexture.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTextureParameterData.h"
#include "machining/mcVBitTool.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utRandom.h"
#include "util/utUiHooks.h"

#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class QuietSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override {}
    int Ask(const utDiagnostic&) override { return IDYES; }
};

const QString kThirty = QStringLiteral("PrismLettersCarvedForSignsAbc1");

struct Letters {
    txtCharGroupList characters;
    bool ok = false;
};

const Letters& TextOutlines() {
    static const Letters letters = [] {
        Letters made;
        txtLogicalFont face;
        face.faceName = QStringLiteral("Liberation Sans");
        txtTtfFont font(face);
        if (font.Status() != txtFontStatus::Ok)
            return made;
        font.SetHeight(50.0);
        const txtBlock block(kThirty, font, gePoint2(10.0, 40.0), geVector2(1.0, 0.0), false);
        made.ok = block.GetCharacterOutlines(made.characters);
        return made;
    }();
    return letters;
}

mcVBitTool VBit() {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 30.0;
    data.Stepdown = 2.0;
    data.Stepover = 1.5;
    return mcVBitTool(90.0, data);
}

void SetUpJob() {
    SetAppInMM(true);
    GetAppMaterialBlock().Setup(true, 1600, 120, 20, BLC, gePoint2(0, 0), Z_TOP);
}

void BM_PrismText(benchmark::State& state) {
    SetUpJob();
    const Letters& letters = TextOutlines();
    if (!letters.ok) {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    zdContourGroup outlines;
    for (const auto& c : letters.characters)
        outlines.AppendGroup(c->Clone());
    outlines.NumberContours();
    const mcVBitTool vbit = VBit();
    mcBevelCarveParameterData record{utJobContext::Millimetres()};
    record.Name = QStringLiteral("Prism 1");
    record.CutDepth = 10.0;
    QuietSink sink;
    calcPrismRequest request;
    request.block = &GetAppMaterialBlock();
    request.cutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    int members = 0;
    for (auto _ : state) {
        calcPrismResult result = CalculateBevelCarveToolpath(outlines, request);
        members = result.toolpath ? result.toolpath->GetMemberCount() : 0;
        benchmark::DoNotOptimize(members);
    }
    state.counters["members"] = members;
}
BENCHMARK(BM_PrismText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_VCarveSameText(benchmark::State& state) {
    SetUpJob();
    const Letters& letters = TextOutlines();
    if (!letters.ok) {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    const mcVBitTool vbit = VBit();
    mcGravixParameterData record{utJobContext::Millimetres()};
    record.Name = QStringLiteral("V-Carve 1");
    record.Tolerance = 0.01;
    QuietSink sink;
    calcGravixRequest request;
    request.block = &GetAppMaterialBlock();
    request.carveCutter = calcResolveCutter(&vbit, request.job);
    request.record = &record;
    request.diagnostics = &sink;
    request.timeLimit.timeoutSeconds = 60.0;
    int members = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<zdContourGroup>> regions;
        for (const auto& c : letters.characters)
            regions.push_back(c->Clone());
        calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
        members = result.carving ? result.carving->GetMemberCount() : 0;
        benchmark::DoNotOptimize(members);
    }
    state.counters["members"] = members;
}
BENCHMARK(BM_VCarveSameText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

constexpr double kTol = 0.001;

struct TextureCase {
    std::unique_ptr<zdContourGroup> strokes;
    std::unique_ptr<zdContourGroup> disc;
};

const TextureCase& Texture() {
    static const TextureCase texture = [] {
        TextureCase made;
        mcTextureParameterData record{utJobContext::Millimetres()};
        utSRand(11);
        zrRasterTexture raster(utJobContext::Millimetres(), geBox2(gePoint2(0, 0), gePoint2(600, 400)),
                               record.Length, record.Stepover, record.Overlap, record.Angle);
        made.strokes = raster.DetachContourGroup();
        made.disc = std::make_unique<zdContourGroup>();
        made.disc->AddTail(zdContour::CreateCircle(300, 200, 190, 0.01, 0.0));
        return made;
    }();
    return texture;
}

void BM_TextureClip(benchmark::State& state) {
    const TextureCase& texture = Texture();
    int pieces = 0;
    for (auto _ : state) {
        std::unique_ptr<zdContourGroup> clipped =
            ClipTextureStrokes(*texture.strokes, *texture.disc, kTol, nullptr);
        pieces = clipped ? clipped->Count() : 0;
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["strokes"] = texture.strokes->Count();
    state.counters["pieces"] = pieces;
}
BENCHMARK(BM_TextureClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClipperOpenPaths(benchmark::State& state) {
    const TextureCase& texture = Texture();
    // The region's resolution: ten tolerances, as the program's clipping region uses.
    const double scale = 1.0 / (10.0 * kTol);
    ClipperLib::Paths strokes;
    for (const zdContour* stroke : texture.strokes->Contours()) {
        const gePoint2 a = stroke->StartPoint2D(), b = stroke->EndPoint3D().XY();
        strokes.push_back(
            {{ClipperLib::cInt(std::llround(a.x * scale)), ClipperLib::cInt(std::llround(a.y * scale))},
             {ClipperLib::cInt(std::llround(b.x * scale)), ClipperLib::cInt(std::llround(b.y * scale))}});
    }
    ClipperLib::Path disc;
    std::unique_ptr<zdContour> flat = texture.disc->GetHead()->CreatePolygonizedCopy(10.0 * kTol, 0.0);
    disc.push_back({ClipperLib::cInt(std::llround(flat->StartPoint2D().x * scale)),
                    ClipperLib::cInt(std::llround(flat->StartPoint2D().y * scale))});
    for (zdSpanPosition p = flat->GetHeadPosition(); p;) {
        const gePoint3 e = flat->GetNext(p)->EndPoint3D();
        disc.push_back(
            {ClipperLib::cInt(std::llround(e.x * scale)), ClipperLib::cInt(std::llround(e.y * scale))});
    }
    size_t pieces = 0;
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(strokes, ClipperLib::ptSubject, false);
        clipper.AddPath(disc, ClipperLib::ptClip, true);
        ClipperLib::PolyTree tree;
        clipper.Execute(ClipperLib::ctIntersection, tree);
        ClipperLib::Paths open;
        ClipperLib::OpenPathsFromPolyTree(tree, open);
        pieces = open.size();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_ClipperOpenPaths)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
