#include "script/luaDeferredFinalizers.h"

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>

namespace {
// Registry keys (light userdata): the queue (a sequence of objects) and the closing mark.
const char kQueueKey = 0;
const char kClosingKey = 0;
constexpr const char* kFinalizeName = "__finalize";

void PushKey(lua_State* L, const char& key) {
    lua_pushlightuserdata(L, const_cast<char*>(&key));
}

bool IsClosing(lua_State* L) {
    PushKey(L, kClosingKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool closing = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return closing;
}

// luabind's own look-up of a member, without running anything: the object's table (its class
// table until a member is set on the object), then that table's metatable (the class table).
bool HasFinalizeMember(lua_State* L, int object) {
    lua_getuservalue(L, object);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return true; // not a layout this knows: queue it rather than run it here
    }
    lua_pushstring(L, kFinalizeName);
    lua_rawget(L, -2);
    bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!found && lua_getmetatable(L, -1)) {
        lua_pushstring(L, kFinalizeName);
        lua_rawget(L, -2);
        found = !lua_isnil(L, -1);
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return found;
}

// Frees the luabind object at `index` (absolute) as luabind's finaliser does, without calling
// `__finalize`; nothing for an object freed already.
void FreeObject(lua_State* L, int index) {
    luabind::detail::object_rep* object = luabind::detail::get_instance(L, index);
    if (!object)
        return;
    object->release_dependency_refs(L);
    object->~object_rep();
    lua_pushnil(L);
    lua_setmetatable(L, index);
}

// Argument 1: the object.
int AppendToQueue(lua_State* L) {
    PushKey(L, kQueueKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        PushKey(L, kQueueKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, int(lua_rawlen(L, -2)) + 1);
    return 0;
}

// The finaliser (__gc) of a luabind class, called by the collector with the object; luabind's
// own is the upvalue.  Keeping the object in the queue makes it live on until the queue runs.
int QueueFinalizer(lua_State* L) {
    if (IsClosing(L)) {
        FreeObject(L, 1);
        return 0;
    }
    if (!HasFinalizeMember(L, 1)) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_call(L, 1, 0); // luabind's finaliser finds nothing to call
        return 0;
    }
    lua_pushcfunction(L, &AppendToQueue);
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        lua_pop(L, 1);
        FreeObject(L, 1); // no room to keep it: freed, never finalised here
    }
    return 0;
}

// The finaliser (__gc) a script put in a metatable, called by the collector with the object; the
// script's function is the upvalue.  The object lives on in the queue until the queue runs it;
// at the close it is dropped unrun.
int QueueLuaFinalizer(lua_State* L) {
    if (IsClosing(L))
        return 0;
    lua_pushcfunction(L, &AppendToQueue);
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
        lua_pop(L, 1); // no room to keep it: never finalised
    return 0;
}

// Puts QueueLuaFinalizer in front of a function the metatable at `index` holds as __gc.
void QueueLuaFinalizerOf(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return;
    lua_pushliteral(L, "__gc");
    lua_rawget(L, index);
    if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != &QueueLuaFinalizer &&
        lua_tocfunction(L, -1) != &QueueFinalizer) {
        lua_pushcclosure(L, &QueueLuaFinalizer, 1);
        lua_pushliteral(L, "__gc");
        lua_insert(L, -2);
        lua_rawset(L, index);
    } else {
        lua_pop(L, 1);
    }
}

// setmetatable(object, metatable) (and debug's) with a finaliser of the metatable queued; the
// original is the upvalue.
int SetMetatableQueueingFinalizer(lua_State* L) {
    QueueLuaFinalizerOf(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps the function `field` of the table on top of the stack.
void QueueFinalizersSetBy(lua_State* L, const char* field) {
    lua_getfield(L, -1, field);
    if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != &SetMetatableQueueingFinalizer) {
        lua_pushcclosure(L, &SetMetatableQueueingFinalizer, 1);
        lua_setfield(L, -2, field);
    } else {
        lua_pop(L, 1);
    }
}

int InstallLuaFinalizerQueue(lua_State* L) {
    lua_pushglobaltable(L);
    QueueFinalizersSetBy(L, "setmetatable");
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
        QueueFinalizersSetBy(L, "setmetatable");
    return 0;
}

// Puts QueueFinalizer in front of the finaliser of the instance metatable `reference`.
void QueueFinalizersOf(lua_State* L, int reference) {
    if (reference == LUA_NOREF || reference == LUA_REFNIL)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != &QueueFinalizer) {
            lua_pushcclosure(L, &QueueFinalizer, 1);
            lua_pushliteral(L, "__gc");
            lua_insert(L, -2);
            lua_rawset(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// The class_rep of a class a script made, or null.
luabind::detail::class_rep* ScriptClassAt(lua_State* L, int index) {
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    if (!registry || !lua_isuserdata(L, index) || !lua_getmetatable(L, index))
        return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, registry->lua_class());
    const bool isClass = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isClass ? static_cast<luabind::detail::class_rep*>(lua_touserdata(L, index)) : nullptr;
}

// `class 'X'` with the finalisers of X's objects queued; luabind's `class` is the upvalue.  It
// answers a function (to name base classes) that holds the new class as its first upvalue.
int MakeClass(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_gettop(L) >= 1 && lua_iscfunction(L, 1) && lua_getupvalue(L, 1, 1)) {
        if (luabind::detail::class_rep* made = ScriptClassAt(L, lua_gettop(L)))
            QueueFinalizersOf(L, made->metatable_ref());
        lua_pop(L, 1);
    }
    return lua_gettop(L);
}

int InstallFinalizerQueue(lua_State* L) {
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    if (!registry)
        return 0; // no luabind, no script classes
    QueueFinalizersOf(L, registry->cpp_instance());
    for (const auto& registered : registry->get_classes())
        QueueFinalizersOf(L, registered.second->metatable_ref());
    lua_getglobal(L, "class");
    if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != &MakeClass) {
        lua_pushcclosure(L, &MakeClass, 1);
        lua_setglobal(L, "class");
    } else {
        lua_pop(L, 1);
    }
    return 0;
}
} // namespace

bool luaDeferScriptFinalizers(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &InstallFinalizerQueue);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}

bool luaDeferLuaFinalizers(lua_State* L) {
    if (!L)
        return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &InstallLuaFinalizerQueue);
    const bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, top);
    return ok;
}

bool luaTakeQueuedFinalizer(lua_State* L) {
    PushKey(L, kQueueKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int count = lua_istable(L, -1) ? int(lua_rawlen(L, -1)) : 0;
    if (count == 0) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, count);
    lua_pushnil(L);
    lua_rawseti(L, -3, count);
    lua_remove(L, -2);
    return true;
}

int luaRunQueuedFinalizer(lua_State* L, int messageHandler) {
    const int object = lua_gettop(L);
    // The finaliser, the upvalue of ours: luabind's calls `__finalize` and frees the object, a
    // script's is called as the collector would have.
    bool found = false;
    if (lua_getmetatable(L, object)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, -2);
        const lua_CFunction queued = lua_tocfunction(L, -1);
        found = (queued == &QueueFinalizer || queued == &QueueLuaFinalizer) && lua_getupvalue(L, -1, 1);
        if (found)
            lua_replace(L, object + 1);
        lua_settop(L, found ? object + 1 : object);
    }
    int status = LUA_OK;
    if (found) {
        lua_pushvalue(L, object);
        status = lua_pcall(L, 1, 0, messageHandler);
    }
    FreeObject(L, object);
    lua_remove(L, object);
    return status;
}

void luaFreeWithoutFinalizer(lua_State* L) {
    FreeObject(L, lua_gettop(L));
    lua_pop(L, 1);
}

void luaDropFinalizersForClose(lua_State* L) {
    if (!L)
        return;
    PushKey(L, kClosingKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    while (luaTakeQueuedFinalizer(L))
        luaFreeWithoutFinalizer(L);
}
