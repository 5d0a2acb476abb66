#pragma once
// The draggable handles the node-editing tool shows on an object.  An object makes its own kind
// of list (CreateHandleList) and later applies the moved handles to itself (ApplyHandleEdits).
#include "cad/gxColour.h"
#include "geometry/gePoint2.h"

class gxCadView;

class gxHandleList {
public:
    virtual ~gxHandleList() = default;

    virtual int GetCount() const = 0;
    // The handle's position; unset outside 0..GetCount()-1.
    virtual gePoint2 GetHandle(int index) const = 0;
    // False outside the range or for an unset point.
    virtual bool MoveHandle(int index, const gePoint2& position) = 0;
    virtual void DrawHandles(gxCadView& view, COLORREF colour) const = 0;
};
