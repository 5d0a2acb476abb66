/*
 * Keeps the gaps relative to the material surface and makes absolute heights of them only when a
 * block is given. Parameter lists, settings sections and the archive store the lengths together
 * with their units flag; reading takes the values as stored and ends in SetInMM, which converts
 * them to the job's units. The settings methods go through a parameter list, so they share its
 * keys and conversion.
 */
#include "machining/mcToolpathPosData.h"

#include "machining/mcMaterialBlock.h"
#include "machining/mcUnits.h"
#include "platform/Archive.h"
#include "util/utParameterList.h"
#include "util/utSettingsParameters.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_SERIAL(mcToolpathPosData, SerialObject, 1)

mcToolpathPosData::mcToolpathPosData(const utJobContext& job)
    : InMM(job.InMM()), SafeZGap(InMM ? kDefaultGapMM : kDefaultGapInch), StartZGap(SafeZGap),
      HomeZ(InMM ? kDefaultHomeZMM : kDefaultHomeZInch) {}

mcToolpathPosData::~mcToolpathPosData() = default;

double mcToolpathPosData::GetSafeZ(const mcMaterialBlock& block) const {
    return block.CalcAbsoluteZ(SafeZGap);
}

double mcToolpathPosData::GetStartZ(double depth, const mcMaterialBlock& block) const {
    // The depth's sign is dropped: with a gap of 2, depths 3 and -3 both pass 5.
    return block.CalcAbsoluteZ(std::fabs(depth) + StartZGap);
}

void mcToolpathPosData::SetInMM(bool inMM) {
    // Equal units return before any arithmetic, so repeated calls add no rounding.
    if (inMM == InMM)
        return;
    // The old unit is saved before InMM changes, because each conversion below needs both.
    const bool from = InMM;
    InMM = inMM;
    SafeZGap = mcConvertLength(SafeZGap, from, inMM);
    StartZGap = mcConvertLength(StartZGap, from, inMM);
    HomeX = float(mcConvertLength(HomeX, from, inMM));
    HomeY = float(mcConvertLength(HomeY, from, inMM));
    HomeZ = float(mcConvertLength(HomeZ, from, inMM));
}

void mcToolpathPosData::Validate(const mcMaterialBlock& block) {
    // The negated test also catches NaN, which compares false with everything.
    if (!(SafeZGap > 0.0)) {
        SafeZGap = InMM ? kRepairedSafeGapMM : kRepairedSafeGapInch;
        // In millimetres a start gap of 6 comes down to the repaired 5, while one of 3 stays.
        StartZGap = std::min(StartZGap, SafeZGap);
    }
    // Uses the gap as repaired above: with the surface at 10 and a gap of 5, a home at 12 is
    // raised to 15.
    const double safeZ = SafeZGap + block.GetMaterialSurfaceZ();
    if (HomeZ < safeZ)
        HomeZ = float(safeZ);
}

void mcToolpathPosData::WriteParameters(utParameterList& list) const {
    list.SetBool(QStringLiteral("InMM"), InMM);
    list.SetDouble(QStringLiteral("SafeZGap"), SafeZGap);
    list.SetDouble(QStringLiteral("StartZGap"), StartZGap);
    list.SetDouble(QStringLiteral("HomeX"), HomeX);
    list.SetDouble(QStringLiteral("HomeY"), HomeY);
    list.SetDouble(QStringLiteral("HomeZ"), HomeZ);
    list.SetDouble(QStringLiteral("HomeA"), HomeA);
}

void mcToolpathPosData::ReadParameters(utParameterList& list, const utJobContext& job) {
    InMM = list.GetBool(QStringLiteral("InMM"), InMM, false);
    SafeZGap = list.GetDouble(QStringLiteral("SafeZGap"), SafeZGap, false);
    StartZGap = list.GetDouble(QStringLiteral("StartZGap"), StartZGap, false);
    HomeX = float(list.GetDouble(QStringLiteral("HomeX"), HomeX, false));
    HomeY = float(list.GetDouble(QStringLiteral("HomeY"), HomeY, false));
    HomeZ = float(list.GetDouble(QStringLiteral("HomeZ"), HomeZ, false));
    HomeA = float(list.GetDouble(QStringLiteral("HomeA"), HomeA, false));
    // Must come last, when the flag and the lengths are both in: a stored 25.4 with InMM true
    // becomes 1 for an inch job.
    SetInMM(job.InMM());
}

namespace {
// Has to list the keys WriteParameters writes; one left out here would be saved but not loaded.
const utSettingsKey kPosDataKeys[] = {
    {"InMM", UTP_BOOL},    {"SafeZGap", UTP_DOUBLE}, {"StartZGap", UTP_DOUBLE}, {"HomeX", UTP_DOUBLE},
    {"HomeY", UTP_DOUBLE}, {"HomeZ", UTP_DOUBLE},    {"HomeA", UTP_DOUBLE},
};
} // namespace

void mcToolpathPosData::LoadFromRegistry(const QString& section, const utJobContext& job) {
    utParameterList list;
    utReadSettingsSection(section, kPosDataKeys, list);
    ReadParameters(list, job);
}

void mcToolpathPosData::SaveToRegistry(const QString& section) const {
    utParameterList list;
    WriteParameters(list);
    utWriteSettingsSection(section, list);
}

bool mcToolpathPosData::IsEqual(const mcToolpathPosData& other, double tolerance) const {
    const double dx = double(HomeX) - other.HomeX;
    const double dy = double(HomeY) - other.HomeY;
    const double dz = double(HomeZ) - other.HomeZ;
    // The home points are compared by distance, not axis by axis: offsets of 3 and 4 are 5 apart
    // and fail a tolerance of 4.5.
    return InMM == other.InMM && std::fabs(SafeZGap - other.SafeZGap) <= tolerance &&
           std::fabs(StartZGap - other.StartZGap) <= tolerance &&
           std::fabs(double(HomeA) - other.HomeA) <= kHomeAngleTolerance &&
           std::sqrt(dx * dx + dy * dy + dz * dz) <= tolerance;
}

void mcToolpathPosData::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The order of the fields is the archive format, and the reading below has to follow it.
        ar << kVersion << InMM << SafeZGap << StartZGap << HomeX << HomeY << HomeZ << HomeA;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcToolpathPosData::Serialize");
    if (version < 1)
        ThrowWrongVersion("mcToolpathPosData::Serialize");
    // Reading into a copy leaves this record untouched if an exception ends the read midway. For
    // version 1, which has no HomeA, the copy keeps the current angle.
    mcToolpathPosData read(*this);
    ar >> read.InMM >> read.SafeZGap >> read.StartZGap >> read.HomeX >> read.HomeY >> read.HomeZ;
    if (version >= 2)
        ar >> read.HomeA;
    read.SetInMM(ar.JobInMM());
    *this = read;
}
