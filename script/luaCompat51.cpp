/*
 * Defines its functions by compiling and running one Lua chunk in the given state. The chunk first
 * takes the library functions it needs into locals, so a script that later replaces those globals
 * does not disturb getfenv and setfenv. Both resolve their argument through target and then search
 * for _ENV with envUpvalue. Level 0 goes to the registry's globals slot instead: setfenv(0, t)
 * swaps the table there, while functions already loaded keep their old _ENV. The debug, table,
 * math and string libraries must be open beforehand, or the chunk fails.
 */
#include "script/luaCompat51.h"

#include <lua.hpp>

namespace {
// A function's environment is its _ENV upvalue.  Setting it gives the function an upvalue of
// its own, so that other functions sharing the old one keep their environment, as in 5.1.
constexpr char kCompatSource[] = R"lua(
local debug, error, type, select, rawlen, pairs = debug, error, type, select, rawlen, pairs
local getinfo, getupvalue, upvaluejoin, getregistry =
    debug.getinfo, debug.getupvalue, debug.upvaluejoin, debug.getregistry
local globalsIndex = 2 -- LUA_RIDX_GLOBALS

local function envUpvalue(f)
    local i = 1
    while true do
        local name = getupvalue(f, i)
        if name == "_ENV" then return i end
        if name == nil then return nil end
        i = i + 1
    end
end

-- The function a getfenv/setfenv argument stands for; nil for level 0 (the global environment).
local function target(f, fname)
    if f == nil then f = 1 end
    if type(f) == "function" then return f end
    if type(f) ~= "number" then
        error("bad argument #1 to '" .. fname .. "' (number expected, got " .. type(f) .. ")", 3)
    end
    if f < 0 then error("bad argument #1 to '" .. fname .. "' (level must be non-negative)", 3) end
    if f == 0 then return nil end
    local info = getinfo(f + 2, "f") -- skip this function and getfenv/setfenv
    if info == nil then error("bad argument #1 to '" .. fname .. "' (invalid level)", 3) end
    return info.func
end

function getfenv(f)
    local fn = target(f, "getfenv")
    if fn == nil then return getregistry()[globalsIndex] end
    local i = envUpvalue(fn)
    if i == nil then return getregistry()[globalsIndex] end
    return select(2, getupvalue(fn, i))
end

function setfenv(f, t)
    if type(t) ~= "table" then
        error("bad argument #2 to 'setfenv' (table expected, got " .. type(t) .. ")", 2)
    end
    local fn = target(f, "setfenv")
    if fn == nil then
        getregistry()[globalsIndex] = t
        return
    end
    local i = envUpvalue(fn)
    if i == nil then
        if getinfo(fn, "S").what == "C" then
            error("'setfenv' cannot change environment of given object", 2)
        end
        return fn
    end
    upvaluejoin(fn, i, function() return t end, 1)
    return fn
end

function table.getn(t)
    if type(t) ~= "table" then
        error("bad argument #1 to 'getn' (table expected, got " .. type(t) .. ")", 2)
    end
    return rawlen(t)
end

function table.foreach(t, f)
    for k, v in pairs(t) do
        local r = f(k, v)
        if r ~= nil then return r end
    end
end

function table.foreachi(t, f)
    for i = 1, rawlen(t) do
        local r = f(i, t[i])
        if r ~= nil then return r end
    end
end

math.mod = math.fmod
string.gfind = string.gmatch
)lua";
} // namespace

bool luaOpenCompat51(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    // The size leaves out the literal's terminating zero, and mode "t" accepts source text only.
    // The chunk runs only when it compiled; an error partway through gives false but leaves the
    // functions defined before it in place.
    bool ok = luaL_loadbufferx(L, kCompatSource, sizeof kCompatSource - 1, "=compat51", "t") == LUA_OK &&
              lua_pcall(L, 0, 0, 0) == LUA_OK;
    // A failed load or call leaves its error message on the stack; going back to the old top drops
    // it, so the caller's stack is the same either way.
    lua_settop(L, top);
    return ok;
}
