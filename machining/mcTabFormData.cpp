/*
 * Moves the tab form's choices between the fields and two stores, a parameter holder and a
 * settings section, under one set of key names. Reading passes each field in as its own fallback,
 * so a value that is not stored leaves the field as it was. The distance is stored unconverted
 * beside a units flag, and any conversion happens on reading. With a null holder or an empty
 * section the calls do nothing.
 */
#include "machining/mcTabFormData.h"

#include "machining/mcParameterReader.h"
#include "machining/mcSettingsReader.h"
#include "util/utParameterObject.h"
#include "util/utProfile.h"

namespace {
// The parameters and the settings share these names.
const QString kTabsVersionKey = QStringLiteral("tabsVersion");
const QString kTabsInMM = QStringLiteral("tabsInMM");
const QString kAutoType = QStringLiteral("tabsAutoType");
const QString kNumTabs = QStringLiteral("tabsNumTabs");
const QString kMinNumTabs = QStringLiteral("tabsMinNumTabs");
const QString kMaxNumTabs = QStringLiteral("tabsMaxNumTabs");
const QString kTabDistance = QStringLiteral("tabsTabDistance");
const QString kTabAtStart = QStringLiteral("tabsTabAtStart");
} // namespace

mcTabFormData::mcTabFormData(const utJobContext& job)
    : TabDistance(job.ByUnits(kDefaultTabDistanceMM, kDefaultTabDistanceInch)) {}

void mcTabFormData::ReadParameters(utParameterObject* holder, const utJobContext& job) {
    if (!holder)
        return;
    // The version key, when there is one, changes nothing: version 1 is the only one.
    mcParameterReader reader(*holder, kTabsInMM, job);
    AutoTabTypeIndex = reader.Int(kAutoType, AutoTabTypeIndex);
    NumTabs = reader.Int(kNumTabs, NumTabs);
    MinNumTabs = reader.Int(kMinNumTabs, MinNumTabs);
    MaxNumTabs = reader.Int(kMaxNumTabs, MaxNumTabs);
    // The one value with a unit, hence Length and not a plain read: 8 stored by an inch job
    // becomes 203.2 in a millimetre job.
    TabDistance = reader.Length(kTabDistance, TabDistance);
    TabAtStart = reader.Bool(kTabAtStart, TabAtStart);
    reader.AddUnitsKey();
}

void mcTabFormData::WriteParameters(utParameterObject* holder, const utJobContext& job) const {
    if (!holder)
        return;
    holder->SetInt(kTabsVersionKey, kVersion);
    // The flag must match the units TabDistance is held in, since the distance goes out as it is:
    // 200 written with an inch job would be read back as 200 inches.
    holder->SetBool(kTabsInMM, job.InMM());
    holder->SetInt(kAutoType, AutoTabTypeIndex);
    holder->SetInt(kNumTabs, NumTabs);
    holder->SetInt(kMinNumTabs, MinNumTabs);
    holder->SetInt(kMaxNumTabs, MaxNumTabs);
    holder->SetDouble(kTabDistance, TabDistance);
    holder->SetBool(kTabAtStart, TabAtStart);
}

void mcTabFormData::SaveSettings(const QString& section, const utJobContext& job) const {
    if (section.isEmpty())
        return;
    // The units go with the distance, so that a job in the other units reads it correctly.
    utWriteProfileBool(section, kTabsInMM, job.InMM());
    // No version is saved with the settings, unlike in WriteParameters.
    utWriteProfileInt(section, kAutoType, AutoTabTypeIndex);
    utWriteProfileInt(section, kNumTabs, NumTabs);
    utWriteProfileInt(section, kMinNumTabs, MinNumTabs);
    utWriteProfileInt(section, kMaxNumTabs, MaxNumTabs);
    utWriteProfileDouble(section, kTabDistance, TabDistance);
    utWriteProfileBool(section, kTabAtStart, TabAtStart);
}

void mcTabFormData::LoadSettings(const QString& section, const utJobContext& job) {
    if (section.isEmpty())
        return;
    // Settings saved without a units value are taken to be in the job's units.
    const mcSettingsReader reader(section, kTabsInMM, job);
    AutoTabTypeIndex = reader.Int(kAutoType, AutoTabTypeIndex);
    NumTabs = reader.Int(kNumTabs, NumTabs);
    MinNumTabs = reader.Int(kMinNumTabs, MinNumTabs);
    MaxNumTabs = reader.Int(kMaxNumTabs, MaxNumTabs);
    TabDistance = reader.Length(kTabDistance, TabDistance);
    TabAtStart = reader.Bool(kTabAtStart, TabAtStart);
}
