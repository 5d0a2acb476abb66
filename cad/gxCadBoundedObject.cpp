/*
 * Computes a box on demand and keeps it until it is invalidated.
 */
#include "cad/gxCadBoundedObject.h"

void gxCadBoundedObject::InvalidateBounds() {
    m_bounds.SetInvalid();
}

const geBox2& gxCadBoundedObject::GetBoundingBox() const {
    if (m_bounds.IsInvalid())
        RecalcBounds();
    return m_bounds;
}
