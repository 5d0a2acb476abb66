#pragma once
// What scripts know as POSITION: an opaque position in a program list.  A list's iteration
// methods hand scripts their own position handle cast to this type and cast it back when a
// script passes it in; scripts can neither create nor look into one.  A null position is nil.
//
// A position travels as a light userdata, not as an object of the class POSITION: a walk then
// makes no new script object per step, and two positions compare equal when they stand on the
// same element.  The specialisation below is visible wherever luaPosition is.
#include <luabind/luabind.hpp>

struct luaPosition {};

namespace luabind {
template <> struct default_converter<const luaPosition*> {
    typedef boost::mpl::true_ is_native;
    int consumed_args() const { return 1; }
    template <class Tag> int match(lua_State* L, Tag, int index) {
        const int type = lua_type(L, index);
        return type == LUA_TLIGHTUSERDATA || type == LUA_TNIL ? 0 : -1;
    }
    template <class Tag> const luaPosition* apply(lua_State* L, Tag, int index) {
        return static_cast<const luaPosition*>(lua_touserdata(L, index));
    }
    template <class Tag> void converter_postcall(lua_State*, Tag, int) {}
    void apply(lua_State* L, const luaPosition* position) {
        if (position)
            lua_pushlightuserdata(L, const_cast<luaPosition*>(position));
        else
            lua_pushnil(L);
    }
};
template <> struct default_converter<luaPosition*> : default_converter<const luaPosition*> {
    template <class Tag> luaPosition* apply(lua_State* L, Tag, int index) {
        return static_cast<luaPosition*>(lua_touserdata(L, index));
    }
    void apply(lua_State* L, const luaPosition* position) {
        default_converter<const luaPosition*>::apply(L, position);
    }
};
} // namespace luabind
