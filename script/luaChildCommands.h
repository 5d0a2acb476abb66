#pragma once
// os.execute and io.popen of an interpreter with the full libraries (a gadget's script): the
// command runs under /bin/sh as a child of its own (util/utChildProcess.h), polled for the run's
// time limit and Cancel (luaScriptGuard.h); a stop kills it with everything it started, and it
// ends with the program like every other child.  The standard versions would block in system()
// or pclose() where no limit can reach them, and leave the command running when the program is
// killed.
//
// os.execute(command) answers as Lua's own does: true or nil, "exit" or "signal", and the code;
// with no command, true (a shell is there).  io.popen(command [, "r"]) runs the command to its
// end and gives a file to read what it wrote; writing to a command ("w") is refused with an
// error, as nothing could bound it.
struct lua_State;

// Replaces os.execute and io.popen (where the libraries are open) in `L`; false when that failed.
bool luaReplaceChildCommands(lua_State* L);
