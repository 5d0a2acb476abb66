#pragma once
// The Lua engine behind post-processor scripts: each state is a Lua interpreter with the
// program's scripting interface and the restricted library set of scripts that arrive with
// downloaded files (definitions and the script files beside them).
// Scripts reach the output through the `PostProcessor` class (luaPostProcessor.h).
#include "machining/mcPostScriptEngine.h"
#include "script/luaScriptGuard.h"

class mcLuaPostScriptEngine final : public mcPostScriptEngine {
public:
    explicit mcLuaPostScriptEngine(const luaScriptLimits& limits = {}) : m_limits(limits) {}
    std::unique_ptr<mcPostScriptState> OpenState() override;

private:
    luaScriptLimits m_limits;
};

// Registers one engine for the rest of the process (the program calls it at start-up).
void mcRegisterLuaPostScriptEngine();
