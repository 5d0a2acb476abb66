#pragma once
// The library functions that build one large string in a single C call, with the size checked
// before they allocate and the clock read while they copy.  Lua's own string.rep, table.concat
// and string.format run entirely in C, where no hook fires: one call can build hundreds of
// megabytes and run for seconds past a deadline or after Cancel.  These do what Lua 5.2's do
// (same results and error texts) but first add up the size of what they will build and stop the
// run with the memory limit when it would not fit under the interpreter's cap
// (luaScriptGuard::CheckRoomFromC), and while they copy they ask the guard every few megabytes
// whether the run's time is up or Cancel was pressed.  Concatenation with `..` and the results
// of the pattern functions grow through the allocator, which refuses beyond the cap.
//
// Cost: string.rep copies by doubling (a few memcpy calls), table.concat reads its items twice.
struct lua_State;

// Replaces string.rep, string.format and table.concat in `L` (the string table is also the
// strings' method table).  False when that failed.
bool luaInstallBoundedStrings(lua_State* L);
