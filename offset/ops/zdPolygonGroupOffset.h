#pragma once
// Plain offsets of a group of closed contours through Clipper's polygon offset, with the arcs put
// back: the group's contours are facetted once onto an integer grid, each distance is Clipper's
// offset with round joins (its raw rings built here, united by Clipper), and every run of result
// vertices on one circle the offset must follow (a source arc's offset or the round join about a
// source corner) becomes one arc about that circle's centre.
//
// Why not the Voronoi diagram: a plain offset needs no medial axis, and building the diagram costs
// several times Clipper's whole offset (2,500 gears of 40 sides: bare Boost.Polygon island by
// island 1.5 s of CPU against Clipper's 0.2 s).  The diagram stays for what needs the axis:
// follow-the-axis paths, tool profiles, bands round open contours.
//
// Error bound: never nearer the source than the distance (but for a few steps of the integer
// grid, a thousandth of the tolerance each), at most a tenth of the tolerance further where arcs
// are restored and half of it elsewhere.  The source's arcs are facetted within a tenth of the
// tolerance on the side away from the offset (chords or tangents as the side needs), so the
// facets' offset holds the true one; the distance grows by a few grid steps for Clipper's
// rounding.  An arc replaces a run of vertices where every edge of the run is a shallow chord of
// the circle the offset follows there: Clipper's round joins (chords inside their circles) come
// back as the arcs about the corners, a source arc's offset as the arc about its centre.
// A contour whose facets cross each other (a micro loop, which the self-crossing check lets through)
// is offset as its lobes, read even-odd, so that every side of it keeps the distance.
// Cost: the facetting once per side (outwards, inwards), linear in the facet vertices, and each
// contour's lobes, a union of its facets, O((n + k) log n) for k crossings; each
// distance then the raw rings, linear, their union, O((n + k) log n) for k crossings, and the arc
// restoration, linear in the result vertices through a grid of the source's corners and arcs, and
// a sweep of the restored spans for arcs crossing another span (about 3% of an offset of islands).
// Clipper's own offset sends every concave join back through its source vertex; at distances of
// many facet lengths those spikes cross by the million (1,600 facets of one arc offset past its
// centre: 2.6 million pairs, seconds of sweep).  Here joins within a smooth run of facets whose
// offset edges keep their direction join at the edges' crossing, and a distance that still leaves
// too many spikes crossing is refused (TooLarge), for the diagrams to take.  So is a ring whose
// scanlines cross thousands of edges (a star's long sides, the isolated spikes of a dense jagged
// trace): Clipper's sweep steps through every active edge in every beam, the square of its size.
#include <memory>

class zdContourGroup;

class zdPolygonGroupOffset {
public:
    // Shares of the offset's tolerance: the source's arcs are facetted within the first, Clipper's
    // round joins within the second (Clipper rounds its step count, so its chords may go 2.25
    // times as deep); restored arcs replace chords no deeper than the third.
    static constexpr double kFacetShare = 0.1;
    static constexpr double kJoinShare = 0.25;
    static constexpr double kChordDepthShare = 3.0 * kJoinShare;
    // A result vertex within this share of the tolerance of a circle lies on it.
    static constexpr double kOnCircleShare = 0.5;

    // group: the contours to offset, oriented with the region on their left (outer boundaries
    // anticlockwise, holes clockwise; open ones are left out); read here only.  tolerance: document
    // units, above 0.
    zdPolygonGroupOffset(const zdContourGroup& group, double tolerance);
    ~zdPolygonGroupOffset();
    zdPolygonGroupOffset(const zdPolygonGroupOffset&) = delete;
    zdPolygonGroupOffset& operator=(const zdPolygonGroupOffset&) = delete;

    // False when the group has no closed contour, a coordinate is not finite, or a contour touches
    // itself at a vertex (the diagrams read its loops by their nesting).
    bool IsReady() const;
    double Tolerance() const;

    enum class Status {
        Done,     // a result
        Empty,    // nothing is left at this distance
        TooLarge, // the coordinates do not fit the integer grid, or the distance takes so many
                  // facets of an arc past its centre that their spikes cross by the million, or
                  // the rings' beams hold too many edges (Clipper's sweep grows with their
                  // square: the diagrams' work)
        Failed,   // not ready, a ring could not be built, or a restored arc crosses another span
                  // (round corners closing a gap by less than the chords' depth: the chords pass
                  // each other, the arcs do not)
        // The progress report (zdProgress) asked to abandon the work.
        Cancelled,
    };
    struct Result {
        std::unique_ptr<zdContourGroup> contours; // null unless Done
        Status status = Status::Failed;
    };
    // Whether `offsets` offsets at distances up to `distance` (document units, signed as for
    // Offset) stay within Clipper's reach: on the grid, few enough crossing spikes, and few enough
    // edges active in the sweep's beams (measured on the raw rings, cluster by cluster, in
    // O(n log n) of their vertices, without the union).  For one offset the rings are kept for
    // the Offset at that distance that follows.  threads: as for Offset.  False too when a
    // background run's Cancel stops the measuring.
    bool Affords(double distance, int offsets, int threads = 1);

    // The offset at `distance` (document units, positive outwards, not 0): closed contours of
    // lines and arcs at z 0, outer boundaries anticlockwise and holes clockwise, each with the
    // tolerance.  One call at a time.  Clusters of contours beyond each other's reach are
    // independent: they run on up to `threads` threads (utTaskPool's count; 1: the calling
    // thread alone), with the same result on any number.  Between clusters and rings it reports
    // its work through zdProgress and stops when asked to.
    Result Offset(double distance, int threads = 1);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
