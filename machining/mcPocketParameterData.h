#pragma once
// The pocket (and quick engrave) record, prefix "_pkpd", version 9.  Keys in writing order:
// "_pkpdVersion", "_pkpdInMM", "_pkpdToolpathName", "_pkpdStartDepth", "_pkpdCutDepth",
// "_pkpdCutDirection", "_pkpdAllowance", "_pkpdTolerance", "_pkpdPreserveArcs"; from version 2
// "_pkpdDoRaster", "_pkpdRasterAngle", "_pkpdDo2ndRaster", "_pkpdProfileType",
// "_pkpdRasterAllowance", "_pkpdDoRamping", "_pkpdRampDistance"; from 3 "_pkpdDoEngraving",
// "_pkpdEngravingStepover", "_pkpdUseNoseCone", "_pkpdNumNoseConePasses",
// "_pkpdNoseConeDepth"; from 4 "_pkpdProjectToolpath"; from 5 "_pkpdUseAreaClearTool"; from 6
// "_pkpdPocketMode"; from 7 "_pkpdSimColourMode", "_pkpdSimColour"; from 8
// "_pkpd2ndSimColourMode", "_pkpd2ndSimColour"; from 9 "_pkpdUseSelectionOrder".
#include "machining/mcToolpathParameterData.h"

enum mcPPD_PocketMode : int { POCKET_NORMAL = 0, POCKET_INLAY = 1 };

// The pocket record's own fields, copied as a whole by the record's defaulted copy.
struct mcPocketFields {
    // The boundary profile pass of a raster pocket.
    enum ProfilePassType : int { PROFILE_NONE = 0, PROFILE_FIRST = 1, PROFILE_LAST = 2 };

    mcPPD_PocketMode PocketMode = POCKET_NORMAL;
    bool DoRasterClearance = false;
    double RasterAngle = 0.0; // degrees
    bool Do2ndRaster = false;
    enum ProfilePassType ProfilePassType = PROFILE_LAST;
    double RasterAllowance = 0.0;
    bool DoRamping = false;
    double RampDistance = 0.0;
    bool ProjectToolpath = false;
    bool UseSelectionOrder = false;
    bool UseAreaClearTool = false;
    // Shared by the pocket and its area-clearance toolpath; never stored.
    GUID GroupId;
    // Given to the area-clearance toolpath; never stored.
    QString Notes;
    int SecondSimColourMode = 0;
    int SecondSimColour = mcToolpathFields::kDefaultSimColour;
};

class mcPocketParameterData : public mcToolpathParameterData, public mcPocketFields {
public:
    static constexpr int kVersion = 9;
    static constexpr double kDefaultRampDistanceMM = 25.0;
    static constexpr double kDefaultRampDistanceInch = 1.0;

    // Tolerance: the default 2D toolpath tolerance; RampDistance by the job's units.
    explicit mcPocketParameterData(const utJobContext& job);
    mcPocketParameterData(const mcPocketParameterData& other) = default;
    mcPocketParameterData& operator=(const mcPocketParameterData& other) = default;
    ~mcPocketParameterData() override;

    // True when the holder has "_pkpdVersion" as an integer (the roughing record's key too).
    static bool HasParameters(utParameterObject* holder);
    bool ReadParameters(utParameterObject* holder) override;
    bool WriteParameters(utParameterObject* holder) const override;
};
