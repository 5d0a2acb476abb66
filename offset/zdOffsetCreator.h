#pragma once
// Builds contours from a computed zdVoronoiDiagram by walking its medial axis as a zdVisitor:
// offsets at a distance from the boundary (optionally falling back onto the medial axis where the
// region is narrower, with the clearance carried in z: V-bit carving), repeated passes for area
// clearance (optionally running up the medial axis within a band), and the boundary of the part
// of the region whose clearance lies in a band of radii (flat bottoms of V-bit carving).
//
// Pieces go into zdContours through their path-building calls and are joined by a
// zdContourRejoiner.  Everything is computed in the diagram's kernel units and mapped back with
// zdVoronoiDiagram::KernelToWorld.  Input arcs reach the diagram as chords tagged with their arc:
// the offset pieces beside them are arcs about the arc's centre at the true offset radius, so arcs
// come out as arcs.  Cost: linear in the diagram's edges per walk.
//
// One creator serves one walk at a time, on the diagram's thread.
#include "geometry/gePoint2.h"
#include "geometry/gePoint3.h"
#include "offset/zdVisitor.h"
#include "offset/zdVoronoiEdgeGeometry.h"

#include <memory>
#include <optional>
#include <vector>

class zdContour;
class zdContourGroup;
class zdContourRejoiner;
class zdToolProfile;
class zdVoronoiDiagram;
class zdVoronoiKernel;
class zdVoronoiWalkCache;
struct zdWalkStep;

// Height by which the surface runs of follow-axis offsets are lifted, by units.
inline constexpr double kZdOffsetLiftMM = 0.5;
inline constexpr double kZdOffsetLiftInch = 0.02;
// More open pieces than this after a pass's rejoin stop the passes of CreateOffsets.
inline constexpr int kZdOffsetMaxOpenPieces = 10;
// Fraction of the step-over that a band may reach below the pass's distance.
inline constexpr double kZdOffsetBandStepFraction = 0.99;
// A path whose deepest clearance lies within this of the distance (kernel units) gets a plunge.
inline constexpr double kZdOffsetPlungeMargin = 0.001;
// Coincidence limits, kernel units.  Kernel units grow with the input's extent (the input fills the
// unit box), so a limit that stands for a length in the document is also capped by a fraction of the
// tolerance: on outlines 1e5 across, 1e-6 kernel units are 0.2 mm.
inline constexpr double kZdOffsetSamePoint = 1e-6;
inline constexpr double kZdOffsetSamePointOfTolerance = 0.001;
inline constexpr double kZdOffsetSameAxisPoint = 1e-8;
// The largest gap, in tolerances, between a follow-the-axis piece and the offset beside it that is
// taken for the fit of their common point and bridged.
inline constexpr double kZdOffsetFitBridgeTolerances = 4.0;
inline constexpr double kZdOffsetSameArcEnds = 1e-12;
inline constexpr double kZdOffsetSameLineEnds = 1e-21;
// Largest bulge of an arc about a point site (a half circle, with rounding).
inline constexpr double kZdOffsetMaxPointBulge = 1.00000001;
// A band arc about a point with a larger bulge and ends this close is taken as a full turn.
inline constexpr double kZdOffsetBandFullTurnBulge = 10.0;
inline constexpr double kZdOffsetBandFullTurnEnds = 0.001;
// Arcs of the result flatter than this sagitta (document units) may become their chords.
inline constexpr double kZdOffsetFlatArcSagitta = 1e-9;
// Curved bisectors are halved at most this many times (65,536 lines), and only while a piece's
// mid point strays beyond half the tolerance: near an apex the clearance bends sharply, and the lines
// a curve needs grow with the square root of its size over the tolerance (256 were too few on
// outlines a metre across and more); fewer lines would take the depth below the clearance.
inline constexpr int kZdOffsetMaxHalvings = 16;

class zdOffsetCreator : public zdVisitor {
public:
    // tolerance: document units; the contours', the rejoin's and the curve approximation's.
    zdOffsetCreator(bool inMM, double tolerance);
    ~zdOffsetCreator() override;
    zdOffsetCreator(const zdOffsetCreator&) = delete;
    zdOffsetCreator& operator=(const zdOffsetCreator&) = delete;

    bool BeginVisit(bool filtered, zdVoronoiDiagram* diagram) override;
    bool BeginPath(zdVoronoiDiagram* diagram) override;
    bool VisitEdge(int edge, bool reversed, bool visitedBefore, zdVoronoiDiagram* diagram) override;
    bool EndPath(zdVoronoiDiagram* diagram) override;
    bool EndVisit(zdVoronoiDiagram* diagram) override;

    // The offset at `distance` (document units, >= 0) inside the region.  With followAxis, where
    // the region is narrower the path runs along the medial axis with z = minus the clearance, and
    // runs at height 0 are lifted.  With a tool, each contour becomes its profiled copy.  Null on
    // failure or when nothing results.
    std::unique_ptr<zdContourGroup> CreateOffset(double distance, bool followAxis, zdVoronoiDiagram* diagram,
                                                 const zdToolProfile* tool = nullptr);
    // Passes at firstDistance, + stepover, ... at z = -depth, `count` of them, or (count <= 0) until
    // a pass gives nothing, at most GetMaxRadius / stepover + 1 passes.  With band, each pass runs
    // up the medial axis down to 0.99 stepover - bandWidth below its distance (the first pass only
    // with bandOnFirst).  Null when stepover <= 0 (unless count is 1), on failure or cancel, or
    // when nothing results.  A pass left with more than 10 open pieces ends the passes: it is not
    // added and WasCutShort() tells.
    std::unique_ptr<zdContourGroup> CreateOffsets(double firstDistance, double stepover, double depth,
                                                  int count, double bandWidth, bool bandOnFirst, bool band,
                                                  zdVoronoiDiagram* diagram);
    // The offset at `distance` of the part of the region whose clearance lies within
    // [minRadius, maxRadius], closed by radial lines (TempLine2/TempLine3) back to the medial axis,
    // at z = -depth.  May be empty; null on failure.
    std::unique_ptr<zdContourGroup> CreateBandOffset(double distance, double minRadius, double maxRadius,
                                                     double depth, zdVoronoiDiagram* diagram);

    // The band walk's edge predicate: false for a point-segment edge with a node on the boundary.
    // The member form answers false outside a walk.
    bool IsMedialEdge(int edge) const;
    static bool IsMedialEdge(const zdVoronoiKernel& kernel, int edge);

    // The last walk failed or was cancelled.
    bool IsAborted() const { return m_aborted; }
    bool WasInterrupted() const { return m_aborted; }
    // The last CreateOffsets stopped at a pass with too many open pieces (its pieces not added).
    bool WasCutShort() const { return m_cutShort; }

private:
    enum class Mode { None = 0, Offset = 1, Band = 2 };

    struct Pending {
        bool set = false;
        zdSiteRef site;
        zdOffsetSiteKind kind = zdOffsetSiteKind::Segment;
        gePoint2 point; // kernel units
        gePoint2 raw;   // the diagram's own point at the offset distance, before fitting
    };

    // Binds the diagram for an operation; false for a missing, failed or released one.
    bool Prepare(zdVoronoiDiagram* diagram);
    // One visit of the diagram in this mode; false (everything discarded) on failure.
    bool Walk(Mode mode);
    // The visit replayed from the diagram's recorded order, as zdVoronoiDiagram::Visit runs it.
    bool Replay(const zdVoronoiWalkCache& cache);
    // A step that cannot touch the walk's state in this mode (its clearances miss the distance).
    bool IsIdleStep(const zdWalkStep& step) const;
    void StartContour();
    // Hands the current contour on (or deletes it when empty); false aborts the walk.
    bool FinishCurrent();
    bool FinishContour(std::unique_ptr<zdContour> contour);
    void Discard();

    bool OffsetEdgeStep(int edge, bool reversed);
    // r1, r2: the clearances at the step's start and end (kernel units).
    bool OffsetEdgeStep(int edge, bool reversed, double r1, double r2);
    // VisitEdge for a recorded step.
    bool VisitStep(const zdWalkStep& step);
    bool BandEdgeStep(int edge, bool reversed);
    // How a piece of an edge is emitted: as a depth-carrying axis path too (is3D), and whether
    // the offset has a single clearance (its pieces lie at the cut depth).
    struct PieceEmit {
        bool is3D = false;
        bool single = false;
    };
    bool EmitPiece(int edge, bool reversed, double from, double to, PieceEmit emit);
    bool ConnectPending(int edge, double clearance, double z);
    bool EmitAxis(int edge, bool reversed, double from, double to, bool single);
    bool EmitCurve(int edge, double from, double to, bool single);
    // A point of an axis edge at a clearance, with its depth; halving reuses each one.
    struct AxisPoint {
        double clearance;
        gePoint2 p;
        double z;
    };
    AxisPoint AxisPointAt(int edge, double clearance, bool single) const;
    // The clearance half way along the edge between two of its clearances (kernel units).
    double MidClearance(int edge, double from, double to);
    bool EmitCurvePiece(int edge, const AxisPoint& a, const AxisPoint& b, bool single, int level);
    bool EmitAxisLine(const gePoint2& a, double za, const gePoint2& b, double zb);
    // Adds an arc about a kernel centre, merging with the previous arc about the same circle.
    bool AddOffsetArc(const gePoint2& from, const gePoint2& to, const gePoint2& centre, int orientation,
                      double z);
    bool AddOffsetLine(const gePoint2& from, const gePoint2& to, double z);
    // Readies the current contour for an offset piece from `from` (kernel units): a gap beyond the
    // tolerance breaks it, and a piece of the axis it ends with moves its end onto `from`.
    bool JoinOffsetAt(const gePoint2& from, double z);
    // A straight piece of the axis (world units); after an offset piece it starts where that ends.
    bool AddAxisLine(gePoint3 from, const gePoint3& to);
    // Starts another contour when `from` (world units) lies beyond the tolerance from the current
    // contour's end; false aborts the walk.
    bool BreakAtGap(const gePoint3& from);
    // Whether a gap (world units) between a follow-the-axis piece and the offset beside it is the
    // fit's alone and is bridged by a straight line.
    bool BridgesFit(const gePoint3& end, const gePoint3& next) const;
    // Moves the end of the current contour's last span to `to` (kernel units), an arc keeping its
    // centre; false (nothing changed) when there is no span or the arc would pass a half turn.
    bool MoveLastEnd(const gePoint2& to, double z);
    // The piece beside an arc offset past its centre: about the end of the chord both ends keep
    // the distance to, else straight.
    bool AddOffsetAboutChordEnd(const gePoint2& from, const gePoint2& to, const zdSiteRef& site,
                                double clearance, double z);
    // The piece beside an arc's end chord offset inwards, from or to past an end of the arc (point
    // sites endFrom, endTo; -1 within the arc): about that end there, about the arc's centre (offset
    // circle `radius`, kernel units) within the arc, split where the circles touch.
    bool AddOffsetPastArcEnd(const gePoint2& from, const gePoint2& to, int endFrom, int endTo,
                             const gePoint2& centre, double radius, double z);
    // Whether the edge's pieces of medial axis are real: not suppressed, and not between two parts
    // of the same input arc (those stand for the arc's centre only) unless it runs on past the
    // arc's ends.
    bool IsAxisEdge(int edge) const;
    double AxisZ(int edge, const gePoint2& p, double clearance, bool single) const;

    gePoint3 World(const gePoint2& p, double z) const;
    // kZdOffsetSamePoint, capped by kZdOffsetSamePointOfTolerance of a positive tolerance (kernel
    // units).
    double SamePoint() const;
    std::unique_ptr<zdContourGroup> TakeResult(bool withPoints);

    bool m_aborted = false;
    bool m_inMM = true;
    double m_d = 0.0;  // kernel units
    double m_d2 = 0.0; // band floor, kernel units
    bool m_followAxis = false;
    bool m_pathStart = true;
    double m_tolerance = 0.0; // document units
    int m_pathCount = 0;
    double m_largestClearance = 0.0; // kernel units
    gePoint3 m_deepestPoint;         // document units, z the true clearance
    Mode m_mode = Mode::None;
    std::unique_ptr<zdContour> m_current;
    std::unique_ptr<zdContourRejoiner> m_rejoiner;
    int m_nextTag = 0;
    double m_depth = 0.0; // kernel units
    const zdToolProfile* m_tool = nullptr;
    Pending m_pending;
    // The ends of a skipped piece that ran backwards: the next piece from `to` starts at `from`.
    // That piece may lie on a later path of the walk (the skipped one ended its path).
    struct Overlap {
        gePoint2 from; // kernel units
        gePoint2 to;
    };
    std::vector<Overlap> m_overlaps;
    // Moves `start` (kernel units) to the start of the skipped piece that ended there, if any.
    void TakeOverlapAt(gePoint2& start);
    // The skipped piece whose start the current contour of a single offset ends at, until a piece
    // follows: the walk left the offset at its end.
    std::optional<Overlap> m_endsBeforeSkip;
    // Whether the piece from `start` (kernel units) continues the current contour of an offset;
    // where it does not after a skipped piece, the contour ends at that piece's end instead.
    bool ContinuesCurrent(const gePoint2& start, double z);
    double m_bandMin = 0.0; // kernel units
    double m_bandMax = 0.0;
    gePoint2 m_lastOffset; // kernel units, unset when none
    gePoint2 m_lastAxis;
    bool m_cutShort = false;
    // A step of the current walk failed (the diagram goes on with the next piece of the axis).
    bool m_walkFailed = false;

    // Set for the length of a walk.
    zdVoronoiDiagram* m_diagram = nullptr;
    // The diagram's kept geometry, or m_ownGeometry when the diagram keeps none.
    zdVoronoiEdgeGeometry* m_geometry = nullptr;
    std::unique_ptr<zdVoronoiEdgeGeometry> m_ownGeometry;
    zdVoronoiWalkCache* m_walkCache = nullptr;
    // The arc run at the current contour's end, for merging arc pieces about one circle.
    struct ArcRun {
        bool valid = false;
        gePoint2 start;  // kernel units
        gePoint2 centre; // kernel units
        int orientation = 1;
        double z = 0.0;
    } m_arcRun;
    // The current contour ends with a piece of the axis, at the diagram's own point.
    bool m_endOnAxis = false;
};
