#pragma once
// What the program only lends to a script (the document's layer manager and layers, the objects
// on a layer or in a list, the selection's objects) goes to it as a lent handle: a luabind object
// of the object's class whose record needs no finaliser.  luabind's own handle for a raw pointer
// outgrows the record's buffer and frees it from a finaliser, and a finaliser per handle (run a
// collection later, through luabind's member look-up) cost a walk over the document about 40 % of
// each step.  A lent handle keeps its place in the interpreter's table of lent objects in the
// record itself, so the collector frees it like a table; its metatable is the instances' metatable
// without `__gc`, and the record gets its class's table at its first look-up or assignment.
//
// Lifetime: a lent object tells the interpreter when it ends (utLifetimeWatch), and its place in
// the table is emptied.  A handle of an object that ended fails every use with a script error
// instead of reaching freed memory; a serial per lending tells a new object lent at the same
// place or address from the one the handle was made for.
//
// The handle behaves as luabind's lent one did: the same members and casts, equal to another
// handle of the object where that was, and no ownership to give up (adopting it fails as before).
// Not for results bound with a dependency policy (only a finaliser releases what the record then
// holds), nor for classes with luabind wrappers (their objects go back to the script as the
// script's own value).
#include "util/utLifetimeWatch.h"

#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/instance_holder.hpp>
#include <luabind/detail/make_instance.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/luabind.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace luaLentDetail {
struct LentState;
}

// A result the program lends: pushed as a lent handle, nil for null.  `state`, when the caller
// already looked it up (luaLentDetail::StateOf), saves the push its own look-up.
template <class T> struct luaLent {
    T* object = nullptr;
    luaLentDetail::LentState* state = nullptr;
};

// The script error of a member looked up on a handle whose object ended.
inline constexpr const char* kLentObjectEndedText = "the object this handle reached was deleted";

namespace luaLentDetail {
using luabind::detail::class_id;

// The objects one interpreter lent that are still alive, one slot each.
class LentObjects final : public utLifetimeWatcher {
public:
    struct Slot {
        void* object = nullptr; // as the class it was first lent as
        class_id staticId = 0;
        class_id dynamicId = 0;
        void* mostDerived = nullptr;
        utLifetimeWatch* watch = nullptr;
        uint32_t serial = 0; // 0: a free slot
        uint32_t nextFree = 0;
    };
    struct Place {
        uint32_t slot = 0;
        uint32_t serial = 0;
    };

    LentObjects() = default;
    LentObjects(const LentObjects&) = delete;
    LentObjects& operator=(const LentObjects&) = delete;
    ~LentObjects() { StopWatching(); }

    // The place of an object (as `staticId`), lent from now on if it was not yet.
    Place Lend(utLifetimeWatch& watch, void* object, class_id staticId, class_id dynamicId,
               void* mostDerived) {
        // The serial rides on the object's own ticket: a walk reads no slot of the table.
        if (const utLifetimeTicket ticket = watch.TicketOf(*this); ticket.token)
            return {ticket.token - 1, ticket.tag};
        return LendAnew(watch, object, staticId, dynamicId, mostDerived);
    }
    // The slot of a place while its object lives; null once it ended.
    const Slot* Find(Place place) const {
        if (place.slot >= m_slots.size() || m_slots[place.slot].serial != place.serial)
            return nullptr;
        return &m_slots[place.slot];
    }
    void LifetimeEnded(uint32_t token) override;
    // Forgets every object (the interpreter closes): no handle reaches one from now on.
    void StopWatching();

private:
    Place LendAnew(utLifetimeWatch& watch, void* object, class_id staticId, class_id dynamicId,
                   void* mostDerived);

    static constexpr uint32_t kNoSlot = UINT32_MAX;
    std::vector<Slot> m_slots;
    uint32_t m_firstFree = kNoSlot;
    uint32_t m_lastSerial = 0;
};

// A borrowed object, reached through its interpreter's table: small enough for the record's own
// buffer.
class LentHolder final : public luabind::detail::instance_holder {
public:
    LentHolder(const LentObjects& lent, LentObjects::Place place, class_id staticId)
        : instance_holder(false), m_slot(place.slot), m_lent(&lent), m_serial(place.serial),
          m_staticId(uint32_t(staticId)) {}

    std::pair<void*, int> get(const luabind::detail::cast_graph& casts, class_id target) const override {
        // Not an exception: luabind asks from C code too (comparisons).  A member looked up on the
        // handle fails with kLentObjectEndedText before this; an argument finds no overload.
        const LentObjects::Slot* slot = m_lent->Find({m_slot, m_serial});
        if (!slot)
            return {nullptr, -1};
        if (slot->staticId == m_staticId) {
            // The handle's own class, as luabind's cast answers it, without the call.
            if (target == m_staticId)
                return {slot->object, 0};
            return casts.cast(slot->object, m_staticId, target, slot->dynamicId, slot->mostDerived);
        }
        // Lent as another class of the object before: first to this handle's class.
        void* object =
            casts.cast(slot->mostDerived, slot->dynamicId, m_staticId, slot->dynamicId, slot->mostDerived)
                .first;
        return casts.cast(object, m_staticId, target, slot->dynamicId, slot->mostDerived);
    }
    bool Ended() const { return !m_lent->Find({m_slot, m_serial}); }
    // luabind's holder of a raw pointer refuses the same way.
    void release() override {
        throw std::runtime_error("luabind: smart pointer does not allow ownership transfer");
    }

private:
    uint32_t m_slot;
    const LentObjects* m_lent;
    uint32_t m_serial;
    uint32_t m_staticId;
};

struct ClassOf {
    luabind::detail::class_rep* cls = nullptr;
    class_id dynamicId = 0;
    int lentMetatable = LUA_NOREF; // a registry reference
};
// What the interpreter keeps for lent handles; null once it closes.
LentState* StateOf(lua_State* L);
// Room kept beside the lent objects for the walks' record (script/document), so that a step
// reaches both through one registry look-up.  Never destroyed: only for trivially destructible
// records, made by the first user (`made` false until then).  Aligned as Lua aligns a userdata's
// block (for a double, a pointer or a long: 8 bytes here, not std::max_align_t's 16), since the
// record lives in one.
union LuaUserdataAlignment {
    double number;
    void* pointer;
    long integer;
};
struct WalkRecord {
    static constexpr std::size_t kBytes = 384;
    alignas(LuaUserdataAlignment) unsigned char bytes[kBytes];
    bool made = false;
};
WalkRecord& WalkRecordOf(LentState& state);
// An object to lend: its address as its static class and what its dynamic type gives.
struct Lending {
    void* object = nullptr;
    class_id staticId = 0;
    const std::type_info* dynamic = nullptr;
    void* mostDerived = nullptr;
    utLifetimeWatch* watch = nullptr;
};
// Lends the object and pushes its handle when the interpreter learnt its dynamic type seen
// through its static class already: every lending but the first of a type, in one call (a walk
// makes one per step).  False, nothing lent or pushed, for a type not learnt yet.
bool PushLentOfKnownClass(lua_State* L, LentState& state, const Lending& lending);
// The first lending of a type (`dynamicId`: luabind's id of its dynamic class): lends the object,
// learns the class luabind found for the type and pushes the handle.  False, nothing pushed, when
// no lent metatable serves it (a type registered only through a base, or one class too many).
bool PushLentOfNewClass(lua_State* L, LentState& state, const Lending& lending, class_id dynamicId);
// The luabind object at stack `index` (a lent handle or luabind's own), or null: what luabind's
// get_instance answers, mostly from the instance metatables the interpreter learnt (and learns).
luabind::detail::object_rep* InstanceAt(lua_State* L, int index, LentState& state);
// Makes the script's record at `index` (whose object it just gave up) the lent handle on the top
// of the stack, which is popped.  Nothing changes when the top is no lent handle (a closing
// interpreter's nil, luabind's own handle of a class it keeps no lent metatable for).
void BecomeLent(lua_State* L, int index);
// Pushes a copy of the class's instance metatable, to change the copy's look-ups.
void PushCopyOfInstanceMetatable(lua_State* L, const luabind::detail::class_rep& cls);
} // namespace luaLentDetail

// Pushes `object` as a lent handle (nil for null, and once the interpreter is closing).  `state`:
// the interpreter's, when the caller holds it already.
template <class T> void luaPushLent(lua_State* L, T* object, luaLentDetail::LentState* state = nullptr) {
    static_assert(std::is_polymorphic_v<T>, "the dynamic class comes from the object");
    if (object && !state)
        state = luaLentDetail::StateOf(L);
    if (!state) {
        lua_pushnil(L);
        return;
    }
    const luaLentDetail::Lending lending{object, luabind::detail::registered_class<T>::id, &typeid(*object),
                                         dynamic_cast<void*>(object), &object->LifetimeWatch()};
    if (luaLentDetail::PushLentOfKnownClass(L, *state, lending))
        return;
    if (!luaLentDetail::PushLentOfNewClass(L, *state, lending,
                                           luabind::detail::get_dynamic_class(L, object).first))
        luabind::detail::make_instance(L, object);
}

namespace luabind {
template <class T> struct default_converter<luaLent<T>> {
    typedef boost::mpl::false_ is_native;
    int consumed_args() const { return 1; }
    void apply(lua_State* L, const luaLent<T>& lent) { luaPushLent(L, lent.object, lent.state); }
};
template <class T> struct default_converter<const luaLent<T>&> : default_converter<luaLent<T>> {};
} // namespace luabind
