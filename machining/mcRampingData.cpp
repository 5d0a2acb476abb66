/*
 * Keeps the choices for ramping into the cut and carries them to and from two stores, a parameter
 * object and a named settings section. Both are written in the job's units with a flag beside the
 * values, and the readers are given that flag's key and the job so that lengths can be brought to
 * the current units. RampsWholeLength combines the same fields to tell whether a ramp takes up the
 * entire vector.
 */
#include "machining/mcRampingData.h"

#include "machining/mcParameterReader.h"
#include "machining/mcSettingsReader.h"
#include "util/utParameterObject.h"
#include "util/utProfile.h"

namespace {
// These strings are the keys in saved data, so values already stored would not be found under a
// changed spelling.
const QString kRampingParamVersion = QStringLiteral("_mcrdVersion");
const QString kRampingParamInMM = QStringLiteral("_mcrdInMM");
const QString kParamDoRamping = QStringLiteral("_mcrdDoRamping");
const QString kParamType = QStringLiteral("_mcrdRampingType");
const QString kParamConstraint = QStringLiteral("_mcrdRampingConstraint");
const QString kParamDistance = QStringLiteral("_mcrdRampingDistance");
const QString kParamAngle = QStringLiteral("_mcrdRampingAngle");
const QString kParamMaxAngleDist = QStringLiteral("_mcrdRampingAngleMaxDistance");
const QString kParamOnLeadIn = QStringLiteral("_mcrdRampOnLeadIn");

const QString kRampingSetVersion = QStringLiteral("rampingVersion");
const QString kRampingSetInMM = QStringLiteral("rampingInMM");
const QString kSetDoRamping = QStringLiteral("rampingDoRamping");
const QString kSetType = QStringLiteral("rampingRampingType");
const QString kSetConstraint = QStringLiteral("rampingRampingConstraint");
const QString kSetDistance = QStringLiteral("rampingRampingDistance");
const QString kSetAngle = QStringLiteral("rampingRampingAngle");
const QString kSetMaxAngleDist = QStringLiteral("rampingRampingAngleMaxDistance");
const QString kSetOnLeadIn = QStringLiteral("rampingRampOnLeadIn");
} // namespace

// Only the two lengths depend on the job's units, and both start from the same default.
mcRampingData::mcRampingData(const utJobContext& job)
    : RampDistance(job.ByUnits(kDefaultRampDistanceMM, kDefaultRampDistanceInch)),
      RampMaxAngleDist(job.ByUnits(kDefaultRampDistanceMM, kDefaultRampDistanceInch)) {}

// Assignment does the copying for both, so a new field has to be added there, or copies will
// silently keep its default.
mcRampingData::mcRampingData(const mcRampingData& other) {
    *this = other;
}

mcRampingData& mcRampingData::operator=(const mcRampingData& other) {
    DoRamping = other.DoRamping;
    RampType = other.RampType;
    RampConstraint = other.RampConstraint;
    RampDistance = other.RampDistance;
    RampAngle = other.RampAngle;
    RampMaxAngleDist = other.RampMaxAngleDist;
    RampOnLeadIn = other.RampOnLeadIn;
    return *this;
}

bool mcRampingData::RampsWholeLength() const {
    if (!DoRamping)
        return false;
    if (RampType == RAMP_SPIRAL)
        return true;
    // On a linear ramp constrained by distance, 0 or less stands for the whole length: a distance
    // of 0 gives true, 10 gives false. A linear ramp under another constraint gives false whatever
    // its distance.
    return RampType == RAMP_LINEAR && RampConstraint == CONSTRAIN_DISTANCE && RampDistance <= 0.0;
}

bool mcRampingData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kRampingParamVersion, UTP_INT);
}

bool mcRampingData::ReadParameters(utParameterObject* holder, const utJobContext& job) {
    // Without the version key nothing is read and the fields stay as they are.
    if (!HasParameters(holder))
        return false;
    mcParameterReader reader(*holder, kRampingParamInMM, job);
    // Each field goes in as its own fallback, so a missing key leaves it unchanged. The two
    // distances go through Length because they carry a unit; the angle is a plain Double.
    DoRamping = reader.Bool(kParamDoRamping, DoRamping);
    RampType = mcRampType(reader.Int(kParamType, RampType));
    RampConstraint = mcRampConstraint(reader.Int(kParamConstraint, RampConstraint));
    RampDistance = reader.Length(kParamDistance, RampDistance);
    RampAngle = reader.Double(kParamAngle, RampAngle);
    RampMaxAngleDist = reader.Length(kParamMaxAngleDist, RampMaxAngleDist);
    RampOnLeadIn = reader.Bool(kParamOnLeadIn, RampOnLeadIn);
    reader.AddUnitsKey();
    return true;
}

bool mcRampingData::WriteParameters(utParameterObject* holder, const utJobContext& job) const {
    if (!holder)
        return false;
    holder->SetInt(kRampingParamVersion, kVersion);
    // The distances below are written without conversion, so they can be read correctly only
    // together with this flag.
    holder->SetBool(kRampingParamInMM, job.InMM());
    holder->SetBool(kParamDoRamping, DoRamping);
    holder->SetInt(kParamType, RampType);
    holder->SetInt(kParamConstraint, RampConstraint);
    holder->SetDouble(kParamDistance, RampDistance);
    holder->SetDouble(kParamAngle, RampAngle);
    holder->SetDouble(kParamMaxAngleDist, RampMaxAngleDist);
    holder->SetBool(kParamOnLeadIn, RampOnLeadIn);
    return true;
}

// The fields are saved under keys of their own, apart from those of the parameter object, so a new
// field needs a line here and in LoadSettings as well as in the parameter pair.
void mcRampingData::SaveSettings(const QString& section, const utJobContext& job) const {
    if (section.isEmpty())
        return;
    utWriteProfileInt(section, kRampingSetVersion, kVersion);
    utWriteProfileBool(section, kRampingSetInMM, job.InMM());
    utWriteProfileBool(section, kSetDoRamping, DoRamping);
    utWriteProfileInt(section, kSetType, RampType);
    utWriteProfileInt(section, kSetConstraint, RampConstraint);
    utWriteProfileDouble(section, kSetDistance, RampDistance);
    utWriteProfileDouble(section, kSetAngle, RampAngle);
    utWriteProfileDouble(section, kSetMaxAngleDist, RampMaxAngleDist);
    utWriteProfileBool(section, kSetOnLeadIn, RampOnLeadIn);
}

void mcRampingData::LoadSettings(const QString& section, const utJobContext& job) {
    if (section.isEmpty())
        return;
    // Unlike ReadParameters, this makes no test for the version key: in a section with nothing
    // saved, each field falls back to its current value.
    const mcSettingsReader reader(section, kRampingSetInMM, job);
    DoRamping = reader.Bool(kSetDoRamping, DoRamping);
    RampType = mcRampType(reader.Int(kSetType, RampType));
    RampConstraint = mcRampConstraint(reader.Int(kSetConstraint, RampConstraint));
    RampDistance = reader.Length(kSetDistance, RampDistance);
    RampAngle = reader.Double(kSetAngle, RampAngle);
    RampMaxAngleDist = reader.Length(kSetMaxAngleDist, RampMaxAngleDist);
    RampOnLeadIn = reader.Bool(kSetOnLeadIn, RampOnLeadIn);
}
