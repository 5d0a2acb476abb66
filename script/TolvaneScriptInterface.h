#pragma once
// The program's scripting API: the global message functions and the base classes Object,
// POSITION and UUID, then every binding module of the registry.  Callers make one for each run.
#include "script/luaApplicationInterface.h"

class TolvaneScriptInterface final : public luaApplicationInterface {
public:
    bool RegisterInterface(lua_State* L) override;
};
