/*
 * Draws the outline of a borrowed material block and reports the block's box as the drawable's
 * bounds.
 */
#include "machining/mcDrawableMaterialBlock.h"

#include "machining/mcMaterialBlock.h"

GX_IMPLEMENT_DYNAMIC(mcDrawableMaterialBlock, z3dDrawable)

mcDrawableMaterialBlock::mcDrawableMaterialBlock(const mcMaterialBlock* block) : m_block(block) {}

bool mcDrawableMaterialBlock::Draw(z3dGraphicsView* view) {
    if (!view)
        return false;
    if (!m_block || m_block->IsEmpty())
        return true;
    view->SetDrawColour(m_colour);
    // Depth testing is on just for this box and is left off afterwards, whatever its state was
    // before the call.
    view->SetDepthTest(true);
    view->DrawBox(m_block->GetBox());
    view->SetDepthTest(false);
    return true;
}

bool mcDrawableMaterialBlock::CalculateBounds() {
    if (m_block)
        m_bounds = m_block->GetBox();
    else
        m_bounds.SetInvalid();
    return !m_bounds.IsInvalid();
}
