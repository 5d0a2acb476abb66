#include "script/luaLentHandle.h"

#include "script/luaScriptGuard.h"

#include <algorithm>
#include <array>
#include <lua.hpp>

namespace {
// Registry key (light userdata) of the interpreter's LentState.
const char kLentStateKey = 0;

struct KnownClass {
    const std::type_info* dynamic = nullptr;
    luabind::detail::class_id staticId = 0;
    luaLentDetail::ClassOf found;
};
} // namespace

namespace luaLentDetail {
// The few classes a script walks over (a class beyond these is looked up through luabind each
// time), and the objects lent.
struct LentState {
    std::array<KnownClass, 32> known;
    int knownCount = 0;
    // The class lent last: a walk lends one class after the other.
    int lastKnown = 0;
    LentObjects lent;
    WalkRecord walks;
    // Metatables of luabind objects (luabind's instances', the lent copies, any other luabind took
    // for its own), each kept by a registry reference: a userdata with one is a luabind object.
    std::array<const void*, 8> instanceMetatables{};
    int instanceMetatableCount = 0;
    bool closed = false;
};
static_assert(alignof(LentState) <= alignof(LuaUserdataAlignment), "kept in a userdata's block");
} // namespace luaLentDetail

namespace {
using luaLentDetail::LentState;

// The interpreter closes: no object is reached from now on.
int CloseLentState(lua_State* L) {
    auto* state = static_cast<LentState*>(lua_touserdata(L, 1));
    state->lent.StopWatching();
    state->closed = true;
    if (luaScriptGuard* guard = luaScriptGuard::Of(L); guard && guard->GetLentRecord() == state)
        guard->SetLentRecord(nullptr);
    return 0;
}

// Learns the metatable on the top of the stack (popped) as a luabind object's; learnt ones are
// kept for the interpreter's life, so that no other table takes their address.
void LearnInstanceMetatable(lua_State* L, LentState& state) {
    const void* metatable = lua_topointer(L, -1);
    const auto* end = state.instanceMetatables.cbegin() + state.instanceMetatableCount;
    if (std::find(state.instanceMetatables.cbegin(), end, metatable) != end ||
        state.instanceMetatableCount == int(state.instanceMetatables.size())) {
        lua_pop(L, 1);
        return;
    }
    luaL_ref(L, LUA_REGISTRYINDEX);
    state.instanceMetatables[state.instanceMetatableCount++] = metatable;
}

const KnownClass* FindKnown(const LentState& state, const std::type_info& dynamic,
                            luabind::detail::class_id staticId) {
    for (int i = 0; i < state.knownCount; ++i)
        if (state.known[i].dynamic == &dynamic && state.known[i].staticId == staticId)
            return &state.known[i];
    return nullptr;
}

// Pushes the table of the record at stack index 1.  A lent record gets its class's table
// (luabind's instance table, read by luabind's member look-up and assignment) here, at its first
// look-up or assignment, instead of when it is pushed: most handles a walk makes are never looked
// into.
void PushRecordTable(lua_State* L, luabind::detail::object_rep* record) {
    lua_getuservalue(L, 1);
    if (!lua_isnil(L, -1) || !record)
        return;
    lua_pop(L, 1);
    record->crep()->get_table(L);
    lua_pushvalue(L, -1);
    lua_setuservalue(L, 1);
}

// The instances' member look-up, failing first for a handle whose object ended.
int LookUpLentMember(lua_State* L) {
    auto* record = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, 1));
    if (record &&
        static_cast<const luaLentDetail::LentHolder*>(record->allocate(sizeof(luaLentDetail::LentHolder)))
            ->Ended())
        return luaL_error(L, "%s", kLentObjectEndedText);
    // A member found in the handle's table that is not a property (a method, mostly) is what
    // luabind's look-up answers too; properties and the rest go through it.
    PushRecordTable(L, record);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    const lua_CFunction function = lua_tocfunction(L, -1);
    if (function ? function != &luabind::detail::property_tag : !lua_isnil(L, -1))
        return 1;
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// The instances' member assignment, on a record with its class's table.
int AssignLentMember(lua_State* L) {
    PushRecordTable(L, static_cast<luabind::detail::object_rep*>(lua_touserdata(L, 1)));
    lua_pop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// The instances' metatable without its finaliser and with a member look-up that checks the object
// first, as a registry reference.
int LentMetatableOf(lua_State* L, const luabind::detail::class_rep& cls) {
    luaLentDetail::PushCopyOfInstanceMetatable(L, cls);
    lua_pushnil(L);
    lua_setfield(L, -2, "__gc");
    lua_getfield(L, -1, "__index");
    lua_pushcclosure(L, &LookUpLentMember, 1);
    lua_setfield(L, -2, "__index");
    lua_getfield(L, -1, "__newindex");
    lua_pushcclosure(L, &AssignLentMember, 1);
    lua_setfield(L, -2, "__newindex");
    return luaL_ref(L, LUA_REGISTRYINDEX);
}
// Learns the class luabind found for a type not known yet; no lent metatable when the
// interpreter keeps no more classes.
luaLentDetail::ClassOf LearnClass(lua_State* L, LentState& state, const std::type_info& dynamic,
                                  luabind::detail::class_id staticId, luabind::detail::class_rep* cls,
                                  luabind::detail::class_id dynamicId) {
    if (const KnownClass* entry = FindKnown(state, dynamic, staticId))
        return entry->found;
    if (state.knownCount == int(state.known.size()))
        return {};
    // Classes share the instances' metatable: one lent copy serves them all.
    luaLentDetail::ClassOf found{cls, dynamicId, LUA_NOREF};
    for (int i = 0; i < state.knownCount && found.lentMetatable == LUA_NOREF; ++i)
        if (state.known[i].found.cls->metatable_ref() == cls->metatable_ref())
            found.lentMetatable = state.known[i].found.lentMetatable;
    if (found.lentMetatable == LUA_NOREF) {
        found.lentMetatable = LentMetatableOf(L, *cls);
        for (const int reference : {cls->metatable_ref(), found.lentMetatable}) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
            LearnInstanceMetatable(L, state);
        }
    }
    state.known[state.knownCount++] = {&dynamic, staticId, found};
    return found;
}

// Pushes the handle of the object lent at `place` as `staticId`, a record of `found` with the lent
// metatable: luabind's push_new_instance, with the lent metatable and without the class's table,
// which the record gets at its first look-up.
void PushHandle(lua_State* L, const LentState& state, const luaLentDetail::ClassOf& found,
                luaLentDetail::LentObjects::Place place, luabind::detail::class_id staticId) {
    using luaLentDetail::LentHolder;
    static_assert(sizeof(LentHolder) <= 32, "a lent holder must fit luabind's record buffer");
    auto* record = new (lua_newuserdata(L, sizeof(luabind::detail::object_rep)))
        luabind::detail::object_rep(nullptr, found.cls);
    lua_rawgeti(L, LUA_REGISTRYINDEX, found.lentMetatable);
    lua_setmetatable(L, -2);
    record->set_instance(new (record->allocate(sizeof(LentHolder))) LentHolder(state.lent, place, staticId));
}
} // namespace

namespace luaLentDetail {
LentObjects::Place LentObjects::LendAnew(utLifetimeWatch& watch, void* object, class_id staticId,
                                         class_id dynamicId, void* mostDerived) {
    if (++m_lastSerial == 0)
        ++m_lastSerial;
    const Slot taken{object, staticId, dynamicId, mostDerived, &watch, m_lastSerial, 0};
    uint32_t slot = m_firstFree;
    if (slot == kNoSlot) {
        // A walk lends each object once: most lendings take a new slot, written once.
        slot = uint32_t(m_slots.size());
        m_slots.push_back(taken);
    } else {
        m_firstFree = m_slots[slot].nextFree;
        m_slots[slot] = taken;
    }
    watch.Watch(*this, {slot + 1, m_lastSerial});
    return {slot, m_lastSerial};
}

void LentObjects::LifetimeEnded(uint32_t token) {
    const uint32_t slot = token - 1;
    m_slots[slot] = {};
    m_slots[slot].nextFree = m_firstFree;
    m_firstFree = slot;
}

void LentObjects::StopWatching() {
    for (const Slot& slot : m_slots)
        if (slot.serial)
            slot.watch->Unwatch(*this);
    std::vector<Slot>().swap(m_slots); // the capacity too: the collector frees the state without a destructor
    m_firstFree = kNoSlot;
}

// The state kept in the registry, made at the first call; null once the interpreter is closing.
[[gnu::noinline]] static LentState* StateInRegistry(lua_State* L, luaScriptGuard* guard) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kLentStateKey);
    auto* state = static_cast<LentState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!state) {
        state = new (lua_newuserdata(L, sizeof(LentState))) LentState;
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &CloseLentState);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kLentStateKey);
    }
    if (state->closed)
        return nullptr;
    if (guard)
        guard->SetLentRecord(state);
    return state;
}

LentState* StateOf(lua_State* L) {
    // A guarded interpreter keeps it with its guard: a walk step asks each time, and this path
    // stays free of the registry's (it saves no registers).
    luaScriptGuard* guard = luaScriptGuard::Of(L);
    if (guard && guard->GetLentRecord()) [[likely]]
        return static_cast<LentState*>(guard->GetLentRecord());
    return StateInRegistry(L, guard);
}

WalkRecord& WalkRecordOf(LentState& state) {
    return state.walks;
}

bool PushLentOfKnownClass(lua_State* L, LentState& state, const Lending& lending) {
    const KnownClass* known = &state.known[state.lastKnown];
    if (known->dynamic != lending.dynamic || known->staticId != lending.staticId) {
        known = FindKnown(state, *lending.dynamic, lending.staticId);
        if (!known)
            return false;
        state.lastKnown = int(known - state.known.data());
    }
    const ClassOf found = known->found;
    // Lent before anything allocates: a collection may run finalisers that delete objects.
    const LentObjects::Place place = state.lent.Lend(*lending.watch, lending.object, lending.staticId,
                                                     found.dynamicId, lending.mostDerived);
    PushHandle(L, state, found, place, lending.staticId);
    return true;
}

bool PushLentOfNewClass(lua_State* L, LentState& state, const Lending& lending, class_id dynamicId) {
    // Lent first here too.
    const LentObjects::Place place =
        state.lent.Lend(*lending.watch, lending.object, lending.staticId, dynamicId, lending.mostDerived);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &luabind::detail::class_map_tag);
    const auto& classes = *static_cast<const luabind::detail::class_map*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    ClassOf found;
    if (luabind::detail::class_rep* cls = classes.get(dynamicId))
        found = LearnClass(L, state, *lending.dynamic, lending.staticId, cls, dynamicId);
    if (found.lentMetatable == LUA_NOREF)
        return false;
    PushHandle(L, state, found, place, lending.staticId);
    return true;
}

luabind::detail::object_rep* InstanceAt(lua_State* L, int index, LentState& state) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    const void* metatable = lua_topointer(L, -1);
    const auto* end = state.instanceMetatables.cbegin() + state.instanceMetatableCount;
    if (std::find(state.instanceMetatables.cbegin(), end, metatable) != end) {
        lua_pop(L, 1);
        return static_cast<luabind::detail::object_rep*>(lua_touserdata(L, index));
    }
    luabind::detail::object_rep* instance = luabind::detail::get_instance(L, index);
    if (instance)
        LearnInstanceMetatable(L, state);
    else
        lua_pop(L, 1);
    return instance;
}

void BecomeLent(lua_State* L, int index) {
    index = lua_absindex(L, index);
    bool lent = false;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__gc");
        lent = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (lent)
            lua_setmetatable(L, index);
        else
            lua_pop(L, 1);
    }
    if (lent) {
        auto* from = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, -1));
        auto* record = static_cast<luabind::detail::object_rep*>(lua_touserdata(L, index));
        const LentHolder holder = *static_cast<const LentHolder*>(from->allocate(sizeof(LentHolder)));
        // Frees the released holder (not the object); the record keeps its class and fields.
        luabind::detail::class_rep* cls = record->crep();
        record->~object_rep();
        record = new (record) luabind::detail::object_rep(nullptr, cls);
        record->set_instance(new (record->allocate(sizeof(LentHolder))) LentHolder(holder));
    }
    lua_pop(L, 1);
}

void PushCopyOfInstanceMetatable(lua_State* L, const luabind::detail::class_rep& cls) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable_ref());
    const int source = lua_gettop(L);
    lua_newtable(L);
    for (lua_pushnil(L); lua_next(L, source);) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, source);
}
} // namespace luaLentDetail
