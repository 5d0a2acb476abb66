#pragma once
// Base of everything drawn in the 3D view.  A drawable caches its bounding box (empty until
// computed) and is shown only while it sits in a drawable list and is flagged visible.  It
// leaves its list when it is destroyed, so the list never holds a dead drawable.  Headless: the
// view itself comes through z3dGraphicsView.
#include "geometry/geBox3.h"
#include "platform/SerialObject.h"

class z3dDrawableList;
class z3dGraphicsView;

class z3dDrawable : public SerialObject {
    GX_DECLARE_SERIAL(z3dDrawable)
public:
    z3dDrawable();
    z3dDrawable(const z3dDrawable&) = delete;
    z3dDrawable& operator=(const z3dDrawable&) = delete;
    ~z3dDrawable() override;

    // The cached box, computed through CalculateBounds while it is empty.
    virtual const geBox3& GetBounds();
    virtual bool IsSurface() const { return false; }
    // Empties the cached box.
    virtual void InvalidateBounds() { m_bounds.SetInvalid(); }
    // False stops the drawing pass.
    virtual bool Draw(z3dGraphicsView* view) = 0;
    // Writes the cached box (left empty when there is nothing to bound); false when it could not.
    virtual bool CalculateBounds() = 0;

    bool IsVisible() const { return m_list != nullptr && m_visible; }
    bool IsVisibleFlagSet() const { return m_visible; }
    // With `redraw` the view of the drawable's list is redrawn.
    void SetVisible(bool visible, bool redraw);
    z3dDrawableList* GetList() const { return m_list; }

protected:
    geBox3 m_bounds;

private:
    friend class z3dDrawableList;
    z3dDrawableList* m_list = nullptr;
    bool m_visible = true;
};
