#pragma once
// The Voronoi diagram of a contour group with clearance radii, for offsets and medial-axis paths.
// Orients the contours (outer anticlockwise, holes clockwise), feeds them to its own
// zdVoronoiKernel at a fixed facetting tolerance, lists the edges on the left of the oriented
// contours (the inside of the region), flags spurious branches at facet corners and walks the
// medial axis for a zdVisitor.
//
// Each diagram owns its kernel, so diagrams are independent of each other; one diagram is used on
// one thread.  Construction computes; test IsFailed() before use.  A fatal kernel error, a cancel
// or the geometry-fixing time limit leave a failed diagram (with a message to the options'
// diagnostics sink, except for an empty group or a cancel); nothing escapes the constructor.  The
// diagram opens its own progress bar only on the GUI thread.
//
// Cost: the kernel run is O(n log n) in the fed segments plus the input repair; the walks are
// linear in the edges.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "offset/utPerfTimer.h"
#include "offset/zdEdgeFlags.h"
#include "offset/zdVoronoiKernel.h"
#include "util/utJobContext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class utDiagnosticSink;
class zdContourGroup;
class zdProgress;
class zdVisitor;
class zdVoronoiEdgeGeometry;
class zdVoronoiWalkCache;

// Facetting tolerance of the fed sites, by units.
inline constexpr double kZdVoronoiFeedToleranceMM = 0.01;
inline constexpr double kZdVoronoiFeedToleranceInch = 0.0003937007874;
// The largest grid cell of the kernel, as a share of the feed tolerance: larger input is refused
// (2.7 km across in either unit) rather than offset beyond the tolerance.
inline constexpr double kZdVoronoiGridCellOfTolerance = 0.25;
// Tolerance of the orientation pass, by units.
inline constexpr double kZdVoronoiOrientToleranceMM = 0.001;
inline constexpr double kZdVoronoiOrientToleranceInch = 0.00003937007874;
// Relative margin of the plausibility bound on the largest clearance (the area of the facets and
// the feed tolerance against the true curves).
inline constexpr double kZdClearanceBoundMargin = 0.01;
// The time limit aborts only after more restarts than this.
inline constexpr int kZdTimeLimitMinRestarts = 5;

// Messages (string table entries 103, 116, 212 and 721), reported through the diagnostics sink.
extern const char* const kZdSortingContoursErrorText;
extern const char* const kZdCalculatingTitle;
extern const char* const kZdProcessingDataErrorText;
// A closed contour crosses itself: its region (one lobe or both) is not offset on a guess.
extern const char* const kZdSelfCrossingText;
extern const char* const kZdGeometryFixingTimeoutText; // %d: the restarts so far

class zdVoronoiDiagram {
public:
    // The geometry-fixing time limit.  Defaults: the AppDefaults timeout and the diagram's timer.
    struct TimeLimit {
        // Seconds; 0 or less takes AppDefaults::GetToolpathGeometryFixingTimeout, read when the
        // diagram is made.
        double timeoutSeconds = 0.0;
        // Running time of the computation in seconds; empty: the diagram's timer.
        std::function<double()> clock;
    };

    struct Options {
        // The job's units pick the tolerances.
        utJobContext job;
        // Reorient the group's contours (outer anticlockwise, holes clockwise) before feeding.
        bool orient = true;
        // Plain arcs are fed as arcs (chords tagged with the arc), else as facets.
        bool keepArcs = false;
        // Run the corner filter after the kernel.
        bool filterAfterCompute = true;
        // List the edges left of the oriented contours (the inside).
        bool leftSide = true;
        // List both sides (offsets of open contours).
        bool bothSides = false;
        // Passed to the orientation pass.  Not owned.
        zdProgress* progress = nullptr;
        TimeLimit timeLimit{};
        // Where failures are reported; null: only logged.  Not owned.
        utDiagnosticSink* diagnostics = nullptr;
    };

    // group: its contours are reoriented when options.orient is set (not owned, not kept).
    zdVoronoiDiagram(zdContourGroup* group, Options options);
    ~zdVoronoiDiagram();
    zdVoronoiDiagram(const zdVoronoiDiagram&) = delete;
    zdVoronoiDiagram& operator=(const zdVoronoiDiagram&) = delete;

    bool IsFailed() const { return m_failed; }
    bool IsInMM() const { return m_inMM; }
    bool IsFiltered() const { return m_filtered; }
    bool IsReleased() const { return m_released; }
    bool IsLeftSide() const { return m_leftSide; }
    bool IsBothSides() const { return m_bothSides; }

    // Runs the kernel on the fed sites; filterAfter runs the corner filter.  False on failure.
    bool Compute(bool filterAfter);
    // Hands every listed edge to the visitor, from both sides, piece by piece of the medial axis.
    // allEdges: suppressed edges too.  False for a null visitor, a failed diagram or a visitor's false.
    bool Visit(zdVisitor* visitor, bool allEdges);
    bool IsEdgeSuppressed(int edge) const;
    // Whether the edge is in the listing (on the listed side); false before the first listing.
    bool IsEdgeListed(int edge) const;
    // The listed edges in list order (made on first need; empty when it cannot be made).
    const std::vector<int>& ListedEdges();
    // The largest clearance over the listed undeleted edges with both sites, in document units.
    double GetMaxRadius();
    // Frees the kernel data (once).
    void Release();
    void ReleaseKernelData() { Release(); }

    // Kernel to document units: x, y unscaled and shifted; z (a radius or depth) only unscaled.
    void KernelToWorld(gePoint2& p) const;
    void KernelToWorld(gePoint3& p) const;
    double GetScale() const { return m_kernel.GetScale(); }

    zdVoronoiKernel& Kernel() { return m_kernel; }
    const zdVoronoiKernel& Kernel() const { return m_kernel; }
    // The edge flags, or null before the first listing.
    const zdEdgeFlags* EdgeFlags() const { return m_edgeFlags.get(); }
    // The walks' kept data (visiting order, edge geometry), recorded on first need and kept until
    // the listing changes; null when the diagram cannot be visited.
    zdVoronoiWalkCache* WalkCache();

    // The kernel's restart hook: past the time limit (and more than kZdTimeLimitMinRestarts
    // restarts) it reports the time-limit message and throws zdVoronoiFatal.
    void CheckTimeLimit(int restarts);

private:
    // Uses the options' orient, keepArcs, filterAfterCompute and progress.
    bool Build(zdContourGroup* group, const Options& options);
    // The largest clearance of the listed edges fits a disc of the largest area of the fed
    // contours (document units), within the margin and `tolerance`.
    bool HasPlausibleClearance(double largestArea, double tolerance);
    bool InitEdgeFlags();
    bool SuppressCornerEdges();
    // A suppressed edge that propagation may continue from, and the step it would continue with.
    struct zdPropagation {
        int edge;
        int step;
    };
    // True when it suppressed a further edge; those edges are appended to reached.
    bool PropagateSuppression(const zdVoronoiEdgeGeometry& geometry, int edge, int step,
                              std::vector<zdPropagation>* reached);
    void SuppressFacetClusters();
    bool IsShortCornerSegment(const VSegment& segment) const;
    bool WalkPath(int startNode, int startEdge, zdVisitor* visitor, bool allEdges);
    double RunningSeconds() const;
    void Report(const char* messageId, const QStringList& arguments, const QString& text);

    bool m_failed = false;
    bool m_inMM = true;
    bool m_filtered = false;
    bool m_leftSide = true;
    bool m_released = false;
    bool m_bothSides = false;
    bool m_allClosed = false; // every contour fed is closed: the inside is bounded
    std::unique_ptr<zdEdgeFlags> m_edgeFlags;
    std::vector<int> m_listed;
    std::unique_ptr<zdVoronoiWalkCache> m_walkCache;
    std::unique_ptr<utPerfTimer> m_timer;
    TimeLimit m_timeLimit;
    utDiagnosticSink* m_diagnostics = nullptr;
    zdVoronoiKernel m_kernel;
};
