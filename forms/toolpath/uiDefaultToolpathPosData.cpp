/*
 * Holds one position record for the whole process, made on first use and converted to the job's
 * units when it is loaded or copied out. Readers go through EnsureDefaultToolpathPosData, so no
 * load has to come first, and a use after the release makes a fresh record.
 */
#include "forms/toolpath/uiDefaultToolpathPosData.h"

#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcMaterialBlock.h"
#include "util/utMessageBox.h"

#include <memory>

namespace {
std::unique_ptr<mcToolpathPosData>& DefaultRecord() {
    static std::unique_ptr<mcToolpathPosData> record;
    return record;
}

void ToJobUnits(mcToolpathPosData& data) {
    const bool inMM = GetAppMaterialBlock().IsInMM();
    if (data.InMM != inMM)
        data.SetInMM(inMM);
}
} // namespace

mcToolpathPosData& EnsureDefaultToolpathPosData() {
    std::unique_ptr<mcToolpathPosData>& record = DefaultRecord();
    if (!record)
        record = std::make_unique<mcToolpathPosData>(utJobContext::FromApp());
    return *record;
}

void LoadDefaultToolpathPosData() {
    mcToolpathPosData& data = EnsureDefaultToolpathPosData();
    data.LoadFromRegistry(QString::fromLatin1(kMaterialSection));
    ToJobUnits(data);
}

void GetDefaultToolpathPosData(mcToolpathPosData* out) {
    mcToolpathPosData& data = EnsureDefaultToolpathPosData();
    ToJobUnits(data);
    if (out)
        *out = data;
}

void StoreDefaultToolpathPosData(const mcToolpathPosData& data) {
    // Stored in the units it came in; the next load or copy converts it if the job's units differ.
    EnsureDefaultToolpathPosData() = data;
    data.SaveToRegistry(QString::fromLatin1(kMaterialSection));
}

void ValidateDefaultToolpathPosData() {
    mcToolpathPosData& data = EnsureDefaultToolpathPosData();
    // The negated test also catches NaN, which `<= 0.0` would let through.
    if (!(data.SafeZGap > 0.0)) {
        utMessageBox(uiToolpathText(kTextSafeGapNotPositive), MB_OK);
        data.SafeZGap = data.InMM ? mcToolpathPosData::kRepairedSafeGapMM : mcToolpathPosData::kRepairedSafeGapInch;
        data.StartZGap = std::min(data.StartZGap, data.SafeZGap);
    }
    // Taken after the gap repair, so the level can follow the repaired gap.
    const double level = data.GetSafeZ(GetAppMaterialBlock());
    if (level > data.HomeZ) {
        utMessageBox(uiToolpathText(kTextHomeBelowSafeZ), MB_OK);
        data.HomeZ = float(level);
    }
}

void ReleaseDefaultToolpathPosData() {
    DefaultRecord().reset();
}
