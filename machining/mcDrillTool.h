#pragma once
// A drill: a cone of the point angle, then the shank.
#include "machining/mcTool.h"

class mcDrillTool : public mcTool {
    GX_DECLARE_SERIAL(mcDrillTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcDrillTool();
    // A point angle (degrees) below 0 or above 179.9 becomes 0, a flat point.  The tool's feed
    // rate becomes its plunge rate times kFeedPerPlunge.
    mcDrillTool(const mcToolData& data, double pointAngle);

    std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const override;
    double GetPointAngle() const { return m_pointAngle; }

    static constexpr double kFeedPerPlunge = 3.123;
    static constexpr double kLargestPointAngle = 179.9;
    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;

protected:
    bool AcceptsType(int type) const override;

private:
    bool BuildProfile();

    double m_pointAngle = 0.0;
};
