#include "machining/mcPocketParameterData.h"

#include "machining/mcParameterReader.h"
#include "util/utAppServices.h"
#include "util/utToolpathTolerances.h"

namespace {
const QString kVersionKey = QStringLiteral("_pkpdVersion");
const QString kInMM = QStringLiteral("_pkpdInMM");
const QString kToolpathName = QStringLiteral("_pkpdToolpathName");
const QString kStartDepth = QStringLiteral("_pkpdStartDepth");
const QString kCutDepth = QStringLiteral("_pkpdCutDepth");
const QString kCutDirection = QStringLiteral("_pkpdCutDirection");
const QString kAllowance = QStringLiteral("_pkpdAllowance");
const QString kTolerance = QStringLiteral("_pkpdTolerance");
const QString kPreserveArcs = QStringLiteral("_pkpdPreserveArcs");
const QString kDoRaster = QStringLiteral("_pkpdDoRaster");
const QString kRasterAngle = QStringLiteral("_pkpdRasterAngle");
const QString kDo2ndRaster = QStringLiteral("_pkpdDo2ndRaster");
const QString kProfileType = QStringLiteral("_pkpdProfileType");
const QString kRasterAllowance = QStringLiteral("_pkpdRasterAllowance");
const QString kDoRamping = QStringLiteral("_pkpdDoRamping");
const QString kRampDistance = QStringLiteral("_pkpdRampDistance");
const QString kDoEngraving = QStringLiteral("_pkpdDoEngraving");
const QString kEngravingStepover = QStringLiteral("_pkpdEngravingStepover");
const QString kUseNoseCone = QStringLiteral("_pkpdUseNoseCone");
const QString kNumNoseConePasses = QStringLiteral("_pkpdNumNoseConePasses");
const QString kNoseConeDepth = QStringLiteral("_pkpdNoseConeDepth");
const QString kProjectToolpath = QStringLiteral("_pkpdProjectToolpath");
const QString kUseAreaClearTool = QStringLiteral("_pkpdUseAreaClearTool");
const QString kPocketMode = QStringLiteral("_pkpdPocketMode");
const QString kSimColourMode = QStringLiteral("_pkpdSimColourMode");
const QString kSimColour = QStringLiteral("_pkpdSimColour");
const QString k2ndSimColourMode = QStringLiteral("_pkpd2ndSimColourMode");
const QString k2ndSimColour = QStringLiteral("_pkpd2ndSimColour");
const QString kUseSelectionOrder = QStringLiteral("_pkpdUseSelectionOrder");
} // namespace

mcPocketParameterData::mcPocketParameterData() {
    RampDistance = InMM() ? kDefaultRampDistanceMM : kDefaultRampDistanceInch;
    Tolerance = GetDefaultToolpathTolerance(InMM(), kTolerance2d);
    PreserveArcs = true;
}

mcPocketParameterData::~mcPocketParameterData() = default;

bool mcPocketParameterData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kVersionKey, UTP_INT);
}

bool mcPocketParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    const int version = holder->GetInt(kVersionKey, kUnversioned, true);
    MergeOwnParametersFrom(holder);
    mcParameterReader reader(*holder, kInMM);
    if (Name.isEmpty())
        Name = reader.String(kToolpathName, Name);
    StartDepth = reader.Length(kStartDepth, StartDepth);
    CutDepth = reader.Length(kCutDepth, CutDepth);
    CutDirection = mcCutDirection(reader.Int(kCutDirection, CutDirection));
    Allowance = reader.Length(kAllowance, Allowance);
    Tolerance = reader.Length(kTolerance, Tolerance);
    PreserveArcs = reader.Bool(kPreserveArcs, PreserveArcs);
    if (version >= 2) {
        DoRasterClearance = reader.Bool(kDoRaster, DoRasterClearance);
        RasterAngle = reader.Double(kRasterAngle, RasterAngle);
        Do2ndRaster = reader.Bool(kDo2ndRaster, Do2ndRaster);
        ProfilePassType = static_cast<enum ProfilePassType>(reader.Int(kProfileType, ProfilePassType));
        RasterAllowance = reader.Length(kRasterAllowance, RasterAllowance);
        DoRamping = reader.Bool(kDoRamping, DoRamping);
        RampDistance = reader.Length(kRampDistance, RampDistance);
    }
    if (version >= 3) {
        DoEngraving = reader.Bool(kDoEngraving, DoEngraving);
        EngravingStepover = reader.Length(kEngravingStepover, EngravingStepover);
        UseNoseCone = reader.Bool(kUseNoseCone, UseNoseCone);
        NumNoseConePasses = reader.Int(kNumNoseConePasses, NumNoseConePasses);
        NoseConeDepth = reader.Length(kNoseConeDepth, NoseConeDepth);
    }
    if (version >= 4)
        ProjectToolpath = reader.Bool(kProjectToolpath, ProjectToolpath);
    if (version >= 5)
        UseAreaClearTool = reader.Bool(kUseAreaClearTool, UseAreaClearTool);
    if (version >= 6)
        PocketMode = mcPPD_PocketMode(reader.Int(kPocketMode, PocketMode));
    if (version >= 7) {
        SimColourMode = reader.Int(kSimColourMode, SimColourMode);
        SimColour = reader.Int(kSimColour, SimColour);
    }
    if (version >= 8) {
        // Files from before the area-clearance colours give it the pocket's own.
        SecondSimColourMode = reader.Int(k2ndSimColourMode, SimColourMode);
        SecondSimColour = reader.Int(k2ndSimColour, SimColour);
    }
    if (version >= 9)
        UseSelectionOrder = reader.Bool(kUseSelectionOrder, UseSelectionOrder);
    reader.AddUnitsKey();
    return true;
}

bool mcPocketParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    MergeOwnParametersInto(holder);
    holder->SetInt(kVersionKey, kVersion);
    holder->SetBool(kInMM, InMM());
    holder->SetString(kToolpathName, Name);
    holder->SetDouble(kStartDepth, StartDepth);
    holder->SetDouble(kCutDepth, CutDepth);
    holder->SetInt(kCutDirection, CutDirection);
    holder->SetDouble(kAllowance, Allowance);
    holder->SetDouble(kTolerance, Tolerance);
    holder->SetBool(kPreserveArcs, PreserveArcs);
    holder->SetBool(kDoRaster, DoRasterClearance);
    holder->SetDouble(kRasterAngle, RasterAngle);
    holder->SetBool(kDo2ndRaster, Do2ndRaster);
    holder->SetInt(kProfileType, ProfilePassType);
    holder->SetDouble(kRasterAllowance, RasterAllowance);
    holder->SetBool(kDoRamping, DoRamping);
    holder->SetDouble(kRampDistance, RampDistance);
    holder->SetBool(kDoEngraving, DoEngraving);
    holder->SetDouble(kEngravingStepover, EngravingStepover);
    holder->SetBool(kUseNoseCone, UseNoseCone);
    holder->SetInt(kNumNoseConePasses, NumNoseConePasses);
    holder->SetDouble(kNoseConeDepth, NoseConeDepth);
    holder->SetBool(kProjectToolpath, ProjectToolpath);
    holder->SetBool(kUseAreaClearTool, UseAreaClearTool);
    holder->SetInt(kPocketMode, PocketMode);
    holder->SetInt(kSimColourMode, SimColourMode);
    holder->SetInt(kSimColour, SimColour);
    holder->SetInt(k2ndSimColourMode, SecondSimColourMode);
    holder->SetInt(k2ndSimColour, SecondSimColour);
    holder->SetBool(kUseSelectionOrder, UseSelectionOrder);
    return true;
}
