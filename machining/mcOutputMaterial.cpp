/*
 * Works out thickness, surface height and origin from the two box corners, with zeros standing in
 * when there is no box.
 */
#include "machining/mcOutputMaterial.h"

bool mcOutputMaterial::HasBox() const {
    for (int i = 0; i < 3; ++i)
        if (m_min[i] == kEmpty || m_max[i] == kEmpty)
            return false;
    return true;
}

double mcOutputMaterial::GetThickness() const {
    return HasBox() ? m_max[2] - m_min[2] : 0.0;
}

// For a box from Z -18 to 0 this answers 0, 9 or 18 for a top, centre or bottom origin; unknown
// origins count as top.
double mcOutputMaterial::GetMaterialSurfaceZ() const {
    switch (m_zOrigin) {
    case Z_CENTRE:
        return GetThickness() / 2.0;
    case Z_BOTTOM:
        return GetThickness();
    default:
        return 0.0;
    }
}

mcOutputPoint2 mcOutputMaterial::GetActualXYOrigin() const {
    if (!HasBox())
        return {};
    switch (m_xyOrigin) {
    case BOTTOM_RIGHT:
        return {m_max[0], m_min[1]};
    case TOP_RIGHT:
        return {m_max[0], m_max[1]};
    case TOP_LEFT:
        return {m_min[0], m_max[1]};
    case CENTRE:
        return {(m_min[0] + m_max[0]) / 2.0, (m_min[1] + m_max[1]) / 2.0};
    default:
        return {m_min[0], m_min[1]};
    }
}
