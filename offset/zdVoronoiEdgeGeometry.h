#pragma once
// Geometry of the edges of a computed Voronoi diagram, in kernel coordinates: the point of an
// edge at a given clearance, the true offset point of a site (input arcs are fed as chords, so
// points beside their chords move onto the arc's own offset circle), and arc bulges.
//
// Each edge's bisector (a straight line between two segments, a parabola between a point and a
// segment, the perpendicular at a segment's own end, the straight bisector of two points) is
// derived on first use and cached, as is the side of an arc each edge's sites lie on; the caches
// grow with the kernel's edge list.  Cost: O(1) per
// query after the first.  Edges with an arc-type site have no bisector here (PointAt answers the
// unset point).
#include "geometry/gePoint2.h"
#include "geometry/geVector2.h"
#include "offset/zdVoronoiRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class zdVoronoiKernel;

enum class zdBisectorKind : uint8_t { None, SegmentSegment, PointSegment, SegmentEnd, PointPoint };

// Kinds of the offset piece of a site: a line beside a segment, an arc about a point, an arc about
// an input arc's centre with the offset inside (6) or outside (7) the arc's circle.
enum class zdOffsetSiteKind : int { Segment = 0, Point = 2, ArcInside = 6, ArcOutside = 7 };

struct zdBisector {
    zdBisectorKind kind = zdBisectorKind::None;
    // PointSegment and SegmentEnd: the foot of the point on the segment's line (the point itself
    // for SegmentEnd), the unit normal towards the edge's side, the unit tangent along the line.
    // PointPoint: the mid point of the two points, the unit direction along the bisector.
    gePoint2 origin;
    geVector2 normal{0.0, 0.0};
    geVector2 tangent{0.0, 0.0};
    // PointSegment: the point's distance from the line (the apex lies at half of it).
    // PointPoint: half the distance between the points.
    double spread = 0.0;
    // Which branch (+1 or -1 along the tangent) the edge lies on; 0 on the axis itself.
    double branch = 0.0;
};

// A site of the kernel with its type.
struct zdSiteRef {
    int index = -1;
    zdSiteType type = zdSiteType::Point;
};

// Coincidence limits, kernel units.
inline constexpr double kZdBisectorOnLine = 1e-11; // a point this close to a segment's line is on it
inline constexpr double kZdSameClearance = 1e-21;  // clearances this close give the edge's mid point
inline constexpr double kZdSameSideOfAxis = 1e-12; // parabola ends this close to its axis are on both sides
// Arcs whose centres and radii agree this well (kernel units) share a circle.
inline constexpr double kZdSameCircle = 1e-9;
// Offset curves that miss each other by less than this fraction of the distance meet at their
// point of closest approach (tangent arcs and lines: their crossing is lost in rounding).  Curves
// that cross keep their crossing, however near tangency: at large distances a crossing within 1 %
// of the distance lies far from the point of closest approach.
inline constexpr double kZdNearTangentFraction = 0.01;
inline constexpr double kZdNearTangentFloor = 1e-7;
// ... and at most this many chord sagittas (the kernel's arc tolerance) apart.
inline constexpr double kZdNearTangentChords = 2.0;
// Angle (radians) by which a point may leave a chord's sector and still be measured to its circle.
inline constexpr double kZdChordSectorSlack = 1e-6;

class zdVoronoiEdgeGeometry {
public:
    explicit zdVoronoiEdgeGeometry(const zdVoronoiKernel& kernel);

    const zdVoronoiKernel& Kernel() const { return m_kernel; }
    // The edge's bisector, cached.
    zdBisector Bisector(int edge);
    // The point of the edge at clearance r; unset for an edge without a bisector.
    gePoint2 PointAt(int edge, double r);

    // The site on the traversal side: the right site when not reversed, else the left one.
    zdSiteRef TraversalSite(int edge, bool reversed) const;
    // The input arc a site stands for (at a joint of two arcs of one circle, the circle's lowest arc),
    // or -1.
    int ArcOfSite(const zdSiteRef& site) const;
    // The circle of a site's input arc: the lowest arc index with the same circle and orientation
    // (the arcs of one circle count as one), or -1.
    int CircleOfSite(const zdSiteRef& site) const;
    // The kind of the offset piece beside `site` on this edge.
    zdOffsetSiteKind OffsetKind(int edge, const zdSiteRef& site) const;
    // The point of the edge at clearance d beside `site`, corrected so that it lies at d from the
    // true input geometry where either site of the edge stands for part of an arc.
    gePoint2 OffsetPointAt(int edge, double d, const zdSiteRef& site);
    // The distance from p to the true input geometry of a site (the arc's circle for arc parts).
    double TrueDistance(const gePoint2& p, const zdSiteRef& site) const;
    // The smaller TrueDistance to the edge's two sites.
    double TrueClearance(int edge, const gePoint2& p) const;
    // Whether an arc's inward offset circle at d (kernel units) is gone past its centre or too
    // small to tell from the arc's chords.
    bool IsVanishingOffset(int arc, double d) const;
    // The point site of the input arc's own end that p lies past, seen from the arc's centre, when
    // `site` is the chord at that end; else -1.  The end chord's cell reaches past the arc's end
    // by about a chord's length near the centre: there the arc's nearest point is its end.
    int ArcEndBeyond(const zdSiteRef& site, const gePoint2& p) const;
    // Whether an edge between two chords of one circle runs from the centre out past the arc's
    // ends (false for any other edge).  Such chords' bisectors meet at the centre, and those edges stand for
    // the centre only; but where an arc sweeps more than a half turn the bisector of its end chords goes on
    // from the centre towards the gap between its ends, and that piece is medial axis: its points are nearest
    // the arc's ends.
    bool RunsPastArcEnds(int edge) const;

    // The bulge of the arc from a to b about centre, turning anticlockwise for orientation +1 and
    // clockwise for -1: tan(sweep / 4) with the sign of the orientation; 0 when a and b coincide.
    static double Bulge(const gePoint2& a, const gePoint2& b, const gePoint2& centre, int orientation);
    // The angle swept from a to b about centre in the orientation's sense, in [0, 2 pi).
    static double Sweep(const gePoint2& a, const gePoint2& b, const gePoint2& centre, int orientation);

private:
    zdBisector Build(int edge) const;
    // The offset curve of a site at distance d on the side of `near`: a line (isLine, through
    // lineOrigin along lineDir) or a circle (centre, radius).
    struct OffsetCurve {
        bool isLine = false;
        gePoint2 point;      // line origin or circle centre
        geVector2 direction; // unit line direction
        double radius = 0.0;
    };
    OffsetCurve CurveOf(int edge, const zdSiteRef& site, double d, const gePoint2& near) const;
    static std::optional<gePoint2> NearestCrossing(const OffsetCurve& first, const OffsetCurve& second,
                                                   const gePoint2& p, double tangent,
                                                   const gePoint2& fallback,
                                                   const std::function<bool(const gePoint2&)>& accept = {});
    static bool IsSameCurve(const OffsetCurve& a, const OffsetCurve& b);
    // Whether the edge lies on the centre's side of the arc site.
    bool IsInsideArc(int edge, const zdSiteRef& site) const;
    bool ComputeInsideArc(int edge, const zdSiteRef& site) const;
    static constexpr uint8_t kInsideRightKnown = 1, kInsideRight = 2, kInsideLeftKnown = 4, kInsideLeft = 8;
    // Whether x lies nearer than d to a site of an edge next to this one: a crossing of the two
    // sites' offset curves there lies past the edge's end.
    bool IsNearerToNeighbour(int edge, const gePoint2& x, double d) const;
    // The direction of the true curve a segment stands for, at its end `at` (a point index): the
    // segment's own for a plain segment, the arc's tangent there for a chord.  Unit length.
    geVector2 TrueDirectionAt(const VSegment& s, int at) const;
    void FindChordOnlyEnds();
    // The site whose offset stands for `site` beside `partner`: where `site` is an arc's end whose
    // cell only the chords make, the side across the end from `partner`; else `site` itself.
    zdSiteRef StandInFor(const zdSiteRef& site, const zdSiteRef& partner) const;
    // Whether an arc's `end` has a cell of its own on p's side of the chord at that end: the true
    // curves turn away from that side there (a reflex corner).  Past a corner that turns towards it,
    // or a smooth joint, the next side is nearer than the end.  True where the turn is unknown.
    bool HasCellBeside(int end, const zdSiteRef& chordSite, const gePoint2& p) const;

    const zdVoronoiKernel& m_kernel;
    // By point index: the circle (its lowest arc) when the point joins two chords of it (no end of
    // an arc there: a vertex within an arc, or where two arcs of the circle meet), else -1.
    std::vector<int> m_circleJoint;
    // By point index: the two sides of an arc's end whose chords turn the other way from the true
    // curves there, so that the end's cell in the diagram is an artefact of the chords (both -1
    // elsewhere).  The true curves meet at a corner of the other side, or smoothly.
    struct EndSides {
        int in = -1;  // segment ending at the point
        int out = -1; // segment starting there
    };
    std::vector<EndSides> m_chordOnlyEnd;
    // By point index: which way the true curves turn at an arc's end met by one other side (+1
    // left, -1 right, 0 on smoothly); kUnknownTurn elsewhere.
    static constexpr signed char kUnknownTurn = 2;
    std::vector<signed char> m_endTurn;
    std::vector<int> m_circleOf; // by arc index
    // A bisector as kept: one cache line per edge holding all PointAt reads, so that a walk
    // touches one line per edge.  A segment-segment edge keeps its nodes instead (its points are
    // interpolated between them).
    struct alignas(64) CachedBisector {
        gePoint2 origin;   // SegmentSegment: the start node
        geVector2 normal;  // SegmentSegment: the end node's x, y
        geVector2 tangent; // SegmentSegment: the start and end nodes' clearances
        double spread = 0.0;
        float branch = 0.0f; // -1, 0 or +1: exact in a float
        zdBisectorKind kind = zdBisectorKind::None;
        bool built = false;
    };
    const CachedBisector& Cached(int edge);
    std::vector<CachedBisector> m_cache;
    // IsInsideArc of the edge's right and left sites, computed on first use (kInside* bits).
    mutable std::vector<uint8_t> m_insideArc;
};
