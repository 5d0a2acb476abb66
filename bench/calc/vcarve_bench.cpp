// V-bit carving of a 50-character line of text (DejaVu Sans, TrueType outlines with their curves,
// 20 mm high), character by character: each character its own diagram, the diagrams and carving
// walks spread over the threads.  A 90 degree V-bit 12 mm across, no flat bottom.  The time of one
// calculation (outlines to the composite toolpath with its moves) for 1 thread and for all.
#include "app/document/job/AppJob.h"
#include "calc/calcGravix.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcVBitTool.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(BM_VCarveText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
