#include "geometry/z3dDrawable.h"

#include "geometry/z3dDrawableList.h"

GX_IMPLEMENT_DYNAMIC(z3dDrawable, SerialObject)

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
