#pragma once
// The restricted library set of scripts that come with downloaded files (the SCRIPT sections of
// post-processor definitions and toolpath templates, and the script files run beside them), which
// run when the user merely saves or applies them.  Such a script only produces output through the
// program's own functions: it cannot open, remove or rename files (no io library at all), start
// programs, read the environment, load native libraries, read other Lua files as code, load
// precompiled chunks, end the program, or reach the debug library (which could undo the rest).
// The string, table, math and coroutine libraries and os.time, os.clock, os.date and
// os.difftime stay.
struct lua_State;

// Removes the io library, os.execute, os.exit, os.remove, os.rename, os.tmpname, os.getenv,
// package.loadlib, package.searchpath, dofile, loadfile, the file searchers of require and the
// debug library (apart from debug.traceback); load and loadstring take source text only in
// every interpreter (luaSourceOnlyLoaders.h).  Lua runs finalisers with the hooks off, beyond
// every limit: setmetatable refuses metatables with a finaliser (__gc) and getmetatable refuses
// the metatable of an object that has one; the finalisers of script classes (`__finalize`) run
// after each run under its limits as in every interpreter (luaDeferredFinalizers.h).  False when
// that failed.
bool luaRestrictLibraries(lua_State* L);
