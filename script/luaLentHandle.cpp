#include "script/luaLentHandle.h"

#include <array>
#include <lua.hpp>

namespace {
// Registry key (light userdata) of the interpreter's class table below.
const char kLentClassesKey = 0;

struct KnownClass {
    const std::type_info* dynamic = nullptr;
    luabind::detail::class_id staticId = 0;
    luaLentDetail::ClassOf found;
};
// The few classes a script walks over; a class beyond these is looked up through luabind each time.
struct KnownClasses {
    std::array<KnownClass, 32> known;
    int count = 0;
};
static_assert(std::is_trivially_destructible_v<KnownClasses>, "freed by the collector without a finaliser");

KnownClasses* Known(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kLentClassesKey);
    auto* known = static_cast<KnownClasses*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return known;
}
KnownClasses& MakeKnown(lua_State* L) {
    if (KnownClasses* known = Known(L))
        return *known;
    auto* known = new (lua_newuserdata(L, sizeof(KnownClasses))) KnownClasses;
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kLentClassesKey);
    return *known;
}
const KnownClass* FindKnown(const KnownClasses& known, const std::type_info& dynamic,
                            luabind::detail::class_id staticId) {
    for (int i = 0; i < known.count; ++i)
        if (known.known[i].dynamic == &dynamic && known.known[i].staticId == staticId)
            return &known.known[i];
    return nullptr;
}

// The instances' metatable without its finaliser, as a registry reference.
int LentMetatableOf(lua_State* L, const luabind::detail::class_rep& cls) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable_ref());
    const int source = lua_gettop(L);
    lua_newtable(L);
    for (lua_pushnil(L); lua_next(L, source);) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushnil(L);
    lua_setfield(L, -2, "__gc");
    const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return reference;
}
} // namespace

namespace luaLentDetail {
ClassOf FindClass(lua_State* L, const std::type_info& dynamic, luabind::detail::class_id staticId) {
    const KnownClasses* known = Known(L);
    const KnownClass* entry = known ? FindKnown(*known, dynamic, staticId) : nullptr;
    return entry ? entry->found : ClassOf{};
}

ClassOf LearnClass(lua_State* L, const std::type_info& dynamic, luabind::detail::class_id staticId,
                   luabind::detail::class_rep* cls, luabind::detail::class_id dynamicId) {
    KnownClasses& known = MakeKnown(L);
    if (const KnownClass* entry = FindKnown(known, dynamic, staticId))
        return entry->found;
    if (known.count == int(known.known.size()))
        return {};
    // Classes share the instances' metatable: one lent copy serves them all.
    ClassOf found{cls, dynamicId, LUA_NOREF};
    for (int i = 0; i < known.count && found.lentMetatable == LUA_NOREF; ++i)
        if (known.known[i].found.cls->metatable_ref() == cls->metatable_ref())
            found.lentMetatable = known.known[i].found.lentMetatable;
    if (found.lentMetatable == LUA_NOREF)
        found.lentMetatable = LentMetatableOf(L, *cls);
    known.known[known.count++] = {&dynamic, staticId, found};
    return found;
}

luabind::detail::object_rep* PushRecord(lua_State* L, const ClassOf& found) {
    // luabind's push_new_instance, with the lent metatable.
    auto* record = new (lua_newuserdata(L, sizeof(luabind::detail::object_rep)))
        luabind::detail::object_rep(nullptr, found.cls);
    found.cls->get_table(L);
    lua_setuservalue(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, found.lentMetatable);
    lua_setmetatable(L, -2);
    return record;
}
} // namespace luaLentDetail
