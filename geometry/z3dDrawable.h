#pragma once
// The least of the 3D view's drawable base that geometry needs: a stored object with a cached
// bounding box, drawn through the view interface.  The view subsystem adds its list of drawables,
// visibility and picking when it arrives.
#include "geometry/geBox3.h"
#include "platform/SerialObject.h"

class z3dGraphicsView;

class z3dDrawable : public SerialObject {
    GX_DECLARE_SERIAL(z3dDrawable)
public:
    // An empty box.
    z3dDrawable() = default;
    ~z3dDrawable() override = default;

    // The cached box, computed through CalculateBounds while it is empty.
    virtual const geBox3& GetBounds();
    virtual bool IsSurface() const { return false; }
    // Empties the cached box.
    virtual void InvalidateBounds() { m_bounds.SetInvalid(); }
    // False stops the drawing pass.
    virtual bool Draw(z3dGraphicsView* view) = 0;
    // Writes the cached box (leaving it empty when there is nothing to bound).
    virtual bool CalculateBounds() = 0;

protected:
    geBox3 m_bounds;
};
