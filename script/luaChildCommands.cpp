#include "script/luaChildCommands.h"

#include "script/luaScriptGuard.h"
#include "util/utChildProcess.h"

#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <lua.hpp>

namespace {

constexpr char kShell[] = "/bin/sh";
// How long one wait for the child lasts before the run's limits are looked at again.
constexpr int kChildPollMs = 50;

struct CommandResult {
    bool started = false;
    bool crashed = false;
    int code = -1; // the exit code, or the signal when crashed
};

// Runs `command` to its end or the run's stop; what it writes goes to `output` (the program's own
// output when null).  No Lua error may be raised here: C++ objects are alive.
CommandResult RunCommand(lua_State* L, const char* command, const QString& output) {
    luaScriptGuard* guard = luaScriptGuard::Of(L);
    CommandResult result;
    utChildProcess child;
    QProcess& process = child.Process();
    process.setStandardInputFile(QProcess::nullDevice());
    if (output.isEmpty())
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    else
        process.setStandardOutputFile(output);
    if (!child.Start(QString::fromLatin1(kShell), {QStringLiteral("-c"), QString::fromUtf8(command)}))
        return result;
    result.started = true;
    while (child.IsRunning() && !(guard && guard->PollFromC(L) != luaScriptStop::None))
        process.waitForFinished(kChildPollMs);
    const utConsoleEnd end = child.WaitForEnd(0);
    result.crashed = end != utConsoleEnd::Finished;
    result.code = end == utConsoleEnd::TimedOut ? SIGKILL : process.exitCode();
    return result;
}

void RaiseStopIfDue(lua_State* L) {
    if (luaScriptGuard* guard = luaScriptGuard::Of(L))
        guard->CheckFromC(L);
}

int Execute(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    const char* command = luaL_checkstring(L, 1);
    const CommandResult result = RunCommand(L, command, QString());
    RaiseStopIfDue(L);
    if (!result.started) {
        lua_pushnil(L);
        lua_pushliteral(L, "exit");
        lua_pushinteger(L, 127);
        return 3;
    }
    if (!result.crashed && result.code == 0)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    if (result.crashed)
        lua_pushliteral(L, "signal");
    else
        lua_pushliteral(L, "exit");
    lua_pushinteger(L, result.code);
    return 3;
}

int Popen(lua_State* L) {
    const char* command = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    if (mode[0] != 'r')
        return luaL_error(L, "io.popen: writing to a command is not available");
    lua_settop(L, 2);
    bool started = false;
    {
        QTemporaryFile output;
        if (output.open()) {
            output.setAutoRemove(false);
            const QByteArray name = output.fileName().toLocal8Bit();
            lua_pushlstring(L, name.constData(), size_t(name.size())); // 3: the output's path
            output.close();
            started = RunCommand(L, command, output.fileName()).started;
        }
    }
    // Only Lua's own values from here on, so that a stop may be raised.
    const char* path = lua_tostring(L, 3);
    if (!started) {
        if (path)
            std::remove(path);
        RaiseStopIfDue(L);
        lua_pushnil(L);
        lua_pushfstring(L, "%s: cannot be run", command);
        return 2;
    }
    lua_getfield(L, lua_upvalueindex(1), "open");
    lua_pushvalue(L, 3);
    lua_pushliteral(L, "r");
    lua_call(L, 2, 2);
    // The open file stays readable; its name goes at once.
    std::remove(path);
    RaiseStopIfDue(L);
    return 2;
}

} // namespace

bool luaReplaceChildCommands(lua_State* L) {
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, &Execute);
        lua_setfield(L, -2, "execute");
    }
    lua_pop(L, 1);
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1); // the io table, for its open
        lua_pushcclosure(L, &Popen, 1);
        lua_setfield(L, -2, "popen");
    }
    lua_pop(L, 1);
    return true;
}
