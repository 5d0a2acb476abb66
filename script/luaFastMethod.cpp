/*
 * Swaps a method in a luabind class table for a closure that holds the original, and calls that
 * original on request.
 */
#include "script/luaFastMethod.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

bool luaPutInFront(lua_State* L, const std::type_info& cls, const char* name, lua_CFunction fast) {
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    luabind::detail::class_rep* rep = registry ? registry->find_class(luabind::type_id(cls)) : nullptr;
    if (!rep)
        return false;
    rep->get_table(L);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    // Pops the bound function into upvalue 1, the place luaCallBoundMethod reads it from.
    lua_pushcclosure(L, fast, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return true;
}

int luaCallBoundMethod(lua_State* L) {
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    // lua_call wants the function below its arguments; afterwards only the results are on the
    // stack.
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}
