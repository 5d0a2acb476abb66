/*
 * Keeps one position record for the whole process and moves it between the settings, the project
 * stream and the callers. The record is made on first use, and the functions here that touch it go
 * through the same accessor, except the release. It stays in whatever units it was last given, so
 * a caller needing the job's units takes a converted copy or has it converted in place.
 */
#include "calc/calcDefaultPosData.h"

#include "machining/mcMaterialBlock.h"
#include "platform/Archive.h"
#include "util/utDiagnostics.h"
#include "util/utParameterList.h"
#include "util/utSettingsParameters.h"
#include "util/utUiHooks.h"

#include <memory>

namespace {

std::unique_ptr<mcToolpathPosData>& DefaultSlot() {
    static std::unique_ptr<mcToolpathPosData> slot;
    return slot;
}

const utSettingsKey kPosDataKeys[] = {
    {"InMM", UTP_BOOL},    {"SafeZGap", UTP_DOUBLE}, {"StartZGap", UTP_DOUBLE}, {"HomeX", UTP_DOUBLE},
    {"HomeY", UTP_DOUBLE}, {"HomeZ", UTP_DOUBLE},    {"HomeA", UTP_DOUBLE},
};

void ReportPosData(utDiagnosticSink* sink, const char* id, const char* text) {
    utDiagnostic d;
    d.messageId = id;
    d.text = QString::fromUtf8(text);
    d.style = MB_OK | MB_ICONEXCLAMATION;
    utSinkOrLog(sink).Report(d);
}

} // namespace

mcToolpathPosData& calcEnsureDefaultPosData(const utJobContext& job) {
    std::unique_ptr<mcToolpathPosData>& slot = DefaultSlot();
    // The job matters only while the slot is empty; a later call with other units gets the
    // existing record unconverted.
    if (!slot)
        slot = std::make_unique<mcToolpathPosData>(job);
    return *slot;
}

void LoadDefaultToolpathPosData(const utJobContext& job) {
    mcToolpathPosData& posData = calcEnsureDefaultPosData(job);
    utParameterList list;
    // Filling the list first is what lets a key missing from the section keep its current value.
    posData.WriteParameters(list);
    utReadSettingsSection(QString::fromLatin1(kCalcMaterialSection), kPosDataKeys, list);
    posData.ReadParameters(list, job);
}

void SaveDefaultToolpathPosData(const utJobContext& job) {
    utParameterList list;
    calcEnsureDefaultPosData(job).WriteParameters(list);
    utWriteSettingsSection(QString::fromLatin1(kCalcMaterialSection), list);
}

mcToolpathPosData GetDefaultToolpathPosData(const utJobContext& job) {
    mcToolpathPosData copy = calcEnsureDefaultPosData(job);
    // Converts the copy; the default keeps its own units.
    copy.SetInMM(job.InMM());
    return copy;
}

void SetDefaultToolpathPosData(const mcToolpathPosData& posData) {
    // The units given here serve just to make a missing record; the assignment then replaces it
    // whole, InMM included.
    calcEnsureDefaultPosData(utJobContext::InUnits(posData.InMM)) = posData;
}

bool calcValidatePosData(mcToolpathPosData& posData, const mcMaterialBlock& block,
                         utDiagnosticSink* diagnostics) {
    bool sound = true;
    // The negated comparison also catches a NaN gap.
    if (!(posData.SafeZGap > 0.0)) {
        ReportPosData(diagnostics, kCalcSafeGapNotPositiveId, kCalcSafeGapNotPositiveText);
        posData.SafeZGap =
            posData.InMM ? mcToolpathPosData::kRepairedSafeGapMM : mcToolpathPosData::kRepairedSafeGapInch;
        // Keeps the start gap from exceeding the repaired safe gap: with a safe gap of 5, a start
        // gap of 8 becomes 5 and 2 stays.
        posData.StartZGap = std::min(posData.StartZGap, posData.SafeZGap);
        sound = false;
    }
    // Taken after the gap repair, so the home is compared with the repaired level.
    const double level = posData.GetSafeZ(block);
    if (level > posData.HomeZ) {
        ReportPosData(diagnostics, kCalcHomeBelowSafeZId, kCalcHomeBelowSafeZText);
        posData.HomeZ = float(level);
        sound = false;
    }
    return sound;
}

void ValidateDefaultToolpathPosData(const mcMaterialBlock& block, const utJobContext& job,
                                    utDiagnosticSink* diagnostics) {
    mcToolpathPosData& posData = calcEnsureDefaultPosData(job);
    posData.SetInMM(job.InMM());
    calcValidatePosData(posData, block, diagnostics);
}

void ReleaseDefaultToolpathPosData() {
    // References from calcEnsureDefaultPosData dangle after this; the next use makes a fresh
    // record.
    DefaultSlot().reset();
}

void SerializeToolpathPosStream(Archive& ar, mcToolpathPosData& posData, const utJobContext& job) {
    if (ar.IsStoring()) {
        // The explicit types fix the stored widths, which must match the reads below.
        ar << kCalcPosStreamVersion << int32_t(0) << 0.0;
        posData.Serialize(ar);
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version != kCalcPosStreamVersion)
        throw WrongVersionError("ToolpathPosForm::Serialize - wrong version");
    ar.Read<int32_t>();
    ar.Read<double>();
    // Loaded into a local record and assigned last, so an exception on the way leaves posData
    // untouched.
    mcToolpathPosData read(job);
    read.Serialize(ar);
    read.SetInMM(job.InMM());
    posData = read;
}

void SerializeDefaultToolpathPosStream(Archive& ar, const utJobContext& job) {
    SerializeToolpathPosStream(ar, calcEnsureDefaultPosData(job), job);
}
