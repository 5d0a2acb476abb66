/*
 * Decides whether two tolerance parts overlap and shrinks them until they do not. resolvePair
 * first lets parts of the same or neighbouring points pass, then treats trapezia two points apart
 * on one side specially, and leaves the rest to contain and cross. Each loop shrinks the part with
 * the larger extent and tests again. All loops of one call draw on the same shrink budget, and a
 * false result leaves the parts as far shrunk as they got.
 */
#include "offset/apx/TPartPair.h"

#include "offset/apx/ApxPoint.h"
#include "offset/apx/ApxPredicates.h"
#include "offset/apx/OverlapEntry.h"
#include "offset/apx/TDisc.h"
#include "offset/apx/TRing.h"
#include "offset/apx/TTrapez.h"

#include <utility>
#include <vector>

namespace apx {
namespace {

struct Edges {
    std::vector<std::pair<Vec2, Vec2>> segments;
    std::vector<ApxArc> arcs;
};

// Lists the closed outline of a part: straight sides as segments, curved ones as arcs, so that
// cross can treat every kind alike.
Edges edgesOf(const TPart& part) {
    Edges out;
    switch (part.kind()) {
    case TPart::Disc: {
        const auto& d = static_cast<const TDisc&>(part);
        out.segments = {{d.pointPos(), d.arcStart()}, {d.pointPos(), d.arcEnd()}};
        out.arcs = {d.arc()};
        break;
    }
    case TPart::Ring: {
        const auto& r = static_cast<const TRing&>(part);
        out.segments = {{r.innerStart(), r.outerStart()}, {r.innerEnd(), r.outerEnd()}};
        out.arcs = {r.innerArc(), r.outerArc()};
        break;
    }
    case TPart::Triangle: {
        const auto& t = static_cast<const TTrapez&>(part);
        out.segments = {{t.s(), t.e()}, {t.e(), t.apex()}, {t.apex(), t.s()}};
        break;
    }
    default: {
        const auto& t = static_cast<const TTrapez&>(part);
        out.segments = {{t.s(), t.e()}, {t.e(), t.eFar()}, {t.eFar(), t.sFar()}, {t.sFar(), t.s()}};
        break;
    }
    }
    return out;
}

// The corner that containment tests look for inside the other part.
Vec2 testCorner(const TPart& part) {
    switch (part.kind()) {
    case TPart::Disc:
        return static_cast<const TDisc&>(part).arcStart();
    case TPart::Ring:
        return static_cast<const TRing&>(part).innerStart();
    default:
        return static_cast<const TTrapez&>(part).sFar(); // the apex of a triangle
    }
}

bool isSector(const TPart& p) {
    return p.kind() == TPart::Disc || p.kind() == TPart::Ring;
}

// Discs belong to bands that contain their curve, rings to one-sided bands: never compared.
bool discAndRing(const TPart& a, const TPart& b) {
    return isSector(a) && isSector(b) && a.kind() != b.kind();
}

// The following input point; a closed curve wraps over its sentinel, an open curve's sentinel is
// its own successor.
const ApxPoint* nextPoint(const ApxPoint* p) {
    // For an open curve ending in B, the successor of B is the sentinel, and the sentinel's
    // successor is itself, so stepping twice near the end stays valid.
    if (p->endMarker == ApxPoint::OpenEnd)
        return p;
    const ApxPoint* n = p->next;
    if (n->endMarker == ApxPoint::ClosedEnd)
        n = n->next;
    return n;
}

class Shrinker {
public:
    Shrinker(TPart*& p, OverlapEntry*& ep, TPart*& r, OverlapEntry*& er)
        : m_p(p), m_ep(ep), m_r(r), m_er(er) {}

    // Shrinks the part with the larger extent (r on a tie); false when that is no longer possible.
    bool shrinkLarger() {
        // Counts over the whole resolution: 150 shrinks may run and the next request fails.
        if (++m_count > TPartPair::kMaxShrinks)
            return false;
        const bool shrinkP = m_r->extentSq(2, 0) < m_p->extentSq(2, 0);
        TPart* part = shrinkP ? m_p : m_r;
        OverlapEntry* entry = shrinkP ? m_ep : m_er;
        // Marked before shrinking, so the entry is refreshed later even if shrink reports failure.
        entry->markDirty();
        return part->shrink();
    }

private:
    // References to the caller's pointers, so a swap in resolvePair is seen here too and part and
    // entry stay matched.
    TPart*& m_p;
    OverlapEntry*& m_ep;
    TPart*& m_r;
    OverlapEntry*& m_er;
    int m_count = 0;
};

} // namespace

bool TPartPair::containsPoint(const TPart& part, const Vec2& x) {
    switch (part.kind()) {
    case TPart::Disc:
        return static_cast<const TDisc&>(part).contains(x);
    case TPart::Ring:
        return static_cast<const TRing&>(part).contains(x);
    default:
        return static_cast<const TTrapez&>(part).contains(x);
    }
}

bool TPartPair::contain(const TPart& a, const TPart& b) {
    if (discAndRing(a, b))
        return false;
    // One corner is enough for a part lying wholly inside another, and both directions are tried
    // because either may be the inner one.
    return containsPoint(b, testCorner(a)) || containsPoint(a, testCorner(b));
}

bool TPartPair::cross(const TPart& a, const TPart& b) {
    if (discAndRing(a, b))
        return false;
    const Edges ea = edgesOf(a);
    const Edges eb = edgesOf(b);
    for (const auto& [s0, s1] : ea.segments) {
        for (const auto& [t0, t1] : eb.segments) {
            if (segmentsIntersect(s0, s1, t0, t1))
                return true;
        }
        for (const ApxArc& arc : eb.arcs) {
            if (segmentCrossesArc(s0, s1, arc))
                return true;
        }
    }
    for (const ApxArc& arc : ea.arcs) {
        for (const auto& [t0, t1] : eb.segments) {
            if (segmentCrossesArc(t0, t1, arc))
                return true;
        }
        for (const ApxArc& other : eb.arcs) {
            if (arcsIntersect(arc, other))
                return true;
        }
    }
    return false;
}

bool TPartPair::resolvePair(OverlapEntry& e1, OverlapEntry& e2) {
    TPart* p = e1.part();
    TPart* r = e2.part();
    OverlapEntry* ep = &e1;
    OverlapEntry* er = &e2;
    const ApxPoint* q = p->point();
    const ApxPoint* s = r->point();
    // These parts meet at a shared point or segment end by construction, so shrinking could not
    // separate them.
    if (q == s || s == nextPoint(q) || q == nextPoint(s))
        return true;
    // 1 means r starts two points after p, 2 the reverse. In a closed curve of four points both
    // hold and 1 is taken.
    const int adj = s == nextPoint(nextPoint(q)) ? 1 : (q == nextPoint(nextPoint(s)) ? 2 : 0);
    Shrinker shrinker(p, ep, r, er);

    if (adj != 0 && p->kind() == TPart::Trapez && r->kind() == TPart::Trapez) {
        // On opposite sides of the curve, trapezia this close are accepted without a test.
        if (p->isLeftPart() != r->isLeftPart())
            return true;
        // From here on p is the earlier trapezium, which the corner and far-side tests below rely
        // on.
        if (adj == 2) {
            std::swap(p, r);
            std::swap(ep, er);
        }
        const ApxPoint* mid = nextPoint(p->point());
        const int turn = p->isLeftPart() ? ApxPoint::LeftTurn : ApxPoint::RightTurn;
        // Both ends of the segment between them turn towards the parts' side, so the two trapezia
        // lean towards each other. With other turns the general tests below decide.
        if (mid->vertexType == turn && r->point()->vertexType == turn) {
            // The sign orient gives for a point on the curve's side of a far edge: right of it for
            // a left part, left of it for a right part.
            const int out = p->isLeftPart() ? -1 : 1;
            auto overlapping = [&] {
                const auto& tp = static_cast<const TTrapez&>(*p);
                const auto& tr = static_cast<const TTrapez&>(*r);
                // They count as overlapping only while p's far start and r's far end each lie on
                // the curve's side of the other's far edge.
                return orient(tr.sFar(), tr.eFar(), tp.sFar()) == out &&
                       orient(tp.sFar(), tp.eFar(), tr.eFar()) == out;
            };
            while (overlapping()) {
                if (!shrinker.shrinkLarger())
                    return false;
            }
            return true;
        }
    }
    // Containment needs its own loop, because a part wholly inside another crosses none of its
    // edges.
    while (contain(*p, *r)) {
        if (!shrinker.shrinkLarger())
            return false;
    }
    while (cross(*p, *r)) {
        if (!shrinker.shrinkLarger())
            return false;
    }
    return true;
}

} // namespace apx
