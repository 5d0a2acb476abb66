/*
 * Moves the lead and overcut choices between the members and two stores, a parameter holder and a
 * section of the user's profile. Each write stores a version, a flag for the job's units and the
 * lengths unconverted; a read hands that flag's key to its reader, so that lengths saved in the
 * other units are converted while the angle is taken as it stands. The current members are the
 * fallbacks for missing keys, so a read should start from an object that already holds usable
 * values.
 */
#include "machining/mcLeadInOutData.h"

#include "machining/mcParameterReader.h"
#include "machining/mcSettingsReader.h"
#include "util/utParameterObject.h"
#include "util/utProfile.h"

namespace {
const QString kLeadsParamVersion = QStringLiteral("_mcldVersion");
const QString kLeadsParamInMM = QStringLiteral("_mcldInMM");
const QString kLeadsSetVersion = QStringLiteral("leadsVersion");
const QString kLeadsSetInMM = QStringLiteral("leadsInMM");
// The parameters and the settings share these names.  The lead-in switch has always been
// stored under "DoRamping".
const QString kDoLeadIn = QStringLiteral("_mcldDoRamping");
const QString kDoLeadOut = QStringLiteral("_mcldDoLeadOut");
const QString kLeadType = QStringLiteral("_mcldLeadType");
const QString kLeadLength = QStringLiteral("_mcldLeadLength");
const QString kLinearAngle = QStringLiteral("_mcldLinearAngle");
const QString kCircularRadius = QStringLiteral("_mcldCircularRadius");
const QString kOvercutDistance = QStringLiteral("_mcldOvercutDistance");
} // namespace

// The inch defaults are round numbers of their own, not converted ones: an inch job starts with a
// lead of 1.0, not 25.0 / 25.4. OvercutDistance stays zero, which needs no choice of units.
mcLeadInOutData::mcLeadInOutData(const utJobContext& job)
    : LeadLength(job.ByUnits(kDefaultLeadLengthMM, kDefaultLeadLengthInch)),
      CircularLeadRadius(job.ByUnits(kDefaultCircularRadiusMM, kDefaultCircularRadiusInch)) {}

bool mcLeadInOutData::HasParameters(utParameterObject* holder) {
    return holder && holder->ParameterExists(kLeadsParamVersion, UTP_INT);
}

bool mcLeadInOutData::ReadParameters(utParameterObject* holder, const utJobContext& job) {
    // Tested before anything is read, so a false return leaves the members as they were.
    if (!HasParameters(holder))
        return false;
    mcParameterReader reader(*holder, kLeadsParamInMM, job);
    DoLeadIn = reader.Bool(kDoLeadIn, DoLeadIn);
    DoLeadOut = reader.Bool(kDoLeadOut, DoLeadOut);
    LeadType = mcLeadType(reader.Int(kLeadType, LeadType));
    LeadLength = reader.Length(kLeadLength, LeadLength);
    LinearLeadAngle = reader.Double(kLinearAngle, LinearLeadAngle);
    CircularLeadRadius = reader.Length(kCircularRadius, CircularLeadRadius);
    OvercutDistance = reader.Length(kOvercutDistance, OvercutDistance);
    reader.AddUnitsKey();
    return true;
}

bool mcLeadInOutData::WriteParameters(utParameterObject* holder, const utJobContext& job) const {
    if (!holder)
        return false;
    // HasParameters looks for this key; without it a later ReadParameters would refuse the whole
    // set.
    holder->SetInt(kLeadsParamVersion, kVersion);
    // Must agree with the lengths below, which are written as they stand. A lead of 25.4 written
    // with this flag set reads back as 1.0 in an inch job.
    holder->SetBool(kLeadsParamInMM, job.InMM());
    holder->SetBool(kDoLeadIn, DoLeadIn);
    holder->SetBool(kDoLeadOut, DoLeadOut);
    holder->SetInt(kLeadType, LeadType);
    holder->SetDouble(kLeadLength, LeadLength);
    holder->SetDouble(kLinearAngle, LinearLeadAngle);
    holder->SetDouble(kCircularRadius, CircularLeadRadius);
    holder->SetDouble(kOvercutDistance, OvercutDistance);
    return true;
}

void mcLeadInOutData::SaveSettings(const QString& section, const utJobContext& job) const {
    if (section.isEmpty())
        return;
    utWriteProfileInt(section, kLeadsSetVersion, kVersion);
    utWriteProfileBool(section, kLeadsSetInMM, job.InMM());
    utWriteProfileBool(section, kDoLeadIn, DoLeadIn);
    utWriteProfileBool(section, kDoLeadOut, DoLeadOut);
    utWriteProfileInt(section, kLeadType, LeadType);
    utWriteProfileDouble(section, kLeadLength, LeadLength);
    utWriteProfileDouble(section, kLinearAngle, LinearLeadAngle);
    utWriteProfileDouble(section, kCircularRadius, CircularLeadRadius);
    utWriteProfileDouble(section, kOvercutDistance, OvercutDistance);
}

void mcLeadInOutData::LoadSettings(const QString& section, const utJobContext& job) {
    if (section.isEmpty())
        return;
    // No version is asked for here, unlike in ReadParameters, so a section without saved leads
    // simply falls back to the current values.
    const mcSettingsReader reader(section, kLeadsSetInMM, job);
    DoLeadIn = reader.Bool(kDoLeadIn, DoLeadIn);
    DoLeadOut = reader.Bool(kDoLeadOut, DoLeadOut);
    LeadType = mcLeadType(reader.Int(kLeadType, LeadType));
    LeadLength = reader.Length(kLeadLength, LeadLength);
    LinearLeadAngle = reader.Double(kLinearAngle, LinearLeadAngle);
    CircularLeadRadius = reader.Length(kCircularRadius, CircularLeadRadius);
    OvercutDistance = reader.Length(kOvercutDistance, OvercutDistance);
}
