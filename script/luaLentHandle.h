#pragma once
// What the program only lends to a script (the document's layers, the objects on a layer or in a
// list, the selection's objects) goes to it as a lent handle: a luabind object of the object's
// class whose record needs no finaliser.  luabind's own handle for a raw pointer outgrows the
// record's buffer and frees it from a finaliser, and a finaliser per handle (run a collection
// later, through luabind's member look-up) cost a walk over the document about 40 % of each step.  A lent
// handle holds the pointer in the record itself, so the collector frees it like a table; its metatable is the
// instances' metatable without `__gc`.
//
// The handle behaves as luabind's lent one did: the same members and casts, equal to another
// handle of the object where that was, and no ownership to give up (adopting it fails as before).
// It reaches the object as long as the program keeps it, as before.  Not for results bound with a
// dependency policy (only a finaliser releases what the record then holds), nor for classes with
// luabind wrappers (their objects go back to the script as the script's own value).
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/instance_holder.hpp>
#include <luabind/detail/make_instance.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/luabind.hpp>

#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

// A result the program lends: pushed as a lent handle, nil for null.
template <class T> struct luaLent { T* object = nullptr; };

namespace luaLentDetail {
// A borrowed pointer, small enough for the record's own buffer.
template <class T> class LentHolder final : public luabind::detail::instance_holder {
    static_assert(std::is_polymorphic_v<T>, "the dynamic address comes from the object");

public:
    LentHolder(T* object, luabind::detail::class_id dynamicId)
        : instance_holder(false), m_object(object), m_dynamicId(dynamicId) {}

    std::pair<void*, int> get(const luabind::detail::cast_graph& casts,
                              luabind::detail::class_id target) const override {
        if (target == luabind::detail::registered_class<T*>::id)
            return {const_cast<T**>(&m_object), 0};
        return casts.cast(m_object, luabind::detail::registered_class<T>::id, target, m_dynamicId,
                          dynamic_cast<const void*>(m_object));
    }
    // luabind's holder of a raw pointer refuses the same way.
    void release() override {
        throw std::runtime_error("luabind: smart pointer does not allow ownership transfer");
    }

private:
    T* m_object;
    luabind::detail::class_id m_dynamicId;
};

struct ClassOf {
    luabind::detail::class_rep* cls = nullptr;
    luabind::detail::class_id dynamicId = 0;
    int lentMetatable = LUA_NOREF; // a registry reference
};
// What the interpreter learnt of dynamic type `dynamic` seen through static class `staticId`; no
// class when it learnt nothing yet.
ClassOf FindClass(lua_State* L, const std::type_info& dynamic, luabind::detail::class_id staticId);
// Learns the class luabind found for a type FindClass did not know; no lent metatable when the
// interpreter keeps no more classes.
ClassOf LearnClass(lua_State* L, const std::type_info& dynamic, luabind::detail::class_id staticId,
                   luabind::detail::class_rep* cls, luabind::detail::class_id dynamicId);
// Pushes a record of `found` with the lent metatable; the caller places the holder.
luabind::detail::object_rep* PushRecord(lua_State* L, const ClassOf& found);
} // namespace luaLentDetail

// Pushes `object` as a lent handle (nil for null).
template <class T> void luaPushLent(lua_State* L, T* object) {
    using luaLentDetail::LentHolder;
    static_assert(sizeof(LentHolder<T>) <= 32, "a lent holder must fit luabind's record buffer");
    if (!object) {
        lua_pushnil(L);
        return;
    }
    const luabind::detail::class_id staticId = luabind::detail::registered_class<T>::id;
    const std::type_info& dynamic = typeid(*object);
    luaLentDetail::ClassOf found = luaLentDetail::FindClass(L, dynamic, staticId);
    if (!found.cls) {
        const auto byLuabind = luabind::detail::get_dynamic_class(L, object);
        lua_rawgetp(L, LUA_REGISTRYINDEX, &luabind::detail::class_map_tag);
        const auto& classes = *static_cast<const luabind::detail::class_map*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (luabind::detail::class_rep* cls = classes.get(byLuabind.first))
            found = luaLentDetail::LearnClass(L, dynamic, staticId, cls, byLuabind.first);
        if (found.lentMetatable == LUA_NOREF) {
            // A type registered only through a base, or one class too many: luabind's handle.
            luabind::detail::make_instance(L, object);
            return;
        }
    }
    luabind::detail::object_rep* record = luaLentDetail::PushRecord(L, found);
    void* storage = record->allocate(sizeof(LentHolder<T>));
    record->set_instance(new (storage) LentHolder<T>(object, found.dynamicId));
}

namespace luabind {
template <class T> struct default_converter<luaLent<T>> {
    typedef boost::mpl::false_ is_native;
    int consumed_args() const { return 1; }
    void apply(lua_State* L, const luaLent<T>& lent) { luaPushLent(L, lent.object); }
};
template <class T> struct default_converter<const luaLent<T>&> : default_converter<luaLent<T>> {};
} // namespace luabind
