#include "script/luaSourceOnlyLoaders.h"

#include <lua.hpp>

namespace {
constexpr const char* kSourceTextMode = "t";
// Argument positions of the mode: load(chunk, name, mode, env), loadfile(name, mode, env).
constexpr int kLoadModeArgument = 3;
constexpr int kLoadFileModeArgument = 2;
// require's searchers: 1 package.preload, 2 Lua files, 3 and 4 native libraries.
constexpr int kLuaFileSearcher = 2;

// The wrapped loader with its mode argument forced to "t": the original is upvalue 1, the mode's
// argument position upvalue 2.
int CallInSourceTextMode(lua_State* L) {
    const int modeArgument = int(lua_tointeger(L, lua_upvalueindex(2)));
    if (lua_gettop(L) < modeArgument)
        lua_settop(L, modeArgument);
    lua_pushstring(L, kSourceTextMode);
    lua_replace(L, modeArgument);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// dofile as Lua's, loading source text only (no file name: the standard input).
int DoSourceFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name, kSourceTextMode) != LUA_OK)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// require's searcher of Lua files as Lua's, loading source text only: the package table is
// upvalue 1, package.searchpath as it was upvalue 2.
int SearchSourceFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (!lua_isstring(L, -1))
        return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2))
        return 1; // searchpath's message of the paths tried
    lua_pop(L, 1);
    const char* file = lua_tostring(L, -1);
    if (luaL_loadfilex(L, file, kSourceTextMode) != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                          lua_tostring(L, -1));
    lua_pushvalue(L, -2);
    return 2;
}

void ForceSourceTextMode(lua_State* L, const char* global, int modeArgument) {
    lua_getglobal(L, global);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, modeArgument);
    lua_pushcclosure(L, &CallInSourceTextMode, 2);
    lua_setglobal(L, global);
}

// The package table is at -2, package.searchpath at -1.
void ReplaceLuaFileSearcher(lua_State* L, const char* field) {
    lua_getfield(L, -2, field);
    if (lua_istable(L, -1) && lua_rawlen(L, -1) >= size_t(kLuaFileSearcher)) {
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_pushcclosure(L, &SearchSourceFile, 2);
        lua_rawseti(L, -2, kLuaFileSearcher);
    }
    lua_pop(L, 1);
}

int AcceptSourceTextOnly(lua_State* L) {
    ForceSourceTextMode(L, "load", kLoadModeArgument);
    ForceSourceTextMode(L, "loadstring", kLoadModeArgument);
    ForceSourceTextMode(L, "loadfile", kLoadFileModeArgument);
    lua_getglobal(L, "dofile");
    const bool hasDofile = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (hasDofile) {
        lua_pushcfunction(L, &DoSourceFile);
        lua_setglobal(L, "dofile");
    }
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "searchpath");
        if (!lua_isfunction(L, -1))
            return luaL_error(L, "package.searchpath is missing");
        ReplaceLuaFileSearcher(L, "searchers");
        ReplaceLuaFileSearcher(L, "loaders");
    }
    return 0;
}
} // namespace

bool luaAcceptSourceTextOnly(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &AcceptSourceTextOnly);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}
