#pragma once
// Pocket clearing: the medial axis of a set of closed vectors turned into an area-clearance
// toolpath.  Strategies:
//   - offset: rings at the tool's radius from the walls and then every step-over, until nothing
//     is left, cut level after level (CreateOffsetPocket);
//   - shaped: rings of a clearing tool that keep off the walls a second, shaping tool cuts, each
//     clearing pass at its own depth (CreateShapedPocket, planned by zdPassDepthPlanner);
//   - raster: parallel lines inside the boundary at the tool's radius, with an optional profile
//     pass before or after (CreateRasterPocket);
//   - two-tool: a large tool clears the inside as the shaped strategy plans it and a small tool
//     cuts only the band along the walls that the large one cannot reach (CreateTwoToolPocket).
// Every strategy ends in an mcContourGroupToolpath.
//
// Lengths are in the job's units (the context given; the cutters come resolved into them), depths
// positive downwards below the start depth.  The offsets come from zdOffsetCreator on the
// caller's diagram (computed once, serially; independent regions are the caller's to split), the
// raster lines from zrRasterFill.  Contours draped onto a 3D model are not made here: no model is
// taken.
//
// Bounds: a tolerance or step-over not above 0 and more than kMaxRings rings per pass are
// refused with a status and message id, never looped over; pass depths are bounded by
// mcFillEqualPassDepths.  Cost: one offset walk of the diagram per ring, one raster fill.
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <memory>
#include <optional>

class mcMaterialBlock;
class mcPocketParameterData;
class mcRampingData;
class mcSequencingData;
class mcCutter;
class mcTool;
class mcToolpathDepths;
struct mcToolpathFields;
class zdContourGroup;
class zdVoronoiDiagram;

enum class mcPocketStatus {
    Done,
    NoTool,       // no clearing tool
    NoDiagram,    // no diagram, or it failed
    BadTolerance, // the record's tolerance is not above 0
    NoStepover,   // a step-over not above 0
    NoStepDown,   // a step-down not above 0, or too many passes
    TooManyRings, // the step-over is too small for the pocket's size
    Cancelled,    // the offsetting was cancelled
    Nothing,      // the tool fits nowhere: nothing to cut
    NoMaterial,   // no material block given
    RasterFailed, // the raster lines could not be made (an angle not a number, a clipping failure)
};

// Message ids of the statuses ("" for Done).
const char* mcPocketMessageId(mcPocketStatus status);

struct mcPocketInputs {
    zdVoronoiDiagram* diagram = nullptr;   // of the closed vectors; not owned
    const mcCutter* tool = nullptr;        // the clearing tool; not owned
    const mcCutter* shapingTool = nullptr; // the tool whose walls the rings keep off; may be null
    const mcPocketParameterData* record = nullptr;
    const mcRampingData* ramping = nullptr;       // null: no ramps
    const mcSequencingData* sequencing = nullptr; // null: the default order
    mcToolpathPosData posData{utJobContext::Millimetres()};
    utJobContext job = utJobContext::Millimetres();
    // The job's material block, which places the depths and gaps (not owned); required.
    const mcMaterialBlock* material = nullptr;
    bool wantBoundary = false; // return a copy of the contours the toolpath follows
    // > 0 (job units): the toolpath's arcs are followed at most this far off where a
    // post-processor writes them as lines (the default: the tool's own tolerance).  The passes
    // along the walls and islands keep within the record's tolerance and the wall tolerance of
    // mcToolpathBuild.h as well.
    double arcTolerance = 0.0;
    // The part lies inside the region, beyond the pocket's innermost ring (the faces a prism's
    // level bands stop at), not beyond its walls: the pieces of the arcs keep off that side.
    bool partWithin = false;
};

struct mcPocketResult {
    std::unique_ptr<mcContourGroupToolpath> toolpath;
    // The two-tool strategy's large-tool toolpath (the main one above is the small tool's).
    std::unique_ptr<mcContourGroupToolpath> clearanceToolpath;
    std::unique_ptr<zdContourGroup> boundary; // when asked for
    mcPocketStatus status = mcPocketStatus::Nothing;
    const char* MessageId() const { return mcPocketMessageId(status); }
};

class mcPocketGenerator {
public:
    // The most rings one offset pass set may have.
    static constexpr int kMaxRings = 100000;
    // Raster lines are clipped at this multiple of the record's tolerance: the clipping follows
    // the boundary's arcs by chords, which on an island's arcs lie on the island's side, so the
    // chords may stray no farther than the tolerance the pocket is cut to.
    static constexpr double kRasterToleranceFactor = 1.0;
    // Share of the shaping tool's step-over added to its clearance in a raster pocket.
    static constexpr double kShapingStepoverShare = 0.8;
    // The step-down of a diamond-drag tool: one pass.
    static constexpr double kDiamondDragStepDown = 9999.99;

    explicit mcPocketGenerator(const mcPocketInputs& inputs);

    // By the record: raster, shaped (with a shaping tool) or offset.
    mcPocketResult CreatePocketToolpath();
    mcPocketResult CreateOffsetPocket();
    // The offset pocket of the band between the boundary and its inward offset by `width` (job
    // units): rings from the boundary inwards up to the width and a last ring at it, from the
    // boundary's own diagram (a band of any width needs no diagram of its own).
    mcPocketResult CreateBandPocket(double width);
    mcPocketResult CreateShapedPocket();
    // Raster lines inside the boundary offset by the tool (plus extraOffset, job units).
    mcPocketResult CreateRasterPocket(double extraOffset);
    mcPocketResult CreateShapedRasterPocket();
    // inputs.tool is the small tool (inputs.shapingTool is not used): largeTool clears the inside
    // as CreateShapedPocket plans it, and the small tool's rings run from the walls only until they
    // reach the nearest ring of the large tool.
    mcPocketResult CreateTwoToolPocket(const mcCutter& largeTool);

private:
    // The inputs' block, else the application's.
    const mcMaterialBlock& Material() const;
    bool CheckCommon(mcPocketResult& result) const;
    // What every variant starts from once the common checks have passed: the clearing cutter (in
    // the job's units) and the record.
    struct Start {
        const mcCutter& tool;
        const mcPocketParameterData& record;
    };
    // The common checks; nothing with the status set when they fail.
    std::optional<Start> Begin(mcPocketResult& result) const;
    // Rings of the offset walk, bounded and checked; null with the status set on failure.  With
    // alongWalls the first pass, along the walls and islands, is marked to be cut to the wall
    // tolerance.
    std::unique_ptr<zdContourGroup> Rings(double firstOffset, double stepover, double depth, int count,
                                          double clearanceRadius, bool alongWalls,
                                          mcPocketResult& result) const;
    // Passes that clear the whole region stop short of the centres of its arcs where no axis
    // leads (a round lobe beyond a neck, a circle): a plunge appended to `paths` at each centre
    // the tool fits at `reach` that no path passes over and that lies outside `filled`, the
    // region the paths sweep whole (raster lines fill their boundary; null for offset rings,
    // which sweep only their own track).
    void PlungeAtUncutArcCentres(zdContourGroup& paths, double reach, double depth,
                                 const zdContourGroup* filled) const;
    // How far each of two neighbouring rings a step apart may stray from its place, away from the
    // other, before a thread stands the full depth between their passes: half the passes' overlap.
    // Passes that do not overlap leave a thread whatever the rings: no bound (infinity).
    double RingStray(double stepover) const;
    // Sort, toleranced copy (each ring kept within its stray), turn for conventional cutting.
    std::unique_ptr<zdContourGroup> Finish(std::unique_ptr<zdContourGroup> rings, double stepover) const;
    // `ringStray` bounds how far the pieces of the rings' arcs stray from them (infinity: the
    // inputs' arc tolerance alone).
    std::unique_ptr<mcContourGroupToolpath> MakeToolpath(const mcCutter& tool, const mcToolpathDepths& depths,
                                                         bool groupPerLevel, const zdContourGroup& group,
                                                         double ringStray) const;
    double ClearanceRadius(const mcCutter& tool) const;
    // The record's pass depths for the tool; false with NoStepDown set when there are none.
    bool PassDepths(const mcCutter& tool, mcToolpathDepths& depths, mcPocketResult& result) const;
    // The toolpath cutting `group` at every depth, the boundary copy when asked for, and the status.
    void Deliver(const mcCutter& tool, const mcToolpathDepths& depths, const zdContourGroup& group,
                 double ringStray, mcPocketResult& result) const;
    // Finish, then Deliver, the two as stages of the progress after the offsets; cancelled on the
    // way, the result holds nothing and says so.
    mcPocketResult FinishAndDeliver(std::unique_ptr<zdContourGroup> rings, double stepover,
                                    const mcCutter& tool, const mcToolpathDepths& depths,
                                    mcPocketResult& result) const;

    mcPocketInputs m_in;
};

// The clearance a raster pocket keeps from the walls a shaping tool cuts at `depth` (job units).
double ShapingToolClearance(const mcCutter* tool, double depth);
// The pocket pass depths down to cutDepth (job units): nose-cone passes spread over its last part
// with DoEngraving and UseNoseCone, else equal passes of at most about the tool's step-down (one
// pass for a diamond-drag tool).  False, with nothing filled, for a step-down not above 0 or too
// many passes.
bool FillPocketDepths(mcToolpathDepths& depths, const mcToolpathFields& record, double cutDepth,
                      const mcCutter& tool);
// One level at the contours' own depths, |depth| (job units) below the start.
mcToolpathDepths SingleDepth(double depth);
// The contours at one depth (|depth| below the start, job units) as a toolpath.
std::unique_ptr<mcContourGroupToolpath>
CreateSingleDepthToolpath(const zdContourGroup& group, const QString& name, const mcTool& tool, double depth,
                          const mcRampingData* ramping, const mcToolpathPosData& posData, bool groupPerLevel,
                          const mcMaterialBlock& material);
// A copy of `group` (reversed when asked) appended to `out`, or becoming it; nothing for an empty
// or missing group.
void AppendGroupCopy(const zdContourGroup* group, std::unique_ptr<zdContourGroup>& out, bool reverse);
