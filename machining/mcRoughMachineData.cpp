/*
 * Stores the 3D roughing record in a parameter holder and reads it back. The version key decides
 * whether a holder counts as having the record, and a units flag goes with the lengths. Both
 * directions first let the base class merge the record's own parameters, then handle the named
 * fields one by one, so a new stored field needs a key and a line in each method.
 */
#include "machining/mcRoughMachineData.h"

#include "machining/mcParameterReader.h"

namespace {
// These strings are the stored format: with another version key, existing holders would no longer
// be recognised, and with another field key that stored value would not be found.
const QString kRoughVersionKey = QStringLiteral("_pkpdVersion");
const QString kRoughInMM = QStringLiteral("_pkpdInMM");
const QString kRoughToolpathName = QStringLiteral("_pkpdToolpathName");
const QString kRoughStartDepth = QStringLiteral("_pkpdStartDepth");
const QString kRoughAllowance = QStringLiteral("_pkpdAllowance");
const QString kRoughTolerance = QStringLiteral("_pkpdTolerance");
const QString kRoughPreserveArcs = QStringLiteral("_pkpdPreserveArcs");
const QString kRoughDoRamping = QStringLiteral("_pkpdDoRamping");
const QString kRoughRampDistance = QStringLiteral("_pkpdRampDistance");
// Separate from "_pkpdAllowance": the record stores both allowances, each in its own field.
const QString kRoughingAllowance = QStringLiteral("_pkpdRoughingAllowance");
const QString kDoZLevelRoughing = QStringLiteral("_pkpdDoZLevelRoughing");
const QString kZLevelStrategy = QStringLiteral("_pkpdZLevelStrategy");
const QString kZLevelProfile = QStringLiteral("_pkpdZLevelProfile");
const QString kRoughingRasterAngle = QStringLiteral("_pkpdRoughingRasterAngle");
} // namespace

mcRoughMachineData::mcRoughMachineData(const utJobContext& job) : mcToolpathParameterData(job) {}

mcRoughMachineData::~mcRoughMachineData() = default;

// Looks at the version key alone, so true does not prove that the other keys are there.
// ReadParameters passes each field's current value as the fallback.
bool mcRoughMachineData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kRoughVersionKey, UTP_INT);
}

bool mcRoughMachineData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    // Version 1 is the only one: every key is read.
    MergeOwnParametersFrom(holder);
    mcParameterReader reader(*holder, kRoughInMM, Job());
    // A name already set on the record wins over the stored one.
    if (Name.isEmpty())
        Name = reader.String(kRoughToolpathName, Name);
    StartDepth = reader.Length(kRoughStartDepth, StartDepth);
    Allowance = reader.Length(kRoughAllowance, Allowance);
    Tolerance = reader.Length(kRoughTolerance, Tolerance);
    PreserveArcs = reader.Bool(kRoughPreserveArcs, PreserveArcs);
    DoRamping = reader.Bool(kRoughDoRamping, DoRamping);
    RampDistance = reader.Length(kRoughRampDistance, RampDistance);
    RoughingAllowance = reader.Length(kRoughingAllowance, RoughingAllowance);
    DoZLevelRoughing = reader.Bool(kDoZLevelRoughing, DoZLevelRoughing);
    ZLevelStrategy = reader.Int(kZLevelStrategy, ZLevelStrategy);
    ZLevelProfile = reader.Int(kZLevelProfile, ZLevelProfile);
    // Read as a plain number because an angle must not be scaled with the units, unlike the
    // lengths above.
    RoughingRasterAngle = reader.Double(kRoughingRasterAngle, RoughingRasterAngle);
    reader.AddUnitsKey();
    return true;
}

bool mcRoughMachineData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    MergeOwnParametersInto(holder);
    holder->SetInt(kRoughVersionKey, kVersion);
    // The lengths below are written unconverted in the job's units, and this flag tells a later
    // reader which units those are.
    holder->SetBool(kRoughInMM, Job().InMM());
    holder->SetString(kRoughToolpathName, Name);
    holder->SetDouble(kRoughStartDepth, StartDepth);
    holder->SetDouble(kRoughAllowance, Allowance);
    holder->SetDouble(kRoughTolerance, Tolerance);
    holder->SetBool(kRoughPreserveArcs, PreserveArcs);
    holder->SetBool(kRoughDoRamping, DoRamping);
    holder->SetDouble(kRoughRampDistance, RampDistance);
    holder->SetDouble(kRoughingAllowance, RoughingAllowance);
    holder->SetBool(kDoZLevelRoughing, DoZLevelRoughing);
    holder->SetInt(kZLevelStrategy, ZLevelStrategy);
    holder->SetInt(kZLevelProfile, ZLevelProfile);
    holder->SetDouble(kRoughingRasterAngle, RoughingRasterAngle);
    return true;
}
