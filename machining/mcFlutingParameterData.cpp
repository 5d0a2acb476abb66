/*
 * Moves the settings of a fluting toolpath between this object's fields and named values in a
 * parameter holder. The version key marks a holder as having such a record, and reading stops at
 * once without it. Lengths are written in the job's unit next to a flag that names the unit; on
 * reading they pass through a reader that is given that flag's key and the job.
 */
#include "machining/mcFlutingParameterData.h"

#include "machining/mcStandaloneRecordReader.h"

namespace {
// Reading and writing share these keys, so changing one would leave the values in existing records
// unfound.
const QString kFluteVersion = QStringLiteral("_mcfpdVersion");
const QString kFluteInMM = QStringLiteral("_mcfpdInMM");
const QString kFluteToolpathName = QStringLiteral("_mcfpdToolpathName");
const QString kFluteStartDepth = QStringLiteral("_mcfpdStartDepth");
const QString kFluteCutDepth = QStringLiteral("_mcfpdCutDepth");
const QString kFluteType = QStringLiteral("_mcfpdFluteType");
const QString kFluteRampType = QStringLiteral("_mcfpdRampType");
const QString kFluteUseRampRatio = QStringLiteral("_mcfpdUseRampRatio");
const QString kFluteRampRatio = QStringLiteral("_mcfpdRampRatio");
const QString kFluteRampLength = QStringLiteral("_mcfpdRampLength");
const QString kFluteProjectToolpath = QStringLiteral("_mcfpdProjectToolpath");
const QString kFluteUseSelectionOrder = QStringLiteral("_mcfpdUseSelectionOrder");
} // namespace

mcFlutingParameterData::mcFlutingParameterData(const utJobContext& job) : m_job(job) {}

bool mcFlutingParameterData::HasParameters(const utParameterObject* holder) {
    // A null holder counts as having no record, which lets ReadParameters rely on this one test.
    return holder && holder->ParameterExists(kFluteVersion, UTP_INT);
}

bool mcFlutingParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    const int version = holder->GetInt(kFluteVersion, kMcUnversionedRecord, true);
    MergeParameters(holder, true, false);
    mcStandaloneRecordReader reader(*holder, kFluteInMM, m_job);
    // A name this object already has by now wins over the one in the record.
    if (Name.isEmpty())
        Name = reader.String(kFluteToolpathName, Name);
    StartDepth = reader.Length(kFluteStartDepth, StartDepth);
    CutDepth = reader.Length(kFluteCutDepth, CutDepth);
    FluteType = reader.Int(kFluteType, FluteType);
    RampType = reader.Int(kFluteRampType, RampType);
    UseRampRatio = reader.Bool(kFluteUseRampRatio, UseRampRatio);
    // A ratio has no unit, so it is read as a plain number, unlike the depths and the ramp length.
    RampRatio = reader.Double(kFluteRampRatio, RampRatio);
    RampLength = reader.Length(kFluteRampLength, RampLength);
    ProjectToolpath = reader.Bool(kFluteProjectToolpath, ProjectToolpath);
    // For a record below version 2 the key isn't looked up and the field keeps its present value.
    if (version >= 2)
        UseSelectionOrder = reader.Bool(kFluteUseSelectionOrder, UseSelectionOrder);
    reader.AddUnitsKey();
    return true;
}

bool mcFlutingParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    // Merged first, so that the values set below replace any the merge brought in under the same
    // keys.
    holder->MergeParameters(this, true, false);
    holder->SetInt(kFluteVersion, kVersion);
    // No length is converted on the way out, so this flag must describe the unit the fields are
    // in. In a millimetre job a cut depth of 3 is written as 3 with the flag true.
    holder->SetBool(kFluteInMM, m_job.InMM());
    holder->SetString(kFluteToolpathName, Name);
    holder->SetDouble(kFluteStartDepth, StartDepth);
    holder->SetDouble(kFluteCutDepth, CutDepth);
    holder->SetInt(kFluteType, FluteType);
    holder->SetInt(kFluteRampType, RampType);
    holder->SetBool(kFluteUseRampRatio, UseRampRatio);
    holder->SetDouble(kFluteRampRatio, RampRatio);
    holder->SetDouble(kFluteRampLength, RampLength);
    holder->SetBool(kFluteProjectToolpath, ProjectToolpath);
    holder->SetBool(kFluteUseSelectionOrder, UseSelectionOrder);
    return true;
}
