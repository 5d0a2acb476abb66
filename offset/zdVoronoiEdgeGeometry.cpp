#include "offset/zdVoronoiEdgeGeometry.h"

#include "geometry/gePointFunctions.h"
#include "offset/zdVoronoiKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>

namespace {

double NonZeroSign(double v) {
    return v < 0.0 ? -1.0 : 1.0;
}

geVector2 Unit(const geVector2& v) {
    const double len = v.Length();
    return len > 0.0 ? geVector2(v.x / len, v.y / len) : geVector2(0.0, 0.0);
}

gePoint2 NodePoint(const VNode& n) {
    return {n.x, n.y};
}

} // namespace

zdVoronoiEdgeGeometry::zdVoronoiEdgeGeometry(const zdVoronoiKernel& kernel) : m_kernel(kernel) {
    // Arcs of one circle (a circle drawn as quarter arcs, say) share a circle number.
    const std::vector<VArc>& arcs = kernel.Arcs();
    std::map<std::tuple<int64_t, int64_t, int64_t, int>, int> first;
    m_circleOf.resize(arcs.size());
    for (size_t i = 0; i < arcs.size(); ++i) {
        const VArc& a = arcs[i];
        const auto key = std::make_tuple(std::llround(a.x / kZdSameCircle), std::llround(a.y / kZdSameCircle),
                                         std::llround(a.radius / kZdSameCircle), a.orientation);
        m_circleOf[i] = first.emplace(key, static_cast<int>(i)).first->second;
    }
    // The ends of arcs of one circle that meet (quarter arcs of a circle) are no ends of it.
    if (arcs.empty())
        return;
    std::vector<int> circleAt(kernel.Points().size(), -1);
    m_circleJoint.assign(kernel.Points().size(), -1);
    for (const VSegment& s : kernel.Segments()) {
        if (s.arc < 0 || s.arc >= static_cast<int>(arcs.size()))
            continue;
        for (int end : {s.start, s.end}) {
            if (end < 0 || end >= static_cast<int>(circleAt.size()))
                continue;
            if (circleAt[end] == m_circleOf[s.arc])
                m_circleJoint[end] = m_circleOf[s.arc];
            else if (circleAt[end] < 0)
                circleAt[end] = m_circleOf[s.arc];
        }
    }
    FindChordOnlyEnds();
}

geVector2 zdVoronoiEdgeGeometry::TrueDirectionAt(const VSegment& s, int at) const {
    const std::vector<VPoint>& points = m_kernel.Points();
    const geVector2 chord(points[s.end].x - points[s.start].x, points[s.end].y - points[s.start].y);
    if (s.arc < 0 || s.arc >= static_cast<int>(m_kernel.Arcs().size()))
        return Unit(chord);
    const VArc& a = m_kernel.Arcs()[s.arc];
    const geVector2 radial(points[at].x - a.x, points[at].y - a.y);
    // The tangent that runs the chord's way: a chord leaves its arc by less than a quarter turn.
    const geVector2 tangent = Unit(geVector2(-radial.y, radial.x));
    return Dot(tangent, chord) >= 0.0 ? tangent : geVector2(-tangent.x, -tangent.y);
}

// Where an arc ends at a corner that turns a little towards the region (or runs on smoothly), the
// chord there turns the other way by up to half a chord's sweep: the diagram gives the end a thin
// cell of its own, whose circle meets the arc's offset circle only where they touch, at the end's
// normal.  Past it the true corner's other side is already nearer than the distance.  Keeps the
// true turn at every arc's end met by one other side as well.
void zdVoronoiEdgeGeometry::FindChordOnlyEnds() {
    const std::vector<VPoint>& points = m_kernel.Points();
    const std::vector<VSegment>& segments = m_kernel.Segments();
    std::vector<EndSides> sides(points.size());
    std::vector<char> joints(points.size(), 0); // segments meeting at the point, capped at 3
    for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
        const VSegment& s = segments[i];
        if (s.start < 0 || s.end < 0 || s.twoSided)
            continue;
        sides[s.start].out = i;
        sides[s.end].in = i;
        for (int end : {s.start, s.end})
            joints[end] = static_cast<char>(std::min(3, joints[end] + 1));
    }
    std::vector<EndSides> ends;
    m_endTurn.assign(points.size(), kUnknownTurn);
    for (int v = 0; v < static_cast<int>(points.size()); ++v) {
        const EndSides& at = sides[v];
        if (joints[v] != 2 || at.in < 0 || at.out < 0 || m_circleJoint[v] >= 0)
            continue;
        const VSegment& in = segments[at.in];
        const VSegment& out = segments[at.out];
        if (in.arc < 0 && out.arc < 0)
            continue;
        const geVector2 chordIn(points[in.end].x - points[in.start].x, points[in.end].y - points[in.start].y);
        const geVector2 chordOut(points[out.end].x - points[out.start].x,
                                 points[out.end].y - points[out.start].y);
        const double chordTurn = chordIn.x * chordOut.y - chordIn.y * chordOut.x;
        const geVector2 trueIn = TrueDirectionAt(in, v), trueOut = TrueDirectionAt(out, v);
        const double trueTurn = trueIn.x * trueOut.y - trueIn.y * trueOut.x;
        m_endTurn[v] = static_cast<signed char>(trueTurn > 0.0 ? 1 : trueTurn < 0.0 ? -1 : 0);
        if (chordTurn == 0.0 || trueTurn * chordTurn > 0.0)
            continue;
        if (ends.empty())
            ends.resize(points.size());
        ends[v] = at;
    }
    m_chordOnlyEnd = std::move(ends);
}

bool zdVoronoiEdgeGeometry::HasCellBeside(int end, const zdSiteRef& chordSite, const gePoint2& p) const {
    if (end < 0 || end >= static_cast<int>(m_endTurn.size()) || m_endTurn[end] == kUnknownTurn)
        return true;
    const VSegment& chord = m_kernel.Segments()[chordSite.index];
    const VPoint& s = m_kernel.Points()[chord.start];
    const VPoint& e = m_kernel.Points()[chord.end];
    const double left = (e.x - s.x) * (p.y - s.y) - (e.y - s.y) * (p.x - s.x);
    // A turn to the right is a reflex corner for the side on the left, and the other way round.
    return left > 0.0 ? m_endTurn[end] < 0 : m_endTurn[end] > 0;
}

zdSiteRef zdVoronoiEdgeGeometry::StandInFor(const zdSiteRef& site, const zdSiteRef& partner) const {
    if (site.type != zdSiteType::Point || site.index < 0 ||
        site.index >= static_cast<int>(m_chordOnlyEnd.size()) || partner.type != zdSiteType::Segment)
        return site;
    const EndSides& at = m_chordOnlyEnd[site.index];
    if (partner.index == at.in && at.out >= 0)
        return {at.out, zdSiteType::Segment};
    if (partner.index == at.out && at.in >= 0)
        return {at.in, zdSiteType::Segment};
    return site;
}

int zdVoronoiEdgeGeometry::CircleOfSite(const zdSiteRef& site) const {
    const int arc = ArcOfSite(site);
    return arc >= 0 && arc < static_cast<int>(m_circleOf.size()) ? m_circleOf[arc] : -1;
}

const zdVoronoiEdgeGeometry::CachedBisector& zdVoronoiEdgeGeometry::Cached(int edge) {
    if (edge >= static_cast<int>(m_cache.size()))
        m_cache.resize(m_kernel.Edges().size());
    CachedBisector& c = m_cache[edge];
    if (!c.built) {
        const zdBisector b = Build(edge);
        c.kind = b.kind;
        c.built = true;
        if (b.kind == zdBisectorKind::SegmentSegment) {
            const VEdge& e = m_kernel.Edges()[edge];
            const VNode& na = m_kernel.Nodes()[e.start];
            const VNode& nb = m_kernel.Nodes()[e.end];
            c.origin = NodePoint(na);
            c.normal = {nb.x, nb.y};
            c.tangent = {na.clearance, nb.clearance};
        } else {
            c.origin = b.origin;
            c.normal = b.normal;
            c.tangent = b.tangent;
            c.spread = b.spread;
            c.branch = static_cast<float>(b.branch);
        }
    }
    return c;
}

zdBisector zdVoronoiEdgeGeometry::Bisector(int edge) {
    const CachedBisector& c = Cached(edge);
    zdBisector b;
    b.kind = c.kind;
    if (c.kind == zdBisectorKind::SegmentSegment)
        return b;
    b.origin = c.origin;
    b.normal = c.normal;
    b.tangent = c.tangent;
    b.spread = c.spread;
    b.branch = c.branch;
    return b;
}

zdBisector zdVoronoiEdgeGeometry::Build(int edge) const {
    const VEdge& e = m_kernel.Edges()[edge];
    const VNode& na = m_kernel.Nodes()[e.start];
    const VNode& nb = m_kernel.Nodes()[e.end];
    const VNode& far = nb.clearance > na.clearance ? nb : na;
    const VNode& near = nb.clearance > na.clearance ? na : nb;
    zdBisector b;
    if (e.leftType == zdSiteType::Segment && e.rightType == zdSiteType::Segment) {
        b.kind = zdBisectorKind::SegmentSegment;
        return b;
    }
    // The branch of the edge: the side of the axis on which its end farther from the axis lies.
    auto branchOf = [&](const gePoint2& origin, const geVector2& along) {
        const double xa = Dot(NodePoint(na) - origin, along);
        const double xb = Dot(NodePoint(nb) - origin, along);
        const double x = std::fabs(xa) > std::fabs(xb) ? xa : xb;
        return std::fabs(x) < kZdSameSideOfAxis ? 0.0 : NonZeroSign(x);
    };
    if (e.leftType == zdSiteType::Point && e.rightType == zdSiteType::Point) {
        const VPoint& p = m_kernel.Points()[e.left];
        const VPoint& q = m_kernel.Points()[e.right];
        b.kind = zdBisectorKind::PointPoint;
        b.origin = {(p.x + q.x) / 2, (p.y + q.y) / 2};
        b.tangent = Unit(geVector2(-(q.y - p.y), q.x - p.x));
        b.spread = std::hypot(q.x - p.x, q.y - p.y) / 2;
        b.branch = branchOf(b.origin, b.tangent);
        return b;
    }
    const bool pointLeft = e.leftType == zdSiteType::Point && e.rightType == zdSiteType::Segment;
    const bool pointRight = e.rightType == zdSiteType::Point && e.leftType == zdSiteType::Segment;
    if (!pointLeft && !pointRight)
        return b;
    const int pi = pointLeft ? e.left : e.right;
    const VSegment& s = m_kernel.Segments()[pointLeft ? e.right : e.left];
    const VPoint& p = m_kernel.Points()[pi];
    auto sideOf = [&](double x, double y) { return s.a * x + s.b * y + s.c; };
    // The side of the segment's line on which the edge runs, from its nodes when the point is on it.
    double sideFromNodes = sideOf(far.x, far.y);
    if (std::fabs(sideFromNodes) < kZdBisectorOnLine)
        sideFromNodes = sideOf(near.x, near.y);
    const double sigma = NonZeroSign(sideFromNodes);
    b.tangent = {s.b, -s.a};
    if (pi == s.start || pi == s.end) {
        b.kind = zdBisectorKind::SegmentEnd;
        b.origin = {p.x, p.y};
        b.normal = {sigma * s.a, sigma * s.b};
        return b;
    }
    const double side = sideOf(p.x, p.y);
    const double orient = std::fabs(side) < kZdBisectorOnLine ? sigma : NonZeroSign(side);
    b.kind = zdBisectorKind::PointSegment;
    b.normal = {orient * s.a, orient * s.b};
    b.spread = std::fabs(side);
    b.origin = {p.x - side * s.a, p.y - side * s.b};
    b.branch = branchOf(b.origin, b.tangent);
    return b;
}

gePoint2 zdVoronoiEdgeGeometry::PointAt(int edge, double r) {
    const CachedBisector& b = Cached(edge);
    switch (b.kind) {
    case zdBisectorKind::SegmentSegment: {
        const gePoint2 na = b.origin;
        const gePoint2 nb(b.normal.x, b.normal.y);
        const double ra = b.tangent.x, rb = b.tangent.y;
        const double dr = rb - ra;
        if (std::fabs(dr) < kZdSameClearance)
            return {(na.x + nb.x) / 2, (na.y + nb.y) / 2};
        const double t = std::clamp((r - ra) / dr, 0.0, 1.0);
        return {na.x + t * (nb.x - na.x), na.y + t * (nb.y - na.y)};
    }
    case zdBisectorKind::PointSegment: {
        const double along = b.branch * std::sqrt(std::max(0.0, b.spread * (2.0 * r - b.spread)));
        return b.origin +
               geVector2(r * b.normal.x + along * b.tangent.x, r * b.normal.y + along * b.tangent.y);
    }
    case zdBisectorKind::SegmentEnd:
        return b.origin + geVector2(r * b.normal.x, r * b.normal.y);
    case zdBisectorKind::PointPoint: {
        const double along = b.branch * std::sqrt(std::max(0.0, r * r - b.spread * b.spread));
        return b.origin + geVector2(along * b.tangent.x, along * b.tangent.y);
    }
    case zdBisectorKind::None:
        break;
    }
    return {};
}

zdSiteRef zdVoronoiEdgeGeometry::TraversalSite(int edge, bool reversed) const {
    const VEdge& e = m_kernel.Edges()[edge];
    return reversed ? zdSiteRef{e.left, e.leftType} : zdSiteRef{e.right, e.rightType};
}

int zdVoronoiEdgeGeometry::ArcOfSite(const zdSiteRef& site) const {
    if (site.index < 0)
        return -1;
    switch (site.type) {
    case zdSiteType::Point:
        if (const int arc = m_kernel.Points()[site.index].arc; arc >= 0)
            return arc;
        // A joint of two arcs of one circle stands for that circle, as a vertex between its chords.
        return site.index < static_cast<int>(m_circleJoint.size()) ? m_circleJoint[site.index] : -1;
    case zdSiteType::Segment:
        return m_kernel.Segments()[site.index].arc;
    case zdSiteType::Arc:
        break;
    }
    return -1;
}

bool zdVoronoiEdgeGeometry::IsInsideArc(int edge, const zdSiteRef& site) const {
    const VEdge& e = m_kernel.Edges()[edge];
    // The answer depends on the edge and the side only: kept, it spares the walks at each distance
    // the site, node and arc records.
    const bool right = site.index == e.right && site.type == e.rightType;
    const bool left = !right && site.index == e.left && site.type == e.leftType;
    if (!right && !left)
        return ComputeInsideArc(edge, site);
    if (m_insideArc.size() != m_kernel.Edges().size())
        m_insideArc.assign(m_kernel.Edges().size(), 0);
    const uint8_t known = right ? kInsideRightKnown : kInsideLeftKnown;
    const uint8_t inside = right ? kInsideRight : kInsideLeft;
    uint8_t& bits = m_insideArc[edge];
    if (!(bits & known))
        bits |= known | (ComputeInsideArc(edge, site) ? inside : 0);
    return (bits & inside) != 0;
}

bool zdVoronoiEdgeGeometry::ComputeInsideArc(int edge, const zdSiteRef& site) const {
    const int arc = ArcOfSite(site);
    const VEdge& e = m_kernel.Edges()[edge];
    const VNode& na = m_kernel.Nodes()[e.start];
    const VNode& nb = m_kernel.Nodes()[e.end];
    const VNode& far = nb.clearance > na.clearance ? nb : na;
    const VArc& a = m_kernel.Arcs()[arc];
    // The side of the site the edge lies on: toward the centre or away from it.  The far node's
    // distance from the centre alone misjudges an arc smaller than the offset, whose axis runs on
    // far past the centre.
    gePoint2 foot;
    if (site.type == zdSiteType::Segment) {
        const VSegment& chord = m_kernel.Segments()[site.index];
        const VPoint& s = m_kernel.Points()[chord.start];
        const VPoint& t = m_kernel.Points()[chord.end];
        const geVector2 st(t.x - s.x, t.y - s.y);
        const double len2 = st.LengthSq();
        const double u =
            len2 > 0.0 ? std::clamp(((far.x - s.x) * st.x + (far.y - s.y) * st.y) / len2, 0.0, 1.0) : 0.0;
        foot = gePoint2(s.x + u * st.x, s.y + u * st.y);
    } else {
        const VPoint& p = m_kernel.Points()[site.index];
        foot = gePoint2(p.x, p.y);
    }
    const double side = Dot(gePoint2(far.x, far.y) - foot, gePoint2(a.x, a.y) - foot);
    if (side != 0.0)
        return side > 0.0;
    const double dx = far.x - a.x, dy = far.y - a.y;
    return dx * dx + dy * dy < a.radius * a.radius;
}

zdOffsetSiteKind zdVoronoiEdgeGeometry::OffsetKind(int edge, const zdSiteRef& site) const {
    const int arc = ArcOfSite(site);
    if (arc >= 0 && arc < static_cast<int>(m_kernel.Arcs().size()))
        return IsInsideArc(edge, site) ? zdOffsetSiteKind::ArcInside : zdOffsetSiteKind::ArcOutside;
    return site.type == zdSiteType::Segment ? zdOffsetSiteKind::Segment : zdOffsetSiteKind::Point;
}

double zdVoronoiEdgeGeometry::TrueDistance(const gePoint2& p, const zdSiteRef& site) const {
    const int arc = ArcOfSite(site);
    if (arc >= 0 && arc < static_cast<int>(m_kernel.Arcs().size())) {
        const VArc& a = m_kernel.Arcs()[arc];
        const gePoint2 c(a.x, a.y);
        if (site.type == zdSiteType::Segment) {
            // A chord stands for the piece of arc between its ends: a point whose direction from
            // the centre leaves that piece (towards or past the centre, say) is nearest an end.
            const VSegment& chord = m_kernel.Segments()[site.index];
            const VPoint& s = m_kernel.Points()[chord.start];
            const VPoint& e = m_kernel.Points()[chord.end];
            const geVector2 u = gePoint2(s.x, s.y) - c, v = gePoint2(e.x, e.y) - c, w = p - c;
            // The sector is widened by a hair for chord ends the grid moved off the circle.
            const double turn = u.x * v.y - u.y * v.x;
            const double slack = kZdChordSectorSlack * std::fabs(turn) * w.Length();
            const bool within = (u.x * w.y - u.y * w.x) * turn >= -slack * u.Length() &&
                                (w.x * v.y - w.y * v.x) * turn >= -slack * v.Length() &&
                                Dot(w, u) + Dot(w, v) >= 0.0;
            if (!within)
                return std::min(std::hypot(p.x - s.x, p.y - s.y), std::hypot(p.x - e.x, p.y - e.y));
        }
        return std::fabs((p - c).Length() - a.radius);
    }
    return m_kernel.DistanceToSite(p.x, p.y, site.index, site.type);
}

double zdVoronoiEdgeGeometry::TrueClearance(int edge, const gePoint2& p) const {
    const VEdge& e = m_kernel.Edges()[edge];
    return std::min(TrueDistance(p, {e.left, e.leftType}), TrueDistance(p, {e.right, e.rightType}));
}

zdVoronoiEdgeGeometry::OffsetCurve zdVoronoiEdgeGeometry::CurveOf(int edge, const zdSiteRef& site, double d,
                                                                  const gePoint2& near) const {
    OffsetCurve c;
    const int arc = ArcOfSite(site);
    if (arc >= 0 && arc < static_cast<int>(m_kernel.Arcs().size())) {
        const VArc& a = m_kernel.Arcs()[arc];
        const bool inside = IsInsideArc(edge, site);
        if (const int end = inside ? ArcEndBeyond(site, near) : -1;
            end >= 0 && HasCellBeside(end, site, near)) {
            c.point = {m_kernel.Points()[end].x, m_kernel.Points()[end].y};
            c.radius = d;
            return c;
        }
        c.point = {a.x, a.y};
        c.radius = std::max(0.0, inside ? a.radius - d : a.radius + d);
        return c;
    }
    if (site.type == zdSiteType::Point) {
        const VPoint& p = m_kernel.Points()[site.index];
        c.point = {p.x, p.y};
        c.radius = d;
        return c;
    }
    const VSegment& s = m_kernel.Segments()[site.index];
    const VPoint& a = m_kernel.Points()[s.start];
    const double side = NonZeroSign(s.a * near.x + s.b * near.y + s.c);
    c.isLine = true;
    c.point = {a.x + side * d * s.a, a.y + side * d * s.b};
    c.direction = {s.b, -s.a};
    return c;
}

gePoint2 zdVoronoiEdgeGeometry::OffsetPointAt(int edge, double d, const zdSiteRef& asked) {
    const gePoint2 p = PointAt(edge, d);
    if (p.IsInvalid())
        return p;
    const VEdge& e = m_kernel.Edges()[edge];
    const zdSiteRef edgeOther = (asked.index == e.right && asked.type == e.rightType)
                                    ? zdSiteRef{e.left, e.leftType}
                                    : zdSiteRef{e.right, e.rightType};
    // An arc's end whose cell only the chords make takes no piece: the curves on either side of it
    // meet each other.
    const zdSiteRef site = StandInFor(asked, edgeOther);
    const zdSiteRef other = StandInFor(edgeOther, asked);
    const int arc = ArcOfSite(site);
    const int otherArc = ArcOfSite(other);
    if (arc < 0 && otherArc < 0)
        return p;

    const OffsetCurve mine = CurveOf(edge, site, d, p);
    // An arc offset inwards by (nearly) its radius keeps no circle the chords' offset points sit
    // on: they are nearest its ends, or within the chords' reach of its centre, and the diagram's
    // own point (on the chords' offset) stands.
    if (arc >= 0 && IsInsideArc(edge, site) && IsVanishingOffset(arc, d))
        return p;
    auto project = [&](const OffsetCurve& c) -> gePoint2 {
        if (c.isLine)
            return c.point + geVector2(Dot(p - c.point, c.direction) * c.direction.x,
                                       Dot(p - c.point, c.direction) * c.direction.y);
        const geVector2 u = Unit(p - c.point);
        return c.point + geVector2(c.radius * u.x, c.radius * u.y);
    };
    if (CircleOfSite(other) == CircleOfSite(site)) {
        // A joint of two arcs of the circle takes no piece of its own: the thin cell the chords give
        // it closes up, and the pieces on either side meet on its radius.  Where another site's
        // cell cuts across the thin cell short of the distance, the point on the radius lies nearer
        // that site than the distance: the offset turns off along that site's offset before the
        // radius, and the diagram's own point, fitted onto the circle's offset, stands.
        for (const zdSiteRef& s : {site, other})
            if (s.type == zdSiteType::Point && m_kernel.Points()[s.index].arc < 0 && !mine.isLine) {
                const VPoint& joint = m_kernel.Points()[s.index];
                const geVector2 u = Unit(gePoint2(joint.x, joint.y) - mine.point);
                const gePoint2 onRadius = mine.point + geVector2(mine.radius * u.x, mine.radius * u.y);
                if (!IsNearerToNeighbour(edge, onRadius, d))
                    return onRadius;
                break;
            }
        return project(mine);
    }

    // Where the two true offset curves cross, nearest the diagram's point.
    const OffsetCurve theirs = CurveOf(edge, other, d, p);
    if (otherArc >= 0 && IsInsideArc(edge, other) && IsVanishingOffset(otherArc, d))
        return project(mine);
    // Curves that touch are taken to meet half way between them: never further apart than the
    // chords stand from their arcs, whatever the distance.
    const double tangent =
        std::max(std::min(kZdNearTangentFraction * d,
                          kZdNearTangentChords * m_kernel.GetArcTolerance() * m_kernel.GetScale()),
                 kZdNearTangentFloor);
    const gePoint2 fallback = project(mine);
    std::optional<gePoint2> best = NearestCrossing(mine, theirs, p, tangent, fallback);
    // Past an arc's end a chord's curve is the circle about that end, chosen where the diagram's
    // point lies; but the chords' bisector only follows the arc's within their sagitta, and beside
    // a corner a hair past the end it can stray past the end's radius while the curves cross within
    // the arc's sweep.  The curves the crossing itself lies by decide.
    if (best) {
        const OffsetCurve mineThere = CurveOf(edge, site, d, *best);
        const OffsetCurve theirsThere = CurveOf(edge, other, d, *best);
        if (!IsSameCurve(mineThere, mine) || !IsSameCurve(theirsThere, theirs)) {
            auto liesBy = [&](const gePoint2& x) {
                return IsSameCurve(CurveOf(edge, site, d, x), mineThere) &&
                       IsSameCurve(CurveOf(edge, other, d, x), theirsThere);
            };
            if (const auto again =
                    NearestCrossing(mineThere, theirsThere, p, tangent, project(mineThere), liesBy))
                best = again;
        }
    }
    // A crossing far from the diagram's point belongs to another part of the curves.
    const double reach = std::max(0.5 * d, 1e-7);
    if (!best || (*best - p).LengthSq() > reach * reach)
        return fallback;
    // Past the edge's end the curves' crossing is not on the offset; the diagram's own point is,
    // within the chords' sagitta, and both pieces that meet here take it.
    return IsNearerToNeighbour(edge, *best, d) ? p : *best;
}

// The crossing of two offset curves nearest p among those `accept` takes (all without it); none
// where they neither cross nor touch within `tangent`.  `fallback` stands for the crossing of two
// circles that are one.
std::optional<gePoint2>
zdVoronoiEdgeGeometry::NearestCrossing(const OffsetCurve& first, const OffsetCurve& second, const gePoint2& p,
                                       double tangent, const gePoint2& fallback,
                                       const std::function<bool(const gePoint2&)>& accept) {
    std::vector<gePoint2> hits;
    auto lineCircle = [&](const OffsetCurve& line, const OffsetCurve& circle) {
        const geVector2 w = line.point - circle.point;
        const double bq = Dot(line.direction, w);
        const double disc = bq * bq - (w.LengthSq() - circle.radius * circle.radius);
        const gePoint2 closest = line.point + geVector2(-bq * line.direction.x, -bq * line.direction.y);
        if (disc < 0.0) {
            // Apart by no more than rounding: the curves touch where they come closest.
            const geVector2 u = Unit(closest - circle.point);
            const gePoint2 onCircle = circle.point + geVector2(circle.radius * u.x, circle.radius * u.y);
            if ((onCircle - closest).LengthSq() <= tangent * tangent)
                hits.push_back(MidPoint(onCircle, closest));
            return;
        }
        for (double t : {-bq - std::sqrt(disc), -bq + std::sqrt(disc)})
            hits.push_back(line.point + geVector2(t * line.direction.x, t * line.direction.y));
    };
    if (first.isLine && !second.isLine) {
        lineCircle(first, second);
    } else if (!first.isLine && second.isLine) {
        lineCircle(second, first);
    } else if (!first.isLine && !second.isLine) {
        // Measured from the smaller circle, in the same order whichever site asks: the pieces on
        // either side of the edge end at the same point.  From the centre of a nearly straight arc
        // (far off, with a huge radius) a near-tangent crossing is lost in rounding.
        const bool firstSmaller =
            first.radius != second.radius
                ? first.radius < second.radius
                : std::tie(first.point.x, first.point.y) < std::tie(second.point.x, second.point.y);
        const OffsetCurve& small = firstSmaller ? first : second;
        const OffsetCurve& large = firstSmaller ? second : first;
        const geVector2 between = large.point - small.point;
        const double dist = between.Length();
        if (dist <= tangent && large.radius - small.radius <= tangent) {
            // One circle twice (about two corners of a cluster a hair apart): they cross where the
            // bisector of their centres meets them, anywhere round the circle as the hair between
            // the centres points.  The diagram's point says where the two pieces meet.
            hits.push_back(fallback);
        } else if (dist > 0.0) {
            const double along =
                ((dist - large.radius) * (dist + large.radius) + small.radius * small.radius) / (2 * dist);
            const double h2 = (small.radius - along) * (small.radius + along);
            const gePoint2 base = small.point + geVector2(along * between.x / dist, along * between.y / dist);
            if (h2 < 0.0) {
                // Apart by no more than rounding: the point between the circles on their centre line.
                const geVector2 u = Unit(base - small.point);
                const geVector2 v = Unit(base - large.point);
                const gePoint2 a = small.point + geVector2(small.radius * u.x, small.radius * u.y);
                const gePoint2 b = large.point + geVector2(large.radius * v.x, large.radius * v.y);
                if ((a - b).LengthSq() <= 4.0 * tangent * tangent)
                    hits.push_back(MidPoint(a, b));
            } else {
                const geVector2 u(between.x / dist, between.y / dist);
                const double h = std::sqrt(h2);
                hits.push_back(base + geVector2(-h * u.y, h * u.x));
                hits.push_back(base + geVector2(h * u.y, -h * u.x));
            }
        }
    }
    std::optional<gePoint2> best;
    double bestSq = HUGE_VAL;
    for (const gePoint2& h : hits) {
        if (accept && !accept(h))
            continue;
        const double sq = (h - p).LengthSq();
        if (sq < bestSq) {
            bestSq = sq;
            best = h;
        }
    }
    return best;
}

bool zdVoronoiEdgeGeometry::IsSameCurve(const OffsetCurve& a, const OffsetCurve& b) {
    return a.isLine == b.isLine && a.point == b.point && a.direction.x == b.direction.x &&
           a.direction.y == b.direction.y && a.radius == b.radius;
}

bool zdVoronoiEdgeGeometry::IsVanishingOffset(int arc, double d) const {
    // A chord of sagitta s is 2 sqrt(2 r s) long; an offset circle smaller than a quarter of that
    // is lost in the chords' offsets beside the arc's ends.
    const double radius = m_kernel.Arcs()[arc].radius;
    return radius - d <= std::sqrt(0.5 * radius * m_kernel.GetArcTolerance() * m_kernel.GetScale());
}

int zdVoronoiEdgeGeometry::ArcEndBeyond(const zdSiteRef& site, const gePoint2& p) const {
    const int arc = ArcOfSite(site);
    if (site.type != zdSiteType::Segment || arc < 0 || arc >= static_cast<int>(m_kernel.Arcs().size()))
        return -1;
    const VSegment& chord = m_kernel.Segments()[site.index];
    const std::vector<VPoint>& points = m_kernel.Points();
    auto isArcEnd = [&](int end) {
        return points[end].arc != arc &&
               !(end < static_cast<int>(m_circleJoint.size()) && m_circleJoint[end] >= 0);
    };
    const bool startIsEnd = isArcEnd(chord.start);
    const bool endIsEnd = isArcEnd(chord.end);
    if (!startIsEnd && !endIsEnd)
        return -1;
    const VArc& a = m_kernel.Arcs()[arc];
    const gePoint2 c(a.x, a.y);
    const VPoint& s = points[chord.start];
    const VPoint& e = points[chord.end];
    const geVector2 u = gePoint2(s.x, s.y) - c, v = gePoint2(e.x, e.y) - c, w = p - c;
    const double turn = u.x * v.y - u.y * v.x;
    // Past an end: on the far side of its radius from the chord's other end.
    const bool pastStart = startIsEnd && (u.x * w.y - u.y * w.x) * turn < 0.0;
    const bool pastEnd = endIsEnd && (w.x * v.y - w.y * v.x) * turn < 0.0;
    if (pastStart && pastEnd)
        return (p - gePoint2(s.x, s.y)).LengthSq() <= (p - gePoint2(e.x, e.y)).LengthSq() ? chord.start
                                                                                          : chord.end;
    return pastStart ? chord.start : pastEnd ? chord.end : -1;
}

bool zdVoronoiEdgeGeometry::RunsPastArcEnds(int edge) const {
    const VEdge& e = m_kernel.Edges()[edge];
    const zdSiteRef left{e.left, e.leftType}, right{e.right, e.rightType};
    const int arc = ArcOfSite(left);
    if (arc < 0 || arc >= static_cast<int>(m_kernel.Arcs().size()) ||
        CircleOfSite(left) != CircleOfSite(right))
        return false;
    // The end farther from the centre: the nearer one is the centre itself, within rounding.
    const VArc& a = m_kernel.Arcs()[arc];
    const gePoint2 c(a.x, a.y);
    const VNode& s = m_kernel.Nodes()[e.start];
    const VNode& t = m_kernel.Nodes()[e.end];
    const gePoint2 ps(s.x, s.y), pt(t.x, t.y);
    const gePoint2 far = (ps - c).LengthSq() >= (pt - c).LengthSq() ? ps : pt;
    // Nearer the centre than the chords' sagitta the direction from it says nothing.
    if ((far - c).Length() <= 2.0 * m_kernel.GetArcTolerance() * m_kernel.GetScale())
        return false;
    return ArcEndBeyond(left, far) >= 0 || ArcEndBeyond(right, far) >= 0;
}

bool zdVoronoiEdgeGeometry::IsNearerToNeighbour(int edge, const gePoint2& x, double d) const {
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const VEdge& e = edges[edge];
    // Chords stand within their sagitta of the arcs they follow.
    const double limit = d - 2.0 * m_kernel.GetArcTolerance() * m_kernel.GetScale() - kZdNearTangentFloor;
    auto isEdgeSite = [&](int index, zdSiteType type) {
        return (index == e.left && type == e.leftType) || (index == e.right && type == e.rightType);
    };
    for (int n : {e.ccwStart, e.cwStart, e.ccwEnd, e.cwEnd}) {
        if (n < 0)
            continue;
        const VEdge& next = edges[n];
        for (auto [index, type] :
             {std::pair{next.left, next.leftType}, std::pair{next.right, next.rightType}})
            if (index >= 0 && !isEdgeSite(index, type) &&
                m_kernel.DistanceToSite(x.x, x.y, index, type) < limit)
                return true;
    }
    return false;
}

double zdVoronoiEdgeGeometry::Sweep(const gePoint2& a, const gePoint2& b, const gePoint2& centre,
                                    int orientation) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    const geVector2 u = a - centre, v = b - centre;
    double sweep = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
    if (orientation < 0)
        sweep = -sweep;
    if (sweep < 0.0)
        sweep += kTwoPi;
    return sweep;
}

double zdVoronoiEdgeGeometry::Bulge(const gePoint2& a, const gePoint2& b, const gePoint2& centre,
                                    int orientation) {
    if (a == b)
        return 0.0;
    const double bulge = std::tan(Sweep(a, b, centre, orientation) / 4.0);
    return orientation < 0 ? -bulge : bulge;
}
