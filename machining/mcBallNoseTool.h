#pragma once
// A ball-nosed cutter: a quarter circle from the tip to the full radius, then the shank.
#include "machining/mcTool.h"

class mcBallNoseTool : public mcTool {
    GX_DECLARE_SERIAL(mcBallNoseTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcBallNoseTool();
    explicit mcBallNoseTool(const mcToolData& data);

    std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const override;
    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;

protected:
    bool AcceptsType(int type) const override;

private:
    bool BuildProfile();
};
