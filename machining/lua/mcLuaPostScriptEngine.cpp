/*
 * Runs post-processor scripts by adapting the general Lua script state to the interface the
 * machining code expects. The engine opens a separate state for each request, and a state is
 * handed out only once it is fully set up. SetPostProcessor then ties it to the post-processor its
 * scripts write for.
 */
#include "machining/lua/mcLuaPostScriptEngine.h"

#include "machining/lua/luaPostProcessor.h"
#include "script/TolvaneScriptInterface.h"
#include "script/luaScriptSection.h"
#include "script/luaScriptState.h"

namespace {
class LuaPostScriptState final : public mcPostScriptState {
public:
    explicit LuaPostScriptState(const luaScriptLimits& limits) : m_state(limits) {}

    // Stops at the first step that fails; the library restriction follows the registration of the
    // interface.
    bool Open() {
        return m_state.Open() && m_state.RegisterInterface(&m_interface) && m_state.RestrictLibraries();
    }

    bool RunSection(const mcPostScriptSection& section) override {
        luaScriptSection lines(section.startLine);
        for (const QByteArray& line : section.lines)
            lines.AddLine(line.constData());
        lines.SetSourceName(section.sourcePath);
        return lines.Run(&m_state);
    }

    // The script state answers with a text, and only the success text counts as true.
    bool RunCommand(const QByteArray& command) override {
        return m_state.RunCommand(command.constData(), false) == QLatin1String(kScriptCallSucceeded);
    }

    bool RunScriptFile(const QString& path) override {
        return m_state.RunScriptFile(path) == QLatin1String(kScriptCallSucceeded);
    }

    bool CheckScriptFile(const QString& path) override {
        return m_state.CheckScriptFile(path) == QLatin1String(kScriptCallSucceeded);
    }

    bool WasStopped() const override { return m_state.WasStopped(); }

    void SetPostProcessor(mcConfigPostProcessor* post) override {
        luaSetPostProcessor(m_state.GetLuaState(), post);
    }

private:
    // Declared before m_state and so destroyed after it: the interface registered with the state
    // outlives it.
    TolvaneScriptInterface m_interface;
    luaScriptState m_state;
};
} // namespace

std::unique_ptr<mcPostScriptState> mcLuaPostScriptEngine::OpenState() {
    auto state = std::make_unique<LuaPostScriptState>(m_limits);
    if (!state->Open())
        return nullptr;
    return state;
}

void mcRegisterLuaPostScriptEngine() {
    // Static, because the pointer handed over must stay valid after this function returns; a
    // repeated call registers the same engine.
    static mcLuaPostScriptEngine engine;
    mcSetPostScriptEngine(&engine);
}
