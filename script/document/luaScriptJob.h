#pragma once
// The job a script state works for, as the document modules need it to make records in the
// job's units: millimetres when no seam is attached.
#include "script/document/luaDocumentSeam.h"
#include "util/utJobContext.h"

inline utJobContext luaScriptJob(lua_State* L) {
    const luaDocumentSeam* seam = luaDocumentSeam::Of(L);
    return utJobContext::InUnits(!seam || seam->IsInMM());
}
