#include "geometry/z3dDrawable.h"

GX_IMPLEMENT_DYNAMIC(z3dDrawable, SerialObject)

const geBox3& z3dDrawable::GetBounds() {
    if (m_bounds.IsInvalid())
        CalculateBounds();
    return m_bounds;
}
