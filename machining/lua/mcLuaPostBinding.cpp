#include "machining/lua/mcLuaPostBinding.h"

// The class is registered with the scripting interface's binding modules
// (script/bindings/luaPostProcessor.cpp), which every post-processor script state takes.
bool mcRegisterLuaPostBinding(lua_State* L) {
    return L != nullptr;
}
