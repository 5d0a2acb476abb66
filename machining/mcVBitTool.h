#pragma once
// A V-shaped cutter of an included angle (degrees).  Its edge rises by the slope,
// tan(90 - angle / 2), per unit of radius; height and radius look-ups follow the cone exactly,
// also beyond the cutter's radius.  Its passes deepen so that each removes an equal-looking
// slice of the groove.
#include "machining/mcTool.h"

class mcVBitTool : public mcTool {
    GX_DECLARE_SERIAL(mcVBitTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcVBitTool();
    mcVBitTool(double angle, const mcToolData& data);

    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;
    float GetHeightAtRadius(float radius, bool inMM) const override;
    // height / slope, never more than the cutter's radius.
    float GetRadiusAtHeight(float height, bool inMM) const override;
    float GetFullWidthDepth(bool inMM) const override;
    double GetAngle() const override { return m_angle; }
    // The first pass (index 0 or less) is `step` deep; pass i reaches sqrt(f_i) with
    // f_1 = 2 A / t, f_k = (A + f_(k-1)) / t, t = tan(angle / 2), A = t step^2.
    float GetPassDepth(int index, double step) const override;
    // The first pass index (0 to 99) that reaches `depth`; 100 when none does.
    int GetPassCount(double step, double depth) const override;

    float GetSlope() const { return m_slope; }

    static constexpr int kMostPasses = 100;

protected:
    bool AcceptsType(int type) const override;
    // Copies the V-bit's own fields into a clone.
    void CopyVBitFields(mcVBitTool& clone) const;
    bool BuildProfile();

    double m_angle = 0.0;
    float m_slope = 0.0f;
};
