#pragma once
// Lua's pattern functions with their work counted, for restricted interpreters.  Lua's own
// string.find, match, gmatch and gsub run entirely in C, where no hook fires: one catastrophic
// pattern on a long text (".-.-.-.-x" on a few thousand characters) runs for hours.  These do
// what Lua 5.2's do (the patterns of the reference manual, section 6.4.1, the same results and
// error texts) and count steps as they go: one pattern item tried at one position, one byte
// run compared.  Every few thousand steps they ask the interpreter's guard (luaScriptGuard.h)
// whether the run's time is up or Cancel was pressed, and beyond luaScriptLimits::maxPatternSteps
// steps in one call they stop the run with the pattern work limit.
//
// Cost: a backtracking matcher as Lua's; the counting adds a compare per step.  Recursion of the
// matcher is limited as Lua limits it (200 levels: "pattern too complex").
struct lua_State;

// Replaces string.find, string.match, string.gmatch (and its old name string.gfind) and
// string.gsub in `L`'s string table, which is also the strings' method table.  False when that
// failed.
bool luaInstallBoundedPatterns(lua_State* L);
