#pragma once
// A flat cutter whose bottom corner is rounded by a quarter circle of the corner radius.  Its
// flat radius counts as 0, as for ball and pointed cutters.
#include "machining/mcTool.h"

class mcRadiusedEndMillTool : public mcTool {
    GX_DECLARE_SERIAL(mcRadiusedEndMillTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcRadiusedEndMillTool();
    // The corner radius (in the data's unit) is limited to ToolDia / 2.
    mcRadiusedEndMillTool(double cornerRadius, const mcToolData& data);

    std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const override;
    // The corner radius, in the tool's own units.
    float CornerRadius() const { return m_cornerRadius; }
    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;

protected:
    bool AcceptsType(int type) const override;

private:
    bool BuildProfile();
    QString NameText(double tip) const;

    float m_cornerRadius = 0.0f;
};
