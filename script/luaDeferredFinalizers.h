#pragma once
// The finalisers scripts give their objects run under the run's limits, not inside the garbage
// collector.  Lua runs every finaliser with the hooks off, so neither a deadline nor Cancel
// reaches one: a finaliser that never ends would hang the program.  That holds for the __gc of
// a script's own metatable and for luabind's objects (of `class 'X'` in a script, and of the
// program's classes), which call their `__finalize` method from theirs.  An object the collector
// frees while such a finaliser is found for it (for luabind's, a `__finalize` in the object or
// its class, looked up as luabind does) is kept in a queue instead, and the script state runs
// the queue at the end of each run, where the hook stops a finaliser like any other code.
// Objects without one are freed by the collector as before.  Objects the interpreter still holds
// when it closes, and those queued behind a failed or stopped finaliser, are freed without their
// finaliser.
struct lua_State;

// Queues the finalisers of the program's classes registered so far and of every class the
// scripts make with `class`.  False when that failed.
bool luaDeferScriptFinalizers(lua_State* L);

// The same for the finalisers (__gc) scripts put in metatables through setmetatable and
// debug.setmetatable: the function the metatable holds then is queued and run at the end of the
// run.  (A finaliser put into a metatable after it was set is not covered.)  False when that
// failed.
bool luaDeferLuaFinalizers(lua_State* L);

// Moves the next queued object onto the stack; false (nothing pushed) when none waits.
bool luaTakeQueuedFinalizer(lua_State* L);

// Runs the finaliser of the object on top of the stack in a protected call with the message
// handler at `messageHandler` (an absolute index; 0: none) and frees the object, which is popped.
// Answers the status of the call; on failure its error value is left on the stack (the object is
// freed all the same).
int luaRunQueuedFinalizer(lua_State* L, int messageHandler);

// Frees the object on top of the stack without its finaliser and pops it.
void luaFreeWithoutFinalizer(lua_State* L);

// Before the interpreter closes: frees the queued objects, and every object the closing frees
// from now on, without finalisers.
void luaDropFinalizersForClose(lua_State* L);
