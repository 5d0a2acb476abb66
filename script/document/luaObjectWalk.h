#pragma once
// Walks over lists of drawing objects (a layer's, a script's list, the selection) from scripts.
// A position is the object's address, looked up before use: a stale or foreign one finds
// nothing.  The positions walks handed out last are remembered per interpreter with their list's
// generation, so a walk over an unchanged list takes one step per object instead of a search,
// also while other walks (of the same list or another) go on between its steps.
#include "cad/gxCadObjectList.h"
#include "script/luaBindingPolicy.h"
#include "script/luaLentHandle.h"
#include "script/luaPosition.h"

struct lua_State;

// The list position of `position`; none for nil, a stale or a foreign one.
gxCadObjectPosition luaFindInWalk(lua_State* L, const gxCadObjectList& list, const luaPosition* position);

// The position of the list's head (or tail), where a walk starts; nil for an empty list.
luaPosition* luaWalkStart(lua_State* L, const gxCadObjectList& list, bool atHead);

// The object at `position` and the position after (or before) it; nil, nil when `position` finds
// nothing.  The object is lent: the list keeps it.
luaResults<luaLent<gxCadObject>, luaPosition*> luaWalkStep(lua_State* L, const gxCadObjectList& list,
                                                           const luaPosition* position, bool forward);
