#pragma once
// The process-wide default position data (safe and start gaps above the material, home point)
// that every strategy form, recalculation and script copies; its settings section "Material";
// and the project file's "ToolpathPosData" stream, which the material setup form and the
// document share.  Headless: units come from the job context given, messages go to the sink.
//
// Stream form: int32 version 1, int32 0 and double 0.0 (both unused), then the record in its own
// archive form (mcToolpathPosData).  Another version throws WrongVersionError
// "ToolpathPosForm::Serialize - wrong version"; a short stream throws ArchiveError.  A failed
// load leaves the record as it was.
#include "machining/mcToolpathPosData.h"

class Archive;
class mcMaterialBlock;
class utDiagnosticSink;

inline constexpr const char* kCalcMaterialSection = "Material";
inline constexpr int32_t kCalcPosStreamVersion = 1;

inline constexpr const char* kCalcSafeGapNotPositiveId = "RapidClearanceGapNotPositive";
inline constexpr const char* kCalcSafeGapNotPositiveText =
    "The \"Rapid clearance gap\" must be greater than zero";
inline constexpr const char* kCalcHomeBelowSafeZId = "HomeZBelowSafeZ";
inline constexpr const char* kCalcHomeBelowSafeZText =
    "The Home Z position is below the safe z height\r\nMoving Home Z to same height as Safe Z";

// The default record, made on first use with the defaults of `job`'s units.
mcToolpathPosData& calcEnsureDefaultPosData(const utJobContext& job);
// Ensures it and reads it from the "Material" section (each value defaulting to its current
// one), then converts it to the job's units.
void LoadDefaultToolpathPosData(const utJobContext& job);
// Writes it to the "Material" section.
void SaveDefaultToolpathPosData(const utJobContext& job);
// A copy in the job's units.
mcToolpathPosData GetDefaultToolpathPosData(const utJobContext& job);
// Replaces the default (the material setup's OK).
void SetDefaultToolpathPosData(const mcToolpathPosData& posData);
// A safe gap not above 0 is repaired (message) and a home below the safe Z raised to it
// (message), the safe Z measured from the block's surface for every Z origin.
void ValidateDefaultToolpathPosData(const mcMaterialBlock& block, const utJobContext& job,
                                    utDiagnosticSink* diagnostics);
// The same repairs on any record; true when nothing had to be repaired.
bool calcValidatePosData(mcToolpathPosData& posData, const mcMaterialBlock& block,
                         utDiagnosticSink* diagnostics);
// Forgets the default (program exit; tests).
void ReleaseDefaultToolpathPosData();

// The "ToolpathPosData" stream of `posData`; the record read is converted to `job`'s units.
void SerializeToolpathPosStream(Archive& ar, mcToolpathPosData& posData, const utJobContext& job);
// The stream of the default record.
void SerializeDefaultToolpathPosStream(Archive& ar, const utJobContext& job);
