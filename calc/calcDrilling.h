#pragma once
// The drilling calculation: one hole at the centre of every closed contour, drilled from the start
// depth down by the cut depth in one plunge or in pecks of the tool's step-down, then checked
// against the material's thickness.  Headless: heights come from the material block given, units
// from the job context, messages go to the diagnostics sink.
//
// With "ProjectToolpath" and the document's model the holes go their depths below the model's
// surface under their centres instead of below the material top; holes off the model are left
// out, and with none on it the flat holes stay.  Without a model the holes stay flat and an
// interactive call is told.
//
// With order settings the holes are then reordered by them (selection order alone keeps the
// contours' order); without, they stay in the contours' order.  The ordering is a progress stage
// that looks at Cancel; a cancelled calculation makes no toolpath and asks nothing.
#include "calc/calcCutter.h"
#include "machining/mcDrillingToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <memory>
#include <string>
#include <vector>

class mcDrillParameterData;
class mcHeightGrid;
class mcMaterialBlock;
class mcSequencingData;
class mcCutter;
class utDiagnosticSink;
class zdContourGroup;

// One plunge to the bottom: the peck depth used when pecking is off.
inline constexpr double kCalcNoPeckDepth = 99999.9;

inline constexpr const char* kCalcNoDrillPointsId = "NoSuitableVectorsToDrill";
inline constexpr const char* kCalcNoDrillPointsText = "No suitable vectors selected to drill";
inline constexpr const char* kCalcDrillingCancelledId = "DrillingCancelled";
// The progress stage (zdProgress::Stage) that orders the holes.
inline constexpr const char* kCalcDrillingOrderingStage = "Ordering the holes";

struct calcDrillingRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The cutter in `job`'s units (calcResolveCutter); its tool is not owned, the toolpath gets a copy.
    std::optional<mcCutter> cutter;
    const mcDrillParameterData* record = nullptr;
    const mcSequencingData* sequencing = nullptr; // orders the holes, stored with the toolpath; may be null
    bool wrappedDrawing = false;                  // rotary jobs skip the cut-through check
    // The document's composite model, which "ProjectToolpath" drapes the holes over (not owned);
    // null: none.
    mcHeightGrid* model = nullptr;
    bool interactive = false;                // the missing model is said only then
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcDrillingResult {
    std::unique_ptr<mcDrillingToolpath> toolpath;
    // Why there is none ("" with a toolpath).
    const char* messageId = "";
    // What the user was told about a toolpath made all the same (the missing model).
    std::vector<std::string> notes;
};

// The heights the toolpath is built with, absolute Z.
mcDrillingHeights calcDrillingHeights(const mcDrillParameterData& record, const mcCutter& tool,
                                      const mcToolpathPosData& posData, const mcMaterialBlock& block);

// An empty group, or one whose contours have no centre, is reported as having nothing to drill.
calcDrillingResult CalculateDrillingToolpath(const zdContourGroup& contours,
                                             const calcDrillingRequest& request);

// Writes the record and the order settings (the job's units key) into the toolpath's
// parameters, with the form's keys.
void StoreDrillingParameters(const QString& typeText, mcToolpath& toolpath,
                             const mcDrillParameterData& record, const mcSequencingData* sequencing,
                             const utJobContext& job);
