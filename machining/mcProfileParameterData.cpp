/*
 * Moves the settings of a profile toolpath between an object in memory and a keyed parameter
 * holder, so that they can be saved and read back. The constructor sets defaults that depend on
 * the job's units; reading then overwrites members from the holder, and writing stores them under
 * the same keys with a version number and a units flag. The version decides which of the later
 * groups of settings are read. Both directions handle the base class's own parameters before the
 * profile's. A setting added here needs a key, a write, and a read behind a new version gate.
 */
#include "machining/mcProfileParameterData.h"

#include "machining/mcParameterReader.h"
#include "util/utToolpathTolerances.h"

namespace {
// These strings are the saved format. Reading and writing share the constants, so changing the
// text of one cuts off the value that existing records hold under the old key.
const QString kProfileVersionKey = QStringLiteral("_ppdVersion");
const QString kProfileInMM = QStringLiteral("_ppdInMM");
const QString kProfileToolpathName = QStringLiteral("_ppdToolpathName");
const QString kProfileStartDepth = QStringLiteral("_ppdStartDepth");
const QString kProfileCutDepth = QStringLiteral("_ppdCutDepth");
const QString kProfileCutDirection = QStringLiteral("_ppdCutDirection");
// Holds ProfileSide; ProfileMode is stored apart, under _ppdProfileMode.
const QString kProfileTypeKey = QStringLiteral("_ppdProfileType");
const QString kProfileAllowance = QStringLiteral("_ppdAllowance");
const QString kProfileTolerance = QStringLiteral("_ppdTolerance");
const QString kProfilePreserveArcs = QStringLiteral("_ppdPreserveArcs");
// Saved files spell it so.
const QString kKeepStartPoints = QStringLiteral("_ppdKeepStatrPoints");
const QString kSquareCorners = QStringLiteral("_ppdSquareCorners");
const QString kCornerSharpen = QStringLiteral("_ppdCornerSharpen");
const QString kUseTabs = QStringLiteral("_ppdUseTabs");
const QString kTabLength = QStringLiteral("_ppdTabLength");
const QString kTabThickness = QStringLiteral("_ppdTabThickness");
const QString k3dTabs = QStringLiteral("_ppd3dTabs");
const QString kProfileDoEngraving = QStringLiteral("_ppdDoEngraving");
const QString kProfileEngravingStepover = QStringLiteral("_ppdEngravingStepover");
const QString kProfileUseNoseCone = QStringLiteral("_ppdUseNoseCone");
const QString kProfileNumNoseConePasses = QStringLiteral("_ppdNumNoseConePasses");
const QString kProfileNoseConeDepth = QStringLiteral("_ppdNoseConeDepth");
const QString kProfileProjectToolpath = QStringLiteral("_ppdProjectToolpath");
const QString kDoFluting = QStringLiteral("_ppdDoFluting");
const QString kProfileMode = QStringLiteral("_ppdProfileMode");
const QString kInlayStepDepth = QStringLiteral("_ppdInlayStepDepth");
const QString kInlayStepWidth = QStringLiteral("_ppdInlayStepWidth");
} // namespace

// These lengths need a default for each unit system, so they are set here, where the job is at
// hand.
mcProfileParameterData::mcProfileParameterData(const utJobContext& job) : mcToolpathParameterData(job) {
    TabLength = job.ByUnits(kDefaultTabLengthMM, kDefaultTabLengthInch);
    TabThickness = job.ByUnits(kDefaultTabThicknessMM, kDefaultTabThicknessInch);
    Tolerance = GetDefaultToolpathTolerance(job.InMM(), kTolerance2d);
    PreserveArcs = true;
}

mcProfileParameterData::~mcProfileParameterData() = default;

// Stricter than ReadParameters: a holder without the version key, or a null one, gives false here,
// though ReadParameters would still read the former.
bool mcProfileParameterData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kProfileVersionKey, UTP_INT);
}

// Returns false only for a null holder; a value that is absent is not reported to the caller.
bool mcProfileParameterData::ReadParameters(utParameterObject* holder) {
    if (!holder)
        return false;
    // Unlike the other records, a holder without the version key is read as the newest.
    const int version = holder->GetInt(kProfileVersionKey, kUnversioned, true);
    MergeOwnParametersFrom(holder);
    mcParameterReader reader(*holder, kProfileInMM, Job());
    // A name that is already set by this point wins over the stored one.
    if (Name.isEmpty())
        Name = reader.String(kProfileToolpathName, Name);
    // Dimensions go through Length, since the reader was given the units key and the job; counts
    // and flags use Int and Bool. Each call is also handed the member's present value.
    StartDepth = reader.Length(kProfileStartDepth, StartDepth);
    CutDepth = reader.Length(kProfileCutDepth, CutDepth);
    // The stored number is cast straight to the enum, so the enumerators' numeric values belong to
    // the saved format and must not be renumbered. The same holds for ProfileSide and ProfileMode.
    CutDirection = mcCutDirection(reader.Int(kProfileCutDirection, CutDirection));
    ProfileSide = mcProfileSide(reader.Int(kProfileTypeKey, ProfileSide));
    Allowance = reader.Length(kProfileAllowance, Allowance);
    Tolerance = reader.Length(kProfileTolerance, Tolerance);
    PreserveArcs = reader.Bool(kProfilePreserveArcs, PreserveArcs);
    KeepStartPoints = reader.Bool(kKeepStartPoints, KeepStartPoints);
    CreateSquareCorners = reader.Bool(kSquareCorners, CreateSquareCorners);
    CornerSharpen = reader.Bool(kCornerSharpen, CornerSharpen);
    UseTabs = reader.Bool(kUseTabs, UseTabs);
    TabLength = reader.Length(kTabLength, TabLength);
    TabThickness = reader.Length(kTabThickness, TabThickness);
    Use3dTabs = reader.Bool(k3dTabs, Use3dTabs);
    if (version >= 2) {
        DoEngraving = reader.Bool(kProfileDoEngraving, DoEngraving);
        EngravingStepover = reader.Length(kProfileEngravingStepover, EngravingStepover);
        UseNoseCone = reader.Bool(kProfileUseNoseCone, UseNoseCone);
        NumNoseConePasses = reader.Int(kProfileNumNoseConePasses, NumNoseConePasses);
        NoseConeDepth = reader.Length(kProfileNoseConeDepth, NoseConeDepth);
    }
    if (version >= 3)
        ProjectToolpath = reader.Bool(kProfileProjectToolpath, ProjectToolpath);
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

// Writes the full set of settings whatever their values, so a switched-off option still keeps its
// dimensions in the record.
bool mcProfileParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    MergeOwnParametersInto(holder);
    // Must be at least the highest gate in ReadParameters, now 6, or the settings behind that gate
    // would be written but not read back.
    holder->SetInt(kProfileVersionKey, kVersion);
    holder->SetBool(kProfileInMM, Job().InMM());
    holder->SetString(kProfileToolpathName, Name);
    // Lengths are stored unconverted in the job's units, which is why the units flag has to be
    // written with them.
    holder->SetDouble(kProfileStartDepth, StartDepth);
    holder->SetDouble(kProfileCutDepth, CutDepth);
    holder->SetInt(kProfileCutDirection, CutDirection);
    holder->SetInt(kProfileTypeKey, ProfileSide);
    holder->SetDouble(kProfileAllowance, Allowance);
    holder->SetDouble(kProfileTolerance, Tolerance);
    holder->SetBool(kProfilePreserveArcs, PreserveArcs);
    holder->SetBool(kKeepStartPoints, KeepStartPoints);
    holder->SetBool(kSquareCorners, CreateSquareCorners);
    holder->SetBool(kCornerSharpen, CornerSharpen);
    holder->SetBool(kUseTabs, UseTabs);
    holder->SetDouble(kTabLength, TabLength);
    holder->SetDouble(kTabThickness, TabThickness);
    holder->SetBool(k3dTabs, Use3dTabs);
    holder->SetBool(kProfileDoEngraving, DoEngraving);
    holder->SetDouble(kProfileEngravingStepover, EngravingStepover);
    holder->SetBool(kProfileUseNoseCone, UseNoseCone);
    holder->SetInt(kProfileNumNoseConePasses, NumNoseConePasses);
    holder->SetDouble(kProfileNoseConeDepth, NoseConeDepth);
    holder->SetBool(kProfileProjectToolpath, ProjectToolpath);
    holder->SetBool(kDoFluting, DoFluting);
    holder->SetInt(kProfileMode, ProfileMode);
    holder->SetDouble(kInlayStepDepth, InlayStepDepth);
    holder->SetDouble(kInlayStepWidth, InlayStepWidth);
    return true;
}
