// Building vectors from scripts: one million Contour:LineTo calls into the program, against the
// same loop calling a plain Lua function with the same arguments (the baseline: the cost of the
// loop and of a call, without the binding layer and the contour).  Both run as scripts in one
// script state, at the contour tolerance 0.01 mm.
#include "script/TolvaneScriptInterface.h"
#include "script/luaScriptState.h"

#include <benchmark/benchmark.h>

namespace {
constexpr const char* kLineTo = "function main()\n"
                                "  local c = Contour(0.01)\n"
                                "  c:AppendPoint(0, 0)\n"
                                "  for i = 1, 1000000 do c:LineTo(i * 0.001, (i % 2) * 0.5) end\n"
                                "  return c.Count == 1000000\n"
                                "end";
constexpr const char* kPlainLua =
    "function main()\n"
    "  local c = {n = 0}\n"
    "  local function LineTo(t, x, y) t.n = t.n + 1; t.x = x; t.y = y; return true end\n"
    "  for i = 1, 1000000 do LineTo(c, i * 0.001, (i % 2) * 0.5) end\n"
    "  return c.n == 1000000\n"
    "end";

void RunScript(benchmark::State& state, const char* script) {
    TolvaneScriptInterface scriptInterface;
    luaScriptState lua;
    if (!lua.Open() || !lua.RegisterInterface(&scriptInterface)) {
        state.SkipWithError("no script state");
        return;
    }
    for (auto _ : state) {
        const QString result = lua.RunCommand(script, true);
        if (result != QString::fromLatin1(kScriptCallSucceeded)) {
            state.SkipWithError(result.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_MillionLineTo(benchmark::State& state) {
    RunScript(state, kLineTo);
}
void BM_MillionPlainLuaCalls(benchmark::State& state) {
    RunScript(state, kPlainLua);
}
} // namespace

BENCHMARK(BM_MillionLineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionPlainLuaCalls)->Unit(benchmark::kMillisecond);
