#pragma once
// A bound method called once per element of a long walk (a list's GetNext) pays luabind's
// overload resolution and argument matching on every call, several times the step itself.  Such
// a method gets a plain Lua function in front: it takes the one common form of call itself and
// hands every other call to the bound method, so that other forms and their errors stay as they
// were.
#include "script/luaBindingPolicy.h"
#include "script/luaPosition.h"

#include <cstdio>
#include <luabind/luabind.hpp>
#include <tuple>
#include <type_traits>
#include <typeinfo>

// Puts `fast` in front of the bound method `name` of the registered class `cls`; `fast` reaches
// the bound method through luaCallBoundMethod.  False when the class or method is not there.
bool luaPutInFront(lua_State* L, const std::type_info& cls, const char* name, lua_CFunction fast);
// From inside `fast`: calls the bound method with the arguments `fast` was given and returns its
// results.  Nothing of C++ that needs destroying may be alive in `fast` when it is called (a
// script error unwinds past it).
int luaCallBoundMethod(lua_State* L);

// The object of class T (or derived) at stack `index`, or null.
template <class T> T* luaInstanceAt(lua_State* L, int index) {
    luabind::default_converter<T&> converter;
    if (converter.match(L, luabind::detail::by_reference<T>(), index) < 0)
        return nullptr;
    return &converter.apply(L, luabind::detail::by_reference<T>(), index);
}

// In front of a list's step `(self, position) -> object, position`: a call with the list and a
// position (or nil) goes straight to `step`.
template <class Self, auto step> int luaFastStep(lua_State* L) {
    const int positionType = lua_gettop(L) == 2 ? lua_type(L, 2) : LUA_TNONE;
    if (positionType != LUA_TLIGHTUSERDATA && positionType != LUA_TNIL)
        return luaCallBoundMethod(L);
    Self* self = luaInstanceAt<Self>(L, 1);
    if (!self)
        return luaCallBoundMethod(L);
    // A C++ exception becomes the script error luabind makes of it, raised once nothing of
    // C++ is left to destroy.
    char text[256] = "c++ exception";
    try {
        const auto results = step(*self, static_cast<const luaPosition*>(lua_touserdata(L, 2)));
        luabind::default_converter<std::remove_const_t<decltype(results)>>().apply(L, results);
        return int(std::tuple_size_v<decltype(results.values)>);
    } catch (const std::exception& error) {
        std::snprintf(text, sizeof text, "%s", error.what());
    } catch (...) {
    }
    lua_pushstring(L, text);
    return lua_error(L);
}
