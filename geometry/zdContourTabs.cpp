// Holding tabs: runs of tab spans (zdTabLineSpan, zdTabArcSpan) where the cutter stays up so that
// the part stays attached to the sheet.  A tab is laid around a picked point, then every run gets
// its heights.
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourCarriage.h"
#include "geometry/zdTabArcSpan.h"
#include "geometry/zdTabLineSpan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {
// A tab may take at most this fraction of its contour's length.
constexpr double kMaxTabFractionOfLength = 0.9;
// An arc runs round a picked point when its ends and middle lie at the nearest point's distance
// from it within this share of the contour's tolerance (an offset's arcs come from rounded
// vertices: a short piece's centre may lie well off the corner though the piece is on the circle).
constexpr double kCornerOnCircleShare = 0.05;
// The path turns at a span's end where the next span cuts it short when the directions there
// differ by more than this (cosine of 5 degrees); the pieces an offset leaves of one arc meet
// within a degree.
constexpr double kTurnCosine = 0.9961947;
// A piece shorter than this (job units) and below kNegligibleTabFraction of its span is skipped.
constexpr double kNegligibleTabLength = 0.001;
constexpr double kNegligibleTabFraction = 0.01;
// Pieces beyond this fraction of a span make the whole span a tab.
constexpr double kWholeSpanFraction = 0.99;
// Parameters this near a span's ends count as the end itself.
constexpr double kSpanEndParameter = 0.0001;
// Tab lines replace a curve by facets, and the passes above the tab top follow them: the facets
// keep to this share of the contour's tolerance (0.001 mm on an offset made at 0.05 mm), and off
// the part's side of the curve when the part is known.
constexpr double kTabFacetToleranceShare = 0.02;
// ... but never finer than this (job units), so that a tiny stored tolerance cannot make
// millions of tab lines.
constexpr double kTabFacetToleranceFloor = 1e-6;
// At most this many tangent lines replace one arc under a tab.
constexpr double kMaxTangentFacets = 100000.0;
// A triangular tab's peak (or a merged run's corner) within this share of the run's length of a
// span's end is left at that end.
constexpr double kPeakBand = 0.01;
// A triangular run longer than the laid tab length by more than this share is tabs laid over
// each other.
constexpr double kMergedRunShare = 0.01;
// The ends of a kept top are split off a span unless this share of kPeakBand from its end.
constexpr double kTopBandShare = 0.01;
// A triangular run keeps its top for a cutter this share wider than it is.
constexpr double kKeptTopMargin = 0.02;
// A triangular run's ramps take at least this share of its length each, but no more than its end
// tabs' own ramps when it is tabs laid over each other.
constexpr double kMinRampShare = 0.02;

// An arc's chords lie on its centre's side.  When the part lies there too (the path wraps round
// the part), lines replacing the arc must be tangents beyond it instead.
bool PartOnCentreSide(const zdArcSpan& arc, const zdContour* part, double sagitta) {
    if (!part || part->IsEmpty() || arc.Bulge() == 0.0)
        return false;
    gePoint3 centre3;
    const double radius = arc.RadiusAndCentre(&centre3);
    const gePoint2 centre = centre3.XY();
    if (!(radius > sagitta) || !std::isfinite(radius))
        return false;
    gePoint2 nearest;
    part->FindClosestPoint(nearest, centre, nullptr, nullptr, part->Tolerance());
    return !nearest.IsInvalid() && std::sqrt(DistBetweenPointsSq(nearest, centre)) < radius;
}

// Lines tangent to the arc at even steps from its start to its end, which stay at the arc's
// radius or beyond, at most `sagitta` beyond.  False (points untouched) when the steps cannot be
// made.
bool TangentFacets(const zdArcSpan& arc, double sagitta, std::vector<gePoint2>& points) {
    gePoint3 centre3;
    const double radius = arc.RadiusAndCentre(&centre3);
    const gePoint2 centre = centre3.XY();
    if (!(radius > sagitta) || !std::isfinite(radius) || arc.Bulge() == 0.0)
        return false;
    const double sweep = 4.0 * std::atan(arc.Bulge()); // radians, positive anticlockwise
    const double maxStep = 2.0 * std::acos(radius / (radius + sagitta));
    const double steps = std::ceil(std::fabs(sweep) / maxStep);
    if (!(steps >= 1.0) || steps > kMaxTangentFacets)
        return false;
    const int n = static_cast<int>(steps);
    const double step = sweep / n;
    const double start = std::atan2(arc.StartPoint2D().y - centre.y, arc.StartPoint2D().x - centre.x);
    // Consecutive tangents meet half way between their points of contact, 1 / cos(step / 2) out.
    const double corner = radius / std::cos(step / 2.0);
    points.push_back(arc.StartPoint2D());
    for (int i = 0; i < n; ++i) {
        const double a = start + (i + 0.5) * step;
        points.emplace_back(centre.x + corner * std::cos(a), centre.y + corner * std::sin(a));
    }
    points.push_back(arc.EndPoint2D());
    return true;
}

// The points of lines replacing a curved span at the facet tolerance: tangents beyond an arc when
// asked for (and possible), else chords.
std::vector<gePoint2> FacetPointsOf(const zdSpan& span, bool tangents, double facetTolerance) {
    std::vector<gePoint2> points;
    if (tangents && span.IsArcType() &&
        TangentFacets(static_cast<const zdArcSpan&>(span), facetTolerance, points))
        return points;
    points.clear();
    span.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
            if (points.empty() || position != zdPointPosition::First)
                points.push_back(p.XY());
            return true;
        },
        false, facetTolerance);
    return points;
}

// A point picked at a sharp corner of the part lies at the centre of the path's arc round that
// corner, and every point of the arc is nearest to it.  The tab is centred at the arc's middle,
// not at whichever end the nearest-point search meets first; an arc already split (by another
// tab) counts whole, its pieces in a row.  Invalid when no arc of the contour runs round `point`
// at the distance of the nearest point.
zdContourCarriage MiddleOfArcRound(const zdContour& contour, const gePoint2& point, double nearestDistance) {
    // The path's arc round a sharp corner is centred on the corner itself; one round a rounded
    // corner is centred off the picked point, its nearest point is unique.
    const double tol = kCornerOnCircleShare * contour.Tolerance();
    const int count = contour.Count();
    const bool closed = contour.IsClosed() && !contour.IsSinglePoint();
    const auto distance = [&](const gePoint2& p) { return std::sqrt(DistBetweenPointsSq(p, point)); };
    // A piece split off the arc short enough to have been left flat keeps its ends on the circle
    // of `radius` and its middle within its chord's sagitta of it.  An end the next span cut short
    // may lie up to `offStart` or `offEnd` off the circle.
    const auto onCircleOf = [&](const zdSpan& span, double radius, double offStart, double offEnd) {
        const gePoint2 a = span.StartPoint2D(), b = span.EndPoint2D();
        const auto within = [&](const gePoint2& p, double off) {
            return !p.IsInvalid() && std::fabs(distance(p) - radius) <= tol + off;
        };
        if (!within(a, offStart) || !within(b, offEnd))
            return false;
        const gePoint2 mid = span.PointAtParameter(0.5, contour.Tolerance());
        return !mid.IsInvalid() &&
               std::fabs(distance(mid) - radius) <=
                   tol + DistBetweenPointsSq(a, b) / (8.0 * radius) + std::max(offStart, offEnd);
    };
    // Whether the path turns at the span's end (its start when not atEnd).
    const auto turnsAt = [&](int index, bool atEnd) {
        int other = index + (atEnd ? 1 : -1);
        if (closed)
            other = (other + count) % count;
        if (other < 0 || other >= count)
            return false;
        const zdSpan* span = contour.GetSpanByIndex(index);
        const zdSpan* next = contour.GetSpanByIndex(other);
        if (!span || !next)
            return false;
        const geVector2 in = atEnd ? span->EndVector(true) : next->EndVector(true);
        const geVector2 out = atEnd ? next->StartVector(true) : span->StartVector(true);
        return in.x * out.x + in.y * out.y < kTurnCosine;
    };
    const auto roundPoint = [&](int index) {
        const zdSpan* span = contour.GetSpanByIndex(index);
        const bool straight =
            span && (span->IsLineType() ||
                     (span->IsArcType() && static_cast<const zdArcSpan&>(*span).Bulge() == 0.0));
        if (straight) {
            // A piece of the arc another tab left straight is a chord: its ends on one circle
            // round the point, within the tolerance of the nearest distance, and its middle
            // within the tolerance inside it.
            const double own = distance(span->StartPoint2D());
            return std::fabs(own - nearestDistance) <= contour.Tolerance() &&
                   std::fabs(distance(span->EndPoint2D()) - own) <= tol &&
                   DistBetweenPointsSq(span->StartPoint2D(), span->EndPoint2D()) / (8.0 * own) <=
                       contour.Tolerance();
        }
        if (!span || !span->IsArcType())
            return false;
        if (onCircleOf(*span, nearestDistance, 0.0, 0.0))
            return true;
        gePoint3 centre;
        const double arcRadius = static_cast<const zdArcSpan&>(*span).RadiusAndCentre(&centre);
        const bool centred = distance(centre.XY()) <= contour.Tolerance();
        // Where another tab's end took a piece of the arc that became a straight tab line, that
        // chord's middle lies nearer the point than the circle by its sagitta and gives the
        // nearest distance: an arc centred on the point that keeps to one circle round it within
        // the tolerance of that distance runs round it too.
        const double own = distance(span->StartPoint2D());
        if (centred && std::fabs(own - nearestDistance) <= contour.Tolerance() &&
            onCircleOf(*span, own, 0.0, 0.0))
            return true;
        // Where the next span cuts the arc short (round the corner of a step in the outline, the
        // path turning there), the offset leaves that end up to its tolerance off the circle:
        // inside it, where it may be the nearest point, or outside, where the offset took the
        // short offset of the step's side into the arc.  The circle is the one through the arc's
        // other end, and the arc, whole but for the clipped end, is centred on the point.
        const bool clippedStart = turnsAt(index, false), clippedEnd = turnsAt(index, true);
        if (clippedStart == clippedEnd)
            return false;
        const double radius = distance(clippedStart ? span->EndPoint2D() : span->StartPoint2D());
        const double inside = radius - nearestDistance;
        const double off =
            std::fabs(distance(clippedStart ? span->StartPoint2D() : span->EndPoint2D()) - radius);
        return inside >= 0.0 && inside <= contour.Tolerance() && off <= contour.Tolerance() && centred &&
               std::fabs(arcRadius - radius) <= contour.Tolerance() &&
               onCircleOf(*span, radius, clippedStart ? off : 0.0, clippedEnd ? off : 0.0);
    };
    int first = -1;
    for (int index = 0; index < count && first < 0; ++index)
        if (roundPoint(index))
            first = index;
    if (first < 0)
        return {};
    // The row of pieces: back to its first, then its length forward.
    const bool circular = contour.IsClosed() && !contour.IsSinglePoint();
    const auto step = [&](int index, int by) {
        index += by;
        if (circular)
            index = (index + count) % count;
        return index;
    };
    for (int k = 0; k < count && roundPoint(step(first, -1)) && step(first, -1) != first; ++k)
        first = step(first, -1);
    double length = 0.0;
    for (int k = 0, index = first; k < count && roundPoint(index); ++k, index = step(index, 1))
        length += contour.GetSpanByIndex(index)->GetLength(contour.Tolerance());
    zdContourCarriage middle(first, 0.0);
    if (!middle.Move(&contour, 0.5 * length))
        return {};
    return middle;
}

// Where a tab picked at `point` stands on the part.  Off the part's sharp corners, the way the
// part runs there (unit length), square to which the cut across the tab runs: a span's own way;
// at a vertex where the part barely turns (kTurnCosine), the mean of both ways; on a corner
// rounded more tightly than `tolerance`, or at an end of its rounding, the way at the rounding's
// middle, the corner's bisector: the offset cannot tell such a corner from a sharp one.  At a
// sharp corner, the corner: a point within `tolerance` of a vertex is at it (the drawing cannot
// tell them apart).  Neither where the point lies off the part.
struct TabPlace {
    std::optional<geVector2> way;
    std::optional<gePoint2> corner;
};

TabPlace PlaceOnPart(const zdContour& part, const gePoint2& point, double tolerance) {
    const int count = part.Count();
    if (count == 0 || point.IsInvalid())
        return {};
    gePoint2 foot;
    int index = -1;
    double parameter = 0.0;
    part.FindClosestPoint(foot, point, &index, &parameter, part.Tolerance());
    const zdSpan* span = index >= 0 ? part.GetSpanByIndex(index) : nullptr;
    if (!span || foot.IsInvalid() || DistBetweenPointsSq(foot, point) > tolerance * tolerance)
        return {};
    const auto unit = [](geVector2 v) -> std::optional<geVector2> {
        const double length = v.Length();
        return length > 0.0 && std::isfinite(length) ? std::optional(geVector2(v.x / length, v.y / length))
                                                     : std::nullopt;
    };
    // A span's way at `at` (an arc's at the middle when unset); none for other curves.
    const auto wayOf = [&](const zdSpan& of, std::optional<gePoint2> at) -> std::optional<geVector2> {
        if (of.IsLineType())
            return unit(of.StartVector(false));
        if (!of.IsArcType())
            return std::nullopt;
        const auto& arc = static_cast<const zdArcSpan&>(of);
        gePoint3 centre;
        arc.RadiusAndCentre(&centre);
        const gePoint2 on = at ? *at : arc.ArcMidPoint().XY();
        const geVector2 out(on.x - centre.x, on.y - centre.y);
        return unit(arc.Bulge() > 0.0 ? geVector2(-out.y, out.x) : geVector2(out.y, -out.x));
    };
    const auto rounding = [&](const zdSpan* of) {
        if (!of || !of->IsArcType())
            return false;
        gePoint3 centre;
        return static_cast<const zdArcSpan&>(*of).RadiusAndCentre(&centre) < tolerance;
    };
    // At a vertex (the nearer end within the tolerance), the span on its other side.
    const bool closed = part.IsClosed() && !part.IsSinglePoint();
    const auto neighbour = [&](int by) -> const zdSpan* {
        int other = index + by;
        if (closed)
            other = (other + count) % count;
        return other >= 0 && other < count && other != index ? part.GetSpanByIndex(other) : nullptr;
    };
    const double toStart = DistBetweenPointsSq(point, span->StartPoint2D());
    const double toEnd = DistBetweenPointsSq(point, span->EndPoint2D());
    const bool atStart = toStart <= tolerance * tolerance && toStart <= toEnd;
    const bool atEnd = !atStart && toEnd <= tolerance * tolerance;
    const zdSpan* other = atStart ? neighbour(-1) : atEnd ? neighbour(1) : nullptr;
    if (rounding(span))
        return {wayOf(*span, std::nullopt), std::nullopt};
    if (rounding(other))
        return {wayOf(*other, std::nullopt), std::nullopt};
    if (!other)
        return {wayOf(*span, foot), std::nullopt};
    const std::optional<geVector2> along = unit(atStart ? span->StartVector(true) : span->EndVector(true));
    const std::optional<geVector2> across = unit(atStart ? other->EndVector(true) : other->StartVector(true));
    if (!along || !across)
        return {};
    if (along->x * across->x + along->y * across->y < kTurnCosine)
        return {std::nullopt, atStart ? span->StartPoint2D() : span->EndPoint2D()};
    return {unit(geVector2(along->x + across->x, along->y + across->y)), std::nullopt};
}

// Where the line through `point` at right angles to `direction` (the cut across a tab picked
// there) meets the contour, walked from `from` (its point nearest `point`, nearestDistance away)
// each way while the contour stays within its tolerance of that distance: the nearest such
// crossing, on the side of `from`.  Invalid where there is none.
zdContourCarriage AcrossFrom(const zdContour& contour, const zdContourCarriage& from, const gePoint2& point,
                             const geVector2& direction, double nearestDistance) {
    const double tol = contour.Tolerance();
    const gePoint2 start = from.Position(&contour);
    if (start.IsInvalid() || !(nearestDistance > tol))
        return {};
    // Along the part's way from the line (0 on it), and out towards `from`'s side of the part.
    const auto aside = [&](const gePoint2& q) {
        return direction.x * (q.x - point.x) + direction.y * (q.y - point.y);
    };
    const double outSign =
        direction.x * (start.y - point.y) - direction.y * (start.x - point.x) > 0.0 ? 1.0 : -1.0;
    const auto usable = [&](const gePoint2& q) {
        const double out = outSign * (direction.x * (q.y - point.y) - direction.y * (q.x - point.x));
        return !q.IsInvalid() && out > 0.0 &&
               std::sqrt(DistBetweenPointsSq(q, point)) <= nearestDistance + tol;
    };
    const double first = aside(start);
    if (first == 0.0)
        return from;
    const double step = std::max(tol, nearestDistance / 200.0);
    const double limit = 0.5 * contour.Length();
    zdContourCarriage best;
    double bestWalked = limit;
    for (const double way : {1.0, -1.0}) {
        double walked = 0.0;
        zdContourCarriage walker = from;
        while (walked + step < bestWalked) {
            if (!walker.Move(&contour, way * step))
                break;
            walked += step;
            const gePoint2 q = walker.Position(&contour);
            if (!usable(q))
                break;
            if ((aside(q) > 0.0) == (first > 0.0))
                continue;
            // The crossing between the last two steps, halved down.
            double inside = walked - step, outside = walked;
            for (int i = 0; i < 50; ++i) {
                const double mid = 0.5 * (inside + outside);
                zdContourCarriage probe = from;
                if (!probe.Move(&contour, way * mid))
                    break;
                ((aside(probe.Position(&contour)) > 0.0) == (first > 0.0) ? inside : outside) = mid;
            }
            zdContourCarriage crossing = from;
            if (crossing.Move(&contour, way * outside) && usable(crossing.Position(&contour))) {
                best = crossing;
                bestWalked = walked;
            }
            break;
        }
    }
    return best;
}

zdTabSpan* AsTab(zdSpan* span) {
    return zdTabSpan::Of(span);
}

bool HasSpanOtherThanTab(const zdContour& c) {
    for (zdSpanPosition pos = c.GetHeadPosition(); pos;) {
        const zdSpan* span = c.GetNext(pos);
        if (span && !span->IsTabType())
            return true;
    }
    return false;
}

// The distance from p to the segment a..b.
double DistToSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, lenSq = dx * dx + dy * dy;
    const double t = lenSq > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lenSq, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

// How far along the contour from `centre`, the farther way, the path stays within `radius` of the
// line across it there (one radius each side): the stretch a 3D tab keeps its top over, walked in
// steps of a 200th of the radius up to `limit`.  On a straight path it is the radius; round a
// corner where the path comes back towards the tab, farther: the path may leave the reach and
// come back into it beyond (round a corner it turns back at), so the walk goes on to the last
// point within.  A point within lies no farther than two radii from the centre, which bounds the
// path still to walk from one farther out.
double KeptTopReach(const zdContour& contour, const zdContourCarriage& centre, double radius, double limit) {
    const double step = radius / 200.0;
    const gePoint2 m = centre.Position(&contour);
    zdContourCarriage behind = centre, ahead = centre;
    if (!behind.Move(&contour, -step) || !ahead.Move(&contour, step))
        return radius;
    const gePoint2 p0 = behind.Position(&contour), p1 = ahead.Position(&contour);
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
    if (!(len > 0.0))
        return radius;
    const gePoint2 a(m.x + dy / len * radius, m.y - dx / len * radius);
    const gePoint2 b(m.x - dy / len * radius, m.y + dx / len * radius);
    // 0 when the point `along` is within, else the path still to walk before one could be (at
    // least a step).
    const auto shortOf = [&](double along) -> std::optional<double> {
        zdContourCarriage walker = centre;
        if (!walker.Move(&contour, along))
            return std::nullopt;
        const gePoint2 p = walker.Position(&contour);
        if (DistToSegment(p, a, b) <= radius)
            return 0.0;
        return std::max(step, std::sqrt(DistBetweenPointsSq(p, m)) - 2.0 * radius);
    };
    const auto within = [&](double along) {
        const std::optional<double> gap = shortOf(along);
        return gap && *gap == 0.0;
    };
    double farthest = radius;
    for (const double way : {1.0, -1.0}) {
        double inside = 0.0;
        for (double along = step; along < limit + step;) {
            const std::optional<double> gap = shortOf(way * along);
            if (!gap)
                break;
            if (*gap == 0.0)
                inside = along;
            along += *gap == 0.0 ? step : *gap;
        }
        // The crossing between the last step within and the first beyond, halved down.
        double outside = inside + step;
        for (int i = 0; i < 30; ++i) {
            const double mid = 0.5 * (inside + outside);
            (within(way * mid) ? inside : outside) = mid;
        }
        farthest = std::max(farthest, std::min(inside, limit));
    }
    return farthest;
}

// Where a triangular run must keep its top so that a cutter of `radius` leaves the tab whole
// across the cut at its middle: the stretch round the run's middle (lengths from the run's start)
// whose points lie within the radius of the line across the cut there, one radius each side of
// the path.  On a straight path that is one radius each way; round a corner the path's whole arc
// and more.  `points` is the run's polyline, `lengths` the length walked to each of its points.
std::pair<double, double> KeptTopOf(const std::vector<gePoint2>& points, const std::vector<double>& lengths,
                                    double radius) {
    const double total = lengths.back(), middle = 0.5 * total;
    size_t k = 1;
    while (k + 1 < points.size() && lengths[k] < middle)
        ++k;
    const double spanLength = lengths[k] - lengths[k - 1];
    const double t = spanLength > 0.0 ? (middle - lengths[k - 1]) / spanLength : 0.0;
    const gePoint2 m(points[k - 1].x + (points[k].x - points[k - 1].x) * t,
                     points[k - 1].y + (points[k].y - points[k - 1].y) * t);
    // The path's direction there; at a corner, halfway between the spans meeting in it.
    const auto direction = [&](size_t i) {
        const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        const double len = std::hypot(dx, dy);
        return len > 0.0 ? gePoint2(dx / len, dy / len) : gePoint2(0.0, 0.0);
    };
    gePoint2 d = direction(k);
    const double nearEnd = kPeakBand * total;
    if (lengths[k] - middle < nearEnd && k + 1 < points.size())
        d = gePoint2(d.x + direction(k + 1).x, d.y + direction(k + 1).y);
    else if (middle - lengths[k - 1] < nearEnd && k >= 2)
        d = gePoint2(d.x + direction(k - 1).x, d.y + direction(k - 1).y);
    const double dLen = std::hypot(d.x, d.y);
    if (!(dLen > 0.0))
        return {middle, middle};
    const gePoint2 across(-d.y / dLen * radius, d.x / dLen * radius);
    const gePoint2 a(m.x - across.x, m.y - across.y), b(m.x + across.x, m.y + across.y);
    const auto distance = [&](const gePoint2& from, const gePoint2& to, double t) {
        return DistToSegment(gePoint2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), a, b);
    };
    // Along one polyline piece from `from` towards `to`: the farthest share of it within, or none.
    // The distance to the line across is convex along the piece: its least is found by thirds,
    // and from there the one crossing beyond by halves.  The path may leave the reach and come
    // back into it on a later piece (round a corner it turns back at): every piece is looked at.
    const auto farthestWithin = [&](const gePoint2& from, const gePoint2& to) -> std::optional<double> {
        if (distance(from, to, 1.0) <= radius)
            return 1.0;
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 80; ++i) {
            const double l = lo + (hi - lo) / 3.0, h = hi - (hi - lo) / 3.0;
            if (distance(from, to, l) <= distance(from, to, h))
                hi = h;
            else
                lo = l;
        }
        double inside = 0.5 * (lo + hi), outside = 1.0;
        if (distance(from, to, inside) > radius)
            return std::nullopt;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (inside + outside);
            (distance(from, to, mid) <= radius ? inside : outside) = mid;
        }
        return inside;
    };
    double end = middle;
    gePoint2 from = m;
    for (size_t i = k; i < points.size(); ++i) {
        const double startLength = i == k ? middle : lengths[i - 1];
        if (const std::optional<double> share = farthestWithin(from, points[i]))
            end = startLength + *share * (lengths[i] - startLength);
        from = points[i];
    }
    double start = middle;
    from = m;
    for (size_t i = k; i-- > 0;) {
        const double endLength = i + 1 == k ? middle : lengths[i + 1];
        if (const std::optional<double> share = farthestWithin(from, points[i]))
            start = endLength - *share * (endLength - lengths[i]);
        from = points[i];
    }
    return {start, end};
}
} // namespace

double zdContour::TabRampHeight(double f) {
    if (f < 0.0 || f > 1.0)
        return 0.0;
    if (f <= 0.5)
        return 2.0 * f;
    return 1.0 - 2.0 * (f - 0.5);
}

std::optional<gePoint2> zdContour::TabCornerAt(const zdContour& part, const gePoint2& point,
                                               double tolerance) {
    return PlaceOnPart(part, point, tolerance).corner;
}

std::optional<geVector2> zdContour::TabSquareWayAt(const zdContour& part, const gePoint2& point,
                                                   double tolerance) {
    return PlaceOnPart(part, point, tolerance).way;
}

bool zdContour::CreateTab(const gePoint2& point, double length, double thickness, double maxDistance,
                          const zdContour* part, double keepRadius) {
    // Tabs that together cover a whole closed contour would leave no stretch to cut through, and
    // a contour of tab spans alone gets no heights: it would be cut at full depth with no tab.
    // Such a tab is tried on a copy first and refused, leaving the contour as it was.
    if (IsClosed() && !IsSinglePoint()) {
        const std::unique_ptr<zdContour> trial = Clone();
        if (!trial || !trial->LayTab(point, length, thickness, maxDistance, part, keepRadius, false))
            return false;
        if (HasSpanOtherThanTab(*trial))
            return LayTab(point, length, thickness, maxDistance, part, keepRadius, false);
        // A 3D tab laid longer for its top that would close the contour is laid with ramps only
        // as long as keep its top, where it then leaves the path open; its spans carry that ramp,
        // which a run it shares with another tab keeps at its end (ShapeTab).  Else it is
        // refused: the path stays within the cutter's reach of its middle all round with the
        // other tabs, so laid any shorter its top would be cut away by the passes beside it.
        if (!(keepRadius > 0.0))
            return false;
        const std::unique_ptr<zdContour> steep = Clone();
        if (!steep || !steep->LayTab(point, length, thickness, maxDistance, part, keepRadius, true) ||
            !HasSpanOtherThanTab(*steep))
            return false;
        std::unordered_set<const zdSpan*> earlier;
        for (zdSpanPosition pos = GetHeadPosition(); pos;)
            if (const zdSpan* span = GetNext(pos); span->IsTabType())
                earlier.insert(span);
        double ramp = 0.0;
        if (!LayTab(point, length, thickness, maxDistance, part, keepRadius, true, &ramp))
            return false;
        for (zdSpanPosition pos = GetHeadPosition(); pos;) {
            zdSpan* span = GetNext(pos);
            if (zdTabSpan* tab = AsTab(span); tab && !earlier.contains(span))
                tab->SetOwnRamp(std::max(ramp, m_tolerance));
        }
        return true;
    }
    return LayTab(point, length, thickness, maxDistance, part, keepRadius, false);
}

bool zdContour::LayTab(const gePoint2& point, double length, double thickness, double maxDistance,
                       const zdContour* part, double keepRadius, bool steepRamps, double* laidRamp) {
    if (IsEmpty() || point.IsInvalid() || !(length > 0.0) || !(thickness > 0.0))
        return false;
    const double contourLength = Length();
    // A point picked at (within the tolerance of) a sharp corner of the part is laid as if on it.
    const TabPlace place = part ? PlaceOnPart(*part, point, m_tolerance) : TabPlace{};
    const gePoint2 picked = place.corner.value_or(point);
    zdContourCarriage centre(this, picked);
    if (centre.IsInvalid())
        return false;
    const gePoint2 nearest = centre.Position(this);
    if (nearest.IsInvalid() || DistBetweenPointsSq(nearest, picked) > maxDistance * maxDistance)
        return false;
    const double maxHalf = kMaxTabFractionOfLength * contourLength * 0.5;
    double half = std::min(length * 0.5, maxHalf);
    // Off the part's sharp corners the cut across the tab runs square to the part: round a
    // corner rounded more tightly than the tolerance, the path's distances from the point differ
    // by less than its own deviation, and its nearest point may lie anywhere round the corner.
    const double nearestDistance = std::sqrt(DistBetweenPointsSq(nearest, picked));
    const zdContourCarriage across =
        place.way ? AcrossFrom(*this, centre, picked, *place.way, nearestDistance) : zdContourCarriage();
    const zdContourCarriage corner =
        across.IsInvalid() ? MiddleOfArcRound(*this, picked, nearestDistance) : zdContourCarriage();
    if (!across.IsInvalid())
        centre = across;
    else if (!corner.IsInvalid())
        centre = corner;
    if (keepRadius > 0.0) {
        // A 3D tab keeps its top wherever the cutter reaches across the cut at its middle, and
        // ramps over the rest: where the path turns back towards the tab (round a corner of
        // the path) the top needs more of the path, and the tab is laid that much longer.
        const double reach =
            KeptTopReach(*this, centre, keepRadius * (1.0 + kKeptTopMargin) + m_tolerance, maxHalf);
        // Steep ramps: the shortest that shaping the tab (ShapeTab) leaves each side of its top.
        const double asked = std::max(0.0, 0.5 * length - keepRadius);
        const double steepest = reach * 2.0 * kMinRampShare / (1.0 - 2.0 * kMinRampShare) + m_tolerance;
        const double ramp = steepRamps ? std::min(asked, steepest) : asked;
        // Where the path stays within the cutter's reach of the top farther than the longest tab
        // the contour takes leaves room for a ramp each side (round a small hole), a tab laid at
        // that length would have its top cut by its own ramps: it is refused.  The margin kept
        // for the top's ends does not count here: within it the cutter only grazes the top.
        const double longestTop = maxHalf * (1.0 - 2.0 * kMinRampShare);
        if (reach > longestTop && KeptTopReach(*this, centre, keepRadius + m_tolerance, maxHalf) > longestTop)
            return false;
        half = std::min(std::max(half, reach + ramp), maxHalf);
        if (laidRamp)
            *laidRamp = half - reach;
    }
    zdContourCarriage back = centre;
    zdContourCarriage forward = centre;
    if (!back.Move(this, -half) || !forward.Move(this, half) || back.IsInvalid() || forward.IsInvalid())
        return false;
    zdSpan* first = GetSpanByIndex(back.SpanIndex());
    zdSpan* last = GetSpanByIndex(forward.SpanIndex());
    if (!first || !last)
        return false;
    double pFirst = back.SpanParameter();
    double pLast = forward.SpanParameter();
    const bool circular = IsClosed() && !IsSinglePoint();
    auto following = [&](zdSpanPosition pos) {
        pos = NextPosition(pos);
        if (!pos && circular)
            pos = GetHeadPosition();
        return pos;
    };
    if (first == last && circular && pFirst > pLast) {
        // The tab wraps round the contour and both of its ends fall into one span: the tab is
        // everything but the gap between them, not the gap (which taking the parameters in
        // order would give).  Splitting at the back end gives two spans to walk between.
        if (pFirst < 1.0) {
            zdSpan* before = nullptr;
            zdSpan* after = nullptr;
            const double shareFirst = first->LengthShareAt(pFirst), shareLast = first->LengthShareAt(pLast);
            if (!SplitSpanAtParameter(first, pFirst, false, &before, &after))
                return false;
            pLast = before->ParameterAtLengthShare(shareLast / shareFirst);
            first = after;
            last = before;
        } else {
            first = GetAt(following(Find(first)));
        }
        pFirst = 0.0;
    }
    if (first == last)
        return CreateTabOnSpan(first, std::min(pFirst, pLast), std::max(pFirst, pLast), thickness, part);
    // The next span is found before each piece is made: making it replaces or splits the span.
    zdSpanPosition next = following(Find(first));
    if (!CreateTabOnSpan(first, pFirst, 1.0, thickness, part))
        return false;
    const int budget = 2 * Count();
    for (int step = 0; step < budget && next; ++step) {
        zdSpan* span = GetAt(next);
        if (span == last)
            return CreateTabOnSpan(last, 0.0, pLast, thickness, part);
        const zdSpanPosition after = following(next);
        if (!CreateTabOnSpan(span, 0.0, 1.0, thickness, part))
            return false;
        next = after;
    }
    return false;
}

bool zdContour::CreateTabOnSpan(zdSpan* span, double a, double b, double thickness, const zdContour* part) {
    if (!span)
        return false;
    const double fraction = b - a;
    if (span->GetLength(m_tolerance) * fraction < kNegligibleTabLength && fraction < kNegligibleTabFraction)
        return true;
    if (fraction > kWholeSpanFraction)
        return ConvertSpanToTab(span, thickness, part);
    if (!Find(span))
        return false;
    zdSpan* firstPiece = nullptr;
    zdSpan* secondPiece = nullptr;
    zdSpan* tab = nullptr;
    if (a <= kSpanEndParameter) {
        if (!SplitSpanAtParameter(span, b, false, &firstPiece, &secondPiece))
            return false;
        tab = firstPiece;
    } else if (b > 1.0 - kSpanEndParameter) {
        if (!SplitSpanAtParameter(span, a, false, &firstPiece, &secondPiece))
            return false;
        tab = secondPiece;
    } else {
        // b on what is left after a: by length, as the rest's parameter need not run evenly.
        const double shareA = span->LengthShareAt(a), shareB = span->LengthShareAt(b);
        if (!SplitSpanAtParameter(span, a, false, &firstPiece, &secondPiece))
            return false;
        zdSpan* rest = secondPiece;
        if (!SplitSpanAtParameter(rest, rest->ParameterAtLengthShare((shareB - shareA) / (1.0 - shareA)),
                                  false, &firstPiece, &secondPiece))
            return false;
        tab = firstPiece;
    }
    return ConvertSpanToTab(tab, thickness, part);
}

bool zdContour::ConvertSpanToTab(zdSpan* span, double thickness, const zdContour* part) {
    if (!span)
        return false;
    if (span->IsTabType())
        return true;
    if (span->IsLineType()) {
        auto tab = std::make_unique<zdTabLineSpan>(span->StartPoint3D(), span->EndPoint3D(), thickness);
        return ReplaceSpan(span, std::move(tab)) != nullptr;
    }
    const double facetTolerance = std::max(kTabFacetToleranceShare * m_tolerance, kTabFacetToleranceFloor);
    if (span->IsArcType()) {
        // The arc stays whole under a flat tab; which lines would replace it is settled now, while
        // the part is known.
        const auto& arc = static_cast<const zdArcSpan&>(*span);
        auto tab = std::make_unique<zdTabArcSpan>(arc.StartPoint3D(), arc.EndPoint3D(), arc.Bulge(),
                                                  thickness, PartOnCentreSide(arc, part, facetTolerance));
        return ReplaceSpan(span, std::move(tab)) != nullptr;
    }
    return ReplaceByTabLines(span, thickness, false);
}

bool zdContour::ReplaceByTabLines(zdSpan* span, double thickness, bool tangents) {
    const double z = span->StartPoint3D().z;
    const double facetTolerance = std::max(kTabFacetToleranceShare * m_tolerance, kTabFacetToleranceFloor);
    const std::vector<gePoint2> points = FacetPointsOf(*span, tangents, facetTolerance);
    const zdSpanPosition pos = Find(span);
    if (points.size() < 2 || !pos)
        return false;
    const zdTabSpan* replaced = zdTabSpan::Of(span);
    const double ownRamp = replaced ? replaced->OwnRamp() : 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        auto line =
            std::make_unique<zdTabLineSpan>(gePoint3(points[i - 1], z), gePoint3(points[i], z), thickness);
        line->SetOwnRamp(ownRamp);
        InsertBefore(pos, std::move(line));
    }
    RemoveAt(pos);
    return true;
}

bool zdContour::AddZMovesToTabs(bool triangular, double laidLength, double cutterRadius) {
    if (IsEmpty())
        return true;
    // A ramped tab's heights change along each span, which an arc cannot follow: its arcs become
    // lines first.
    if (triangular)
        for (zdSpanPosition pos = GetHeadPosition(); pos;) {
            zdSpan* span = GetNext(pos);
            if (span->Type() == zdSpanType::TabArc) {
                const auto* arc = static_cast<const zdTabArcSpan*>(span);
                if (!ReplaceByTabLines(span, arc->Thickness(), arc->TangentFacets()))
                    return false;
            }
        }
    zdSpanPosition firstOther = GetHeadPosition();
    while (firstOther && AsTab(GetAt(firstOther)))
        firstOther = NextPosition(firstOther);
    // A closed contour is walked from just after a span that is no tab, so that no run is entered
    // in its middle, round to that span again.  An open contour is walked from its head.
    const bool circular = IsClosed() && !IsSinglePoint();
    // Tabs alone: an open path is left as it is; a closed contour has no run ends to raise the
    // tool at and is refused, since without heights it would be cut through at full depth.
    if (!firstOther)
        return !circular;
    const zdSpan* stopAt = circular ? GetAt(firstOther) : nullptr;
    zdSpanPosition pos = circular ? NextPosition(firstOther) : GetHeadPosition();
    if (!pos && circular)
        pos = GetHeadPosition();
    auto advance = [&](zdSpanPosition p) {
        p = NextPosition(p);
        if (!p && circular)
            p = GetHeadPosition();
        return p;
    };
    int budget = Count() + 1;
    while (pos && budget > 0) {
        zdSpan* span = GetAt(pos);
        if (!AsTab(span)) {
            --budget;
            if (span == stopAt)
                return true;
            pos = advance(pos);
            continue;
        }
        const zdSpanPosition runFirst = pos;
        zdSpanPosition runLast = pos;
        double runLength = 0.0;
        while (pos && AsTab(GetAt(pos))) {
            if (budget-- <= 0)
                return false;
            runLength += GetAt(pos)->GetLength(m_tolerance);
            runLast = pos;
            pos = advance(pos);
        }
        // pos is the span that ended the run (null past the end of an open contour); it stays
        // valid while the run is shaped, which only touches the run and its two ends.
        if (!ShapeTab(runFirst, runLast, runLength, triangular, laidLength, cutterRadius))
            return false;
    }
    return true;
}

bool zdContour::ShapeTab(zdSpanPosition first, zdSpanPosition last, double runLength, bool triangular,
                         double laidLength, double cutterRadius) {
    if (!first || !last || !(runLength > 0.0))
        return false;
    zdTabSpan* firstTab = AsTab(GetAt(first));
    zdTabSpan* lastTab = AsTab(GetAt(last));
    if (!firstTab || !(firstTab->Thickness() > 0.0) || !lastTab)
        return false;
    const double thickness = firstTab->Thickness();
    if (!triangular)
        return AddTabZMoves(first, last, GetAt(first), GetAt(last), thickness);

    // Tabs laid over each other make one run longer than a tab.  Its one triangle would sink
    // below each tab's own peak; instead the run ramps up over half a tab, keeps its top from the
    // middle of its first tab to the middle of its last one, and ramps down, so that every tab
    // keeps at least its own triangle.
    // A run laid with ramps of its own at both ends (a crossing fitted between others, steeper
    // than a tab's) keeps its top between them too, however short.
    const bool ownRamps = firstTab->OwnRamp() > 0.0 && lastTab->OwnRamp() > 0.0;
    const bool merged = laidLength > 0.0 && (runLength > laidLength * (1.0 + kMergedRunShare) || ownRamps);
    const double radius = std::max(0.0, cutterRadius);
    // A cutter of some width passing over the peak would take the tab's top off with its edge:
    // the run keeps its top wherever the cutter reaches the tab's middle, and ramps over half the
    // tab's own length (the laid length less the cutter's width) each side of that.
    double keepFrom = 0.5 * runLength, keepTo = keepFrom;
    double ramp = 0.5 * (laidLength > 0.0 ? laidLength : runLength) - radius;
    if (!merged && radius <= 0.0)
        ramp = 0.5 * runLength;
    // A tab laid with steeper ramps (CreateTab) keeps them at the end of a run it shares.
    const auto ownRamp = [&](const zdTabSpan* end) {
        return end->OwnRamp() > 0.0 && end->OwnRamp() < ramp ? end->OwnRamp() : ramp;
    };
    const double rampAtStart = merged ? ownRamp(firstTab) : ramp;
    const double rampAtEnd = merged ? ownRamp(lastTab) : ramp;
    if (merged) {
        keepFrom = rampAtStart;
        keepTo = runLength - rampAtEnd;
    }
    if (radius > 0.0) {
        std::vector<gePoint2> points{GetAt(first)->StartPoint2D()};
        std::vector<double> lengths{0.0};
        const bool circularRun = IsClosed() && !IsSinglePoint();
        for (zdSpanPosition pos = first; pos;) {
            const zdSpan* span = GetAt(pos);
            points.push_back(span->EndPoint2D());
            lengths.push_back(lengths.back() + span->GetLength(m_tolerance));
            if (pos == last || points.size() > size_t(Count()) + 1)
                break;
            pos = NextPosition(pos);
            if (!pos && circularRun)
                pos = GetHeadPosition();
        }
        // The run's middle may lie a little off the picked point (a piece too short to matter
        // left out at one end): the top reaches a little farther.  A run laid longer for its top
        // (CreateTab) looks like tabs laid over each other: it keeps the top of both.
        const auto [from, to] = KeptTopOf(points, lengths, radius * (1.0 + kKeptTopMargin) + m_tolerance);
        keepFrom = merged ? std::min(keepFrom, from) : from;
        keepTo = merged ? std::max(keepTo, to) : to;
    }
    // Each ramp fits between the run's end and the top; a top too wide for the run leaves it a
    // steep ramp rather than none (a tab's own steeper ramp, set for its own length, may be
    // steeper still).  A run of tabs laid over each other may be many tabs long: its ramps stay
    // those of its end tabs, as any longer would cut into their tops.
    const double steepest = kMinRampShare * runLength;
    const auto steepestFor = [&](double endRamp) {
        return endRamp < ramp || (merged && endRamp > 0.0) ? std::min(steepest, endRamp) : steepest;
    };
    const double steepestUp = steepestFor(rampAtStart);
    const double steepestDown = steepestFor(rampAtEnd);
    keepFrom = std::clamp(keepFrom, steepestUp, 0.5 * runLength);
    keepTo = std::clamp(keepTo, 0.5 * runLength, runLength - steepestDown);
    const double rampUp = std::clamp(rampAtStart, steepestUp, keepFrom);
    const double rampDown = std::clamp(rampAtEnd, steepestDown, runLength - keepTo);
    const auto height = [&](double walked) {
        if (walked < keepFrom)
            return std::clamp(1.0 - (keepFrom - walked) / rampUp, 0.0, 1.0);
        if (walked > keepTo)
            return std::clamp(1.0 - (walked - keepTo) / rampDown, 0.0, 1.0);
        return 1.0;
    };
    const double corners[4] = {keepFrom - rampUp, keepFrom, keepTo, keepTo + rampDown};
    // A corner this near a span's end is left there rather than split off; the ends of a kept top
    // only within a hundredth of that, as a top's end left farther in would sink under the cutter.
    const double band = kPeakBand * runLength;
    const double topBand = radius > 0.0 ? kTopBandShare * band : band;

    const bool circular = IsClosed() && !IsSinglePoint();
    double walked = 0.0;
    zdSpanPosition pos = first;
    for (int step = 0, budget = Count(); pos && step < budget; ++step) {
        if (!AsTab(GetAt(pos)))
            return false;
        const bool isLast = pos == last;
        zdSpanPosition next = NextPosition(pos);
        if (!next && circular)
            next = GetHeadPosition();
        const double end = walked + GetAt(pos)->GetLength(m_tolerance);
        // The span is split at each corner of the heights inside it; every piece follows them.
        for (const double corner : corners) {
            const double near = corner == keepFrom || corner == keepTo ? topBand : band;
            if (!(corner > walked + near && corner < end - near))
                continue;
            std::unique_ptr<zdSpan> before, after;
            if (!GetAt(pos)->SplitAtParameter((corner - walked) / (end - walked), before, after) ||
                !AsTab(before.get()) || !AsTab(after.get()))
                return false;
            AsTab(before.get())->SetThickness(thickness);
            AsTab(before.get())->Set3dTabParameters(height(walked), height(corner));
            AsTab(before.get())->ApplyZParameters(false);
            InsertBefore(pos, std::move(before));
            SetNodeSpan(pos, std::move(after));
            walked = corner;
        }
        zdTabSpan* tab = AsTab(GetAt(pos));
        tab->SetThickness(thickness);
        tab->Set3dTabParameters(height(walked), height(end));
        tab->ApplyZParameters(false);
        walked = end;
        if (isLast)
            return true;
        pos = next;
    }
    return true;
}

bool zdContour::AddTabZMoves(zdSpanPosition first, zdSpanPosition last, zdSpan* firstTab, zdSpan* lastTab,
                             double thickness) {
    if (!first || !last || !firstTab || !lastTab)
        return false;
    const gePoint3 bottomStart = firstTab->StartPoint3D();
    const gePoint3 bottomEnd = lastTab->EndPoint3D();
    auto up = std::make_unique<zdTabLineSpan>(
        bottomStart, gePoint3(bottomStart.x, bottomStart.y, bottomStart.z + thickness), thickness);
    up->Set3dTabParameters(0.0, 1.0);
    auto down = std::make_unique<zdTabLineSpan>(gePoint3(bottomEnd.x, bottomEnd.y, bottomEnd.z + thickness),
                                                bottomEnd, thickness);
    down->Set3dTabParameters(1.0, 0.0);
    InsertBefore(first, std::move(up));
    InsertAfter(last, std::move(down));

    const bool circular = IsClosed() && !IsSinglePoint();
    zdSpanPosition pos = first;
    for (int step = 0, budget = Count(); pos && step < budget; ++step) {
        zdTabSpan* tab = AsTab(GetAt(pos));
        if (!tab)
            return false;
        tab->SetThickness(thickness);
        tab->Set3dTabParameters(1.0, 1.0);
        tab->ApplyZParameters(false);
        if (pos == last)
            return true;
        pos = NextPosition(pos);
        if (!pos && circular)
            pos = GetHeadPosition();
    }
    return false;
}
