#pragma once
// One sheet of material of a multi-sheet job: where its slot is shown beside the material and
// where its label goes.  Laid out by its sheet manager.
//
// Archive form (class "gxCadSheet", schema 1), version 2: uint32 version, int32 index, the
// transform (nine doubles row by row), the label anchor (x, y), the gap (version 2).
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "platform/SerialObject.h"

#include <cstdint>

// Gap between slots as a fraction of the larger sheet side when none (or 0) is given.
inline constexpr double kGxDefaultSheetGapFactor = 0.05;

class gxCadSheet : public SerialObject {
    GX_DECLARE_SERIAL(gxCadSheet)
public:
    static constexpr int32_t kVersion = 2;

    explicit gxCadSheet(int index = 0) : m_index(index) {}

    void Serialize(Archive& ar) override;

    // Lays the sheet out for `count` sheets of w x h at `origin` (the material's minimum corner):
    // sheet 0 to the right of the material, the others in a grid above it, filled row by row.
    void Layout(const gePoint2& origin, double width, double height, double gapFactor, int count);

    int GetIndex() const { return m_index; }
    // Translation from the material's place to the sheet's slot; unset entries until laid out.
    const geMatrix3& GetTransform() const { return m_transform; }
    const gePoint2& GetLabelAnchor() const { return m_labelAnchor; }
    double GetGap() const { return m_gap; }

private:
    int32_t m_index;
    geMatrix3 m_transform;
    gePoint2 m_labelAnchor;
    double m_gap = 0.0;
};
