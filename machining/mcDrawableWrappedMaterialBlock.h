#pragma once
// The job's block wrapped round a rotary axis, shown as a faceted cylinder whose radius is the
// block's thickness.  Wrap mode 1: X wrapped, the cylinder runs along Y; mode 2: Y wrapped,
// along X; any other mode: inactive, nothing drawn.
#include "geometry/z3dDrawable.h"
#include "geometry/z3dGraphicsView.h"

class mcMaterialBlock;

class mcDrawableWrappedMaterialBlock : public z3dDrawable {
    GX_DECLARE_SERIAL(mcDrawableWrappedMaterialBlock)
public:
    static constexpr z3dColour kDefaultColour = 0xC8C8C8;
    static constexpr int kFacetCount = 50;
    // The angle advanced before each facet: 2 pi / 49, so the last facet overlaps the first.
    static constexpr double kFacetStep = 0.1282282715750936;

    // The block is not owned and must outlive the drawable.
    mcDrawableWrappedMaterialBlock(const mcMaterialBlock* block, int wrapMode);

    bool Draw(z3dGraphicsView* view) override;

    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_wrapMode; }
    bool IsActive() const { return m_active; }
    // Twice the thickness while active, else 0.
    double GetDiameter() const;

    z3dColour GetColour() const { return m_colour; }
    void SetColour(z3dColour colour) { m_colour = colour; }

protected:
    bool CalculateBounds() override;

private:
    static bool IsWrapping(int mode) { return mode == 1 || mode == 2; }
    bool HasBlock() const;

    const mcMaterialBlock* m_block;
    int32_t m_wrapMode;
    z3dColour m_colour = kDefaultColour;
    bool m_active;
};
