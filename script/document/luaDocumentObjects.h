#pragma once
// What the document modules share: which drawing objects a script owns, handing them to the
// program, and marking the job modified for a script's change (script changes record no undo
// state, so closing must still ask before losing them).
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadMarker.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadPolyline.h"
#include "script/luaBindingPolicy.h"

class gxCadLayerManager;
class TolvaneCadDoc;

inline bool luaScriptOwnsCadObject(lua_State* L, const gxCadObject* object) {
    return luaScriptOwns<gxCadObject, gxCadContour, gxCadPolyline, gxCadObjectGroup, gxCadMarker>(L, object);
}
inline bool luaTakeCadObject(lua_State* L, const gxCadObject* object) {
    return luaTakeFromScript<gxCadObject, gxCadContour, gxCadPolyline, gxCadObjectGroup, gxCadMarker>(L,
                                                                                                      object);
}
inline bool luaTakeLayer(lua_State* L, const gxCadLayer* layer) {
    return luaTakeFromScript<gxCadLayer>(L, layer);
}

// Splits the arcs of more than half a turn a script may have made (zdArcSpan::SetWideBulge) in
// the object's contours, groups included: the program's arcs sweep at most a half circle.
void luaSplitWideArcs(gxCadObject& object);
// The same for every object on the document's layers: a script may widen an arc of an object
// already on a layer through its contour, which no layer call sees.
void luaSplitWideArcsOfDocument(TolvaneCadDoc& document);

// Marks the open document modified when `manager` is its layer manager.
void luaMarkDocumentModified(lua_State* L, const gxCadLayerManager* manager);
