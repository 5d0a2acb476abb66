#pragma once
// A cutter of any shape, its profile drawn by the user.
#include "machining/mcTool.h"

class mcFormTool : public mcTool {
    GX_DECLARE_SERIAL(mcFormTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcFormTool();
    // The profile is the open contour as it is (first coordinate radius, second height); a
    // closed or missing contour leaves the tool without a profile.
    mcFormTool(const zdContour* contour, const mcToolData& data);
    // The profile is a copy of the polyline, when one is given.
    mcFormTool(const BulgePolyline* profile, const mcToolData& data);
    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;

protected:
    bool AcceptsType(int type) const override;
};
