/*
 * Saves a pocket toolpath's settings to a parameter object and reads them back, one key per field.
 * Writing puts down the newest layout with a version number and a units flag. Reading looks for
 * that version, takes the groups of keys it covers and leaves the other fields as they stand, so
 * the constructor's values are what a field missing from an older record ends up with. A new
 * setting needs a key, a write, a read under its own version test and a higher kVersion.
 */
#include "machining/mcPocketParameterData.h"

#include "machining/mcParameterReader.h"
#include "util/utToolpathTolerances.h"

namespace {
// These strings are the stored names, shared by reading and writing. If one changes, values saved
// under the old name are no longer found.
const QString kPocketVersionKey = QStringLiteral("_pkpdVersion");
const QString kPocketInMM = QStringLiteral("_pkpdInMM");
const QString kPocketToolpathName = QStringLiteral("_pkpdToolpathName");
const QString kPocketStartDepth = QStringLiteral("_pkpdStartDepth");
const QString kPocketCutDepth = QStringLiteral("_pkpdCutDepth");
const QString kPocketCutDirection = QStringLiteral("_pkpdCutDirection");
const QString kPocketAllowance = QStringLiteral("_pkpdAllowance");
const QString kPocketTolerance = QStringLiteral("_pkpdTolerance");
const QString kPocketPreserveArcs = QStringLiteral("_pkpdPreserveArcs");
const QString kDoRaster = QStringLiteral("_pkpdDoRaster");
const QString kRasterAngle = QStringLiteral("_pkpdRasterAngle");
const QString kDo2ndRaster = QStringLiteral("_pkpdDo2ndRaster");
const QString kPocketProfileType = QStringLiteral("_pkpdProfileType");
const QString kRasterAllowance = QStringLiteral("_pkpdRasterAllowance");
const QString kPocketDoRamping = QStringLiteral("_pkpdDoRamping");
const QString kPocketRampDistance = QStringLiteral("_pkpdRampDistance");
const QString kPocketDoEngraving = QStringLiteral("_pkpdDoEngraving");
const QString kPocketEngravingStepover = QStringLiteral("_pkpdEngravingStepover");
const QString kPocketUseNoseCone = QStringLiteral("_pkpdUseNoseCone");
const QString kPocketNumNoseConePasses = QStringLiteral("_pkpdNumNoseConePasses");
const QString kPocketNoseConeDepth = QStringLiteral("_pkpdNoseConeDepth");
const QString kPocketProjectToolpath = QStringLiteral("_pkpdProjectToolpath");
const QString kUseAreaClearTool = QStringLiteral("_pkpdUseAreaClearTool");
const QString kPocketMode = QStringLiteral("_pkpdPocketMode");
const QString kSimColourMode = QStringLiteral("_pkpdSimColourMode");
const QString kSimColour = QStringLiteral("_pkpdSimColour");
const QString k2ndSimColourMode = QStringLiteral("_pkpd2ndSimColourMode");
const QString k2ndSimColour = QStringLiteral("_pkpd2ndSimColour");
const QString kUseSelectionOrder = QStringLiteral("_pkpdUseSelectionOrder");
} // namespace

mcPocketParameterData::mcPocketParameterData(const utJobContext& job) : mcToolpathParameterData(job) {
    // 25.0 in a millimetre job, 1.0 in an inch job: two round figures, not one converted (1.0 inch
    // is 25.4 mm). The field's own initialiser, 0.0, cannot know the job.
    RampDistance = job.ByUnits(kDefaultRampDistanceMM, kDefaultRampDistanceInch);
    Tolerance = GetDefaultToolpathTolerance(job.InMM(), kTolerance2d);
    PreserveArcs = true;
}

mcPocketParameterData::~mcPocketParameterData() = default;

bool mcPocketParameterData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kPocketVersionKey, UTP_INT);
}

// Fields the record does not cover keep what the object held before the call: the defaults in a
// fresh object, the earlier settings in a used one. A false return leaves the object unchanged.
bool mcPocketParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    // The tests below add up: version 3 reads the groups for 2 and 3 and skips those from 4 to 9.
    // A number above 9 passes them all, so the keys known here are still read.
    const int version = holder->GetInt(kPocketVersionKey, kUnversioned, true);
    MergeOwnParametersFrom(holder);
    mcParameterReader reader(*holder, kPocketInMM, Job());
    // A name already set wins over the stored one, so reading settings into a named toolpath does
    // not rename it.
    if (Name.isEmpty())
        Name = reader.String(kPocketToolpathName, Name);
    StartDepth = reader.Length(kPocketStartDepth, StartDepth);
    CutDepth = reader.Length(kPocketCutDepth, CutDepth);
    CutDirection = mcCutDirection(reader.Int(kPocketCutDirection, CutDirection));
    Allowance = reader.Length(kPocketAllowance, Allowance);
    Tolerance = reader.Length(kPocketTolerance, Tolerance);
    PreserveArcs = reader.Bool(kPocketPreserveArcs, PreserveArcs);
    if (version >= 2) {
        DoRasterClearance = reader.Bool(kDoRaster, DoRasterClearance);
        // Degrees do not depend on the job's units, so the angle is read as a plain number and not
        // as a Length.
        RasterAngle = reader.Double(kRasterAngle, RasterAngle);
        Do2ndRaster = reader.Bool(kDo2ndRaster, Do2ndRaster);
        // The member ProfilePassType hides the enum of the same name, so the cast needs the word
        // enum to reach the type.
        ProfilePassType = static_cast<enum ProfilePassType>(reader.Int(kPocketProfileType, ProfilePassType));
        RasterAllowance = reader.Length(kRasterAllowance, RasterAllowance);
        DoRamping = reader.Bool(kPocketDoRamping, DoRamping);
        RampDistance = reader.Length(kPocketRampDistance, RampDistance);
    }
    if (version >= 3) {
        DoEngraving = reader.Bool(kPocketDoEngraving, DoEngraving);
        EngravingStepover = reader.Length(kPocketEngravingStepover, EngravingStepover);
        UseNoseCone = reader.Bool(kPocketUseNoseCone, UseNoseCone);
        NumNoseConePasses = reader.Int(kPocketNumNoseConePasses, NumNoseConePasses);
        NoseConeDepth = reader.Length(kPocketNoseConeDepth, NoseConeDepth);
    }
    if (version >= 4)
        ProjectToolpath = reader.Bool(kPocketProjectToolpath, ProjectToolpath);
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
    // Merged first, so that the values set below have the last word where both supply a key.
    MergeOwnParametersInto(holder);
    // The newest number, whatever version was read: a version 3 record saved again becomes version
    // 9, its later groups written at their present values.
    holder->SetInt(kPocketVersionKey, kVersion);
    // The lengths below are written unconverted, in the job's units, and this flag records which
    // those are; the two must stay together.
    holder->SetBool(kPocketInMM, Job().InMM());
    holder->SetString(kPocketToolpathName, Name);
    holder->SetDouble(kPocketStartDepth, StartDepth);
    holder->SetDouble(kPocketCutDepth, CutDepth);
    holder->SetInt(kPocketCutDirection, CutDirection);
    holder->SetDouble(kPocketAllowance, Allowance);
    holder->SetDouble(kPocketTolerance, Tolerance);
    holder->SetBool(kPocketPreserveArcs, PreserveArcs);
    holder->SetBool(kDoRaster, DoRasterClearance);
    holder->SetDouble(kRasterAngle, RasterAngle);
    holder->SetBool(kDo2ndRaster, Do2ndRaster);
    // Enums are stored as their integers, so their numbering must not change.
    holder->SetInt(kPocketProfileType, ProfilePassType);
    holder->SetDouble(kRasterAllowance, RasterAllowance);
    holder->SetBool(kPocketDoRamping, DoRamping);
    holder->SetDouble(kPocketRampDistance, RampDistance);
    holder->SetBool(kPocketDoEngraving, DoEngraving);
    holder->SetDouble(kPocketEngravingStepover, EngravingStepover);
    holder->SetBool(kPocketUseNoseCone, UseNoseCone);
    holder->SetInt(kPocketNumNoseConePasses, NumNoseConePasses);
    holder->SetDouble(kPocketNoseConeDepth, NoseConeDepth);
    holder->SetBool(kPocketProjectToolpath, ProjectToolpath);
    holder->SetBool(kUseAreaClearTool, UseAreaClearTool);
    holder->SetInt(kPocketMode, PocketMode);
    holder->SetInt(kSimColourMode, SimColourMode);
    holder->SetInt(kSimColour, SimColour);
    holder->SetInt(k2ndSimColourMode, SecondSimColourMode);
    holder->SetInt(k2ndSimColour, SecondSimColour);
    holder->SetBool(kUseSelectionOrder, UseSelectionOrder);
    return true;
}
