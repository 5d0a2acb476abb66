#pragma once
// Quick engrave: one engraving toolpath from the selected vectors, either an outline cut on the
// vectors (the profile calculation, on the line) or a fill of the closed shapes (the pocket
// calculation as engraving: offset passes or hatching, optionally cross-hatched, with an optional
// nose-cone pass set).  All its settings live in one pocket record; the toolpath carries that
// record's keys beside whatever the profile or pocket calculation stored, so that it opens again
// in the quick engrave form and recalculates as quick engrave.
//
// A drag or pressure tool cuts shallower than its moves say: the toolpath then carries
// "_SimulationMinZ", the absolute Z the simulation clamps its moves to.
#include "calc/calcCutter.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utJobContext.h"

#include <memory>
#include <optional>

class calcRecalcDriverRegistry;
class calcSelectionDocument;
class gxGeometryFilter;
class mcMaterialBlock;
class mcPocketParameterData;
class mcToolpathManager;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

inline constexpr const char* kCalcQuickEngraveEditingDialog = "uiQuickEngraveDialog";
inline constexpr const char* kCalcQuickEngraveOutlineKey = "DoOutline";
inline constexpr const char* kCalcSimulationMinZKey = "_SimulationMinZ";
// A drag tool whose point never gets as wide as its line is taken to press this deep.
inline constexpr double kCalcDragFloorMM = 0.1;
inline constexpr double kCalcDragFloorInch = 0.004;

struct calcQuickEngraveRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The cutter in `job`'s units (calcResolveCutter); the toolpath gets a copy of its tool.
    std::optional<mcCutter> cutter;
    const mcPocketParameterData* record = nullptr; // every engraving setting
    bool doOutline = true;                         // on the vectors; else a fill of the shapes
    const gxGeometryFilter* filter = nullptr;      // its keys are stored when given
    bool interactive = false;                      // messages are shown and the cut-through is asked
    bool wrappedDrawing = false;                   // rotary jobs skip the cut-through check
    zdVoronoiDiagram::TimeLimit timeLimit{};
    zdProgress* progress = nullptr;          // not owned; may be null
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcQuickEngraveResult {
    std::unique_ptr<mcToolpath> toolpath;
    // What the 2D view shows: the outline's contours, or for a fill its cuts seen from above
    // (left to the caller: null here).
    std::unique_ptr<zdContourGroup> preview;
    double previewWidth = 0.0;  // job units
    const char* messageId = ""; // why there is none
};

calcQuickEngraveResult CalculateQuickEngraveToolpath(const zdContourGroup& contours,
                                                     const calcQuickEngraveRequest& request);

// The record, "EditingDialog", "DoOutline" and the filter's keys (when given) into the toolpath,
// over what the profile or pocket calculation stored.
void StoreQuickEngraveParameters(mcToolpath& toolpath, bool doOutline, const mcPocketParameterData& record,
                                 const gxGeometryFilter* filter);
// The record when the toolpath has its keys, "DoOutline" (kept, and added, when missing) and the
// filter when the toolpath has its keys.  False without the record's keys.
bool LoadQuickEngraveParameters(mcToolpath& toolpath, bool& doOutline, mcPocketParameterData& record,
                                gxGeometryFilter* filter);

// The depth (job units, below the surface) a drag or pressure tool really cuts: a diamond drag's
// point height at half its line width (the floor when the point never gets that wide), else the
// nose-cone depth of a nose-cone engraving; none otherwise.
std::optional<double> calcEffectiveEngraveDepth(const mcCutter& cutter, const mcPocketParameterData& record);
// "_SimulationMinZ" at that depth below the block's surface; nothing stored without one.
void SetSimulationMinZ(mcToolpath& toolpath, const mcCutter& cutter, const mcPocketParameterData& record,
                       const mcMaterialBlock& block);

// The selection engraved and registered (replacing record.ToolpathId when set); null when nothing
// was made (said through the sink when interactive).
mcToolpath* CreateQuickEngraveToolpathFromSelection(calcSelectionDocument& document,
                                                    mcToolpathManager& manager,
                                                    const calcQuickEngraveRequest& request);

void calcRegisterQuickEngraveDriver(calcRecalcDriverRegistry& registry);
