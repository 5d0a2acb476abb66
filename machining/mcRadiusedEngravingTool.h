#pragma once
// A cone of an included angle (degrees) ending in a ball-shaped tip of the tip radius (a tapered
// ball nose).  The tangent radius and height are where the tip meets the cone; they follow from
// the angle and the tip radius whenever the profile is built (both 0 without a tip).
#include "machining/mcTool.h"

class mcRadiusedEngravingTool : public mcTool {
    GX_DECLARE_SERIAL(mcRadiusedEngravingTool)
public:
    static constexpr int32_t kKindVersion = 1;
    static constexpr double kLargestAngle = 179.9;
    // The angle taken when even half the asked one is too large.
    static constexpr double kFallbackAngle = 90.0;

    mcRadiusedEngravingTool();
    // An angle above kLargestAngle is halved, and becomes kFallbackAngle if still above it; the
    // tip radius (in the data's unit) is limited to the tool's radius.
    mcRadiusedEngravingTool(double angle, double tipRadius, const mcToolData& data);

    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    // The tip radius grows by the allowance.
    std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;
    float GetFullWidthDepth(bool inMM) const override;
    double GetAngle() const override { return m_angle; }

    // The tip radius, in the tool's own units.
    float TipRadius() const { return m_tipRadius; }
    // Where the tip's arc meets the cone, in the tool's own units.
    float TangentRadius() const { return m_tangentRadius; }
    float TangentHeight() const { return m_tangentHeight; }
    float GetSlope() const { return m_slope; }

protected:
    bool AcceptsType(int type) const override;

private:
    bool BuildProfile();
    QString NameText(double tip) const;

    double m_angle = 0.0;
    float m_tipRadius = 0.0f;
    float m_slope = 0.0f;
    float m_tangentRadius = 0.0f;
    float m_tangentRadiusSq = 0.0f;
    float m_tangentHeight = 0.0f;
};
