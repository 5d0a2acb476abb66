#pragma once
// The finalisers of script classes run under the run's limits, not inside the garbage collector.
// Lua runs every finaliser with the hooks off, and luabind's objects (of `class 'X'` in a script,
// and of the program's classes) call their `__finalize` method from theirs: one that never ends
// would hang the program beyond every limit.  In a restricted interpreter, an object the
// collector frees while a `__finalize` is found for it (in the object or its class, looked up as
// luabind does) is kept in a queue instead, and the script state runs the queue at the end of
// each run, where the hook stops a finaliser like any other code.  Objects without one are freed
// by the collector as before.  Objects the interpreter still holds when it closes, and those
// queued behind a failed or stopped finaliser, are freed without their `__finalize`.
struct lua_State;

// Queues the finalisers of the program's classes registered so far and of every class the
// scripts make with `class`.  False when that failed.
bool luaDeferScriptFinalizers(lua_State* L);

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
