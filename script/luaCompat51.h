#pragma once
// Lua 5.1 functions that the engine's Lua 5.2 lacks, so that scripts written for 5.1 keep
// working: setfenv, getfenv, table.getn, table.foreach, table.foreachi, math.mod, string.gfind.
// (unpack, loadstring, module, table.maxn and math.log10 come with Lua 5.2's own compatibility.)
struct lua_State;

// Defines them in the state's global table; false when that failed.
bool luaOpenCompat51(lua_State* L);
