#pragma once
// A V-shaped point dragged over the surface, leaving a line of its line width.  It is a V-bit
// in everything but its description, its copies, its sameness test and its archive part.
#include "machining/mcVBitTool.h"

class mcDiamondDragTool : public mcVBitTool {
    GX_DECLARE_SERIAL(mcDiamondDragTool)
public:
    static constexpr int32_t kKindVersion = 2;
    static constexpr double kDefaultLineWidth = 0.1;
    // Fraction of the point's height at full radius taken as the pass depth.
    static constexpr double kStepdownFraction = 0.99;

    mcDiamondDragTool();
    // Named like a V-bit when the data has no name; the pass depth becomes kStepdownFraction of
    // the point's height at the full radius.
    mcDiamondDragTool(double lineWidth, double angle, const mcToolData& data);

    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    bool IsSameTool(const mcTool* other) const override;

    float GetLineWidth(bool inMM) const { return ToUnit(m_lineWidth, inMM); }

protected:
    bool AcceptsType(int type) const override;

private:
    double m_lineWidth = kDefaultLineWidth;
};
