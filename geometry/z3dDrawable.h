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
    // The model point under the top-left window pixel (x, y), with the grid column and row of a
    // surface.  With `nearest` null only an exact hit counts; with it a surface may answer its
    // nearest point instead and then sets *nearest (cleared first).  Default: no hit.
    virtual bool HitTest(z3dGraphicsView* view, int x, int y, gePoint3& point, int& column, int& row,
                         bool* nearest) {
        return false;
    }
    // False stops the drawing pass.
    virtual bool Draw(z3dGraphicsView* view) = 0;
    // Writes the cached box (left empty when there is nothing to bound); false when it could not.
    virtual bool CalculateBounds() = 0;

    bool IsVisible() const { return m_list != nullptr && m_visible; }
    bool IsVisibleFlagSet() const { return m_visible; }
    // With `redraw` the view of the drawable's list is redrawn.
    void SetVisible(bool visible, bool redraw);
    z3dDrawableList* GetList() const { return m_list; }
    // Redraws the list's view when the drawable is shown.
    void Redraw();

protected:
    geBox3 m_bounds;

private:
    friend class z3dDrawableList;
    z3dDrawableList* m_list = nullptr;
    bool m_visible = true;
};
