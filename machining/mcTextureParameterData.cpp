/*
 * Keeps the texture settings in step with a parameter holder and supplies their defaults. The
 * object is itself a parameter object, so reading and writing first merge the general parameters
 * across and then handle the texture keys one by one. Lengths are held in the units of the job
 * given at construction and written as they are beside a units flag; reading converts them when
 * the holder's units differ. The version key decides whether a holder is read at all and whether
 * the boundary offset is looked for.
 */
#include "machining/mcTextureParameterData.h"

#include "machining/mcStandaloneRecordReader.h"

namespace {
const QString kTextureVersion = QStringLiteral("_tpdVersion");
const QString kTextureInMM = QStringLiteral("_tpdInMM");
const QString kTextureToolpathName = QStringLiteral("_tpdToolpathName");
const QString kTextureStartDepth = QStringLiteral("_tpdStartDepth");
const QString kTextureLength = QStringLiteral("_tpdLength");
const QString kTextureDepth = QStringLiteral("_tpdDepth");
const QString kTextureStepover = QStringLiteral("_tpdStepover");
const QString kTextureOverlap = QStringLiteral("_tpdOverlap");
const QString kTextureAngle = QStringLiteral("_tpdAngle");
const QString kTextureLengthSlider = QStringLiteral("_tpdLengthSlider");
// The stored slider keys are spelled so.
const QString kTextureDepthSlider = QStringLiteral("_tpdDepthlider");
const QString kTextureStepoverSlider = QStringLiteral("_tpdStepoverlider");
const QString kTextureOverlapSlider = QStringLiteral("_tpdOverlapSlider");
const QString kTextureProjectToolpath = QStringLiteral("_tpdProjectToolpath");
const QString kTextureSelectionIsPattern = QStringLiteral("_tpdSelectionIsPattern");
const QString kTextureBoundaryOffsetDist = QStringLiteral("_tpdBoundaryOffsetDist");

// Stroke defaults in millimetres.
constexpr double kDefaultStrokeLengthMM = 10.0;
constexpr double kDefaultStrokeDepthMM = 4.0;
constexpr double kDefaultStrokeStepoverMM = 3.0;
constexpr double kDefaultOverlap = 0.3;
// The inch defaults are the millimetre values times this rounded factor.
constexpr double kDefaultsInchPerMM = 0.03937007874;

// In an inch job 4 mm becomes 4 * 0.03937007874, about 0.1575.
double StrokeDefault(const utJobContext& job, double mm) {
    return job.ByUnits(mm, mm * kDefaultsInchPerMM);
}
} // namespace

// Only the three lengths depend on the job's units; overlap and angle start the same in both. The
// stepover's ratios lie on both sides of zero, unlike those of the other values.
mcTextureParameterData::mcTextureParameterData(const utJobContext& job)
    : Length(StrokeDefault(job, kDefaultStrokeLengthMM), 0.2, 1.0),
      Depth(StrokeDefault(job, kDefaultStrokeDepthMM), 0.1, 1.0),
      Stepover(StrokeDefault(job, kDefaultStrokeStepoverMM), -0.4, 0.4), Overlap(kDefaultOverlap, 0.5, 1.0),
      Angle(0.0, 1.0, 1.0), m_job(job) {}

// The key must be there as an integer. ReadParameters relies on this check for null holders too,
// so it has to come before the holder is used.
bool mcTextureParameterData::HasParameters(const utParameterObject* holder) {
    return holder && holder->ParameterExists(kTextureVersion, UTP_INT);
}

bool mcTextureParameterData::ReadParameters(utParameterObject* holder) {
    if (!HasParameters(holder))
        return false;
    const int version = holder->GetInt(kTextureVersion, kMcUnversionedRecord, true);
    MergeParameters(holder, true, false);
    mcStandaloneRecordReader reader(*holder, kTextureInMM, m_job);
    // A name already set wins over the stored one; only an unnamed object takes the holder's name.
    if (Name.isEmpty())
        Name = reader.String(kTextureToolpathName, Name);
    StartDepth = reader.Length(kTextureStartDepth, StartDepth);
    // The random values arrive in the holder's units. The loop below converts them in place, so it
    // must run once, after these reads: a stroke of 10 stored in millimetres ends as about 0.3937
    // in an inch job.
    Length.ReadParameters(holder, kTextureLength);
    Depth.ReadParameters(holder, kTextureDepth);
    Stepover.ReadParameters(holder, kTextureStepover);
    Overlap.ReadParameters(holder, kTextureOverlap);
    Angle.ReadParameters(holder, kTextureAngle);
    // The strokes' lengths follow the units as every other length does (a template made in a
    // millimetre job must not cut 10-inch strokes in an inch job); their ratios, the overlap and
    // the angle have none.
    for (utRandomValue* length : {&Length, &Depth, &Stepover})
        length->SetValue(mcConvertLength(length->GetValue(), reader.StoredInMM(), m_job.InMM()));
    LengthSlider = reader.Int(kTextureLengthSlider, LengthSlider);
    DepthSlider = reader.Int(kTextureDepthSlider, DepthSlider);
    StepoverSlider = reader.Int(kTextureStepoverSlider, StepoverSlider);
    OverlapSlider = reader.Int(kTextureOverlapSlider, OverlapSlider);
    ProjectToolpath = reader.Bool(kTextureProjectToolpath, ProjectToolpath);
    SelectionIsPattern = reader.Bool(kTextureSelectionIsPattern, SelectionIsPattern);
    // An older record leaves the offset as it was, 0.0 on a new object.
    if (version >= 3)
        BoundaryOffsetDist = reader.Length(kTextureBoundaryOffsetDist, BoundaryOffsetDist);
    reader.AddUnitsKey();
    return true;
}

bool mcTextureParameterData::WriteParameters(utParameterObject* holder) const {
    if (!holder)
        return false;
    // Merged before the keys are set, so that the current fields have the last word over texture
    // keys this object may carry from an earlier read.
    holder->MergeParameters(this, true, false);
    holder->SetInt(kTextureVersion, kVersion);
    holder->SetBool(kTextureInMM, m_job.InMM());
    holder->SetString(kTextureToolpathName, Name);
    // Lengths go out unconverted, in the units of m_job that the flag above records.
    holder->SetDouble(kTextureStartDepth, StartDepth);
    Length.WriteParameters(holder, kTextureLength);
    Depth.WriteParameters(holder, kTextureDepth);
    Stepover.WriteParameters(holder, kTextureStepover);
    Overlap.WriteParameters(holder, kTextureOverlap);
    Angle.WriteParameters(holder, kTextureAngle);
    holder->SetInt(kTextureLengthSlider, LengthSlider);
    holder->SetInt(kTextureDepthSlider, DepthSlider);
    holder->SetInt(kTextureStepoverSlider, StepoverSlider);
    holder->SetInt(kTextureOverlapSlider, OverlapSlider);
    holder->SetBool(kTextureProjectToolpath, ProjectToolpath);
    holder->SetBool(kTextureSelectionIsPattern, SelectionIsPattern);
    holder->SetDouble(kTextureBoundaryOffsetDist, BoundaryOffsetDist);
    return true;
}
