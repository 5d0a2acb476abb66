// Upper and lower band boundaries traced along the tolerance parts, and arc pieces made polylines.
#include "offset/apx/ApxCurve.h"
#include "offset/apx/TDisc.h"
#include "offset/apx/TRing.h"
#include "offset/apx/TTrapez.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace apx {
namespace {

// Turns the tolerance parts of a curve into the two chains of pieces that bound its band. The sign
// of each offset decides which side of the points is followed and along which edge of the parts; a
// zero offset gives the plain line through the points. A walk visits the points in order, takes
// the arc of the vertex part first and the side part after it, and hands both to a tracer that
// remembers the last end and bridges gaps. Turning arcs into polylines is a separate later step,
// because the band nodes are placed by searching for arc pieces.
constexpr double kJoinSq = 1e-24;      // squared gap below which two piece ends are joined
constexpr double kRadialTol = 1e-12;   // reach beyond the offset that earns a radial connector
constexpr double kArcDeviation = 0.01; // polygon deviation from an arc, as a fraction of the band width

// The state of one side walk: the end of the last piece appended and whether it was a line.
class Tracer {
public:
    explicit Tracer(BandList& list) : m_list(list) {}

    // Appends an arc (or any piece from `from`), bridging from the last end as the boundary needs.
    void appendArc(ApxPoint* pt, const Vec2& from, const Vec2& to, const Vec2& centre, bool ccw) {
        if (m_end && *m_end != from) {
            // The gap is squared, so the join limit of 1e-24 stands for a distance of 1e-12. A
            // smaller gap is closed by shifting the end of a preceding line; after an arc it
            // stays, since moving an arc's end would take it off its circle.
            const double gap = distanceSq(*m_end, from);
            if (gap < kJoinSq && m_lastIsLine)
                m_list.back().end = from;
            else if (gap >= kJoinSq)
                m_list.push_back(BandPiece::makeLine(pt, *m_end, from));
        }
        m_list.push_back(BandPiece::makeArc(pt, from, to, centre, ccw));
        m_end = to;
        m_lastIsLine = false;
    }

    // Appends the line from-to joined to the last end: exactly there, a line from the last end to
    // `to` when nearly there, a connecting line first otherwise.
    void appendLine(ApxPoint* pt, const Vec2& from, const Vec2& to) {
        if (!m_end || *m_end == from) {
            m_list.push_back(BandPiece::makeLine(pt, from, to));
        } else if (distanceSq(*m_end, from) < kJoinSq) {
            m_list.push_back(BandPiece::makeLine(pt, *m_end, to));
        } else {
            m_list.push_back(BandPiece::makeLine(pt, *m_end, from));
            m_list.push_back(BandPiece::makeLine(pt, from, to));
        }
        m_end = to;
        m_lastIsLine = true;
    }

    // Walks to an apex without a piece of its own.
    void moveTo(ApxPoint* pt, const Vec2& to) {
        // The first call of a walk only records the position, so a walk that begins at an apex has
        // its first piece start there.
        if (m_end && distanceSq(*m_end, to) > kJoinSq) {
            m_list.push_back(BandPiece::makeLine(pt, *m_end, to));
            m_lastIsLine = true;
        }
        m_end = to;
    }

    // A line from the last end, whatever it is.
    void lineTo(ApxPoint* pt, const Vec2& to) {
        if (m_end)
            m_list.push_back(BandPiece::makeLine(pt, *m_end, to));
        m_end = to;
        m_lastIsLine = true;
    }

private:
    BandList& m_list;
    std::optional<Vec2> m_end;
    bool m_lastIsLine = false;
};

// Angle of v in [0, 2 pi).

BandPiece polygonOf(const BandPiece& arc, bool outside, double deviation) {
    std::vector<Vec2> inner;
    const double r = distance(arc.start, arc.centre);
    // Coinciding ends, a zero radius, or an inside deviation larger than the radius leave the
    // inner points empty, and the piece runs straight between its ends.
    if (distanceSq(arc.start, arc.end) >= kJoinSq && r > 0.0 && !(!outside && deviation > r)) {
        const double a0 = angleOf(arc.start - arc.centre);
        const double a1 = angleOf(arc.end - arc.centre);
        // The difference comes out negative when the arc passes angle zero: counter-clockwise from
        // 350 to 10 degrees gives -340, and the full turn added below makes it 20.
        double sweep = arc.ccw ? a1 - a0 : a0 - a1;
        if (sweep < 0.0)
            sweep += 2.0 * std::numbers::pi;
        const double c = outside ? r / (r + deviation) : (r - deviation) / r;
        const double k = sweep / (2.0 * std::acos(c));
        long n = 0;
        // A deviation that is zero or vanishes beside the radius makes the arc cosine 0 and the
        // quotient infinite. Casting that to an integer is undefined, so n stays 0 and no inner
        // points are made.
        if (std::isfinite(k))
            n = k == std::floor(k) ? static_cast<long>(k) - 1 : static_cast<long>(std::floor(k));
        const double sign = arc.ccw ? 1.0 : -1.0;
        if (outside && n > 0) {
            // The vertices sit at the middle of each step, pushed out to r / cos(step / 2), so
            // that the edges touch the circle from outside. A quarter turn with n = 2 has a step
            // of 45 degrees and vertices at 22.5 and 67.5 degrees, about 1.082 r from the centre.
            const double step = sweep / static_cast<double>(n);
            const double rr = r / std::cos(step / 2.0);
            for (long i = 1; i <= n; ++i) {
                const double a = a0 + sign * (static_cast<double>(i) - 0.5) * step;
                inner.push_back(arc.centre + Vec2{std::cos(a), std::sin(a)} * rr);
            }
        } else if (!outside && n > 1) {
            // The vertices lie on the circle, so the edges are chords inside the arc. The piece
            // already holds its two ends, which leaves n - 1 points to add.
            const double step = sweep / static_cast<double>(n);
            for (long i = 1; i < n; ++i) {
                const double a = a0 + sign * static_cast<double>(i) * step;
                inner.push_back(arc.centre + Vec2{std::cos(a), std::sin(a)} * r);
            }
        }
    }
    return BandPiece::makePolyline(arc.point, arc.start, arc.end, std::move(inner));
}

} // namespace

void ApxCurve::buildBoundaries(bool radialConnectors) {
    m_upper.clear();
    m_lower.clear();
    auto polyline = [this](BandList& list) {
        for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
            ApxPoint* q = nextOf(p);
            if (!q->isEnd())
                list.push_back(BandPiece::makeLine(p, p->pos, q->pos));
        }
    };
    // With offsets 1 and -1, each boundary follows the outer edge on its own side. With 2 and 1,
    // both walk the left parts, the upper along the outer edge and the lower along the inner one.
    if (m_dl > 0.0)
        sideWalk(m_upper, {.leftSide = true, .outerEdge = true, .radialConnectors = radialConnectors}, m_dl);
    else if (m_dl < 0.0)
        sideWalk(m_upper, {.leftSide = false, .outerEdge = false, .radialConnectors = radialConnectors},
                 m_dl);
    else
        polyline(m_upper);
    if (m_dr > 0.0)
        sideWalk(m_lower, {.leftSide = true, .outerEdge = false, .radialConnectors = radialConnectors}, m_dr);
    else if (m_dr < 0.0)
        sideWalk(m_lower, {.leftSide = false, .outerEdge = true, .radialConnectors = radialConnectors}, m_dr);
    else
        polyline(m_lower);
}

void ApxCurve::sideWalk(BandList& list, const SideWalk& side, double offset) {
    const bool leftSide = side.leftSide;
    const bool outerEdge = side.outerEdge;
    const bool radialConnectors = side.radialConnectors;
    Tracer tracer(list);
    // Left of the points it is a right turn that opens a wedge between neighbouring side parts,
    // and the arc of the vertex part spans it. The right side mirrors this.
    const int otherTurn = leftSide ? ApxPoint::RightTurn : ApxPoint::LeftTurn;
    const double reach = std::fabs(offset);
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        if (p->vertexType == otherTurn && p->vertexPart) {
            const TPart& vp = *p->vertexPart;
            if (vp.kind() == TPart::Disc) {
                const auto& d = static_cast<const TDisc&>(vp);
                tracer.appendArc(p, d.arcStart(), d.arcEnd(), p->pos, d.ccw());
            } else {
                const auto& r = static_cast<const TRing&>(vp);
                const ApxArc a = outerEdge ? r.outerArc() : r.innerArc();
                tracer.appendArc(p, a.start, a.end, p->pos, a.ccw);
            }
        }
        const TPart* part = (leftSide ? p->leftPart : p->rightPart).get();
        if (part == nullptr)
            continue;
        const auto& t = static_cast<const TTrapez&>(*part);
        if (!outerEdge) {
            tracer.appendLine(p, t.s(), t.e());
        } else if (t.isTriangle()) {
            // A triangle adds no edge of its own, only its apex. If the apex lies beyond the
            // offset, the connector returns along the same ray: with a reach of 1 and an apex 1.4
            // away, the walk goes back 0.4 towards the point.
            tracer.moveTo(p, t.apex());
            if (radialConnectors && distance(t.apex(), p->pos) > reach + kRadialTol)
                tracer.lineTo(p, p->pos + normalised(t.apex() - p->pos) * reach);
        } else {
            // Here the connector runs the other way: first to the offset distance on the ray
            // through the far corner, then out to that corner, before the far edge is followed.
            if (radialConnectors && distance(t.sFar(), p->pos) > reach + kRadialTol) {
                tracer.moveTo(p, p->pos + normalised(t.sFar() - p->pos) * reach);
                tracer.lineTo(p, t.sFar());
            }
            tracer.appendLine(p, t.sFar(), t.eFar());
        }
    }
    if (m_closed && !list.empty()) {
        BandPiece& first = list.front();
        BandPiece& last = list.back();
        // Closes the ring. A wide gap gets its own line, credited to the last point; a tiny one is
        // closed by moving an end of a piece that is a line. Two pieces that are both not lines
        // stay untouched.
        if ((first.kind == BandPiece::Line || last.kind == BandPiece::Line) && last.end != first.start) {
            if (distanceSq(last.end, first.start) >= kJoinSq)
                list.push_back(BandPiece::makeLine(m_points.last(), last.end, first.start));
            else if (first.kind == BandPiece::Line)
                first.start = last.end;
            else
                last.end = first.start;
        }
    }
    if (list.empty()) {
        // Every part on this side ends in an apex: the boundary shrinks to one point.
        ApxPoint* p0 = m_points.first();
        Vec2 at = p0->pos;
        if (const TPart* part = (leftSide ? p0->leftPart : p0->rightPart).get())
            at = static_cast<const TTrapez&>(*part).sFar();
        list.push_back(BandPiece::makePoint(p0, at));
    }
}

void ApxCurve::polygonizeArcs() {
    const double deviation = kArcDeviation * (m_dl - m_dr);
    for (const bool upper : {true, false}) {
        BandList& list = upper ? m_upper : m_lower;
        // The polygon has to stay on the band's side of the arc. With m_dl above 0 the band lies
        // towards the arc's centre, so chords serve; with m_dl below 0 it lies beyond the arc, so
        // the polygon goes round the outside. The lower boundary mirrors this.
        const bool outside = upper ? m_dl < 0.0 : m_dr > 0.0;
        for (BandPiece& piece : list) {
            // Pieces are overwritten in place, none added or removed, so the boundary positions
            // stored in band nodes still refer to the same pieces. buildNodes must have run
            // before, as it searches for pieces of kind Arc.
            if (piece.kind == BandPiece::Arc)
                piece = polygonOf(piece, outside, deviation);
        }
    }
}

} // namespace apx
