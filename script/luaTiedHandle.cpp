#include "script/luaTiedHandle.h"

#include <cstring>
#include <lua.hpp>
#include <stdexcept>

namespace {
using luabind::detail::class_id;
using luabind::detail::object_rep;

// Asked for by the member look-up: a live tied holder answers with itself, an ended one with
// nothing.
struct TiedProbe {};

class TiedHolder final : public luabind::detail::instance_holder, public utLifetimeWatcher {
public:
    // `owner` is read only for parts without a watch; then the record keeps it alive.
    TiedHolder(const luaTiedDetail::Part& part, const object_rep* owner, class_id ownerId, luaTieCheck check)
        : instance_holder(false), m_part(part), m_owner(owner), m_ownerId(ownerId), m_check(check) {
        if (m_part.watch)
            m_part.watch->Watch(*this, {1, 0});
    }
    TiedHolder(const TiedHolder&) = delete;
    TiedHolder& operator=(const TiedHolder&) = delete;
    ~TiedHolder() override {
        if (m_part.watch)
            m_part.watch->Unwatch(*this);
    }

    std::pair<void*, int> get(const luabind::detail::cast_graph& casts, class_id target) const override {
        if (m_ended)
            return {nullptr, -1};
        if (!m_part.watch) {
            // The owner's record lives while this one does (a dependency); its object may not.
            void* owner = m_owner->get_instance(m_ownerId).first;
            if (!owner || !m_check(owner, m_part.object, *m_part.type, m_memo))
                return {nullptr, -1};
        }
        if (target == luabind::detail::registered_class<TiedProbe>::id)
            return {const_cast<TiedHolder*>(this), 0};
        return casts.cast(m_part.object, m_part.staticId, target, m_part.dynamicId, m_part.mostDerived);
    }
    // Parts are never the script's to give up.
    void release() override {
        throw std::runtime_error("luabind: smart pointer does not allow ownership transfer");
    }
    void LifetimeEnded(uint32_t) override {
        m_part.watch = nullptr;
        m_ended = true;
    }

private:
    luaTiedDetail::Part m_part;
    const object_rep* m_owner;
    class_id m_ownerId;
    luaTieCheck m_check;
    mutable luaTieMemo m_memo;
    bool m_ended = false;
};

bool Ended(lua_State* L) {
    const auto* record = static_cast<const object_rep*>(lua_touserdata(L, 1));
    return record && !record->get_instance(luabind::detail::registered_class<TiedProbe>::id).first;
}

// The instances' member look-up, failing first for a handle whose part ended.  The finaliser
// asks for "__finalize" on an ended handle too: that goes through.
int LookUpTiedMember(lua_State* L) {
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!(key && std::strcmp(key, "__finalize") == 0) && Ended(L))
        return luaL_error(L, "%s", kLentObjectEndedText);
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// Registry key (light userdata) of a class's tied metatable: one byte into the class's own record,
// which lives as long as the interpreter and is no other registry entry's key.  One look-up per
// handle, not a table of tables.
const void* TiedMetatableKey(const luabind::detail::class_rep& cls) {
    return reinterpret_cast<const unsigned char*>(&cls) + 1;
}

// Pushes the instances' metatable with the checking look-up (made once per interpreter and class).
void PushTiedMetatable(lua_State* L, const luabind::detail::class_rep& cls) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, TiedMetatableKey(cls)); !lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    luaLentDetail::PushCopyOfInstanceMetatable(L, cls);
    lua_getfield(L, -1, "__index");
    lua_pushcclosure(L, &LookUpTiedMember, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, TiedMetatableKey(cls));
}
} // namespace

namespace luaTiedDetail {
void PushTied(lua_State* L, const Part& part, int ownerIndex, class_id ownerId, luaTieCheck check,
              bool keepsOwner) {
    ownerIndex = lua_absindex(L, ownerIndex);
    const object_rep* owner = luabind::detail::get_instance(L, ownerIndex);
    if (!owner || !owner->get_instance(ownerId).first) {
        lua_pushnil(L);
        return;
    }
    lua_rawgetp(L, LUA_REGISTRYINDEX, &luabind::detail::class_map_tag);
    const auto& classes = *static_cast<const luabind::detail::class_map*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    luabind::detail::class_rep* cls = classes.get(part.dynamicId);
    if (!cls)
        cls = classes.get(part.staticId);
    if (!cls) {
        lua_pushnil(L);
        return;
    }
    // luabind's push_new_instance, with the checking metatable.
    auto* record = new (lua_newuserdata(L, sizeof(object_rep))) object_rep(nullptr, cls);
    cls->get_table(L);
    lua_setuservalue(L, -2);
    PushTiedMetatable(L, *cls);
    lua_setmetatable(L, -2);
    // A watched part needs no owner: its holder never reads it, the watch ends the handle.
    const bool keeps = keepsOwner || !part.watch;
    record->set_instance(new (record->allocate(sizeof(TiedHolder)))
                             TiedHolder(part, keeps ? owner : nullptr, ownerId, check));
    if (keeps)
        record->add_dependency(L, ownerIndex);
}
} // namespace luaTiedDetail
