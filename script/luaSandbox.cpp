#include "script/luaSandbox.h"

#include <initializer_list>
#include <lua.hpp>

namespace {
// setmetatable refusing finalisers: Lua runs a __gc metamethod with the hooks off, so one that
// never ends could not be stopped.  The original function is the upvalue.
int SetMetatableWithoutFinaliser(lua_State* L) {
    if (lua_istable(L, 2)) {
        lua_getfield(L, 2, "__gc");
        if (!lua_isnil(L, -1))
            return luaL_error(L, "finalisers (__gc) are not available to this script");
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// getmetatable refusing the metatable of an object with a finaliser that does not hide it itself
// (luabind's do): a script could replace the finaliser Lua already counts on.  The original
// function is the upvalue.
int GetMetatableWithoutFinaliser(lua_State* L) {
    luaL_checkany(L, 1);
    if (lua_getmetatable(L, 1)) {
        lua_pushliteral(L, "__metatable");
        lua_rawget(L, -2);
        const bool hidden = !lua_isnil(L, -1);
        lua_pop(L, 1);
        lua_pushliteral(L, "__gc");
        lua_rawget(L, -2);
        if (!hidden && !lua_isnil(L, -1))
            return luaL_error(L,
                              "the metatable of an object with a finaliser is not available to this script");
        lua_pop(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void ClearField(lua_State* L, const char* table, const char* field) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

// Replaces a global function by `wrapper`, which gets the original as its upvalue.
void WrapGlobal(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getglobal(L, name);
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, wrapper, 1);
        lua_setglobal(L, name);
    } else {
        lua_pop(L, 1);
    }
}

// Keeps only the first searcher of require (package.preload).
void KeepPreloadSearcherOnly(lua_State* L, const char* field) {
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, field);
        if (lua_istable(L, -1))
            for (int i = int(lua_rawlen(L, -1)); i > 1; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

int Restrict(lua_State* L) {
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    // A definition's script only produces output, through the program's own functions: it
    // reaches no file, program, environment or process.
    for (const char* field : {"execute", "exit", "remove", "rename", "tmpname", "getenv"})
        ClearField(L, "os", field);
    lua_pushnil(L);
    lua_setglobal(L, "io");
    // searchpath would tell whether any path exists.
    for (const char* field : {"loadlib", "searchpath"})
        ClearField(L, "package", field);
    KeepPreloadSearcherOnly(L, "searchers");
    KeepPreloadSearcherOnly(L, "loaders");
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "");
        lua_setfield(L, -2, "path");
        lua_pushliteral(L, "");
        lua_setfield(L, -2, "cpath");
    }
    lua_pop(L, 1);

    WrapGlobal(L, "setmetatable", &SetMetatableWithoutFinaliser);
    WrapGlobal(L, "getmetatable", &GetMetatableWithoutFinaliser);

    // A fresh debug table with the traceback alone, for the global and for require.
    lua_getglobal(L, "debug");
    lua_newtable(L);
    if (lua_istable(L, -2)) {
        lua_getfield(L, -2, "traceback");
        lua_setfield(L, -2, "traceback");
    }
    lua_pushvalue(L, -1);
    lua_setglobal(L, "debug");
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "debug");
        lua_pushnil(L);
        lua_setfield(L, -2, "io");
    }
    return 0;
}
} // namespace

bool luaRestrictLibraries(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &Restrict);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}
