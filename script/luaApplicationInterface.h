#pragma once
// What a script state registers once before it runs scripts: the scripting API.

struct lua_State;

class luaApplicationInterface {
public:
    virtual ~luaApplicationInterface() = default;
    // Defines the API in `L`; false when that failed (the state then refuses to run scripts).
    virtual bool RegisterInterface(lua_State* L) = 0;
};
