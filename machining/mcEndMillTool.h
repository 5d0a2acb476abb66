/*
 * Declares a cutter that adds no fields to mcTool: its outline, name and flat radius all follow
 * from the base's data.
 */
#pragma once
// A flat-bottomed cutter.
#include "machining/mcTool.h"

class mcEndMillTool : public mcTool {
    GX_DECLARE_SERIAL(mcEndMillTool)
public:
    static constexpr int32_t kKindVersion = 1;

    mcEndMillTool();
    explicit mcEndMillTool(const mcToolData& data);

    std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const override;
    // The whole radius: an end mill is flat across.
    float GetFlatRadius(bool inMM) const override;
    bool HasFlatBottom() const override { return true; }
    void Serialize(Archive& ar) override;
    QString GetDescription() const override;
    std::unique_ptr<mcTool> Clone(bool inMM) const override;
    void RebuildName() override;
    bool IsSameTool(const mcTool* other) const override;

protected:
    bool AcceptsType(int type) const override;

private:
    // Returns false where the outline isn't accepted; the caller must then clear the profile or
    // give up the copy.
    bool BuildProfile();
};
