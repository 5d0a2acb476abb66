/*
 * Draws a material block as a cylinder round the X or Y axis, built from flat facets that each
 * reach in to the axis. The wrap mode decides m_active and the direction, the block's thickness
 * gives the radius, and its box gives the extent along the axis. Bounds and drawing both take
 * their radius from GetDiameter, which is 0 while inactive.
 */
#include "machining/mcDrawableWrappedMaterialBlock.h"

#include "machining/mcMaterialBlock.h"

#include <cmath>

GX_IMPLEMENT_DYNAMIC(mcDrawableWrappedMaterialBlock, z3dDrawable)

namespace {
constexpr int kWrapX = 1;
constexpr int kFacetPoints = 6;
} // namespace

mcDrawableWrappedMaterialBlock::mcDrawableWrappedMaterialBlock(const mcMaterialBlock* block, int wrapMode)
    : m_block(block), m_wrapMode(wrapMode) {
    m_active = HasBlock() && IsWrapping(wrapMode);
}

bool mcDrawableWrappedMaterialBlock::HasBlock() const {
    return m_block && !m_block->IsEmpty();
}

void mcDrawableWrappedMaterialBlock::SetWrapMode(int mode) {
    m_wrapMode = mode;
    m_active = IsWrapping(mode);
}

double mcDrawableWrappedMaterialBlock::GetDiameter() const {
    if (!m_active || !m_block)
        return 0.0;
    return 2.0 * m_block->GetThickness();
}

bool mcDrawableWrappedMaterialBlock::CalculateBounds() {
    m_bounds.SetInvalid();
    if (!HasBlock() || !m_active)
        return false;
    double r = GetDiameter() / 2.0;
    if (r <= 0.0)
        r = m_block->GetThickness();
    const geBox3& box = m_block->GetBox();
    if (m_wrapMode == kWrapX)
        m_bounds = geBox3(gePoint3(-r, box.min.y, -r), gePoint3(r, box.max.y, r));
    else
        m_bounds = geBox3(gePoint3(box.min.x, -r, -r), gePoint3(box.max.x, r, r));
    return true;
}

bool mcDrawableWrappedMaterialBlock::Draw(z3dGraphicsView* view) {
    // The constructor leaves m_active false for an empty block, so it is worked out again here and
    // a block filled later is shown.
    if (!m_active)
        m_active = IsWrapping(m_wrapMode);
    // An empty block has no cylinder to show (its corners are unset).
    if (!m_active || !HasBlock())
        return true;
    if (!view)
        return false;
    const double r = GetDiameter() / 2.0;
    const geBox3& box = m_block->GetBox();
    const bool alongY = m_wrapMode == kWrapX;
    const gePoint3 first = alongY ? gePoint3(0.0, box.min.y, 0.0) : gePoint3(box.min.x, 0.0, 0.0);
    const gePoint3 second = alongY ? gePoint3(0.0, box.max.y, 0.0) : gePoint3(box.max.x, 0.0, 0.0);
    // Gives the offset from the axis to the rim at an angle, in the plane across the cylinder.
    auto radial = [&](double a) {
        return alongY ? geVector3(std::cos(a) * r, 0.0, std::sin(a) * r)
                      : geVector3(0.0, std::sin(a) * r, std::cos(a) * r);
    };

    view->SetDrawColour(m_colour);
    geVector3 previous = radial(0.0);
    double angle = 0.0;
    for (int facet = 0; facet < kFacetCount; ++facet) {
        angle += kFacetStep;
        const geVector3 next = radial(angle);
        // The outline leaves the axis at one end, follows the rim from the previous angle to the
        // next, crosses to the other end and returns to the axis there.
        const gePoint3 points[kFacetPoints] = {first,         first + previous,  first + next,
                                               second + next, second + previous, second};
        view->DrawPolyline(points, kFacetPoints);
        previous = next;
    }
    return true;
}
