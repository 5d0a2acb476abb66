/*
 * Holds a polyline as a linked ring of points around an end marker and builds the tolerance band
 * beside it. The intended order is to remove degenerate points, compute directions and vertex
 * types, build the band parts, and then clip neighbours where a part has shrunk to a triangle.
 * Parts hang on the points: a vertex part at the point itself, and left and right parts for the
 * segment that leaves it. Closed and open curves share the same loops, with neighbour lookup
 * hiding the difference.
 */
#include "offset/apx/ApxCurve.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxElem.h"
#include "offset/apx/TDisc.h"
#include "offset/apx/TPart.h"
#include "offset/apx/TRing.h"
#include "offset/apx/TTrapez.h"

#include <cmath>

namespace apx {
namespace {

constexpr char kCurveTPartsModule[] = "curve_tparts";
constexpr double kStraightSin = 0.03490658503988659; // 2 degrees in radians, as a sine bound

} // namespace

ApxCurve::ApxCurve(bool closed)
    : m_points(closed ? ApxPoint::ClosedEnd : ApxPoint::OpenEnd), m_closed(closed) {}

// Starts as an open curve and closes it only with three or more points, by changing the marker on
// the list's end node.
ApxCurve::ApxCurve(const ApxElemList& elems, bool closed) : ApxCurve(false) {
    for (const auto& e : elems)
        m_points.append(e->startNode().pos);
    if (closed && m_points.size() > 2) {
        m_closed = true;
        m_points.end()->endMarker = ApxPoint::ClosedEnd;
    }
}

// Frees in the order parts, boundaries, nodes, elements, points: nodes and pieces refer to points.
ApxCurve::~ApxCurve() {
    freeParts();
    m_upper.clear();
    m_lower.clear();
    m_anodes.reset();
    m_elems.reset();
    m_points.clear();
}

// Copies positions, distances and the average segment length, but not directions, vertex types or
// parts. Run computeDirections on the copy before building its parts.
std::unique_ptr<ApxCurve> ApxCurve::copyOf(const ApxCurve& other) {
    auto c = std::make_unique<ApxCurve>(other.m_closed);
    for (const ApxPoint* p = other.m_points.first(); !p->isEnd(); p = p->next)
        c->m_points.append(p->pos);
    c->m_dl = other.m_dl;
    c->m_dr = other.m_dr;
    c->m_avgSegment = other.m_avgSegment;
    return c;
}

void ApxCurve::freeParts() {
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        p->vertexPart.reset();
        p->leftPart.reset();
        p->rightPart.reset();
    }
}

// On a closed curve this steps over the end marker to the first point. On an open one it returns
// the marker itself, so callers must test isEnd().
ApxPoint* ApxCurve::nextOf(ApxPoint* p) const {
    ApxPoint* n = p->next;
    if (n->isEnd() && m_closed)
        n = n->next;
    return n;
}

ApxPoint* ApxCurve::prevOf(ApxPoint* p) const {
    ApxPoint* n = p->prev;
    if (n->isEnd() && m_closed)
        n = n->prev;
    return n;
}

bool ApxCurve::hasEnoughPoints() const {
    return m_points.size() >= (m_closed ? 3u : 2u);
}

// The length test comes first because both lengths are divisors. From (0,0) through (1,0), going
// on to (2,1) gives a sine of 0.707 and a left turn; going back to (0,0.01) gives about 0.01 with
// a negative dot product, hence a reversal.
int ApxCurve::classifyVertex(const Vec2& p, const Vec2& q, const Vec2& r) {
    const Vec2 e = q - p;
    const Vec2 f = r - q;
    const double le = e.length();
    const double lf = f.length();
    if (le < kDegenerateLength || lf < kDegenerateLength)
        return ApxPoint::Degenerate;
    const double cr = cross(e / le, f / lf);
    if (std::fabs(cr) < kStraightSin)
        return dot(e, f) > 0.0 ? ApxPoint::Straight : ApxPoint::Reversal;
    return cr > 0.0 ? ApxPoint::LeftTurn : ApxPoint::RightTurn;
}

void ApxCurve::removeDegeneratePoints() {
    const std::size_t minimum = m_closed ? 3 : 2;
    // An erased point changes the turns at its neighbours, so passes repeat until one removes
    // nothing or the minimum is reached.
    bool changed = true;
    while (changed && m_points.size() > minimum) {
        changed = false;
        ApxPoint* p = m_points.first();
        while (!p->isEnd() && m_points.size() > minimum) {
            // The ends of an open curve lack a neighbour to classify with, and counting them as
            // straight keeps them in place.
            const bool openEnd = !m_closed && (p == m_points.first() || p == m_points.last());
            const int type =
                openEnd ? ApxPoint::Straight : classifyVertex(prevOf(p)->pos, p->pos, nextOf(p)->pos);
            if (type != ApxPoint::Degenerate && type != ApxPoint::Reversal) {
                p = p->next;
                continue;
            }
            // The predecessor's turn changes with its successor: look at it again.
            ApxPoint* before = p->prev;
            m_points.erase(p);
            changed = true;
            // If the first point was erased, its predecessor is the end marker, so the scan
            // resumes at the new first point.
            p = before->isEnd() ? m_points.first() : before;
        }
    }
}

void ApxCurve::computeDirections() {
    double total = 0.0;
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        ApxPoint* prev = prevOf(p);
        ApxPoint* next = nextOf(p);
        const bool hasPrev = !prev->isEnd();
        const bool hasNext = !next->isEnd();
        // A segment is counted at its starting point, which on a closed curve includes the one
        // back to the first point.
        if (hasNext)
            total += distance(p->pos, next->pos);
        if (hasPrev && hasNext) {
            // Adding unit vectors gives the bisector whatever the segment lengths: arriving along
            // (10,0) and leaving along (0,1) gives (0.707, 0.707).
            p->dir = normalised(normalised(p->pos - prev->pos) + normalised(next->pos - p->pos));
            p->vertexType = classifyVertex(prev->pos, p->pos, next->pos);
        } else {
            p->dir = hasNext ? normalised(next->pos - p->pos)
                             : (hasPrev ? normalised(p->pos - prev->pos) : Vec2{});
            p->vertexType = ApxPoint::Straight;
        }
    }
    const std::size_t n = m_points.size();
    // Matches the segments summed above: four points make four segments when closed and three when
    // open.
    const std::size_t segments = m_closed ? n : (n > 0 ? n - 1 : 0);
    m_avgSegment = segments > 0 ? total / static_cast<double>(segments) : 0.0;
}

// Needs the vertex types from computeDirections. A wrong order of the two distances throws, while
// an unsound trapezoid only makes the result false and the remaining parts are still built.
bool ApxCurve::buildToleranceParts() {
    apxAssert(m_dr < m_dl, "m_dr < m_dl", kCurveTPartsModule);
    // True when the curve lies inside the band or on its edge, for example with distances 1 and
    // -0.5. The two sides are then built separately, and a side at distance 0 gets no part.
    const bool contains = m_dl >= 0.0 && m_dr <= 0.0;
    bool ok = true;
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        p->vertexPart.reset();
        p->leftPart.reset();
        p->rightPart.reset();
        ApxPoint* next = nextOf(p);
        if (next->isEnd())
            continue; // the last point of an open curve
        ApxPoint* prev = prevOf(p);
        const Vec2 f = normalised(next->pos - p->pos);
        // The first point of an open curve has no incoming segment, so the outgoing direction
        // stands in and both normals agree.
        const Vec2 e = prev->isEnd() ? f : normalised(p->pos - prev->pos);
        const Vec2 nIn = perp(e);
        const Vec2 nOut = perp(f);
        const int type = p->vertexType;
        if (contains) {
            // A left turn opens a wedge between the segment parts on its right, and a right turn
            // does so on its left; the disc fills that wedge.
            if (type == ApxPoint::LeftTurn && m_dr < 0.0)
                p->vertexPart = std::make_unique<TDisc>(p, nIn, nOut, m_dr);
            else if (type == ApxPoint::RightTurn && m_dl > 0.0)
                p->vertexPart = std::make_unique<TDisc>(p, nIn, nOut, m_dl);
            if (m_dl != 0.0)
                p->leftPart = std::make_unique<TTrapez>(p, next, m_dl);
            if (m_dr != 0.0)
                p->rightPart = std::make_unique<TTrapez>(p, next, m_dr);
            continue;
        }
        // Here the whole band lies on one side, so only turns away from that side open a wedge.
        // With distances -1 and -2 a left turn gets a ring and a right turn gets nothing.
        if ((type == ApxPoint::LeftTurn && m_dl < 0.0) || (type == ApxPoint::RightTurn && m_dl > 0.0))
            p->vertexPart = std::make_unique<TRing>(p, nIn, nOut, m_dl, m_dr);
        auto trapez = std::make_unique<TTrapez>(p, next, m_dl, m_dr);
        ok = ok && trapez->isSound();
        (m_dl > 0.0 ? p->leftPart : p->rightPart) = std::move(trapez);
    }
    return ok;
}

// Must follow buildToleranceParts, since it cuts the parts stored there. A triangle ends at its
// apex, so the parts next to it on the same side are clipped to that point.
void ApxCurve::clipAtTriangles() {
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        for (const bool left : {true, false}) {
            auto& part = left ? p->leftPart : p->rightPart;
            if (!part || part->kind() != TPart::Triangle)
                continue;
            // The cast relies on the kind test above, which lets only triangles through.
            const Vec2 apex = static_cast<const TTrapez&>(*part).apex();
            // Same-side turns continue the side's segment parts; opposite turns have a vertex part.
            const int opposite = left ? ApxPoint::RightTurn : ApxPoint::LeftTurn;
            auto sidePart = [left](ApxPoint* pt) -> TPart* {
                return (left ? pt->leftPart : pt->rightPart).get();
            };
            ApxPoint* prev = prevOf(p);
            // At an opposite turn the neighbour is the wedge at this vertex; otherwise it is the
            // previous segment's part on the same side. That part is clipped with index 1, unlike
            // the following one, which gets 0.
            if (p->vertexType == opposite) {
                if (p->vertexPart)
                    p->vertexPart->clipTo(apex, 0);
            } else if (!prev->isEnd() && sidePart(prev) != nullptr) {
                sidePart(prev)->clipTo(apex, 1);
            }
            ApxPoint* q = nextOf(p);
            if (q->isEnd())
                continue;
            // The same choice at the segment's far vertex, where the neighbour is that vertex's
            // wedge or the part of the next segment.
            if (q->vertexType == opposite) {
                if (q->vertexPart)
                    q->vertexPart->clipTo(apex, 0);
            } else if (sidePart(q) != nullptr) {
                sidePart(q)->clipTo(apex, 0);
            }
        }
    }
}

} // namespace apx
