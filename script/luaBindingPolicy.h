#pragma once
// Our own rules for what luabind's policies get wrong, shared by the binding modules.
//
// Several results: luabind's out_value fails for native types and passes null pointers where a
// script gives nil.  A bound function that answers more than one value returns luaResults
// instead; every value is pushed in order (a null pointer as nil), so `local s, pos =
// c:GetNext(pos)` works.
//
// Ownership: luabind's adopt of an argument the script does not own silently does nothing, and
// the program then deletes what another object still holds.  A binding that takes something
// over asks luaScriptOwns first and refuses (false or nil) what the script does not own; it then
// moves the contents and leaves the script's object empty rather than taking the object itself,
// so the script's reference never dangles.
#include "script/luaLentHandle.h"

#include <luabind/adopt_policy.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/luabind.hpp>

#include <memory>
#include <tuple>
#include <utility>

template <class... T> struct luaResults { std::tuple<T...> values; };

template <class... T> luaResults<T...> luaMakeResults(T... values) {
    return {std::tuple<T...>(std::move(values)...)};
}

namespace luabind {
template <class... T> struct default_converter<luaResults<T...>> {
    typedef boost::mpl::false_ is_native;
    int consumed_args() const { return 1; }
    void apply(lua_State* L, const luaResults<T...>& results) {
        std::apply([L](const auto&... value) { (PushOne(L, value), ...); }, results.values);
    }

private:
    template <class V> static void PushOne(lua_State* L, const V& value) {
        if constexpr (std::is_pointer_v<V>) {
            if (!value) {
                lua_pushnil(L);
                return;
            }
        }
        // Pushed straight onto the stack: a luabind::object would take and free a registry
        // reference for every value.
        default_converter<V>().apply(L, value);
    }
};
template <class... T>
struct default_converter<const luaResults<T...>&> : default_converter<luaResults<T...>> {};
} // namespace luabind

namespace luaBindingDetail {
// `object` is the most derived address (dynamic_cast<const void*>).
template <class Concrete> bool HolderOwns(luabind::detail::object_rep* rep, const void* object) {
    const std::pair<void*, int> held =
        rep->get_instance(luabind::detail::registered_class<std::unique_ptr<Concrete>>::id);
    if (!held.first)
        return false;
    const auto* owner = static_cast<const std::unique_ptr<Concrete>*>(held.first);
    return owner->get() && dynamic_cast<const void*>(owner->get()) == object;
}
// The stack index of a script value among the call's arguments that owns `object`, or 0.
template <class... Concrete, class T> int OwningIndex(lua_State* L, const T* object) {
    if (!L || !object)
        return 0;
    const void* address = dynamic_cast<const void*>(object);
    const int top = lua_gettop(L);
    for (int index = 1; index <= top; ++index) {
        luabind::detail::object_rep* rep = luabind::detail::get_instance(L, index);
        if (rep && (HolderOwns<Concrete>(rep, address) || ...))
            return index;
    }
    return 0;
}
} // namespace luaBindingDetail

// Whether a script object among the call's arguments owns `object` (a script-made value, or one
// the program handed over as adopted), as one of the concrete classes listed.  Objects the
// program only lends (a drawing object's contour, a span of a contour) are not owned.
template <class... Concrete, class T> bool luaScriptOwns(lua_State* L, const T* object) {
    return luaBindingDetail::OwningIndex<Concrete...>(L, object) != 0;
}

// Hands an object the script owns to the program: the script's value becomes a lent handle of
// it, reaching it for as long as the program keeps it and failing once the program deleted it.
// False, nothing changed, when the script does not own it.
template <class... Concrete, class T> bool luaTakeFromScript(lua_State* L, const T* object) {
    const int index = luaBindingDetail::OwningIndex<Concrete...>(L, object);
    if (!index)
        return false;
    luabind::detail::get_instance(L, index)->release();
    luaPushLent(L, const_cast<T*>(object));
    luaLentDetail::BecomeLent(L, index);
    return true;
}

// An object handed to the script either adopted (the script's own from then on) or lent (the
// program keeps it); nil for null.  For results whose owner depends on the list they came from.
template <class T> struct luaHandOut {
    T* object = nullptr;
    bool adopted = false;
};

namespace luabind {
template <class T> struct default_converter<luaHandOut<T>> {
    typedef boost::mpl::false_ is_native;
    int consumed_args() const { return 1; }
    void apply(lua_State* L, const luaHandOut<T>& handOut) {
        if (!handOut.object)
            lua_pushnil(L);
        else if (handOut.adopted)
            luabind::detail::make_instance(L, std::unique_ptr<T>(handOut.object));
        else
            luaPushLent(L, handOut.object);
    }
};
} // namespace luabind
