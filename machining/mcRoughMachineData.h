#pragma once
// The 3D roughing record, prefix "_pkpd" (shared with the pocket record), version 1.  Keys in
// writing order: "_pkpdVersion", "_pkpdInMM", "_pkpdToolpathName", "_pkpdStartDepth",
// "_pkpdAllowance", "_pkpdTolerance", "_pkpdPreserveArcs", "_pkpdDoRamping",
// "_pkpdRampDistance", "_pkpdRoughingAllowance", "_pkpdDoZLevelRoughing",
// "_pkpdZLevelStrategy", "_pkpdZLevelProfile", "_pkpdRoughingRasterAngle".  CutDepth,
// CutDirection and the engraving and nose-cone fields are not stored.
#include "machining/mcToolpathParameterData.h"

// The roughing record's own fields, copied as a whole by the record's defaulted copy.
struct mcRoughingFields {
    double RoughingAllowance = 0.0; // material left on the model
    bool DoZLevelRoughing = true;
    // Indexes of the roughing form's lists; stored only.
    int ZLevelStrategy = 0;
    int ZLevelProfile = 1;
    double RoughingRasterAngle = 0.0; // degrees
    bool DoRamping = false;
    double RampDistance = 0.0;
};

class mcRoughMachineData : public mcToolpathParameterData, public mcRoughingFields {
public:
    static constexpr int kVersion = 1;

    // Tolerance: the default 3D toolpath tolerance.
    explicit mcRoughMachineData(const utJobContext& job);
    mcRoughMachineData(const mcRoughMachineData& other) = default;
    mcRoughMachineData& operator=(const mcRoughMachineData& other) = default;
    ~mcRoughMachineData() override;

    // True when the holder has "_pkpdVersion" as an integer.
    static bool HasParameters(utParameterObject* holder);
    bool ReadParameters(utParameterObject* holder) override;
    bool WriteParameters(utParameterObject* holder) const override;
};
