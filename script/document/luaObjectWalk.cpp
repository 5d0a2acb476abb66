/*
 * Steps scripts through lists of drawing objects without searching the list at each step. A walk
 * starts at the head or tail, gets an object's address as its position and hands that in again for
 * the next step. Each interpreter holds a small ring of cursors that tie such an address to its
 * place in a list; a step uses the matching cursor and moves it on, or searches the list when none
 * matches. The last two functions put a C function before a method already registered with luabind
 * and let it fall back to that method.
 */
#include "script/document/luaObjectWalk.h"

#include <array>
#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <new>
#include <type_traits>

namespace {
// `at` may be used only while `list` is still at `generation`; CursorAt compares both before it
// hands a cursor out, because a changed list may have dropped the element.
struct WalkCursor {
    const gxCadObjectList* list = nullptr;
    uint64_t generation = 0;
    const luaPosition* position = nullptr;
    gxCadObjectPosition at;
};
struct WalkCursors {
    std::array<WalkCursor, 8> cursors;
    std::size_t next = 0;  // the slot a new walk takes
    std::size_t moved = 0; // the slot moved last: a walk on its own finds its cursor there
};
static_assert(std::is_trivially_destructible_v<WalkCursors>,
              "kept in the interpreter's walk record, never destroyed");
static_assert(sizeof(WalkCursors) <= luaLentDetail::WalkRecord::kBytes &&
                  alignof(WalkCursors) <= alignof(luaLentDetail::WalkRecord),
              "the cursors fit the interpreter's walk record");

// The interpreter's cursors, kept beside its lent objects (one look-up finds both); null once the
// interpreter is closing.
WalkCursors* CursorsOf(luaLentDetail::LentState* state) {
    if (!state)
        return nullptr;
    luaLentDetail::WalkRecord& record = luaLentDetail::WalkRecordOf(*state);
    if (!record.made) {
        // The record is raw bytes, so the cursors are constructed in place on first use, and
        // `made` keeps later calls from wiping them.
        new (record.bytes) WalkCursors;
        record.made = true;
    }
    return std::launder(reinterpret_cast<WalkCursors*>(record.bytes));
}
WalkCursor* CursorAt(WalkCursors* cursors, const gxCadObjectList& list, const luaPosition* position) {
    if (!cursors)
        return nullptr;
    const auto standsAt = [&](const WalkCursor& cursor) {
        // An unused slot has a null list and so matches nothing.
        return cursor.list == &list && cursor.position == position && cursor.generation == list.Generation();
    };
    if (WalkCursor& last = cursors->cursors[cursors->moved]; standsAt(last))
        return &last;
    for (WalkCursor& cursor : cursors->cursors)
        if (standsAt(cursor))
            return &cursor;
    return nullptr;
}
// Moves `cursor` (one of `cursors`) to `at`.
void MoveCursor(WalkCursors& cursors, WalkCursor& cursor, const WalkCursor& at) {
    cursor = at;
    cursors.moved = std::size_t(&cursor - cursors.cursors.data());
}
WalkCursor& NewCursor(WalkCursors& cursors) {
    WalkCursor& cursor = cursors.cursors[cursors.next];
    // Slots are taken in turn, so the ninth cursor started takes slot 0 again. A walk that loses
    // its slot still goes on: its next step searches for the position and starts a new cursor.
    cursors.next = (cursors.next + 1) % cursors.cursors.size();
    return cursor;
}
luaPosition* WalkPositionOf(const gxCadObject* object) {
    return reinterpret_cast<luaPosition*>(const_cast<gxCadObject*>(object));
}
} // namespace

gxCadObjectPosition luaFindInWalk(lua_State* L, const gxCadObjectList& list, const luaPosition* position) {
    if (!position)
        return {};
    // Only looks: the cursors stay where they are, so asking about a position in mid-walk does not
    // disturb the walk.
    const WalkCursor* cursor = CursorAt(CursorsOf(luaLentDetail::StateOf(L)), list, position);
    return cursor ? cursor->at : list.Find(reinterpret_cast<const gxCadObject*>(position));
}

luaPosition* luaWalkStart(lua_State* L, const gxCadObjectList& list, bool atHead) {
    const gxCadObjectPosition at = atHead ? list.GetHeadPosition() : list.GetTailPosition();
    if (!at)
        return nullptr;
    luaPosition* position = WalkPositionOf(list.GetAt(at));
    if (WalkCursors* cursors = CursorsOf(luaLentDetail::StateOf(L)))
        MoveCursor(*cursors, NewCursor(*cursors), {&list, list.Generation(), position, at});
    return position;
}

// A step moves the walk's cursor on (or starts one for a position found by searching).
luaResults<luaLent<gxCadObject>, luaPosition*> luaWalkStep(lua_State* L, const gxCadObjectList& list,
                                                           const luaPosition* position, bool forward,
                                                           luaLentDetail::LentState* state) {
    if (!position)
        return luaMakeResults<luaLent<gxCadObject>, luaPosition*>({}, nullptr);
    if (!state)
        state = luaLentDetail::StateOf(L);
    WalkCursors* cursors = CursorsOf(state);
    WalkCursor* cursor = CursorAt(cursors, list, position);
    gxCadObjectPosition at = cursor ? cursor->at : list.Find(reinterpret_cast<const gxCadObject*>(position));
    if (!at)
        return luaMakeResults<luaLent<gxCadObject>, luaPosition*>({}, nullptr);
    // GetNext and GetPrev answer the object at `at` and move `at` on. In a list A, B, C a forward
    // step from B gives B and the position of C; from C it gives C and nil, and the cursor stays
    // on C.
    auto* object = const_cast<gxCadObject*>(forward ? list.GetNext(at) : list.GetPrev(at));
    luaPosition* moved = at ? WalkPositionOf(list.GetAt(at)) : nullptr;
    if (moved && cursors) {
        MoveCursor(*cursors, cursor ? *cursor : NewCursor(*cursors), {&list, list.Generation(), moved, at});
        // The next step hands out that object and reads its class from it, and reads the list
        // element after it.
        __builtin_prefetch(moved);
        list.Prefetch(at, forward);
    }
    return luaMakeResults<luaLent<gxCadObject>, luaPosition*>({object, state}, moved);
}

// The bound method becomes the new closure's only upvalue, where luaCallBoundStep finds it. The
// class has to be registered before this call, and every path leaves the Lua stack as it found it.
bool luaPutStepInFront(lua_State* L, const std::type_info& cls, const char* name, lua_CFunction step) {
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    luabind::detail::class_rep* rep = registry ? registry->find_class(luabind::type_id(cls)) : nullptr;
    if (!rep)
        return false;
    rep->get_table(L);
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushcclosure(L, step, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    return true;
}

// Puts the bound method below the arguments: self, position becomes method, self, position. The
// call consumes all of these, so what is left on the stack is exactly its results. The step must
// not leave anything of its own on the stack before calling this.
int luaCallBoundStep(lua_State* L) {
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}
