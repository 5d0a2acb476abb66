/*
 * Moves the carving settings between typed members and the keys of a parameter holder. Reading
 * first checks for the version key, then merges the holder's parameters and fills the members
 * through a reader that knows the job's units. Writing goes the other way and stamps the current
 * version and units beside the values.
 */
#include "machining/mcGravixParameterData.h"

#include "machining/mcStandaloneRecordReader.h"
#include "util/utToolpathTolerances.h"

namespace {
// These strings are the stored format: changing one would cut off the value in records already
// saved.
const QString kGravixVersion = QStringLiteral("_gxpdVersion");
const QString kGravixInMM = QStringLiteral("_gxpdInMM");
const QString kGravixToolpathName = QStringLiteral("_gxpdToolpathName");
const QString kGravixStartDepth = QStringLiteral("_gxpdStartDepth");
const QString kGravixFlatDepth = QStringLiteral("_gxpdFlatDepth");
const QString kGravixTolerance = QStringLiteral("_gxpdTolerance");
const QString kGravixPreserveArcs = QStringLiteral("_gxpdPreserveArcs");
const QString kGravixDoFlatBottom = QStringLiteral("_gxpdDoFlatBottom");
// The stored key is spelled so.
const QString kGravixUseAreaClearTool = QStringLiteral("_gxpdUseAreClearTool");
const QString kGravixProjectToolpath = QStringLiteral("_gxpdProjectToolpath");
const QString kGravixUseSelectionOrder = QStringLiteral("_gxpdUseSelectionOrder");
} // namespace

mcGravixParameterData::mcGravixParameterData(const utJobContext& job)
    : Tolerance(job.DefaultToolpathTolerance(kToleranceGravix)), m_job(job) {}

bool mcGravixParameterData::HasParameters(const utParameterObject* holder) {
    return holder && holder->ParameterExists(kGravixVersion, UTP_INT);
}

bool mcGravixParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    const int version = holder->GetInt(kGravixVersion, kMcUnversionedRecord, true);
    MergeParameters(holder, true, false);
    mcStandaloneRecordReader reader(*holder, kGravixInMM, m_job);
    // A name already set on the record wins over the stored one.
    if (Name.isEmpty())
        Name = reader.String(kGravixToolpathName, Name);
    StartDepth = reader.Length(kGravixStartDepth, StartDepth);
    FlatDepth = reader.Length(kGravixFlatDepth, FlatDepth);
    // The tolerance is a length too, so it is read in the same way as the depths.
    Tolerance = reader.Length(kGravixTolerance, Tolerance);
    PreserveArcs = reader.Bool(kGravixPreserveArcs, PreserveArcs);
    DoFlatBottom = reader.Bool(kGravixDoFlatBottom, DoFlatBottom);
    UseAreaClearTool = reader.Bool(kGravixUseAreaClearTool, UseAreaClearTool);
    // Keys are read by the version that introduced them: a version 2 record sets ProjectToolpath
    // but leaves UseSelectionOrder as it was.
    if (version >= 2)
        ProjectToolpath = reader.Bool(kGravixProjectToolpath, ProjectToolpath);
    if (version >= 3)
        UseSelectionOrder = reader.Bool(kGravixUseSelectionOrder, UseSelectionOrder);
    reader.AddUnitsKey();
    return true;
}

bool mcGravixParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    // The merge comes before the setters, so the members' current values replace older values
    // merged under the same keys.
    holder->MergeParameters(this, true, false);
    holder->SetInt(kGravixVersion, kVersion);
    // Lengths below are written unscaled in the job's units; this flag tells a later reader which
    // units those are.
    holder->SetBool(kGravixInMM, m_job.InMM());
    holder->SetString(kGravixToolpathName, Name);
    holder->SetDouble(kGravixStartDepth, StartDepth);
    holder->SetDouble(kGravixFlatDepth, FlatDepth);
    holder->SetDouble(kGravixTolerance, Tolerance);
    holder->SetBool(kGravixPreserveArcs, PreserveArcs);
    holder->SetBool(kGravixDoFlatBottom, DoFlatBottom);
    holder->SetBool(kGravixUseAreaClearTool, UseAreaClearTool);
    holder->SetBool(kGravixProjectToolpath, ProjectToolpath);
    holder->SetBool(kGravixUseSelectionOrder, UseSelectionOrder);
    return true;
}
