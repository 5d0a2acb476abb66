// A script's toolpath along its own contours: ExternalToolpath over a group of 1,000 closed
// polygons of 100 line spans each (100,000 spans), 2 mm deep with a 6 mm end mill, beside the
// baseline: the same mcContourGroupToolpath built in C++ from the same group, tool, depth and
// position data.  The difference is the binding layer's share (goal: under 10 % more).
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/job/AppJob.h"
#include "calc/calcDefaultPosData.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRampingData.h"
#include "machining/mcToolData.h"
#include "machining/mcToolpathDepths.h"
#include "script/TolvaneScriptInterface.h"
#include "script/document/luaDocumentSeam.h"
#include "script/luaScriptState.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <luabind/luabind.hpp>
#include <memory>

namespace external_toolpath_bench {
namespace {
// The depth of 2 lies within one stepdown of 3, so it need not be divided into several passes.
constexpr int kContours = 1000;
constexpr int kSpansPerContour = 100;
constexpr double kToolDiameterMM = 6.0;
constexpr double kStepdownMM = 3.0;
constexpr double kDepthMM = 2.0;

// The tool diameter, stepdown and depth repeat the constants above as literals. They must stay
// equal, or the two benchmarks no longer compute the same toolpath. The tool, position data and
// options are created anew in each run, and main returns whether the toolpath is free of errors.
constexpr const char* kScript =
    "function main()\n"
    "  local t = Tool('Six', Tool.END_MILL); t.ToolDia = 6; t.Stepdown = 3\n"
    "  local o = ExternalToolpathOptions(); o.StartDepth = 2\n"
    "  local e = ExternalToolpath('Bench', t, ToolpathPosData(), o, bench_group)\n"
    "  return not e:Error()\n"
    "end";

std::unique_ptr<zdContourGroup> MakeGroup() {
    auto group = std::make_unique<zdContourGroup>(true);
    for (int c = 0; c < kContours; ++c) {
        // 25 rows of 40 polygons, 50 apart. With radius 15 they cover x from 5 to 1985 and y from
        // 5 to 1235, inside the 2100 by 1300 block. Neighbours are 20 apart, which leaves room for
        // the 6 mm tool between them.
        const double cx = 20.0 + (c % 40) * 50.0, cy = 20.0 + (c / 40) * 50.0;
        auto contour = std::make_unique<zdContour>(0.01);
        for (int i = 0; i <= kSpansPerContour; ++i) {
            // The modulo brings the last point back to angle 0, so it equals the first exactly.
            // The sine of a computed full turn would not be exactly zero, and the polygon would
            // stay open by a tiny amount.
            const double a = 2.0 * M_PI * (i % kSpansPerContour) / kSpansPerContour;
            const gePoint3 p(cx + 15.0 * std::cos(a), cy + 15.0 * std::sin(a), 0.0);
            if (i == 0)
                contour->AppendPoint(p);
            else
                contour->LineTo(p);
        }
        group->AddTail(std::move(contour));
    }
    return group;
}

// Supplies the open document and the material block that toolpath creation works with. Unlike the
// constants, the block size is written out in the constructor, and it has to enclose the polygons
// of MakeGroup.
class BenchJob : public luaDocumentSeam {
public:
    BenchJob() {
        mcMaterialBlock block;
        block.Setup(true, 2100, 1300, 18, BLC, gePoint2(0, 0), Z_TOP);
        // Kept as a named local so that it lives through OnNewDocument, although nothing below
        // refers to it.
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>(&host);
        document->OnNewDocument();
    }
    TolvaneCadDoc* OpenDocument() override { return document.get(); }
    mcMaterialBlock* MaterialBlock() override { return &GetAppMaterialBlock(); }
    bool IsInMM() const override { return true; }
    bool SetClipboardText(const QString&) override { return false; }
    bool ClearClipboard() override { return false; }
    bool CreateDocumentFromTemplate() override { return false; }
    utParameterList* PostParameters() override { return nullptr; }
    void ShowToolpathPreview() override {}

    // The document holds a pointer to the host, so the host comes first and is destroyed last.
    TolvaneCadDocHost host;
    std::unique_ptr<TolvaneCadDoc> document;
};

void BM_ExternalToolpathFromScript(benchmark::State& state) {
    BenchJob job;
    const std::unique_ptr<zdContourGroup> group = MakeGroup();
    TolvaneScriptInterface scriptInterface;
    luaScriptState lua;
    if (!lua.Open() || !lua.RegisterInterface(&scriptInterface)) {
        state.SkipWithError("no script state");
        return;
    }
    luaDocumentSeam::Attach(lua.GetLuaState(), &job);
    // The script sees the group under the global name bench_group, as a pointer to const. The
    // group stays owned by this function and is declared before the Lua state, so it outlives
    // every script that uses it.
    luabind::globals(lua.GetLuaState())["bench_group"] = static_cast<const zdContourGroup*>(group.get());
    for (auto _ : state) {
        const QString result = lua.RunCommand(kScript, true);
        if (result != QString::fromLatin1(kScriptCallSucceeded)) {
            state.SkipWithError(result.toStdString().c_str());
            break;
        }
    }
    // Counts spans, 1000 * 100 = 100,000 per run, in both benchmarks, so their rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kContours * kSpansPerContour);
}

void BM_ContourGroupToolpathInCpp(benchmark::State& state) {
    // Not used by name again, but creating it sets up the document before GetAppMaterialBlock is
    // called in the loop.
    BenchJob job;
    const std::unique_ptr<zdContourGroup> group = MakeGroup();
    mcToolData data;
    data.InMM = true;
    data.ToolDia = kToolDiameterMM;
    data.Stepdown = kStepdownMM;
    // The tool, ramping and position data are made once, outside the timing, whereas the script
    // makes its own tool and position data in each run. That cost therefore counts towards the
    // binding layer's share.
    const mcEndMillTool tool(data);
    const utJobContext mm = utJobContext::Millimetres();
    const mcRampingData ramping(mm);
    const mcToolpathPosData posData = GetDefaultToolpathPosData(mm);
    for (auto _ : state) {
        mcToolpathDepths depths;
        depths.AddDepth(kDepthMM);
        // Each toolpath gets a fresh clone of the tool, so the original stays available for the
        // next pass.
        mcContourGroupToolpath toolpath(QStringLiteral("Bench"), tool.Clone(true), depths, false, false,
                                        posData, ramping, group.get(), nullptr, GetAppMaterialBlock());
        benchmark::DoNotOptimize(toolpath.IsEmpty());
    }
    state.SetItemsProcessed(state.iterations() * kContours * kSpansPerContour);
}
} // namespace

BENCHMARK(BM_ExternalToolpathFromScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourGroupToolpathInCpp)->Unit(benchmark::kMillisecond);
} // namespace external_toolpath_bench
