#pragma once
// The profile record, prefix "_ppd", version 6.  Keys in writing order: "_ppdVersion",
// "_ppdInMM", "_ppdToolpathName", "_ppdStartDepth", "_ppdCutDepth", "_ppdCutDirection",
// "_ppdProfileType" (the side), "_ppdAllowance", "_ppdTolerance", "_ppdPreserveArcs",
// "_ppdKeepStatrPoints" (sic: saved files use that spelling), "_ppdSquareCorners",
// "_ppdCornerSharpen", "_ppdUseTabs", "_ppdTabLength", "_ppdTabThickness", "_ppd3dTabs"; from
// version 2 "_ppdDoEngraving", "_ppdEngravingStepover", "_ppdUseNoseCone",
// "_ppdNumNoseConePasses", "_ppdNoseConeDepth"; from 3 "_ppdProjectToolpath"; from 4
// "_ppdDoFluting"; from 5 "_ppdProfileMode"; from 6 "_ppdInlayStepDepth", "_ppdInlayStepWidth".
#include "machining/mcToolpathParameterData.h"

enum mcPPD_ProfileMode : int {
    PROFILE_NORMAL = 0,
    PROFILE_MALE_INLAY = 1,
    PROFILE_STEPPED_MALE_INLAY = 2,
    PROFILE_FEMALE_INLAY = 3
};

// The profile record's own fields, copied as a whole by the record's defaulted copy.
struct mcProfileFields {
    mcPPD_ProfileMode ProfileMode = PROFILE_NORMAL;
    bool KeepStartPoints = false;
    bool CreateSquareCorners = false;
    bool CornerSharpen = false;
    bool UseTabs = false;
    double TabLength = 0.0;
    double TabThickness = 0.0;
    bool Use3dTabs = false;
    bool ProjectToolpath = false;
    // A normal profile on the vector ramped spirally over its whole length.
    bool DoFluting = false;
    double InlayStepDepth = 0.0;
    double InlayStepWidth = 0.0;
};

class mcProfileParameterData : public mcToolpathParameterData, public mcProfileFields {
public:
    static constexpr int kVersion = 6;
    static constexpr double kDefaultTabLengthMM = 12.0;
    static constexpr double kDefaultTabLengthInch = 0.5;
    static constexpr double kDefaultTabThicknessMM = 3.0;
    static constexpr double kDefaultTabThicknessInch = 0.125;

    // Tolerance: the default 2D toolpath tolerance; tab sizes by the job's units.
    explicit mcProfileParameterData(const utJobContext& job);
    mcProfileParameterData(const mcProfileParameterData& other) = default;
    mcProfileParameterData& operator=(const mcProfileParameterData& other) = default;
    ~mcProfileParameterData() override;

    // True when the holder has "_ppdVersion" as an integer.
    static bool HasParameters(utParameterObject* holder);
    // A holder without the version key is read as the newest version: it gains "_ppdVersion"
    // 999 and every key it lacks, with the current values.
    bool ReadParameters(utParameterObject* holder) override;
    bool WriteParameters(utParameterObject* holder) const override;
};
