#include "machining/mcRoughMachineData.h"

#include "machining/mcParameterReader.h"
#include "util/utAppServices.h"

namespace {
const QString kVersionKey = QStringLiteral("_pkpdVersion");
const QString kInMM = QStringLiteral("_pkpdInMM");
const QString kToolpathName = QStringLiteral("_pkpdToolpathName");
const QString kStartDepth = QStringLiteral("_pkpdStartDepth");
const QString kAllowance = QStringLiteral("_pkpdAllowance");
const QString kTolerance = QStringLiteral("_pkpdTolerance");
const QString kPreserveArcs = QStringLiteral("_pkpdPreserveArcs");
const QString kDoRamping = QStringLiteral("_pkpdDoRamping");
const QString kRampDistance = QStringLiteral("_pkpdRampDistance");
const QString kRoughingAllowance = QStringLiteral("_pkpdRoughingAllowance");
const QString kDoZLevelRoughing = QStringLiteral("_pkpdDoZLevelRoughing");
const QString kZLevelStrategy = QStringLiteral("_pkpdZLevelStrategy");
const QString kZLevelProfile = QStringLiteral("_pkpdZLevelProfile");
const QString kRoughingRasterAngle = QStringLiteral("_pkpdRoughingRasterAngle");
} // namespace

mcRoughMachineData::mcRoughMachineData() = default;

mcRoughMachineData::~mcRoughMachineData() = default;

bool mcRoughMachineData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kVersionKey, UTP_INT);
}

bool mcRoughMachineData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    // Version 1 is the only one: every key is read.
    MergeOwnParametersFrom(holder);
    mcParameterReader reader(*holder, kInMM);
    if (Name.isEmpty())
        Name = reader.String(kToolpathName, Name);
    StartDepth = reader.Length(kStartDepth, StartDepth);
    Allowance = reader.Length(kAllowance, Allowance);
    Tolerance = reader.Length(kTolerance, Tolerance);
    PreserveArcs = reader.Bool(kPreserveArcs, PreserveArcs);
    DoRamping = reader.Bool(kDoRamping, DoRamping);
    RampDistance = reader.Length(kRampDistance, RampDistance);
    RoughingAllowance = reader.Length(kRoughingAllowance, RoughingAllowance);
    DoZLevelRoughing = reader.Bool(kDoZLevelRoughing, DoZLevelRoughing);
    ZLevelStrategy = reader.Int(kZLevelStrategy, ZLevelStrategy);
    ZLevelProfile = reader.Int(kZLevelProfile, ZLevelProfile);
    RoughingRasterAngle = reader.Double(kRoughingRasterAngle, RoughingRasterAngle);
    reader.AddUnitsKey();
    return true;
}

bool mcRoughMachineData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    MergeOwnParametersInto(holder);
    holder->SetInt(kVersionKey, kVersion);
    holder->SetBool(kInMM, InMM());
    holder->SetString(kToolpathName, Name);
    holder->SetDouble(kStartDepth, StartDepth);
    holder->SetDouble(kAllowance, Allowance);
    holder->SetDouble(kTolerance, Tolerance);
    holder->SetBool(kPreserveArcs, PreserveArcs);
    holder->SetBool(kDoRamping, DoRamping);
    holder->SetDouble(kRampDistance, RampDistance);
    holder->SetDouble(kRoughingAllowance, RoughingAllowance);
    holder->SetBool(kDoZLevelRoughing, DoZLevelRoughing);
    holder->SetInt(kZLevelStrategy, ZLevelStrategy);
    holder->SetInt(kZLevelProfile, ZLevelProfile);
    holder->SetDouble(kRoughingRasterAngle, RoughingRasterAngle);
    return true;
}
