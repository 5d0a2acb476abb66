#pragma once
// Drapes 2D toolpaths and contours over a height grid (the job's 3D model) so that the tool
// follows the surface at the depth it had below the flat material top.  Each move is cut into
// samples about one grid cell apart; each sample reads the bare surface under it or, with the
// tool's shape, the lowest tip height at which the prepared cutter touches the grid.  Where the
// path leaves the grid it is lifted to a given height; the chain is then thinned within the
// projection tolerance, keeping every turn above about 42 degrees and every change between
// plunging and cutting.  With the tool's shape, each straight move of the thinned chain is then
// checked against every grid sample under the tool along it, and the tool dropped again where the
// move would cut one by more than the tolerance.
//
// One projector per projection on the caller's stack: Initialise, project, Clear (or let it go).
// All lengths are in the job's units; every projection answers null rather than reporting.
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "geometry/zdSpanType.h"
#include "machining/mcDropAccelerator.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class mcContourGroupToolpath;
class mcHeightGrid;
class mcMaterialBlock;
class mcTool;
class mcToolCutter;
class mcToolpath;
class zdContour;
class zdContourGroup;

struct mcProjectorSetup {
    // Points where the grid has no height are lifted; otherwise they count as height 0 (void
    // cells) or the outside height (beyond the grid).
    bool liftOutside = true;
    // Heights are asked outside the grid's box too; otherwise such samples are off the model.
    bool everywhere = false;
    // Absolute height assumed beyond the grid when it counts (job units).
    float outsideHeight = 0.0f;
    bool inMM = true;
    // Told the percentage done; answers false to cancel.  May be empty.
    std::function<bool(int percent)> progress;
};

// How one chain is draped.  Lengths in job units.
struct mcDrapeOptions {
    bool useToolShape = false;
    double tolerance = 0.01; // thinning tolerance, > 0
    double liftZ = 0.0;      // absolute Z of lifts off the model
    double offset = 0.0;     // added to every draped Z
    double floorZ = -1e30;   // no draped Z goes below this
    // The spans straight down (from a lift back onto the model, or between passes) are plunge
    // lines (cut at the plunge rate, as they go down into the material); otherwise every span is
    // a plain line.
    bool plungeStraightDown = false;
};

class mcToolpathProjector {
public:
    // A height that marks a sample without surface.
    static constexpr float kNoSurface = 9999999.0f;

    mcToolpathProjector();
    ~mcToolpathProjector();
    mcToolpathProjector(const mcToolpathProjector&) = delete;
    mcToolpathProjector& operator=(const mcToolpathProjector&) = delete;

    // False (and every projection null) without a tool or grid, or for a grid without heights.
    // A tool whose cutter cannot be prepared leaves only bare-surface projections working.
    bool Initialise(const mcTool* tool, mcHeightGrid* grid, const mcProjectorSetup& setup);
    void Clear();
    bool IsReady() const { return m_grid != nullptr; }

    // A 2D toolpath draped at each cutting point's depth below the material top (its chains run
    // from plunge to retract), rebuilt as a single-depth toolpath with the source's name, tool and
    // position data and "_3dToolpathTolerance" set; null when nothing lies on the model.
    std::unique_ptr<mcContourGroupToolpath> ProjectToolpath(mcToolpath& toolpath, double tolerance,
                                                            bool useToolShape,
                                                            const mcMaterialBlock& material);
    // The same with every cutting point at the surface (the source's depths ignored).
    std::unique_ptr<mcContourGroupToolpath> ProjectToolpath2D(mcToolpath& toolpath, double tolerance,
                                                              bool useToolShape,
                                                              const mcMaterialBlock& material);
    // Each contour sampled at the tolerance and draped at the surface; null when none lies on it.
    std::unique_ptr<zdContourGroup> ProjectContourGroup(const zdContourGroup& group,
                                                        const mcDrapeOptions& options);
    // Points whose z is the depth offset (0 at the surface, negative below); null for no points,
    // a tolerance not above 0, fewer than two draped points or a cancel.  `spans`, where given,
    // holds per point the kind of line the move into it drapes to: every draped span of a
    // PlungeLine move is a plunge line; the others are plain lines (but see plungeStraightDown).
    std::unique_ptr<zdContour> ProjectPoints(const gePoint3* points, int count, const mcDrapeOptions& options,
                                             const zdSpanType* spans = nullptr);
    std::unique_ptr<zdContour> ProjectPoints2D(const gePoint2* points, int count,
                                               const mcDrapeOptions& options);

    // The height under `q` relative to the grid's Z origin (kNoSurface where none).
    float HeightAt(const gePoint2& q, bool useToolShape) const;
    // The check a drape makes of each straight move with the tool's shape: the deepest the tool, its
    // tip moving straight from `from` to `to` (absolute heights), goes below resting on the grid's
    // samples under it, where that is deeper than `worst` (`worst` otherwise), and where (0 to 1
    // along, `at` untouched otherwise).  `tolerance` is the drape's: a surface that does not rise
    // ever faster is searched to a thousandth of it.  NaN without the tool's shape.
    double DeepestCutAlongMove(const gePoint3& from, const gePoint3& to, double worst, double tolerance,
                               double& at) const;
    // True once the progress reporter asked to stop.
    bool WasCancelled() const { return m_cancelled; }
    // Samples read by the projections since Initialise.
    long long GetSampleCount() const { return m_samples; }

    // Progress over `length` of path (job units); nothing reported for 0 or without a reporter.
    void SetProgressTotal(double length);
    // False when the user cancels.
    bool AddProgress(const gePoint2& from, const gePoint2& to);
    // Samples of a drape between two reports: a percent of the path can take seconds of samples
    // (a long move, the tool's shape), and the reporter is where Cancel is looked at.
    static constexpr int kSamplesBetweenReports = 4096;

private:
    std::unique_ptr<zdContour> Drape(const gePoint3* points, const zdSpanType* spans, int count,
                                     const mcDrapeOptions& options);
    float MeshHeightAt(const gePoint2& q) const;
    // Counts a drape's sample and reports again every kSamplesBetweenReports; false once cancelled.
    bool CountSample();
    bool Report();
    std::unique_ptr<mcContourGroupToolpath> Rebuild(std::unique_ptr<zdContourGroup> group, mcToolpath& source,
                                                    double tolerance, const mcMaterialBlock& material);

    std::unique_ptr<mcTool> m_tool;
    std::unique_ptr<mcToolCutter> m_cutter;
    mcDropAccelerator m_drop;
    bool m_surfaceRises = true;
    mcHeightGrid* m_grid = nullptr;
    mcProjectorSetup m_setup;
    geBox2 m_box;
    float m_originZ = 0.0f;
    double m_progressTotal = 0.0;
    double m_progressDone = 0.0;
    double m_threshold = 0.0;
    int m_samplesSinceReport = 0;
    bool m_cancelled = false;
    mutable long long m_samples = 0;
    // A point added inside the span that starts at the chain's point `span`, with its depth.
    struct Middle {
        size_t span;
        gePoint3 point;
        double depth;
    };
    // A drape's working chain, its depths, kinds of line and span lengths, the depths and kinds of
    // the thinned chain, and the middles it adds over bulges and where a move would cut into the
    // model, kept from one drape to the next so that a projection of many chains allocates only
    // while they grow.
    std::vector<gePoint3> m_draped;
    std::vector<double> m_depths, m_across, m_keptDepths;
    std::vector<zdSpanType> m_kinds, m_keptKinds;
    std::vector<Middle> m_middles;
};

// Here, so that a drape's every sample reads it without a call.
inline float mcToolpathProjector::HeightAt(const gePoint2& q, bool useToolShape) const {
    if (!m_grid)
        return kNoSurface;
    ++m_samples;
    if (!useToolShape)
        return MeshHeightAt(q);
    if (!m_cutter)
        return kNoSurface;
    const float tip = m_drop.Drop({float(q.x), float(q.y), 0.0f}, !m_setup.liftOutside);
    return tip == utFloatGrid::kNoHeight ? kNoSurface : tip - m_originZ;
}

// How many points of a run the thinning measures at once.  Every choice keeps the same points; Four
// needs AVX and falls back to the widest the processor runs.  The narrower ones are kept for
// processors without it and for tests comparing them.
enum class mcThinningLanes { One, Two, Four };
// The widest this processor runs.
mcThinningLanes WidestThinningLanes();

// Thins a chain: the first and last points stay, and a run between kept points is replaced by
// its chord while every point of it lies within `tolerance` of that chord and no turn inside it
// exceeds about 42 degrees.  Costs the sum over runs of their length squared, `lanes` at a time.
std::vector<gePoint3> SimplifyPointChain(const std::vector<gePoint3>& points, double tolerance,
                                         mcThinningLanes lanes = WidestThinningLanes());
