/*
 * Stores the bevel settings as keys on a parameter object and takes them back. Writing merges this
 * record's own parameters into the holder before setting the keys; reading merges the other way
 * and then fills the fields through a reader that knows the job's units. The version key decides
 * whether a holder counts as having a record.
 */
#include "machining/mcBevelCarveParameterData.h"

#include "machining/mcStandaloneRecordReader.h"

namespace {
const QString kBevelVersion = QStringLiteral("_bcpdVersion");
const QString kBevelInMM = QStringLiteral("_bcpdInMM");
const QString kBevelToolpathName = QStringLiteral("_bcpdToolpathName");
const QString kBevelStartDepth = QStringLiteral("_bcpdStartDepth");
const QString kBevelCutDepth = QStringLiteral("_bcpdCutDepth");
const QString kBevelCutDirection = QStringLiteral("_bcpdCutDirection");
const QString kBevelUseSelectionOrder = QStringLiteral("_bcpdUseSelectionOrder");
} // namespace

mcBevelCarveParameterData::mcBevelCarveParameterData(const utJobContext& job) : m_job(job) {}

bool mcBevelCarveParameterData::HasParameters(const utParameterObject* holder) {
    return holder && holder->ParameterExists(kBevelVersion, UTP_INT);
}

bool mcBevelCarveParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    const int version = holder->GetInt(kBevelVersion, kMcUnversionedRecord, true);
    MergeParameters(holder, true, false);
    mcStandaloneRecordReader reader(*holder, kBevelInMM, m_job);
    // A name set before the call wins: the stored one fills only an empty Name.
    if (Name.isEmpty())
        Name = reader.String(kBevelToolpathName, Name);
    StartDepth = reader.Length(kBevelStartDepth, StartDepth);
    CutDepth = reader.Length(kBevelCutDepth, CutDepth);
    CutDirection = mcCutDirection(reader.Int(kBevelCutDirection, CutDirection));
    // A version 1 record lacks this key, so UseSelectionOrder keeps its value.
    if (version >= 2)
        UseSelectionOrder = reader.Bool(kBevelUseSelectionOrder, UseSelectionOrder);
    reader.AddUnitsKey();
    return true;
}

bool mcBevelCarveParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    holder->MergeParameters(this, true, false);
    holder->SetInt(kBevelVersion, kVersion);
    // The lengths below are written unconverted, so this flag is what lets a job in other units
    // scale them.
    holder->SetBool(kBevelInMM, m_job.InMM());
    holder->SetString(kBevelToolpathName, Name);
    holder->SetDouble(kBevelStartDepth, StartDepth);
    holder->SetDouble(kBevelCutDepth, CutDepth);
    holder->SetInt(kBevelCutDirection, CutDirection);
    holder->SetBool(kBevelUseSelectionOrder, UseSelectionOrder);
    return true;
}
