// Building vectors from scripts: one million Contour:LineTo calls into the program, against the
// same loop calling a plain Lua function with the same arguments (the baseline: the cost of the
// loop and of a call, without the binding layer and the contour).  Both run as scripts in one
// script state, at the contour tolerance 0.01 mm.  Also the walks over a contour's spans and a
// group's contours against a plain Lua list walk of as many elements (below), both built first.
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

// Walking a contour of 100,000 spans and a group of 100,000 contours by GetNext, against the
// same walk over a Lua list through a plain Lua function.  The vectors are built once per state.
constexpr const char* kBuildWalked = "walked = Contour(0.01); walked:AppendPoint(0, 0)\n"
                                     "for i = 1, 100000 do walked:LineTo(i * 0.001, (i % 2) * 0.5) end\n"
                                     "group = ContourGroup(true)\n"
                                     "for i = 1, 100000 do local c = Contour(0.01); c:AppendPoint(i, 0); "
                                     "c:LineTo(i, 1); group:AddTail(c) end\n";
constexpr const char* kVectorWalk = "function main()\n"
                                    "  local n, pos = 0, walked:GetHeadPosition()\n"
                                    "  while pos do local s; s, pos = walked:GetNext(pos); n = n + 1 end\n"
                                    "  pos = group:GetHeadPosition()\n"
                                    "  while pos do local c; c, pos = group:GetNext(pos); n = n + 1 end\n"
                                    "  return n == 200000\n"
                                    "end";
constexpr const char* kBuildList = "for i = 1, 200000 do list = {value = i, next = list} end\n";
constexpr const char* kPlainLuaWalk = "function main()\n"
                                      "  local function GetNext(node) return node.value, node.next end\n"
                                      "  local n, pos = 0, list\n"
                                      "  while pos do local o; o, pos = GetNext(pos); n = n + 1 end\n"
                                      "  return n == 200000\n"
                                      "end";

// `setup` (may be null) runs once before the timed runs.
void RunScript(benchmark::State& state, const char* script, int itemsPerRun = 1000000,
               const char* setup = nullptr) {
    TolvaneScriptInterface scriptInterface;
    luaScriptState lua;
    if (!lua.Open() || !lua.RegisterInterface(&scriptInterface)) {
        state.SkipWithError("no script state");
        return;
    }
    // No wall-clock limits: a loaded machine or an instruction counter must not cut a run short.
    luaScriptLimits limits = lua.GetLimits();
    limits.maxRunMilliseconds = 0;
    limits.maxInterpreterMilliseconds = 0;
    lua.SetLimits(limits);
    if (setup && lua.RunCommand(setup, false) != QString::fromLatin1(kScriptCallSucceeded)) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state) {
        const QString result = lua.RunCommand(script, true);
        if (result != QString::fromLatin1(kScriptCallSucceeded)) {
            state.SkipWithError(result.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * itemsPerRun);
}

void BM_MillionLineTo(benchmark::State& state) {
    RunScript(state, kLineTo);
}
void BM_MillionPlainLuaCalls(benchmark::State& state) {
    RunScript(state, kPlainLua);
}
void BM_WalkSpansAndContours(benchmark::State& state) {
    RunScript(state, kVectorWalk, 200000, kBuildWalked);
}
void BM_WalkPlainLuaList(benchmark::State& state) {
    RunScript(state, kPlainLuaWalk, 200000, kBuildList);
}
} // namespace

BENCHMARK(BM_MillionLineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionPlainLuaCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkSpansAndContours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkPlainLuaList)->Unit(benchmark::kMillisecond);
