// Walking drawing objects from scripts: GetNext over a layer of 100,000 contour objects, and over
// the selection of all of them, against the same walk over a Lua list of 100,000 tables through a
// plain Lua function (the baseline: the loop and a call per step without the binding layer).  The document is
// a headless one with a host that does nothing, reached through a seam as the application's.
#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "machining/mcMaterialBlock.h"
#include "script/TolvaneScriptInterface.h"
#include "script/document/luaDocumentSeam.h"
#include "script/luaScriptState.h"

#include <benchmark/benchmark.h>

namespace {
// The scripts below repeat this count as the literal 100000, so both have to change together.
constexpr int kObjects = 100000;

// The layer is looked up inside main, so each run includes that lookup. GetNext returns the object
// and the following position, and the loop ends when the position is nil. The final comparison
// tells whether every object was visited.
constexpr const char* kLayerWalk = "function main()\n"
                                   "  local l = CadDocument().LayerManager:FindLayerWithName('Walk')\n"
                                   "  local n, pos = 0, l:GetHeadPosition()\n"
                                   "  while pos do local o; o, pos = l:GetNext(pos); n = n + 1 end\n"
                                   "  return n == 100000\n"
                                   "end";
constexpr const char* kSelectionWalk = "function main()\n"
                                       "  local s = CadDocument().Selection\n"
                                       "  local n, pos = 0, s:GetHeadPosition()\n"
                                       "  while pos do local o; o, pos = s:GetNext(pos); n = n + 1 end\n"
                                       "  return n == 100000\n"
                                       "end";
// The list is a global that stays in the Lua state, so the guard builds it on the first call only
// and later calls just walk it. Each table is put in front of the previous one, so the walk starts
// at value 100000 and ends at 1.
constexpr const char* kPlainLuaWalk = "function main()\n"
                                      "  if not list then\n"
                                      "    for i = 1, 100000 do list = {value = i, next = list} end\n"
                                      "  end\n"
                                      "  local function GetNext(node) return node.value, node.next end\n"
                                      "  local n, pos = 0, list\n"
                                      "  while pos do local o; o, pos = GetNext(pos); n = n + 1 end\n"
                                      "  return n == 100000\n"
                                      "end";

// Stands in for the application: it owns one document filled with circles and answers scripts'
// requests for it. The clipboard, template, post and preview requests do nothing and report false
// or null.
class BenchSeam : public luaDocumentSeam {
public:
    explicit BenchSeam(bool selectAll) {
        mcMaterialBlock block;
        block.Setup(true, 4000, 4000, 18, BLC, gePoint2(0, 0), Z_TOP);
        // Not passed to anything below, but it has to be a named local so that it is still alive
        // when OnNewDocument runs.
        NewDocumentRequest pending(QString(), block);
        document = std::make_unique<TolvaneCadDoc>(&host);
        document->OnNewDocument();
        // The name must match the one in kLayerWalk. The result is used unchecked, so this call
        // has to yield a layer in a new document.
        gxCadLayer* layer = document->GetLayerManager()->GetLayerWithName(QStringLiteral("Walk"));
        for (int i = 0; i < kObjects; ++i) {
            // Lays the circles out in 250 rows of 400, 10 apart. Object 401 lands at (10, 10): 401
            // % 400 * 10 and 401 / 400 * 10, both in integer arithmetic.
            auto* object = new gxCadContour(zdContour::CreateCircle(i % 400 * 10, i / 400 * 10, 4, 0.01, 0));
            layer->AddObject(object, false);
            if (selectAll)
                document->GetSelectionList()->Add(object, true, true);
        }
        // Called once after the last addition, not once per object.
        if (selectAll)
            document->GetSelectionList()->GroupSelectionFinished();
    }
    TolvaneCadDoc* OpenDocument() override { return document.get(); }
    mcMaterialBlock* MaterialBlock() override { return &GetAppMaterialBlock(); }
    bool IsInMM() const override { return true; }
    bool SetClipboardText(const QString&) override { return false; }
    bool ClearClipboard() override { return false; }
    bool CreateDocumentFromTemplate() override { return false; }
    utParameterList* PostParameters() override { return nullptr; }
    void ShowToolpathPreview() override {}

    // Declared before the document, which holds a pointer to it, so that it is destroyed after the
    // document.
    TolvaneCadDocHost host;
    std::unique_ptr<TolvaneCadDoc> document;
};

void RunWalk(benchmark::State& state, const char* script, bool selectAll = false) {
    // Declared ahead of the Lua state, which is given its address, so the seam outlives the state.
    // Filling the document here also keeps that work outside the timed loop.
    BenchSeam seam(selectAll);
    TolvaneScriptInterface scriptInterface;
    luaScriptState lua;
    if (!lua.Open() || !lua.RegisterInterface(&scriptInterface)) {
        state.SkipWithError("no script state");
        return;
    }
    // No wall-clock limits: a loaded machine or an instruction counter must not cut a run short.
    luaScriptLimits limits = lua.GetLimits();
    // Only these two fields change; the limits are read first and written back whole, so the
    // others keep their values.
    limits.maxRunMilliseconds = 0;
    limits.maxInterpreterMilliseconds = 0;
    lua.SetLimits(limits);
    luaDocumentSeam::Attach(lua.GetLuaState(), &seam);
    for (auto _ : state) {
        const QString result = lua.RunCommand(script, true);
        // On failure the returned string is itself the message to report. Leaving by break, not
        // return, still reaches the Close below.
        if (result != QString::fromLatin1(kScriptCallSucceeded)) {
            state.SkipWithError(result.toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    lua.Close();
}

void BM_WalkHundredThousandObjects(benchmark::State& state) {
    RunWalk(state, kLayerWalk);
}
void BM_WalkSelectionOfHundredThousandObjects(benchmark::State& state) {
    RunWalk(state, kSelectionWalk, true);
}
void BM_WalkHundredThousandLuaTables(benchmark::State& state) {
    RunWalk(state, kPlainLuaWalk);
}
} // namespace

BENCHMARK(BM_WalkHundredThousandObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkSelectionOfHundredThousandObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkHundredThousandLuaTables)->Unit(benchmark::kMillisecond);
