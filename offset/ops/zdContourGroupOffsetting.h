#pragma once
// Offsetting of a contour group through its Voronoi diagram.  A positive distance is outwards (to
// the right of an anticlockwise contour; for open contours, to the right of the direction of
// travel).  Every result is a new group owned by the caller, or null; the source is not changed
// except where a linking operation writes identities onto generated contours.
//
// Independent regions (an outer with its holes; for bands, groups with open contours and the
// outside of outward offsets, clusters of contours within reach of each other) get a diagram each,
// built and walked on a few threads; their results are joined in the group's order.  Cancel stops
// the work between regions.
//
// Plain offsets and inward passes of groups of closed contours (no axis, no tool, arcs kept) go
// through the polygon offset instead (zdPolygonGroupOffset): Clipper with the arcs put back, on the
// calling thread, several times faster than building the diagrams.
//
// Error bound: every offset point lies within the caller's tolerance of the distance, and the
// tolerance never decides on which side of the true offset a piece lies (arcs come out as arcs,
// the contours carry the caller's tolerance for later facetting).
#include "offset/zdVoronoiDiagram.h"

#include <memory>
#include <optional>

class utDiagnosticSink;
class zdContour;
class zdContourGroup;
class zdGroupOffsetSession;
class zdProgress;
class zdToolProfile;

// The default offset tolerance, by units.
inline constexpr double kZdGroupOffsetToleranceMM = 0.01;
inline constexpr double kZdGroupOffsetToleranceInch = kZdGroupOffsetToleranceMM / 25.4;

struct zdGroupOffsetOptions {
    double distance = 0.0; // document units; positive outwards, negative inwards
    double stepover = 0.0; // document units; above 0: passes
    int passCount = 0;     // with a stepover: the passes, 0 or less until the region is used up
    // Document units, above 0: the offset's error bound, the result contours' tolerance.
    double tolerance = kZdGroupOffsetToleranceMM;
    bool inMM = true;                    // the units of every length here
    bool keepArcs = true;                // arcs are offset as arcs, else as facets
    bool linkIdentity = false;           // copy the sources' identities onto the offsets
    bool followAxis = false;             // fall back onto the medial axis with z = minus the clearance
    bool bothSides = false;              // offsets on both sides of every contour (bands round open contours)
    const zdToolProfile* tool = nullptr; // each offset contour becomes its profiled copy
    zdProgress* progress = nullptr;
    // Keeps the diagrams for the next call on the same group (not owned); null: built and dropped.
    zdGroupOffsetSession* session = nullptr;
    // Threads for the group's independent regions (an outer with its holes); 0: one per hardware
    // thread.  The result is the same for any count.
    int threads = 0;
    // Where the diagrams report failures, from any thread; null: only logged.
    utDiagnosticSink* diagnostics = nullptr;
    // The diagrams' geometry-fixing time limit; the default reads the program's setting on the
    // calling thread, so a worker gets it from its caller.
    zdVoronoiDiagram::TimeLimit timeLimit{};
    // False: one diagram for the whole group instead of one per independent region or cluster (for
    // comparisons; the offsets agree within the tolerance).
    bool splitRegions = true;
};

enum class zdGroupOffsetStatus {
    Done,          // a result, complete
    Incomplete,    // a result, but a source was left without an offset or passes stopped early
    ZeroSize,      // no result: the region is narrower than the distance everywhere
    EmptySource,   // no result: nothing to offset
    BadTolerance,  // no result: the tolerance is not a positive number
    DiagramFailed, // no result: the source's Voronoi diagram could not be built
    WalkFailed,    // no result: the offset walk failed or was cancelled
    LinkFailed,    // no result: the offsets could not be matched with their sources
};

// Message texts of the statuses.
const char* zdGroupOffsetReason(zdGroupOffsetStatus status);

struct zdGroupOffsetResult {
    std::unique_ptr<zdContourGroup> contours; // null exactly when the status says "no result"
    zdGroupOffsetStatus status = zdGroupOffsetStatus::EmptySource;
    // Why there is no result or why it is incomplete; empty for Done.
    const char* Reason() const {
        return status == zdGroupOffsetStatus::Done ? "" : zdGroupOffsetReason(status);
    }
    bool IsIncomplete() const { return status == zdGroupOffsetStatus::Incomplete; }
};

class zdContourGroupOffsetting {
public:
    // Margin of the frame put round a group for outward offsets, in multiples of the offset reach.
    static constexpr double kFrameMargin = 3.0;
    static constexpr int kFrameTag = -2;
    // Containment tolerance of the link between sources and generated contours.
    static constexpr double kLinkToleranceFactor = 10.0;
    // The nearest-span lookups of one-sided offsets look this many distances round a point first.
    static constexpr double kLookupReachFactor = 1.5;
    // The progress stage each region's diagram and offsets run in (zdProgress::Stage): opening it
    // looks at Cancel, and on the calling thread it fills the region's share of the bar.
    static constexpr const char* kRegionStage = "Offsetting a region";

    explicit zdContourGroupOffsetting(zdContourGroup& group) : m_group(group) {}

    // The offset (or passes) of the group's contours as the options say.
    zdGroupOffsetResult OffsetWithOptions(const zdGroupOffsetOptions& options);
    // Open contours one by one as the band round each cut back to the distance's side (each
    // keeps its direction), closed ones together, all in the options' units and tolerance.  The
    // bands run on the options' threads and join in the group's order; a cancel gives WalkFailed.
    zdGroupOffsetResult OffsetOpenAndClosed(const zdGroupOffsetOptions& options);
    // Copies the identity of this group's contours onto the generated ones.
    bool LinkGeneratedContours(zdContourGroup& generated, double distance, bool* missing,
                               zdProgress* progress);

    // Operations on any group.
    // The band round an open source cut to one side of it (the closed rings of pockets the source
    // closes off kept on that side); false for a missing, empty or closed source.
    static bool TrimOpenOffset(zdContourGroup& band, double distance, bool rightSide,
                               const zdContour* source);
    static void CutAtEndCaps(zdContourGroup& group, const zdContour& source);
    static void KeepOffsetSide(zdContourGroup& group, bool rightSide, double distance,
                               const zdContour& source);
    static void RemoveLargestContour(zdContourGroup& group);
    // Deletes the open pieces that lie within `tolerance` (document units) of a closed contour of
    // the group: slivers left at a joint when a ring closed across them.  Returns the open pieces
    // left.
    static int DropPiecesAlongRings(zdContourGroup& group, double tolerance);

private:
    zdGroupOffsetResult OffsetClosed(const zdGroupOffsetOptions& options);
    // Plain offsets and passes of closed contours through the polygon offset; nothing when the
    // options need the diagrams or the coordinates do not fit the polygon offset's grid.
    std::optional<zdGroupOffsetResult> OffsetByPolygons(const zdGroupOffsetOptions& options);

    zdContourGroup& m_group;
};
