#include "machining/mcProfileParameterData.h"

#include "machining/mcParameterReader.h"
#include "util/utAppServices.h"
#include "util/utToolpathTolerances.h"

namespace {
const QString kVersionKey = QStringLiteral("_ppdVersion");
const QString kInMM = QStringLiteral("_ppdInMM");
const QString kToolpathName = QStringLiteral("_ppdToolpathName");
const QString kStartDepth = QStringLiteral("_ppdStartDepth");
const QString kCutDepth = QStringLiteral("_ppdCutDepth");
const QString kCutDirection = QStringLiteral("_ppdCutDirection");
const QString kProfileType = QStringLiteral("_ppdProfileType");
const QString kAllowance = QStringLiteral("_ppdAllowance");
const QString kTolerance = QStringLiteral("_ppdTolerance");
const QString kPreserveArcs = QStringLiteral("_ppdPreserveArcs");
// Saved files spell it so.
const QString kKeepStartPoints = QStringLiteral("_ppdKeepStatrPoints");
const QString kSquareCorners = QStringLiteral("_ppdSquareCorners");
const QString kCornerSharpen = QStringLiteral("_ppdCornerSharpen");
const QString kUseTabs = QStringLiteral("_ppdUseTabs");
const QString kTabLength = QStringLiteral("_ppdTabLength");
const QString kTabThickness = QStringLiteral("_ppdTabThickness");
const QString k3dTabs = QStringLiteral("_ppd3dTabs");
const QString kDoEngraving = QStringLiteral("_ppdDoEngraving");
const QString kEngravingStepover = QStringLiteral("_ppdEngravingStepover");
const QString kUseNoseCone = QStringLiteral("_ppdUseNoseCone");
const QString kNumNoseConePasses = QStringLiteral("_ppdNumNoseConePasses");
const QString kNoseConeDepth = QStringLiteral("_ppdNoseConeDepth");
const QString kProjectToolpath = QStringLiteral("_ppdProjectToolpath");
const QString kDoFluting = QStringLiteral("_ppdDoFluting");
const QString kProfileMode = QStringLiteral("_ppdProfileMode");
const QString kInlayStepDepth = QStringLiteral("_ppdInlayStepDepth");
const QString kInlayStepWidth = QStringLiteral("_ppdInlayStepWidth");
} // namespace

mcProfileParameterData::mcProfileParameterData() {
    TabLength = InMM() ? kDefaultTabLengthMM : kDefaultTabLengthInch;
    TabThickness = InMM() ? kDefaultTabThicknessMM : kDefaultTabThicknessInch;
    Tolerance = GetDefaultToolpathTolerance(InMM(), kTolerance2d);
    PreserveArcs = true;
}

mcProfileParameterData::~mcProfileParameterData() = default;

bool mcProfileParameterData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kVersionKey, UTP_INT);
}

bool mcProfileParameterData::ReadParameters(utParameterObject* holder) {
    if (!holder)
        return false;
    // Unlike the other records, a holder without the version key is read as the newest.
    const int version = holder->GetInt(kVersionKey, kUnversioned, true);
    MergeOwnParametersFrom(holder);
    mcParameterReader reader(*holder, kInMM);
    if (Name.isEmpty())
        Name = reader.String(kToolpathName, Name);
    StartDepth = reader.Length(kStartDepth, StartDepth);
    CutDepth = reader.Length(kCutDepth, CutDepth);
    CutDirection = mcCutDirection(reader.Int(kCutDirection, CutDirection));
    ProfileSide = mcProfileSide(reader.Int(kProfileType, ProfileSide));
    Allowance = reader.Length(kAllowance, Allowance);
    Tolerance = reader.Length(kTolerance, Tolerance);
    PreserveArcs = reader.Bool(kPreserveArcs, PreserveArcs);
    KeepStartPoints = reader.Bool(kKeepStartPoints, KeepStartPoints);
    CreateSquareCorners = reader.Bool(kSquareCorners, CreateSquareCorners);
    CornerSharpen = reader.Bool(kCornerSharpen, CornerSharpen);
    UseTabs = reader.Bool(kUseTabs, UseTabs);
    TabLength = reader.Length(kTabLength, TabLength);
    TabThickness = reader.Length(kTabThickness, TabThickness);
    Use3dTabs = reader.Bool(k3dTabs, Use3dTabs);
    if (version >= 2) {
        DoEngraving = reader.Bool(kDoEngraving, DoEngraving);
        EngravingStepover = reader.Length(kEngravingStepover, EngravingStepover);
        UseNoseCone = reader.Bool(kUseNoseCone, UseNoseCone);
        NumNoseConePasses = reader.Int(kNumNoseConePasses, NumNoseConePasses);
        NoseConeDepth = reader.Length(kNoseConeDepth, NoseConeDepth);
    }
    if (version >= 3)
        ProjectToolpath = reader.Bool(kProjectToolpath, ProjectToolpath);
    if (version >= 4)
        DoFluting = reader.Bool(kDoFluting, DoFluting);
    if (version >= 5)
        ProfileMode = mcPPD_ProfileMode(reader.Int(kProfileMode, ProfileMode));
    if (version >= 6) {
        InlayStepDepth = reader.Length(kInlayStepDepth, InlayStepDepth);
        InlayStepWidth = reader.Length(kInlayStepWidth, InlayStepWidth);
    }
    reader.AddUnitsKey();
    return true;
}

bool mcProfileParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    MergeOwnParametersInto(holder);
    holder->SetInt(kVersionKey, kVersion);
    holder->SetBool(kInMM, InMM());
    holder->SetString(kToolpathName, Name);
    holder->SetDouble(kStartDepth, StartDepth);
    holder->SetDouble(kCutDepth, CutDepth);
    holder->SetInt(kCutDirection, CutDirection);
    holder->SetInt(kProfileType, ProfileSide);
    holder->SetDouble(kAllowance, Allowance);
    holder->SetDouble(kTolerance, Tolerance);
    holder->SetBool(kPreserveArcs, PreserveArcs);
    holder->SetBool(kKeepStartPoints, KeepStartPoints);
    holder->SetBool(kSquareCorners, CreateSquareCorners);
    holder->SetBool(kCornerSharpen, CornerSharpen);
    holder->SetBool(kUseTabs, UseTabs);
    holder->SetDouble(kTabLength, TabLength);
    holder->SetDouble(kTabThickness, TabThickness);
    holder->SetBool(k3dTabs, Use3dTabs);
    holder->SetBool(kDoEngraving, DoEngraving);
    holder->SetDouble(kEngravingStepover, EngravingStepover);
    holder->SetBool(kUseNoseCone, UseNoseCone);
    holder->SetInt(kNumNoseConePasses, NumNoseConePasses);
    holder->SetDouble(kNoseConeDepth, NoseConeDepth);
    holder->SetBool(kProjectToolpath, ProjectToolpath);
    holder->SetBool(kDoFluting, DoFluting);
    holder->SetInt(kProfileMode, ProfileMode);
    holder->SetDouble(kInlayStepDepth, InlayStepDepth);
    holder->SetDouble(kInlayStepWidth, InlayStepWidth);
    return true;
}
