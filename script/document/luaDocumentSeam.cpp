/*
 * Keeps one seam pointer per script state in the Lua registry and gives the default answers, null
 * or false, for a seam with no tools or dialog window to offer.
 */
#include "script/document/luaDocumentSeam.h"

#include "machining/mcTool.h"

#include <luabind/lua_include.hpp>

namespace {
// The registry key of a state's seam: this variable's address.
const char kDocumentSeamKey = 0;
} // namespace

void luaDocumentSeam::Attach(lua_State* L, luaDocumentSeam* seam) {
    if (!L)
        return;
    lua_pushlightuserdata(L, seam);
    // Attaching null stores a null light userdata, which Of reads back as null, just like a key
    // never set.
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kDocumentSeamKey);
}

luaDocumentSeam* luaDocumentSeam::Of(lua_State* L) {
    if (!L)
        return nullptr;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kDocumentSeamKey);
    auto* seam = static_cast<luaDocumentSeam*>(lua_touserdata(L, -1));
    // Balances the push above, so callers find their stack unchanged.
    lua_pop(L, 1);
    return seam;
}

std::unique_ptr<mcTool> luaDocumentSeam::SelectTool(const std::vector<int>& /*allowedTypes*/) {
    return nullptr;
}

bool luaDocumentSeam::ShowHtmlDialog(luaHtmlDialogPage& /*page*/, utDiagnosticSink& /*sink*/) {
    return false;
}

std::unique_ptr<mcTool> luaDocumentSeam::FindTool(const QString& /*name*/) {
    return nullptr;
}
