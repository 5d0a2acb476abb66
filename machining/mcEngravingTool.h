#pragma once
// A cone of an included angle (degrees) with a flat tip of the flat radius.
#include "machining/mcTool.h"

class mcEngravingTool : public mcTool {
    GX_DECLARE_SERIAL(mcEngravingTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcEngravingTool();
    // The flat diameter is in the data's unit.
    mcEngravingTool(double angle, double flatDiameter, const mcToolData& data);

    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    // The flat grows with the flank: by allowance * tan((90 - angle / 2) / 2).
    std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;
    float GetHeightAtRadius(float radius, bool inMM) const override;
    float GetRadiusAtHeight(float height, bool inMM) const override;
    float GetFlatRadius(bool inMM) const override { return ToUnit(m_flatRadius, inMM); }
    bool HasFlatBottom() const override { return m_flatRadius > 0.0f; }
    float GetFullWidthDepth(bool inMM) const override;
    double GetAngle() const override { return m_angle; }

    float GetSlope() const { return m_slope; }

protected:
    bool AcceptsType(int type) const override;

private:
    bool BuildProfile();

    double m_angle = 0.0;
    float m_flatRadius = 0.0f;
    float m_slope = 0.0f;
};
