/*
 * Moves drilling settings between this object's fields and a keyed parameter holder. Both
 * directions also merge the general parameters, and the version key marks a holder as having a
 * drill record.
 */
#include "machining/mcDrillParameterData.h"

#include "machining/mcStandaloneRecordReader.h"

namespace {
// Reading and writing share these keys, so changing a string cuts off values already stored under
// it.
const QString kDrillVersion = QStringLiteral("_dpdVersion");
const QString kDrillInMM = QStringLiteral("_dpdInMM");
const QString kDrillToolpathName = QStringLiteral("_dpdToolpathName");
const QString kDrillStartDepth = QStringLiteral("_dpdStartDepth");
const QString kDrillCutDepth = QStringLiteral("_dpdCutDepth");
const QString kDrillRetractGap = QStringLiteral("_dpdRetractGap");
const QString kDrillPeckDrill = QStringLiteral("_dpdPeckDrill");
const QString kDrillProjectToolpath = QStringLiteral("_dpdProjectToolpath");
const QString kDrillUseSelectionOrder = QStringLiteral("_dpdUseSelectionOrder");
} // namespace

bool mcDrillParameterData::HasParameters(const utParameterObject* holder) {
    return holder && holder->ParameterExists(kDrillVersion, UTP_INT);
}

bool mcDrillParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    const int version = holder->GetInt(kDrillVersion, kMcUnversionedRecord, true);
    MergeParameters(holder, true, false);
    mcStandaloneRecordReader reader(*holder, kDrillInMM, m_job);
    // A name already set on this object wins over the stored one.
    if (Name.isEmpty())
        Name = reader.String(kDrillToolpathName, Name);
    StartDepth = reader.Length(kDrillStartDepth, StartDepth);
    CutDepth = reader.Length(kDrillCutDepth, CutDepth);
    PeckRetractGap = reader.Length(kDrillRetractGap, PeckRetractGap);
    DoPeckDrill = reader.Bool(kDrillPeckDrill, DoPeckDrill);
    // Records from before a field was added leave its current value untouched.
    if (version >= 2)
        ProjectToolpath = reader.Bool(kDrillProjectToolpath, ProjectToolpath);
    if (version >= 3)
        UseSelectionOrder = reader.Bool(kDrillUseSelectionOrder, UseSelectionOrder);
    reader.AddUnitsKey();
    return true;
}

bool mcDrillParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    // The merge comes first so that the fields written below replace any entries it brings in
    // under the same keys.
    holder->MergeParameters(this, true, false);
    holder->SetInt(kDrillVersion, kVersion);
    // Lengths are written as they stand, without conversion, so this flag must describe the units
    // they are in; ReadParameters hands the same key to its reader.
    holder->SetBool(kDrillInMM, m_job.InMM());
    holder->SetString(kDrillToolpathName, Name);
    holder->SetDouble(kDrillStartDepth, StartDepth);
    holder->SetDouble(kDrillCutDepth, CutDepth);
    holder->SetDouble(kDrillRetractGap, PeckRetractGap);
    holder->SetBool(kDrillPeckDrill, DoPeckDrill);
    holder->SetBool(kDrillProjectToolpath, ProjectToolpath);
    holder->SetBool(kDrillUseSelectionOrder, UseSelectionOrder);
    return true;
}
