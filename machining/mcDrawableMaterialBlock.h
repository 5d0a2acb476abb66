#pragma once
// The job's flat block in the 3D view: its box outline in the drawable's colour.
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

class mcMaterialBlock;

class mcDrawableMaterialBlock : public z3dDrawable {
    GX_DECLARE_SERIAL(mcDrawableMaterialBlock)
public:
    static constexpr z3dColour kDefaultColour = 0x500000;

    // The block is not owned and must outlive the drawable.
    explicit mcDrawableMaterialBlock(const mcMaterialBlock* block);

    // False without a view; nothing is drawn for a missing or empty block.
    bool Draw(z3dGraphicsView* view) override;

    z3dColour GetColour() const { return m_colour; }
    void SetColour(z3dColour colour) { m_colour = colour; }

protected:
    bool CalculateBounds() override;

private:
    const mcMaterialBlock* m_block;
    z3dColour m_colour = kDefaultColour;
};
