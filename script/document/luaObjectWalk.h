#pragma once
// Walks over lists of drawing objects (a layer's, a script's list, the selection) from scripts.
// A position is the object's address, looked up before use: a stale or foreign one finds
// nothing.  The positions walks handed out last are remembered per interpreter with their list's
// generation, so a walk over an unchanged list takes one step per object instead of a search,
// also while other walks (of the same list or another) go on between its steps.
#include "cad/gxCadObjectList.h"
#include "script/luaBindingPolicy.h"
#include "script/luaLentHandle.h"
#include "script/luaPosition.h"

#include <luabind/exception_handler.hpp>
#include <typeinfo>

struct lua_State;

// The list position of `position`; none for nil, a stale or a foreign one.
gxCadObjectPosition luaFindInWalk(lua_State* L, const gxCadObjectList& list, const luaPosition* position);

// The position of the list's head (or tail), where a walk starts; nil for an empty list.
luaPosition* luaWalkStart(lua_State* L, const gxCadObjectList& list, bool atHead);

// The object at `position` and the position after (or before) it; nil, nil when `position` finds
// nothing.  The object is lent: the list keeps it.  `state`: the interpreter's
// (luaLentDetail::StateOf), when the caller holds it already.
luaResults<luaLent<gxCadObject>, luaPosition*> luaWalkStep(lua_State* L, const gxCadObjectList& list,
                                                           const luaPosition* position, bool forward,
                                                           luaLentDetail::LentState* state = nullptr);

// A walk calls its step once per object, and luabind's overload resolution and argument matching
// cost more than the step itself.  A step method `(self, position) -> object, position` of a
// registered class gets a C function in front that takes the common call (the object and a
// position or nil) itself and hands every other call to the bound method, so other forms and
// their errors stay as they were.  False when the class or method is not there.
bool luaPutStepInFront(lua_State* L, const std::type_info& cls, const char* name, lua_CFunction step);
// From inside such a step: the bound method's results for the arguments the step was given.
int luaCallBoundStep(lua_State* L);

// The step in front of a walk over `ListOf(self)`.
template <class Self, const gxCadObjectList& (*ListOf)(const Self&), bool forward>
int luaFrontStep(lua_State* L) {
    const int positionType = lua_gettop(L) == 2 ? lua_type(L, 2) : LUA_TNONE;
    if (positionType != LUA_TLIGHTUSERDATA && positionType != LUA_TNIL)
        return luaCallBoundStep(L);
    luaLentDetail::LentState* state = luaLentDetail::StateOf(L);
    luabind::detail::object_rep* self = state ? luaLentDetail::InstanceAt(L, 1, *state) : nullptr;
    void* object = self ? self->get_instance(luabind::detail::registered_class<Self>::id).first : nullptr;
    if (!object)
        return luaCallBoundStep(L);
    const auto* position = static_cast<const luaPosition*>(lua_touserdata(L, 2));
    bool failed = false;
    try {
        const auto results =
            luaWalkStep(L, ListOf(*static_cast<const Self*>(object)), position, forward, state);
        luabind::default_converter<std::remove_const_t<decltype(results)>>().apply(L, results);
    } catch (...) {
        // The script error luabind makes of it, raised once nothing of C++ is left to destroy.
        luabind::detail::handle_exception_aux(L);
        failed = true;
    }
    return failed ? lua_error(L) : 2;
}
