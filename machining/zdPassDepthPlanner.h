#pragma once
// Depths and ring offsets of an area cut shared by two cutters: a shaping tool whose width at each
// depth decides where the walls lie (the V-bit of a carving) and a clearing tool that removes the
// material between them.  Pocket clearing with a second tool asks it for the clearing passes
// (GetPocketPass); the flat areas of a V-bit carving ask it for the shaping tool's depth list and
// the rings at each depth (GetFlatAreaPass).
//
// Every length is in the job's units, positive downwards for depths: the cutters come resolved
// into them (mcCutter) and the diagram is built in them.  A short-lived value: it owns only its
// depth list and does not keep the diagram or the cutters beyond its own lifetime.
//
// Bounds: a step not above 0 or more than kMaxPasses passes is refused (no passes, a message id
// in Status), never looped over.  Cost: O(passes) to build the depth list, O(1) per query.
#include <vector>

class mcCutter;
class zdVoronoiDiagram;

enum class zdPassPlanStatus {
    Ok,
    NoStepDown,    // a step-down not above 0 (or not a number)
    TooManyPasses, // the depth needs more than kMaxPasses passes
};

// Message ids of the statuses ("" for Ok).
const char* zdPassPlanMessageId(zdPassPlanStatus status);

class zdPassDepthPlanner {
public:
    // A last pass shorter than this share of the step is merged into the pass before it.
    static constexpr double kMergeShare = 0.01;
    // The flat-area rings gain one more ring when the rest exceeds this share of the ring step.
    static constexpr double kRingRestShare = 0.25;
    // Scales an end-mill shaping tool's radius: an end mill leaves nearly vertical walls.
    static constexpr double kEndMillShapingFactor = 0.1;
    // Step-over of a refused pocket pass.
    static constexpr double kRefusedStepover = 99999.99;
    // Beyond this a raw profile radius is "no value" and the tool radius serves.
    static constexpr double kNoProfileRadius = 99999.0;
    // The most passes a plan may have.
    static constexpr int kMaxPasses = 100000;

    // totalDepth: below the start, job units; 0 or less for the shaping tool's depth at the
    // diagram's largest clearance.  Neither cutter nor the diagram is owned; both cutters may be
    // null.
    zdPassDepthPlanner(zdVoronoiDiagram* diagram, double totalDepth, const mcCutter* shapingTool,
                       const mcCutter* clearingTool);
    // The same with the largest clearance radius already known (job units).
    zdPassDepthPlanner(double maxRadius, double totalDepth, const mcCutter* shapingTool,
                       const mcCutter* clearingTool);

    // Clearing-tool passes: 0 without a clearing tool, with a total depth of exactly 0, or when the
    // step is refused (see Status).
    int GetNumberOfPasses() const;
    // Depth of clearing pass `index` (0-based): (index + 1) step, the total depth for the last.
    double GetPassDepth(int index) const;
    // Why GetNumberOfPasses gave no passes for a positive depth.
    zdPassPlanStatus ClearingStatus() const;

    // Fills the shaping tool's depth list; false without a shaping tool, with a step refused.
    // Runs once from the constructor.
    bool BuildDepthList();
    const std::vector<double>& Depths() const { return m_depths; }
    int GetDepthCount() const { return int(m_depths.size()); }
    zdPassPlanStatus DepthListStatus() const { return m_depthStatus; }
    double MaxRadius() const { return m_maxRadius; }
    double TotalDepth() const { return m_totalDepth; }

    struct PocketPass {
        double depth = 0.0;
        double firstOffset = 0.0; // from the boundary to the first ring's centre line
        double stepover = kRefusedStepover;
    };
    // The clearing pass `index` of a two-tool pocket; false (and the refused values) without a
    // clearing tool or with a total depth of exactly 0.
    bool GetPocketPass(int index, PocketPass& pass) const;

    struct FlatAreaPass {
        double depth = 0.0;
        double ringOffset = 0.0;
        double ringStep = 0.0;
        int ringCount = 0;
        double clearOffset = 0.0;
        double clearStep = 0.0;
        bool isLast = false;
    };
    // The shaping tool's rings at depth `index` of the depth list and the clearing tool's offset
    // and step.  False outside the list (the pass untouched).  When the rest is small the ring
    // count and step are left as the caller set them.
    bool GetFlatAreaPass(int index, FlatAreaPass& pass) const;

    // Added to the shaping tool's radius in flat-area passes, job units.
    void SetShapingOffset(double offset) { m_shapingOffset = offset; }
    void SetCountRingsToMaxRadius(bool count) { m_countRingsToMaxRadius = count; }
    bool HasShapingTool() const { return m_hasShapingTool; }
    // Scales an end-mill shaping tool's radius in every later question; kEndMillShapingFactor
    // until set.
    void SetEndMillShapingFactor(double factor) { m_endMillShapingFactor = factor; }
    double GetEndMillShapingFactor() const { return m_endMillShapingFactor; }

private:
    double ClearingStep() const;
    double ShapingRadiusAt(double depth) const;
    double FinalPassDepth() const;

    zdVoronoiDiagram* m_diagram = nullptr;
    bool m_hasShapingTool = false;
    bool m_countRingsToMaxRadius = true;
    double m_maxRadius = 0.0;
    bool m_maxRadiusKnown = false;
    double m_totalDepth = 0.0;
    double m_shapingOffset = 0.0;
    double m_endMillShapingFactor = kEndMillShapingFactor;
    const mcCutter* m_shapingTool = nullptr;
    const mcCutter* m_clearingTool = nullptr;
    std::vector<double> m_depths;
    zdPassPlanStatus m_depthStatus = zdPassPlanStatus::Ok;
};
