#pragma once
// V-bit carving: closed vectors carved with a tapered tool whose depth follows the distance to
// the nearest boundary, through the Voronoi diagram of each region (an outer contour with its
// holes, or one character of a text).  Where a region is wider than the tool reaches, the carving
// stops at a flat level: the flat depth asked for, or without a flat bottom the depth at which the
// tool's cutting edge is at its full width (deeper, its shank would cut the walls); the floor there
// is cleared by the carving tool's own rings, or by a second, flat tool through the pocket
// generator, with the carving tool clearing the band along the walls the flat tool cannot reach.
//
// Headless: units from the job context, heights from the material block, messages to the sink.
// Each region gets its own diagram and offset walks; the regions' carving contours are computed
// on a few threads (no shared state: one kernel per diagram), then joined in region order, so the
// result never depends on the timing.
//
// Depths: every carving contour carries its own Z (0 at the start depth, negative below); the
// toolpath has the one pass depth 0 below the start depth.
#include "calc/calcCutter.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utJobContext.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class mcHeightGrid;
class mcGravixParameterData;
class mcMaterialBlock;
class mcPocketParameterData;
class mcSequencingData;
class mcToolpath;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;
class zdToolProfile;

inline constexpr const char* kCalcNoCarvingInputId = "NoCarvingInput";
inline constexpr const char* kCalcCarvingDiagramFailedId = "CarvingDiagramFailed";
inline constexpr const char* kCalcCarvingWalkFailedId = "CarvingWalkFailed";
inline constexpr const char* kCalcCarvingCancelledId = "CarvingCancelled";
// The progress stage (zdProgress::Stage) that puts the carved regions in order.
inline constexpr const char* kCalcCarvingOrderingStage = "Ordering the regions";
inline constexpr const char* kCalcCarvingPlanFailedId = "CarvingPassPlanFailed";
inline constexpr const char* kCalcNoCarvingToolpathId = "NoToolpathGenerated";
// The flat-area tool got nothing: the carving never reached the flat depth, or the flat tool did
// not fit.
inline constexpr const char* kCalcFlatDepthNotReachedId = "FlatDepthNotReached";
inline constexpr const char* kCalcFlatToolDoesNotFitId = "FlatToolDoesNotFit";
// The flat depth lies below the carving tool's cutting edge: the flat areas are cut at the edge's
// depth instead.
inline constexpr const char* kCalcFlatDepthPastEdgeId = "FlatDepthPastCuttingEdge";
// "ProjectToolpath" was asked for but there is no 3D model to drop the toolpath onto: it is kept
// flat.
inline constexpr const char* kCalcNoModelToProjectId = "NoModelToProjectOnto";
inline constexpr const char* kCalcNoModelToProjectText =
    "There is no 3D model to project the toolpath onto.\nThe toolpath has been calculated flat.";
// The containment tree that splits a shape into carving regions works at ten times the default
// geometric tolerance, by units.
inline constexpr double kCalcRegionTreeToleranceMM = 0.1;
inline constexpr double kCalcRegionTreeToleranceInch = 0.004;
// Ends the flat-area toolpath's name.
inline constexpr const char* kCalcPocketNameSuffix = " [Pocket]";

struct calcGravixRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The cutters in `job`'s units (calcResolveCutter); their tools are not owned, the toolpaths
    // get copies.
    std::optional<mcCutter> carveCutter;
    std::optional<mcCutter> flatCutter; // the flat-area clearance cutter; may be empty
    const mcGravixParameterData* record = nullptr;
    const mcPocketParameterData* flatArea = nullptr; // the flat tool's clearing settings; may be null
    const mcSequencingData* sequencing = nullptr;    // may be null
    bool interactive = false;
    bool wrappedDrawing = false; // rotary jobs skip the cut-through check
    bool makePreview = false;    // collect the carving outline
    // Threads for the regions; 0: one per hardware thread.  The result is the same for any count.
    int threads = 0;
    zdVoronoiDiagram::TimeLimit timeLimit{};
    // The document's composite model, which "ProjectToolpath" drapes the toolpath over; null: none.
    mcHeightGrid* model = nullptr;
    zdProgress* progress = nullptr;          // not owned
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcGravixResult {
    std::unique_ptr<mcCompositeToolpath> carving;  // "GravixToolpath", one member per region
    std::unique_ptr<mcCompositeToolpath> flatArea; // "AreaClearToolpath", when the flat tool cut
    std::unique_ptr<zdContourGroup> outline;       // the carving's last-pass contours, when asked
    const char* messageId = "";                    // why there is no carving
    std::vector<std::string> notes;                // ids of what was told besides
};

// The offset walks a region's carving runs on one diagram.  The default runs zdOffsetCreator;
// tests put in their own.
class calcCarvingWalks {
public:
    virtual ~calcCarvingWalks() = default;
    virtual std::unique_ptr<zdContourGroup> Offset(double distance, bool followAxis,
                                                   const zdToolProfile* tool) = 0;
    virtual std::unique_ptr<zdContourGroup> Rings(double firstDistance, double step, double depth, int count,
                                                  double clearingRadius, bool shiftFirst) = 0;
    // The last walk failed or was cancelled.
    virtual bool WasInterrupted() const = 0;
};

std::unique_ptr<calcCarvingWalks> calcMakeCarvingWalks(zdVoronoiDiagram& diagram, const utJobContext& job,
                                                       double tolerance);

enum class calcRegionStatus { Done, Nothing, Cancelled, WalkFailed, PlanFailed };

struct calcRegionPaths {
    std::unique_ptr<zdContourGroup> paths;   // every pass, in cutting order; z below the start
    std::unique_ptr<zdContourGroup> outline; // copies of the last pass, when asked
    calcRegionStatus status = calcRegionStatus::Nothing;
};

// The depth of a flat bottom: the record's, but never below the carving tool's cutting edge, where
// its shank would cut the walls of the carving (job units).
double calcFlatDepth(const mcCutter& carveTool, const mcGravixParameterData& record);

// The total carving depth of a region whose widest clearance is maxRadius (job units): the flat
// depth with a flat bottom, else the tool's depth at that radius, never past its cutting edge.
double calcCarvingDepth(const mcCutter& carveTool, const mcGravixParameterData& record, double maxRadius);

// One region's carving contours: the pass loop over the planner's depths.  reverse turns every
// contour (conventional cutting).  The request must have its carving cutter.
calcRegionPaths CalculateGravixRegionPaths(zdVoronoiDiagram& diagram, calcCarvingWalks& walks,
                                           const calcGravixRequest& request, bool reverse, bool wantOutline);

// Regions of a shape: one group per outer contour with its holes; empty when the tree failed.
std::vector<std::unique_ptr<zdContourGroup>> calcRegionsOfShape(const zdContourGroup& shape,
                                                                double tolerance);

// Gives every contour of region i the order index i, so that characters keep their selection and
// layout order through every later sort.
void calcNumberRegions(std::vector<std::unique_ptr<zdContourGroup>>& regions);

// Both toolpaths of one calculation.  Several regions are carved each on its own diagram, in the
// order of their first contour's order index.
calcGravixResult CalculateGravixToolpath(std::vector<std::unique_ptr<zdContourGroup>> regions,
                                         const calcGravixRequest& request);

// Turns a carving outline into a preview of varying width: the Z of every span end becomes the
// tool's radius at that depth (job units), or -1 above the surface.  A span whose radius half way
// differs from the mean of its ends by more than 1 % of it is halved first, at most five times
// in a row.
void SetGravixPreviewWidths(zdContourGroup& outline, const mcCutter& tool);

// Writes the records into the toolpath's parameters with the form's keys.
void StoreGravixParameters(const QString& toolpathType, mcToolpath& toolpath,
                           const mcGravixParameterData& record, const mcPocketParameterData* flatArea,
                           const mcSequencingData* sequencing);
