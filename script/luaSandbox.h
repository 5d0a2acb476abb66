#pragma once
// The restricted library set of scripts that come with downloaded files (the SCRIPT sections of
// post-processor definitions and toolpath templates), which run when the user merely saves or
// applies them.  Such a script cannot start programs, load native libraries, read other Lua
// files as code, load precompiled chunks, end the program, or reach the debug library (which
// could undo the rest).  Everything else of the standard libraries stays.
struct lua_State;

// Removes os.execute, os.exit, io.popen, package.loadlib, dofile, loadfile, the file searchers
// of require and the debug library (apart from debug.traceback), and limits load and loadstring
// to source text.  False when that failed.
bool luaRestrictLibraries(lua_State* L);
