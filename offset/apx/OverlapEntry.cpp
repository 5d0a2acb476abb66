/*
 * Wraps one tolerance part for the overlap grid, fixing its side once and caching an octagon that
 * encloses it. The constructor fills the cache straight away. Whoever changes the part afterwards
 * has to mark the entry dirty and refresh it, or the grid goes on comparing the old outline.
 */
#include "offset/apx/OverlapEntry.h"

#include "offset/apx/ApxPoint.h"
#include "offset/apx/ApxPredicates.h"
#include "offset/apx/TDisc.h"
#include "offset/apx/TRing.h"
#include "offset/apx/TTrapez.h"

namespace apx {
namespace {

int sideOf(const TPart* part) {
    const ApxPoint* pt = part->point();
    // A corner sector lies on the outer side of the turn, so a right turn puts it on the left of
    // the curve.
    if (pt->vertexPart.get() == part)
        return pt->vertexType == ApxPoint::RightTurn ? 1 : -1;
    return pt->leftPart.get() == part ? 1 : -1;
}

// The arc, its centre and the corners of a polygon of tangents around it.
void addArcHull(Octagon& o, const Vec2& centre, const Vec2& start, const Vec2& end, bool ccw) {
    o.add(centre);
    o.add(start);
    o.add(end);
    const Vec2 r = start - centre;
    const Vec2 d = ccw ? perp(r) : -perp(r);
    // h is the point of the full circle a quarter turn on from start. For centre (0,0), start
    // (1,0) and end (0,1), anticlockwise, the two tangents meet at (1,1), and that single corner
    // closes the hull.
    const Vec2 h = centre + d;
    Vec2 tangentAt = start;
    Vec2 tangentDir = d;
    const int beyond = orient(centre, h, end);
    if (beyond == (ccw ? 1 : -1)) {
        // More than a quarter turn: go round the corner of the square first.
        o.add(start + d);
        o.add(h);
        tangentAt = h;
        tangentDir = centre - start;
    }
    const ApxSolve2 hit = intersectLines(tangentAt, tangentDir, end, perp(end - centre));
    if (hit.status == 1)
        o.add(hit.x);
}

} // namespace

OverlapEntry::OverlapEntry(TPart* part) : m_part(part), m_side(sideOf(part)) {
    refresh();
}

void OverlapEntry::refresh() {
    if (!m_dirty)
        return;
    // Adding points never narrows an octagon, so a shrunk part needs a new one.
    m_octagon = Octagon();
    switch (m_part->kind()) {
    case TPart::Disc: {
        const auto& d = static_cast<const TDisc&>(*m_part);
        addArcHull(m_octagon, d.pointPos(), d.arcStart(), d.arcEnd(), d.ccw());
        break;
    }
    case TPart::Ring: {
        const auto& r = static_cast<const TRing&>(*m_part);
        addArcHull(m_octagon, r.pointPos(), r.outerStart(), r.outerEnd(), r.ccw());
        m_octagon.add(r.innerStart());
        m_octagon.add(r.innerEnd());
        break;
    }
    case TPart::Triangle: {
        const auto& t = static_cast<const TTrapez&>(*m_part);
        m_octagon.add(t.s());
        m_octagon.add(t.e());
        m_octagon.add(t.apex());
        break;
    }
    default: {
        const auto& t = static_cast<const TTrapez&>(*m_part);
        m_octagon.add(t.s());
        m_octagon.add(t.e());
        m_octagon.add(t.eFar());
        m_octagon.add(t.sFar());
        break;
    }
    }
    m_dirty = false;
}

} // namespace apx
