#pragma once
// The Lua engine behind post-processor scripts: each state is a Lua interpreter with the
// program's scripting interface and the restricted library set of scripts that arrive with
// downloaded files (definitions and the script files beside them).
#include "machining/mcPostScriptEngine.h"

class mcLuaPostScriptEngine final : public mcPostScriptEngine {
public:
    std::unique_ptr<mcPostScriptState> OpenState() override;
};

// Registers one engine for the rest of the process (the program calls it at start-up).
void mcRegisterLuaPostScriptEngine();
