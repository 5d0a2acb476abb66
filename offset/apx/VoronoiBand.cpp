/*
 * Turns a set of curves into the two boundaries of a band and then into middle lines. build() runs
 * the stages in a fixed order: a first diagram of the curves, boundary pieces cut from it at the
 * offsets m_dl and m_dr, then a second diagram of those pieces, in which edges between opposite
 * sides start the middle lines. m_kernel holds the two diagrams one after the other, so node and
 * edge indices of the first mean nothing in the second. The flags and node lists are scratch state
 * of one offset pass.
 */
#include "offset/apx/VoronoiBand.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxPredicates.h"
#include "offset/zdVoronoiFatal.h"

#include <cmath>
#include <iterator>
#include <new>
#include <numbers>

namespace apx {

namespace {

constexpr const char* kVoronoiBandModule = "aobject_voronoi";
constexpr double kArcPolygonDeviation = 0.01; // polygon deviation from an arc, fraction of the band width
constexpr double kSameEndsSq = 1e-24;

// Crossing of the segment p -> q with the circle of radius r around c.
Vec2 circleCrossing(const Vec2& p, const Vec2& q, const Vec2& c, double r) {
    const Vec2 d = q - p;
    // With c on the line no quadratic is needed: the crossing lies r from c towards the farther
    // end.
    if (orient(p, q, c, kOrientTol) == 0) {
        const Vec2& far = distanceSq(p, c) > distanceSq(q, c) ? p : q;
        return c + normalised(far - c) * r;
    }
    const double a = d.lengthSq();
    const double e = dot(c - p, d);
    const double x = cross(c - p, d);
    // Solves |p + u * d - c| = r. For p = (-5, 3), q = (0, 3), c = (0, 0) and r = 5 it has a = 25,
    // e = 25, x = 15, b = 20 and u = 0.2, the point (-4, 3). The clamp keeps rounding from making
    // the root's argument negative.
    const double b = std::sqrt(std::max(0.0, a * r * r - x * x));
    double u = (e - b) / a;
    if (u < 0.0 || u > 1.0)
        u = (e + b) / a;
    return p + d * u;
}

} // namespace

// m_lastUpper is set from m_pieces.end(), so m_pieces has to be declared before it in the class.
VoronoiBand::VoronoiBand(std::vector<ApxCurve*> curves, double dl, double dr, bool fill)
    : m_curves(std::move(curves)), m_dl(dl), m_dr(dr), m_fill(fill), m_lastUpper(m_pieces.end()) {}

// Leaves m_pieces and m_failure alone. m_elements points into the curves of m_offsets, so the two
// have to be emptied together.
void VoronoiBand::release() {
    m_kernel.Release();
    m_offsets.Release();
    m_elements.clear();
    m_elementCurve.clear();
    m_elementIndex.clear();
    m_edgeFlags.clear();
    m_nodeFlags.clear();
    m_innerNodes.clear();
    m_nodeElements.clear();
    m_edgeNumbers.clear();
    m_numbered.clear();
    m_upperPoints.clear();
    m_lowerPoints.clear();
}

bool VoronoiBand::build() {
    m_failure.clear();
    try {
        // Also rejects offsets given in the wrong order, where the difference is negative.
        if (m_dl - m_dr < kMinBandWidth) {
            m_failure = "band too narrow";
            return false;
        }
        m_kernel.Release();
        computeVoronoi();
        if (!m_kernel.IsUpToDate()) {
            m_failure = "no first diagram";
            release();
            return false;
        }
        if (!buildPieces()) {
            m_failure = "no boundary pieces";
            release();
            return false;
        }
        if (!computeMiddleLines()) {
            m_failure = "no second diagram";
            release();
            return false;
        }
        return true;
    } catch (const zdVoronoiFatal& e) {
        release();
        m_failure = e.what();
    } catch (const ApxAssertionError& e) {
        release();
        m_failure = e.what();
    } catch (const std::bad_alloc&) {
        release();
        m_failure = "out of memory";
    }
    return false;
}

void VoronoiBand::computeVoronoi() {
    m_kernel.ResetInput();
    m_kernel.SetEpsilon(kFirstEpsilon);
    // Curve numbers start at 1, which leaves lower values free to mean no curve; m_curves is
    // indexed with the number less 1.
    for (size_t k = 0; k < m_curves.size(); ++k)
        MedialAxisWalk::addCurveSites(m_kernel, *m_curves[k], static_cast<int>(k) + 1);
    if (m_kernel.ComputeVD())
        m_kernel.SplitBisectorsAtApex();
}

Vec2 VoronoiBand::nodePos(int n) const {
    return VNode(&m_kernel, n).getPoint();
}

double VoronoiBand::radius(int n) const {
    return m_kernel.RadiusToWorld(VNode(&m_kernel, n).getRadius());
}

int VoronoiBand::elementEdge(int element) const {
    return element >= 0 && element < static_cast<int>(m_elements.size()) ? m_elements[element]->edge : -1;
}

Vec2 VoronoiBand::elementStart(int element) const {
    // Unlike elementEdge this has no range check, so callers test the element or its edge first.
    const zdOffsetElement& el = *m_elements[element];
    const gePoint2 w = m_kernel.KernelToWorld(el.x, el.y);
    return {w.x, w.y};
}

void VoronoiBand::addLine(const Vec2& a, const Vec2& b, int c1, int c2) {
    VoronoiBandPiece piece;
    piece.start = a;
    piece.end = b;
    piece.curve1 = c1;
    piece.curve2 = c2;
    m_pieces.push_back(piece);
}

void VoronoiBand::addEdgePiece(int edge) {
    const VEdge e(&m_kernel, edge);
    // The piece is the straight chord between the nodes, even where the bisector is curved.
    addLine(e.getStartNode().getPoint(), e.getEndNode().getPoint(), e.getLeftSite().getCurveID(),
            e.getRightSite().getCurveID());
}

void VoronoiBand::flagNode(int node) {
    if (m_nodeFlags[node])
        return;
    m_nodeFlags[node] = 1;
    // -1 records that a walk reached the node and no offset element belongs to it.
    m_nodeElements.push_back({node, -1});
}

bool VoronoiBand::buildPieces() {
    m_pieces.clear();
    m_lastUpper = m_pieces.end();
    m_upperPoints.clear();
    m_lowerPoints.clear();
    // The upper side must come first: m_lastUpper marks where it ends, and computeMiddleLines
    // tells the sides apart by that position alone.
    for (int side = 0; side < 2; ++side) {
        const double t = side == 0 ? m_dl : m_dr;
        m_t = t;
        if (t == 0.0) {
            // The input polygons themselves.
            for (int i = 0; i < static_cast<int>(m_kernel.Segments().size()); ++i) {
                const VSite s(&m_kernel, i, VSite::SEG);
                addLine(s.start().getPoint(), s.end().getPoint(), s.getCurveID(), -1);
            }
        } else if (!piecesAtOffset(t)) {
            return false;
        }
        if (side == 0)
            m_lastUpper = m_pieces.empty() ? m_pieces.end() : std::prev(m_pieces.end());
    }
    // The counts are taken before Release, which itself waits until both sides have used the first
    // diagram.
    m_segmentSites = static_cast<int>(m_kernel.Segments().size());
    m_pointSites = static_cast<int>(m_kernel.Points().size());
    m_kernel.Release();
    return true;
}

bool VoronoiBand::piecesAtOffset(double t) {
    const bool upper = t == m_dl;
    m_t = t;
    const double d = std::fabs(t);
    m_offsets.Compute(m_kernel, d * m_kernel.GetScale(), t > 0.0);
    m_edgeFlags.assign(m_kernel.Edges().size(), 0);
    m_nodeFlags.assign(m_kernel.Nodes().size(), 0);
    m_innerNodes.clear();
    m_nodeElements.clear();
    m_elements.clear();
    m_elementCurve.clear();
    m_elementIndex.clear();
    for (size_t c = 0; c < m_offsets.Curves().size(); ++c)
        for (size_t i = 0; i < m_offsets.Curves()[c].size(); ++i) {
            m_elements.push_back(&m_offsets.Curves()[c][i]);
            m_elementCurve.push_back(static_cast<int>(c));
            m_elementIndex.push_back(static_cast<int>(i));
        }

    int base = 0;
    for (const zdVoronoiOffsetCurves::Curve& curve : m_offsets.Curves()) {
        const int count = static_cast<int>(curve.size());
        for (int i = 0; i < count; ++i) {
            // g numbers the elements through all curves, and neighbours wrap within their own
            // curve: with curves of 2 and 3 elements, the last one has base = 2, i = 2, g = 4,
            // next = 2 and prev = 3.
            const int g = base + i;
            const int next = base + (i + 1) % count;
            const int prev = base + (i + count - 1) % count;
            const zdOffsetElement& el = curve[i];
            const Vec2 p = elementStart(g);
            const Vec2 q = elementStart(next);
            const VEdge edge(&m_kernel, el.edge);
            const int a = edge.getStartNode().getIdx(), b = edge.getEndNode().getIdx();
            // The offset curve crosses this edge, so the end with the larger clearance lies beyond
            // the offset and the other within it. The flag on the wider node makes later walks
            // stop there.
            const bool bWider = VNode(&m_kernel, b).getRadius() > VNode(&m_kernel, a).getRadius();
            m_nodeFlags[bWider ? b : a] = 1;
            const int inner = bWider ? a : b;
            const int onPoint = VNode(&m_kernel, inner).getPointSite();
            if (onPoint < 0) {
                m_innerNodes.push_back({inner, g});
                m_nodeElements.push_back({inner, g});
            } else if (m_fill && el.siteType != zdSiteType::Point &&
                       m_elements[prev]->siteType != zdSiteType::Point) {
                const VSite s(&m_kernel, onPoint, VSite::PNT);
                const Vec2 sp = s.getPoint();
                // Joins the corner tip to the circle of radius d around the input point: with sp =
                // (0, 0), p = (1, 1) and d = 1 the line ends near (0.707, 0.707).
                addLine(p, sp + normalised(p - sp) * d, s.getCurveID(), -1);
            }
            VoronoiBandPiece piece;
            piece.start = p;
            piece.end = q;
            if (el.siteType == zdSiteType::Point) {
                const VSite s(&m_kernel, el.site, VSite::PNT);
                apxAssert(s.getCurveID() > 0, "VSite(offelem->site, PNT).getCurveID() > 0",
                          kVoronoiBandModule);
                piece.curve1 = s.getCurveID();
                if (distanceSq(p, q) > kArcChord * kArcChord) {
                    piece.kind = VoronoiBandPiece::Arc;
                    piece.centre = s.getPoint();
                    piece.ccw = false;
                }
            } else {
                const VSite s(&m_kernel, el.site, VSite::SEG);
                apxAssert(s.getCurveID() > 0, "VSite(offelem->site, SEG).getCurveID() > 0",
                          kVoronoiBandModule);
                piece.curve1 = s.getCurveID();
            }
            m_pieces.push_back(piece);
        }
        base += count;
    }

    for (int i = 0; i < static_cast<int>(m_kernel.Segments().size()); ++i) {
        const VSite s(&m_kernel, i, VSite::SEG);
        apxAssert(s.getCurveID() - 1 > -1, "s.getCurveID() - 1 > -1", kVoronoiBandModule);
        if (s.getCurveID() <= static_cast<int>(m_curves.size())) {
            // Later segments overwrite earlier ones, so a curve keeps its highest segment index.
            m_curves[s.getCurveID() - 1]->m_lastSiteIdx = i;
            m_curves[s.getCurveID() - 1]->m_lastSiteType = VSite::SEG;
        }
    }

    const MedialAxisWalk walk(m_kernel);
    OffsetWalkLists lists{&m_nodeFlags, &m_innerNodes, &m_nodeElements,
                          upper ? &m_upperPoints : &m_lowerPoints, upper};
    for (ApxCurve* curve : m_curves)
        walk.offsetWalk(*curve, t, lists);

    for (size_t k = 0; k < m_innerNodes.size(); ++k) {
        const auto [n, e] = m_innerNodes[k];
        const int edge = e >= 0 ? elementEdge(e) : VNode(&m_kernel, n).getEdge();
        std::vector<char> visited(m_kernel.Edges().size(), 0);
        const bool cut = walkFrom(n, -1, edge, false, visited);
        // The offset curve cuts this edge, so the piece runs from the node just to the cut and not
        // along the whole edge.
        if (cut && e >= 0 && edge >= 0 && !m_edgeFlags[edge]) {
            m_edgeFlags[edge] = 1;
            const VEdge ve(&m_kernel, edge);
            addLine(nodePos(n), elementStart(e), ve.getLeftSite().getCurveID(),
                    ve.getRightSite().getCurveID());
        }
        if (!m_nodeFlags[n]) {
            m_nodeElements.push_back({n, e});
            m_nodeFlags[n] = 1;
        }
    }

    if (m_fill) {
        // fillFrom can append to m_nodeElements through flagNode, so the size is read again on
        // each pass and the entry is copied before use.
        for (size_t k = 0; k < m_nodeElements.size(); ++k) {
            const auto [n, i] = m_nodeElements[k];
            // The numbering belongs to one start node. numberFrom has to run first, because
            // fillFrom compares m_edgeNumbers with m_numbered and uses the latter up.
            m_numbered.clear();
            m_counter = 0;
            m_edgeNumbers.assign(m_kernel.Edges().size(), -1);
            std::vector<char> visited(m_kernel.Edges().size(), 0);
            const int e = elementEdge(i);
            if (e >= 0) {
                visited[e] = 1;
                numberFrom(e, n, visited);
                fillFrom(e, n, elementStart(i));
            } else {
                const std::vector<int> edges = walk.allAround(VNode(&m_kernel, n).getEdge(), n);
                for (int f : edges) {
                    const int m = VEdge(&m_kernel, f).getOtherNode(VNode(&m_kernel, n)).getIdx();
                    if (!m_nodeFlags[m] && !visited[f]) {
                        visited[f] = 1;
                        numberFrom(f, m, visited);
                    }
                }
                for (int f : edges) {
                    const int m = VEdge(&m_kernel, f).getOtherNode(VNode(&m_kernel, n)).getIdx();
                    if (!m_nodeFlags[m])
                        fillFrom(f, m, nodePos(n));
                }
            }
        }
    }

    m_edgeFlags.clear();
    m_nodeFlags.clear();
    m_innerNodes.clear();
    m_nodeElements.clear();
    m_edgeNumbers.clear();
    m_numbered.clear();
    // These pointers lead into m_offsets and have to go before its release.
    m_elements.clear();
    m_elementCurve.clear();
    m_elementIndex.clear();
    m_offsets.Release();
    return true;
}

// Depth-first search that answers true when it reaches a flagged node or one beyond the offset,
// and false at an input point. Edges on a successful path are added as the recursion returns, so
// dead ends leave no pieces. The first call passes e0 = -1, which skips the tests for input points
// and flags at the start node.
bool VoronoiBand::walkFrom(int n, int e0, int startEdge, bool f, std::vector<char>& visited) {
    const VNode node(&m_kernel, n);
    if (e0 >= 0 && node.getPointSite() >= 0)
        return false;
    if (e0 >= 0 && m_nodeFlags[n])
        return true;
    const double d = std::fabs(m_t);
    if (radius(n) > d + kOutsideMargin)
        return true;
    const MedialAxisWalk walk(m_kernel);
    const std::vector<int> edges = e0 >= 0 ? walk.around(e0, n, true) : walk.allAround(startEdge, n);
    bool cut = false;
    for (int e : edges) {
        if (visited[e])
            continue;
        // Marking edges ends the recursion on cycles, as no edge is crossed twice.
        visited[e] = 1;
        const VEdge edge(&m_kernel, e);
        const int m = edge.getOtherNode(node).getIdx();
        if (m_nodeFlags[m] && !m_edgeFlags[e] && radius(m) < d) {
            addEdgePiece(e);
            m_edgeFlags[e] = 1;
            flagNode(edge.getStartNode().getIdx());
            flagNode(edge.getEndNode().getIdx());
            cut = true;
        } else if (walkFrom(m, e, -1, true, visited)) {
            cut = true;
        }
    }
    if (cut && f && e0 >= 0 && !m_edgeFlags[e0]) {
        addEdgePiece(e0);
        m_edgeFlags[e0] = 1;
        const VEdge edge(&m_kernel, e0);
        flagNode(edge.getStartNode().getIdx());
        flagNode(edge.getEndNode().getIdx());
    }
    return cut;
}

// Numbers an edge after the branch behind it, so it carries the count reached by the last input
// point there. With points A and B behind edge e, the edges to A and B get 1 and 2, and e gets 2.
// m_numbered keeps the points in that order, and fillFrom takes them from the back.
void VoronoiBand::numberFrom(int e, int m, std::vector<char>& visited) {
    const VNode node(&m_kernel, m);
    const int s = node.getPointSite();
    if (s < 0) {
        const MedialAxisWalk walk(m_kernel);
        for (int f : walk.around(e, m, true)) {
            const int o = VEdge(&m_kernel, f).getOtherNode(node).getIdx();
            if (m_nodeFlags[o] || visited[f])
                continue;
            visited[f] = 1;
            numberFrom(f, o, visited);
        }
        m_edgeNumbers[e] = m_counter;
        return;
    }
    if (m_numbered.empty() || m_numbered.back().first != s) {
        ++m_counter;
        m_numbered.push_back({s, m_counter});
        m_edgeNumbers[e] = m_counter;
    } else {
        // The same point met twice in succession counts once, and -1 makes fillFrom skip this
        // edge.
        m_edgeNumbers[e] = -1;
    }
}

// Extends a line from p along edge e towards node n, judged against circles of radius |m_t| around
// the numbered input points. Where both ends of the edge lie outside such a circle, the line runs
// on to n and the edges beyond are followed; otherwise it can end at a crossing.
void VoronoiBand::fillFrom(int e, int n, const Vec2& p) {
    // A number below the top entry means that the top point belongs to another branch, which still
    // needs it.
    if (m_numbered.empty() || m_edgeNumbers[e] == -1 || m_edgeNumbers[e] < m_numbered.back().second)
        return;
    const VEdge edge(&m_kernel, e);
    const VNode node(&m_kernel, n);
    const int q = edge.getOtherNode(node).getIdx();
    const Vec2 np = nodePos(n), qp = nodePos(q);
    const double rr = m_t * m_t;
    bool haveCandidate = false;
    Vec2 candidate;
    do {
        const Vec2 r = VSite(&m_kernel, m_numbered.back().first, VSite::PNT).getPoint();
        const bool nInside = distanceSq(np, r) < rr;
        const bool qInside = distanceSq(qp, r) < rr;
        if (nInside && !qInside) {
            const Vec2 x = circleCrossing(qp, np, r, std::fabs(m_t));
            // A crossing next to p would give a line of almost no length. Among the others, the
            // one nearest to np wins.
            if (distanceSq(x, p) > kCrossingGap * kCrossingGap &&
                (!haveCandidate || distanceSq(x, np) < distanceSq(candidate, np))) {
                candidate = x;
                haveCandidate = true;
            }
        } else if (!nInside && !qInside) {
            if (!m_edgeFlags[e])
                addLine(p, np, edge.getLeftSite().getCurveID(), edge.getRightSite().getCurveID());
            m_edgeFlags[e] = 1;
            // Flagging both ends before recursing keeps the recursion from turning back along this
            // edge.
            flagNode(edge.getStartNode().getIdx());
            flagNode(edge.getEndNode().getIdx());
            const MedialAxisWalk walk(m_kernel);
            for (int f : walk.allAround(node.getEdge(), n)) {
                const int m = VEdge(&m_kernel, f).getOtherNode(node).getIdx();
                if (!m_nodeFlags[m])
                    fillFrom(f, m, np);
            }
            return;
        }
        m_numbered.pop_back();
    } while (!m_numbered.empty() && m_edgeNumbers[e] >= m_numbered.back().second);
    if (haveCandidate && !m_edgeFlags[e])
        addLine(p, candidate, edge.getLeftSite().getCurveID(), edge.getRightSite().getCurveID());
}

void VoronoiBand::addSites(const VoronoiBandPiece& piece, int side) {
    const zdSiteData data{side, piece.curve1, piece.curve2};
    if (piece.kind == VoronoiBandPiece::Line) {
        m_kernel.AddFreeSegment(piece.start.x, piece.start.y, piece.end.x, piece.end.y, data);
        return;
    }
    const double dev = (m_dl - m_dr) * kArcPolygonDeviation;
    // In a one-sided band the boundary nearer to the curve gets a polygon outside its arc; other
    // arcs get chords inside. Both ways the polygon strays into the band, not out of it.
    const bool outside = (side == 1 && m_dl < 0.0) || (side == 0 && m_dr > 0.0);
    const double r = distance(piece.start, piece.centre);
    const double a0 = angleOf(piece.start - piece.centre);
    const double a1 = angleOf(piece.end - piece.centre);
    double sweep = piece.ccw ? a1 - a0 : a0 - a1;
    // Corrects the jump of angleOf at +x: clockwise from 10 to 350 degrees gives -340, which
    // becomes 20.
    if (sweep < 0.0)
        sweep += 2.0 * std::numbers::pi;
    std::vector<Vec2> inner;
    // These cases get one straight segment. With dev > r, c would fall below zero for chords
    // inside the arc, and !(r > 0.0) also catches a NaN radius.
    const bool single = (!piece.ccw && sweep > std::numbers::pi) || (!outside && dev > r) ||
                        distanceSq(piece.start, piece.end) < kSameEndsSq || !(r > 0.0);
    if (!single) {
        const double c = outside ? r / (r + dev) : (r - dev) / r;
        // 2 * acos(c) is the step angle that deviates by dev, and the count is rounded down. A
        // quarter arc with r = 1 and dev = 0.02, drawn inside, has c = 0.98, k about 3.92 and n =
        // 3, so inner points at 30 and 60 degrees from its start. If c rounds to 1, k is infinite
        // and n is 0.
        const double k = sweep / (2.0 * std::acos(c));
        const double n = std::isfinite(k) ? (k == std::floor(k) ? k - 1.0 : std::floor(k)) : 0.0;
        const double dir = piece.ccw ? 1.0 : -1.0;
        if (n > (outside ? 0.0 : 1.0) && n < 1e6) {
            const double step = sweep / n;
            const int count = static_cast<int>(n);
            if (outside) {
                // Corners of a tangent polygon sit at half steps and farther out: a quarter arc
                // with n = 1 has its corner at 45 degrees and 1.414 * r.
                const double ro = r / std::cos(step / 2.0);
                for (int i = 1; i <= count; ++i) {
                    const double a = a0 + dir * (i - 0.5) * step;
                    inner.push_back(piece.centre + Vec2{std::cos(a), std::sin(a)} * ro);
                }
            } else {
                for (int i = 1; i < count; ++i) {
                    const double a = a0 + dir * i * step;
                    inner.push_back(piece.centre + Vec2{std::cos(a), std::sin(a)} * r);
                }
            }
        }
    }
    // The point opens a chain that the segments continue, so the order matters.
    m_kernel.AddPoint(piece.start.x, piece.start.y, data);
    for (const Vec2& v : inner)
        m_kernel.AddSegmentTo(v.x, v.y, data);
    m_kernel.AddSegmentTo(piece.end.x, piece.end.y, data);
}

bool VoronoiBand::computeMiddleLines() {
    if (m_pieces.empty())
        return true;
    m_kernel.ResetInput();
    m_kernel.SetEpsilon(kSecondEpsilon);
    int side = m_lastUpper == m_pieces.end() ? 0 : 1;
    for (auto it = m_pieces.cbegin(); it != m_pieces.cend(); ++it) {
        addSites(*it, side);
        // Switched after addSites, because m_lastUpper is itself still an upper piece.
        if (it == m_lastUpper)
            side = 0;
    }
    for (const VoronoiBandPoint& p : m_upperPoints)
        m_kernel.AddPoint(p.pos.x, p.pos.y, {1, p.curveId, -1});
    for (const VoronoiBandPoint& p : m_lowerPoints)
        m_kernel.AddPoint(p.pos.x, p.pos.y, {0, p.curveId, -1});
    m_upperPoints.clear();
    m_lowerPoints.clear();
    if (!m_kernel.ComputeVD() || !m_kernel.IsUpToDate())
        return false;
    m_kernel.SplitBisectorsAtApex();

    for (int i = 0; i < static_cast<int>(m_kernel.Segments().size()); ++i) {
        apxAssert(m_kernel.InSegmentsList(i), "InSegsList(i)", kVoronoiBandModule);
        const VSegment& s = m_kernel.Segments()[i];
        apxAssert(m_kernel.InPointsList(s.start), "InPntsList((int)s.start())", kVoronoiBandModule);
        apxAssert(m_kernel.InPointsList(s.end), "InPntsList((int)s.end())", kVoronoiBandModule);
        // Points take over the tags of their segments so that edges beside a point site can be
        // matched below. Where segments share a point, the last one wins.
        m_kernel.SetPointData(s.start, s.data);
        m_kernel.SetPointData(s.end, s.data);
    }

    auto dataOf = [&](int site, zdSiteType type) {
        return type == zdSiteType::Point ? m_kernel.Points()[site].data : m_kernel.Segments()[site].data;
    };
    for (int i = 0; i < static_cast<int>(m_kernel.Edges().size()); ++i) {
        const ::VEdge& e = m_kernel.Edges()[i];
        if (e.deleted || e.left < 0 || e.right < 0)
            continue;
        const zdSiteData l = dataOf(e.left, e.leftType);
        const zdSiteData r = dataOf(e.right, e.rightType);
        if (l.side == r.side)
            continue;
        int k = -1;
        // Two missing second curves compare equal: (3, -1) against (5, -1) gives k = -1, which the
        // range test drops.
        if (l.curve1 == r.curve1 || l.curve1 == r.curve2)
            k = l.curve1;
        else if (l.curve2 == r.curve1 || l.curve2 == r.curve2)
            k = l.curve2;
        if (k < 1 || k > static_cast<int>(m_curves.size()))
            continue;
        m_curves[k - 1]->m_startEdge = i;
        // True when the upper side lies on the left of the edge.
        m_curves[k - 1]->m_startEdgeOrientation = l.side != 0;
    }

    const MedialAxisWalk walk(m_kernel);
    for (ApxCurve* curve : m_curves)
        walk.buildMiddleLine(*curve);
    return true;
}

} // namespace apx
