#pragma once
// Base of everything drawn in the 3D view.  A drawable caches its bounding box (empty until
// computed) and is shown only while it sits in a drawable list and is flagged visible.  It
// leaves its list when it is destroyed, so the list never holds a dead drawable.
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

    // Draws through the view; false when it could not.
    virtual bool Draw(z3dGraphicsView* view) = 0;

    // The cached box, computed through CalcBounds when empty.
    const geBox3& GetBounds();
    void InvalidateBounds() { m_bounds.SetInvalid(); }

    bool IsVisible() const { return m_list != nullptr && m_visible; }
    bool IsVisibleFlagSet() const { return m_visible; }
    // With `redraw` the view of the drawable's list is redrawn.
    void SetVisible(bool visible, bool redraw);
    z3dDrawableList* GetList() const { return m_list; }

protected:
    // Sets m_bounds (left empty when there is nothing to bound).
    virtual void CalcBounds() = 0;

    geBox3 m_bounds;

private:
    friend class z3dDrawableList;
    z3dDrawableList* m_list = nullptr;
    bool m_visible = true;
};
