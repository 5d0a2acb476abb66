#pragma once
// A drawing object that computes its own bounds (a marker, a bitmap, a group, a text block, a
// toolpath preview) and keeps them until they are emptied.  A contour object has no box of its
// own: it answers with its contour's cached box, so a drawing of vectors holds one box a vector.
#include "cad/gxCadObject.h"

class gxCadBoundedObject : public gxCadObject {
public:
    void InvalidateBounds() override;
    // The cached bounds, computed through RecalcBounds when empty.
    const geBox2& GetBoundingBox() const override;
    // Fills m_bounds from the geometry.
    virtual void RecalcBounds() const = 0;

protected:
    mutable geBox2 m_bounds;
};
