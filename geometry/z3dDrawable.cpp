#include "geometry/z3dDrawable.h"

#include "geometry/z3dCylinder.h"
#include "geometry/z3dDrawableList.h"
#include "geometry/z3dPlane.h"

GX_IMPLEMENT_DYNAMIC(z3dDrawable, SerialObject)

// Planes and cylinders come only out of archives; naming their classes in a table the linker
// must keep keeps them registered in every program that links drawables.
extern const SerialClass* const z3dArchiveOnlyDrawables[2];
const SerialClass* const z3dArchiveOnlyDrawables[2] = {&z3dPlane::classInfo, &z3dCylinder::classInfo};

z3dDrawable::z3dDrawable() = default;

z3dDrawable::~z3dDrawable() {
    if (m_list)
        m_list->Remove(this, true);
}

void z3dDrawable::Redraw() {
    if (IsVisible())
        m_list->Invalidate();
}

const geBox3& z3dDrawable::GetBounds() {
    if (m_bounds.IsInvalid())
        CalculateBounds();
    return m_bounds;
}

void z3dDrawable::SetVisible(bool visible, bool redraw) {
    m_visible = visible;
    if (redraw && m_list)
        m_list->Invalidate();
}
