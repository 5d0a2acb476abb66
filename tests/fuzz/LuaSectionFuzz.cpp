// Lua sections stored in project files and templates: any bytes give a section or an archive
// error, and a section read is compiled by the script engine as a run would compile it, but never
// run: the compiler reaches no file and no process.  Seed: a stored section of a few lines.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "platform/Archive.h"
#include "script/TolvaneScriptInterface.h"
#include "script/luaScriptSection.h"
#include "script/luaScriptState.h"

namespace LuaSectionFuzz {
// One interpreter for the whole run: a check leaves nothing in it.
luaScriptState& State() {
    static TolvaneScriptInterface scriptInterface;
    static luaScriptState state;
    static const bool opened = state.Open() && state.RegisterInterface(&scriptInterface);
    if (!opened)
        GravixFuzzFail();
    return state;
}
} // namespace LuaSectionFuzz

GRAVIX_FUZZ_TARGET(LuaSection)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    luaScriptSection section;
    try {
        Archive ar(GravixFuzzBytes(data, size), Archive::Mode::Load);
        section.Serialize(ar);
    } catch (const std::exception&) {
        return 0;
    }
    section.Check(&LuaSectionFuzz::State());
    return 0;
}

GRAVIX_FUZZ_SEEDS(LuaSection) {
    luaScriptSection section(3);
    section.AddLine("function main()");
    section.AddLine("  return 'G0 X' .. 1.5");
    section.AddLine("end");
    QByteArray bytes;
    Archive ar(bytes, Archive::Mode::Store);
    section.Serialize(ar);
    return {bytes};
}
