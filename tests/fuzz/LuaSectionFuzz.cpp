// Lua sections stored in project files and templates: any bytes give a section or an archive
// error, and a section read builds its source.  Seed: a stored section of a few lines.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "platform/Archive.h"
#include "script/luaScriptSection.h"

GRAVIX_FUZZ_TARGET(LuaSection)(const uint8_t* data, size_t size) {
    luaScriptSection section;
    try {
        Archive ar(GravixFuzzBytes(data, size), Archive::Mode::Load);
        section.Serialize(ar);
    } catch (const std::exception&) {
        return 0;
    }
    section.BuildSource();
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
