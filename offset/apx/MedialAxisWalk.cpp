/*
 * Feeds input curves to a Voronoi kernel and walks the resulting diagram: offsetWalk marks nodes
 * closer to a curve than an offset distance, and buildMiddleLine follows the edges separating the
 * two sides, collecting a ring of nodes and the boundary pieces beside it. The walks carry an edge
 * together with the node just reached and find the next edge by turning around that node. Since
 * paths in the diagram can close on themselves or run off to infinity, loops are bounded by the
 * edge count or by sets of visited nodes and edges.
 */
#include "offset/apx/MedialAxisWalk.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxCurve.h"
#include "offset/zdVoronoiKernel.h"

#include <cmath>
#include <iterator>
#include <unordered_set>

namespace apx {

namespace {

constexpr const char* kMedialAxisWalkModule = "curve_voronoi";

} // namespace

struct MedialAxisWalk::CollectState {
    std::unordered_set<int> visited; // same-side edges already followed on this side
};

void MedialAxisWalk::addCurveSites(zdVoronoiKernel& kernel, ApxCurve& curve, int k) {
    // The same id goes into the curve and its sites, because the walks recognise a curve's own
    // sites by comparing the two. An empty curve gets its id but adds no sites.
    curve.m_curveId = k;
    const zdSiteData data{0, k, -1};
    const ApxPointList& pts = curve.points();
    if (pts.empty())
        return;
    const ApxPoint* p = pts.first();
    const int first = kernel.AddPoint(p->pos.x, p->pos.y, data);
    // A curve of one point leaves last equal to first, and so gets no closing segment even when it
    // is closed.
    int last = first;
    for (p = p->next; p != pts.end(); p = p->next)
        last = kernel.AddSegmentTo(p->pos.x, p->pos.y, data);
    // The chain calls already stamp every new point, so the segments' end points carry the same data.
    if (curve.m_closed && last != first)
        kernel.AddClosingSegment(last, first, data);
}

bool MedialAxisWalk::siteSide(const VSite& s) const {
    if (s.getType() == VSite::PNT) {
        apxAssert(m_kernel.InPointsList(s.getIdx()), "InPntsList((int)s)", kMedialAxisWalkModule);
        return m_kernel.Points()[s.getIdx()].data.side != 0;
    }
    if (s.getType() == VSite::SEG) {
        apxAssert(m_kernel.InSegmentsList(s.getIdx()), "InSegsList((int)s)", kMedialAxisWalkModule);
        return m_kernel.Segments()[s.getIdx()].data.side != 0;
    }
    return false;
}

double MedialAxisWalk::radius(int n) const {
    return m_kernel.RadiusToWorld(nodeOf(n).getRadius());
}

// The range check has to come before the edge is indexed. An edge that passes has a site on both
// sides, which separates relies on.
bool MedialAxisWalk::usableEdge(int e) const {
    if (!m_kernel.InEdgesList(e))
        return false;
    const ::VEdge& r = m_kernel.Edges()[e];
    return !r.deleted && r.left >= 0 && r.right >= 0;
}

bool MedialAxisWalk::separates(int e) const {
    const VEdge edge = edgeOf(e);
    return siteSide(edge.getLeftSite()) != siteSide(edge.getRightSite());
}

// Lists the other edges at n in turning order, without e. The turn ends on coming back to e or at
// a gap, where the next index is negative; the size limit stops a ring that never returns to e.
std::vector<int> MedialAxisWalk::around(int e, int n, bool anticlockwise) const {
    std::vector<int> out;
    const size_t limit = m_kernel.Edges().size();
    int f = e;
    while (out.size() <= limit) {
        f = anticlockwise ? edgeOf(f).getNextEdge(nodeOf(n)) : getPrevEdge(f, n);
        if (f < 0 || f == e)
            break;
        out.push_back(f);
    }
    return out;
}

std::vector<int> MedialAxisWalk::allAround(int e, int n) const {
    if (e < 0)
        return {};
    std::vector<int> out{e};
    const std::vector<int> rest = around(e, n, true);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

int MedialAxisWalk::nextSeparatingEdge(int e, int n) const {
    for (int f : around(e, n, true))
        if (usableEdge(f) && separates(f))
            return f;
    // With no other separating edge the answer is e itself, so callers must be ready to be sent
    // back the way they came.
    return e;
}

std::pair<int, int> MedialAxisWalk::skipDegenerateEdges(int e, int n) const {
    e = nextSeparatingEdge(e, n);
    for (size_t steps = 0; steps <= m_kernel.Edges().size(); ++steps) {
        const VEdge edge = edgeOf(e);
        // An edge this short is crossed to its far node and the search goes on from there. The
        // node returned is the one e was chosen at, not e's far end.
        if (distanceSq(edge.getStartNode().getPoint(), edge.getEndNode().getPoint()) >= kDegenerateEdgeSq)
            break;
        n = otherNode(e, n);
        e = nextSeparatingEdge(e, n);
    }
    return {e, n};
}

std::pair<int, int> MedialAxisWalk::endPointEdge(const VSite& s, bool useStart, bool side) const {
    const VSite d = useStart ? s.start() : s.end();
    const int e0 = s.getEdge();
    if (e0 < 0 || d.isNone())
        return {-1, -1};
    // The four combinations of end and side reduce to one turning direction around the cell of s.
    const bool clockwise = useStart == side;
    const bool isLeft = edgeOf(e0).getLeftSite() == s;
    auto step = [&](int e, int n, bool cw) {
        return cw ? getPrevEdge(e, n) : edgeOf(e).getNextEdge(nodeOf(n));
    };
    auto onD = [&](int n) { return nodeOf(n).getPointSite() == d.getIdx(); };
    // Around the cell in the given turning direction, checking each node as it is reached.
    int e = e0;
    // Moving to the end node with the cell on the left, the cell's next edge is the clockwise one
    // at that node. Having the cell on the right, or turning the other way, reverses which node
    // comes first.
    int n = isLeft == clockwise ? edgeOf(e0).getEndNode().getIdx() : edgeOf(e0).getStartNode().getIdx();
    for (size_t steps = 0; steps <= m_kernel.Edges().size(); ++steps) {
        // Several nodes can lie on d, joined by edges of no extent. Requiring the other end to be
        // off d picks the edge that really arrives there.
        if (onD(n) && !onD(otherNode(e, n)))
            return {e, n};
        e = step(e, n, clockwise);
        if (e < 0)
            break;
        n = otherNode(e, n);
    }
    if (e >= 0)
        return {-1, -1};
    // The cell is unbounded (the kernel has no bounding points) and the walk ran off to a far end: go
    // round the other way, and at d answer the edge the first direction would have arrived over.
    e = e0;
    n = isLeft == clockwise ? edgeOf(e0).getStartNode().getIdx() : edgeOf(e0).getEndNode().getIdx();
    for (size_t steps = 0; steps <= m_kernel.Edges().size(); ++steps) {
        if (onD(n)) {
            const int y = step(e, n, !clockwise);
            if (y >= 0 && !onD(otherNode(y, n)))
                return {y, n};
            return {-1, -1};
        }
        e = step(e, n, !clockwise);
        if (e < 0)
            return {-1, -1};
        n = otherNode(e, n);
    }
    return {-1, -1};
}

// Searches the diagram outward from e for an edge with the curve on exactly one side, and answers
// -1 when the reachable part has none.
int MedialAxisWalk::firstForeignEdge(int e, int n, int curveId) const {
    auto foreign = [&](int f) {
        const VEdge edge = edgeOf(f);
        const bool l = edge.getLeftSite().getCurveID() == curveId;
        const bool r = edge.getRightSite().getCurveID() == curveId;
        return l != r;
    };
    // Depth first over (edge, node) frames; each node is entered once.
    struct Frame {
        int edge;
        int node;
        std::vector<int> next;
        size_t at = 0;
    };
    std::vector<char> visited(m_kernel.Nodes().size(), 0);
    std::vector<Frame> stack;
    auto enter = [&](int f, int m) -> int {
        // The edge is tested before its far node, so an edge leading to a node already visited can
        // still be the answer.
        if (foreign(f))
            return f;
        const int o = otherNode(f, m);
        if (o < 0 || visited[o])
            return -1;
        visited[o] = 1;
        stack.push_back({f, o, around(f, o, true)});
        return -1;
    };
    visited[n] = 1;
    if (const int found = enter(e, n); found >= 0)
        return found;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.at == top.next.size()) {
            stack.pop_back();
            continue;
        }
        // The edge and node are copied out and the position advanced before enter is called,
        // because a push can move the stack's storage and leave top dangling.
        const int f = top.next[top.at++];
        const int m = top.node;
        // Nodes lying on an input point are not entered, which keeps the search from slipping past
        // the input there.
        if (!usableEdge(f) || onPointSite(otherNode(f, m)))
            continue;
        if (const int found = enter(f, m); found >= 0)
            return found;
    }
    return -1;
}

// Explores from n without following e there and without entering nodes on input points. n itself
// is the answer when nothing wider is found, and the strict comparison keeps the first node among
// equals.
int MedialAxisWalk::widestNode(int e, int n) const {
    std::vector<char> visited(m_kernel.Nodes().size(), 0);
    int best = n;
    std::vector<std::pair<int, int>> stack{{e, n}}; // (arriving edge, node)
    visited[n] = 1;
    while (!stack.empty()) {
        const auto [from, node] = stack.back();
        stack.pop_back();
        const std::vector<int> next = around(from, node, true);
        // Reverse, so the first neighbour is taken first.
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            const int m = otherNode(*it, node);
            if (m < 0 || visited[m] || onPointSite(m))
                continue;
            visited[m] = 1;
            stack.push_back({*it, m});
            if (radius(m) > radius(best))
                best = m;
        }
    }
    return best;
}

// False means the walk found no way out below the distance, or that its starting edge was already
// flagged. True covers the rest: nothing to walk, a node wide enough or already flagged was
// reached, or the curve had no foreign edge.
bool MedialAxisWalk::offsetWalk(ApxCurve& curve, double t, OffsetWalkLists& lists) const {
    std::vector<char>& flags = *lists.nodeFlags;
    // The flags are shared between calls; growing the vector keeps the marks set for earlier
    // curves.
    flags.resize(m_kernel.Nodes().size(), 0);
    const bool side = t > 0.0;
    const double d = std::fabs(t);
    const VSite last(&m_kernel, curve.m_lastSiteIdx, VSite::SEG);
    if (last.isNone())
        return true;
    const auto [e0, q0] = endPointEdge(last, true, side);
    if (e0 < 0)
        return true;
    int e = firstForeignEdge(e0, q0, curve.m_curveId);
    auto ownedByCurve = [&](const VSite& s) { return s.getCurveID() == curve.m_curveId; };
    if (e >= 0) {
        if (flags[edgeOf(e).getStartNode().getIdx()])
            return false;
        int n = ownedByCurve(edgeOf(e).getLeftSite()) ? edgeOf(e).getEndNode().getIdx()
                                                      : edgeOf(e).getStartNode().getIdx();
        const int first = n;
        std::vector<int> list;
        auto mark = [&] {
            for (int node : list) {
                // Neighbouring edges share a node, so the list holds repeats; the flag lets each
                // node be recorded once.
                if (flags[node])
                    continue;
                lists.innerNodes->push_back({node, -1});
                lists.nodeElements->push_back({node, -1});
                flags[node] = 1;
            }
            return false;
        };
        std::unordered_set<int> taken;
        // Reaching a node with radius d or more means the offset has room there, and nothing is
        // marked. With d = 5 and radii 3, 4, 6 the walk stops at 6 and returns true.
        while (radius(n) < d && !flags[n]) {
            const int start = e;
            bool found = false;
            // Turning according to the side, the first edge with the curve on exactly one side
            // continues the border of the curve's own cells.
            for (int f : around(e, n, side)) {
                const VEdge edge = edgeOf(f);
                if (ownedByCurve(edge.getLeftSite()) != ownedByCurve(edge.getRightSite())) {
                    e = f;
                    found = true;
                    break;
                }
            }
            // Back where it started, or along an edge already taken: no way out on this side.
            if (!found || e == start || !taken.insert(e).second)
                return mark();
            list.push_back(edgeOf(e).getStartNode().getIdx());
            list.push_back(edgeOf(e).getEndNode().getIdx());
            n = otherNode(e, n);
            if (n == first)
                return mark();
        }
        return true;
    }
    // No edge borders another curve, so the widest node within the curve's own cells decides
    // whether the offset fits.
    const int b = widestNode(e0, otherNode(e0, q0));
    if (radius(b) >= d + kWideMargin || flags[b])
        return true;
    // Too narrow for the offset plus its margin: the region is reduced to this one node, which
    // becomes both a target point and the curve's anchor on the list's side.
    lists.innerNodes->push_back({b, -1});
    lists.nodeElements->push_back({b, -1});
    flags[b] = 1;
    const Vec2 pos = nodeOf(b).getPoint();
    lists.target->push_back({pos, curve.m_curveId});
    (lists.targetIsUpper ? curve.m_upperAnchor : curve.m_lowerAnchor) = pos;
    return true;
}

// Follows the edges on one side of the middle line, starting from e as it arrives at n, and
// appends a line piece for each new segment site met. The caller keeps last and state across
// calls, so that a site spanning several nodes is not added at each of them.
void MedialAxisWalk::collectPieces(ApxCurve& curve, int n, int e, VSite& last, int a,
                                   CollectState& state) const {
    if (!usableEdge(e))
        return;
    const VEdge edge = edgeOf(e);
    const VSite left = edge.getLeftSite();
    const VSite right = edge.getRightSite();
    for (const VSite& s : {left, right})
        if (s.getType() == VSite::PNT && zdVoronoiKernel::IsBoundingPoint(s.getIdx()))
            return;
    // Seen in the direction of travel towards n, a nonzero a takes the site on the left and zero
    // the one on the right, whichever way the edge is stored.
    const VSite s = ((edge.getEndNode().getIdx() == n) == (a != 0)) ? left : right;
    if (!(s == last)) {
        if (s.getType() != VSite::PNT) {
            // A segment seen only across a very short edge is passed over without updating last,
            // so a longer edge of the same segment can still add it.
            if (distanceSq(edge.getStartNode().getPoint(), edge.getEndNode().getPoint()) > kPieceEdgeSq) {
                BandList& list = a ? curve.m_upper : curve.m_lower;
                list.push_back(
                    BandPiece::makeLine(curve.points().first(), s.start().getPoint(), s.end().getPoint()));
                last = s;
            }
        } else {
            // A point adds no piece but does replace last, so a segment met again after it counts
            // as new.
            last = s;
        }
    }
    if (onPointSite(n))
        return;
    for (int f : around(e, n, a == 0)) {
        // The turn starts at the arriving edge and sweeps this side first; a separating edge is
        // where the other side begins, so the sweep must end there.
        if (!usableEdge(f) || separates(f))
            return;
        // An edge can be reached from either end; following it once per side keeps the recursion
        // finite.
        if (!state.visited.insert(f).second)
            continue;
        collectPieces(curve, otherNode(f, n), f, last, a, state);
    }
}

void MedialAxisWalk::buildMiddleLine(ApxCurve& curve) const {
    const int e0 = curve.m_startEdge;
    if (!usableEdge(e0) || !separates(e0))
        return;
    const int q0 =
        curve.m_startEdgeOrientation ? edgeOf(e0).getStartNode().getIdx() : edgeOf(e0).getEndNode().getIdx();
    auto [e, n] = skipDegenerateEdges(e0, q0);
    // The walk leaves through n and is complete when it comes back to m, the other end of the
    // first edge.
    const int m = otherNode(e, n);

    curve.m_upper.clear();
    curve.m_lower.clear();
    curve.m_anodes = std::make_unique<ApxNodeList>();
    ApxNodeList& nodes = *curve.m_anodes;
    // An index of -1 matches no real site, so the first site on each side counts as new.
    VSite lastUpper(&m_kernel, -1, VSite::PNT);
    VSite lastLower(&m_kernel, -1, VSite::PNT);
    CollectState upperState, lowerState;
    auto lastOf = [](BandList& list) { return list.empty() ? list.end() : std::prev(list.end()); };
    auto failed = [&](int edge) {
        if (!usableEdge(edge) || edgeOf(edge).isDeleted())
            return true;
        const ::VEdge& r = m_kernel.Edges()[edge];
        for (auto [site, type] : {std::pair{r.left, r.leftType}, std::pair{r.right, r.rightType}})
            if (type == zdSiteType::Point && zdVoronoiKernel::IsBoundingPoint(site))
                return true;
        // A middle line that runs off to infinity is not closed around the curve.
        return r.infinite;
    };

    std::unordered_set<int> taken;
    bool ok = true;
    while (true) {
        // Pieces are collected before the node is stored, because the node keeps an iterator to
        // the newest piece on each side. List iterators stay valid as more pieces are appended.
        collectPieces(curve, n, e, lastUpper, 1, upperState);
        collectPieces(curve, n, e, lastLower, 0, lowerState);
        e = nextSeparatingEdge(e, n);
        // Taking an edge twice means the walk is circling without passing m; a node too close to
        // the input ends it as well.
        if (radius(n) < kOnInputClearance || failed(e) || !taken.insert(e).second) {
            ok = false;
            break;
        }
        nodes.push_back({nodeOf(n).getPoint(), {0.0, 0.0}, lastOf(curve.m_upper), lastOf(curve.m_lower)});
        n = otherNode(e, n);
        if (n == m)
            break;
    }
    if (!ok) {
        // A null node list is the sign of failure. The pieces collected up to this point stay in
        // the two boundary lists.
        curve.m_anodes.reset();
        return;
    }
    collectPieces(curve, m, e, lastUpper, 1, upperState);
    collectPieces(curve, m, e, lastLower, 0, lowerState);
    apxAssert(!nodes.empty(), "!m_anodes->empty()", kMedialAxisWalkModule);
    // m closes the ring but is stored first, with the first piece on each side; those are certain
    // to be known only now. The order becomes m, then the nodes in the order walked.
    nodes.push_front({nodeOf(m).getPoint(), {0.0, 0.0}, curve.m_upper.begin(), curve.m_lower.begin()});

    // Clean-up over the ring: drop coincident nodes and spikes that turn back.
    auto prevOf = [&](ApxNodeList::iterator it) {
        return it == nodes.begin() ? std::prev(nodes.end()) : std::prev(it);
    };
    auto nextOf = [&](ApxNodeList::iterator it) {
        auto n2 = std::next(it);
        return n2 == nodes.end() ? nodes.begin() : n2;
    };
    // Neighbours wrap around the ends of the list, and at least two nodes are kept so that each
    // still has a neighbour. After an erase, the next node is judged against the predecessor that
    // remains.
    for (auto it = nodes.begin(); it != nodes.end() && nodes.size() > 2;) {
        const Vec2 p = prevOf(it)->pos, q = it->pos, r = nextOf(it)->pos;
        bool drop = distanceSq(p, q) < kNodeMergeSq || distanceSq(q, r) < kNodeMergeSq;
        if (!drop) {
            const Vec2 u = normalised(q - p), w = normalised(r - q);
            // Both conditions are needed: directions (1,0) then (-1,0) give cross 0 and dot -1 and
            // are dropped, while a straight run gives dot 1 and stays.
            drop = std::fabs(cross(u, w)) < kSpikeSin && dot(u, w) < 0.0;
        }
        it = drop ? nodes.erase(it) : std::next(it);
    }
    constexpr double kEps = 1e-10;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        const Vec2 prev = prevOf(it)->pos, next = nextOf(it)->pos;
        apxAssert(distanceSq(it->pos, next) > 1.0e-16 - kEps,
                  "((Vertex)*ait).distance2(*nextA) > 1.0e-16 - EPS", kMedialAxisWalkModule);
        apxAssert(distanceSq(it->pos, prev) > 1.0e-16 - kEps,
                  "((Vertex)*ait).distance2(*prevA) > 1.0e-16 - EPS", kMedialAxisWalkModule);
        // Each neighbouring edge counts equally whatever its length: arriving along (1,0) and
        // leaving along (0,1) gives about (0.707, 0.707).
        it->dir = normalised(normalised(it->pos - prev) + normalised(next - it->pos));
    }
}

} // namespace apx
