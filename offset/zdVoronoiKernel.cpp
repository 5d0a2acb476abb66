#include "offset/zdVoronoiKernel.h"

#include "offset/zdVoronoiFatal.h"
#include "offset/zdVoronoiInputCleaner.h"
#include "offset/zdVoronoiTraits.h"

#include "geometry/geConstants.h"
#include "geometry/gePoint2.h"

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <numbers>
#include <numeric>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

namespace bp = boost::polygon;
using BoostDiagram = bp::voronoi_diagram<double>;

// The builder's output, reporting every so many new edges: the sweep of one large input runs for
// seconds and has no other place where Cancel can stop it.  The builder calls the output's members
// through its own type, so these hide the diagram's.
class ReportingDiagram : public BoostDiagram {
public:
    explicit ReportingDiagram(std::function<void()> report) : m_report(std::move(report)) {}

    template <typename CT>
    std::pair<void*, void*> _insert_new_edge(const bp::detail::site_event<CT>& site1,
                                             const bp::detail::site_event<CT>& site2) {
        CountEdge();
        return BoostDiagram::_insert_new_edge(site1, site2);
    }
    template <typename CT1, typename CT2>
    std::pair<void*, void*>
    _insert_new_edge(const bp::detail::site_event<CT1>& site1, const bp::detail::site_event<CT1>& site3,
                     const bp::detail::circle_event<CT2>& circle, void* data12, void* data23) {
        CountEdge();
        return BoostDiagram::_insert_new_edge(site1, site3, circle, data12, data23);
    }

private:
    void CountEdge() {
        if (++m_sinceReport < zdVoronoiKernel::kSweepEdgesBetweenReports)
            return;
        m_sinceReport = 0;
        m_report();
    }

    std::function<void()> m_report;
    int m_sinceReport = 0;
};

constexpr double kGridScale = zdVoronoiKernel::kGridCellsPerUnit;
// Builder vertices closer than this (in grid cells) to an input point are taken to be on it.
constexpr double kOnPointGrid = 1e-3;
// Distance at which the far ends of unbounded edges stand in for infinity, in kernel units.
constexpr double kFarDistance = 4.0;
// At most this sweep per chord of an arc.
constexpr double kMaxChordSweep = 10.0 * kGePi / 180.0;

// Large result arrays are written once, front to back: with huge pages that costs one page fault
// per 2 MiB instead of one per 4 KiB.  Only the whole huge pages inside the reserved room are
// advised; elsewhere, or without the kernel's support, nothing changes.
template <class T> void AdviseHugePages(const std::vector<T>& v) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(v.data()) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(v.data() + v.capacity()) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)v;
#endif
}

// Grid positions of the unit box fit 32 bits each.
uint64_t GridKey(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(static_cast<uint32_t>(y));
}

int64_t ToGrid(double kernel) {
    return static_cast<int64_t>(std::llround(kernel * kGridScale));
}

} // namespace

// An open-addressing table of grid keys: one flat array instead of a node per point, since every
// input point goes in and every builder vertex on the grid is looked up.
class zdVoronoiKernel::GridPointIndex {
public:
    explicit GridPointIndex(size_t expected) { Resize(expected); }

    // The point stored at key; stores point there first when the key is new.
    int Emplace(uint64_t key, int point) {
        if (2 * (m_count + 1) > m_slots.size())
            Resize(m_slots.size());
        Slot& slot = m_slots[SlotOf(key)];
        if (slot.point < 0) {
            slot = {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key), point};
            ++m_count;
        }
        return slot.point;
    }
    // The point stored at key, -1 for none.
    int Find(uint64_t key) const { return m_slots[SlotOf(key)].point; }

private:
    // Twelve bytes: grid positions of the unit box fit 32 bits each.
    struct Slot {
        uint32_t keyHigh = 0;
        uint32_t keyLow = 0;
        int point = -1;
        uint64_t Key() const { return uint64_t(keyHigh) << 32 | keyLow; }
    };
    // The slot holding key, or the empty one where it would go.
    size_t SlotOf(uint64_t key) const {
        size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[i].point >= 0 && m_slots[i].Key() != key)
            i = (i + 1) & (m_slots.size() - 1);
        return i;
    }
    // At least twice the room for `count` keys, keeping those stored.
    void Resize(size_t count) {
        size_t size = 16;
        int bits = 4;
        while (size < 2 * count + 2) {
            size <<= 1;
            ++bits;
        }
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
        m_shift = 64 - bits;
        for (const Slot& slot : old)
            if (slot.point >= 0)
                m_slots[SlotOf(slot.Key())] = slot;
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    int m_shift = 60;
};

zdVoronoiKernel::zdVoronoiKernel() {
    ResetInput();
}

zdVoronoiKernel::~zdVoronoiKernel() = default;

void zdVoronoiKernel::ResetInput() {
    Release();
    m_inPoints.assign(2, VPoint{}); // indices 0 and 1 are the bounding stand-ins; input starts at 2
    m_inSegments.clear();
    m_last = -1;
    m_inArcs.clear();
    m_scale = 1.0;
    m_shift = {0.0, 0.0};
}

void zdVoronoiKernel::Release() {
    m_points.clear();
    m_segments.clear();
    m_arcs.clear();
    m_nodes.clear();
    m_edges.clear();
    m_lonePointIndex.clear();
    m_upToDate = false;
    m_apexSplit = false;
    m_restarts = 0;
}

int zdVoronoiKernel::AddPoint(double x, double y) {
    m_inPoints.push_back({x, y, -1, -1, {}});
    m_last = static_cast<int>(m_inPoints.size()) - 1;
    return m_last;
}

int zdVoronoiKernel::AddSegmentTo(double x, double y) {
    const int from = m_last;
    const int to = AddPoint(x, y);
    if (from >= 0)
        m_inSegments.push_back({from, to, -1});
    return to;
}

int zdVoronoiKernel::AddArcTo(double x, double y, double cx, double cy, int orientation) {
    const int from = m_last;
    const int to = AddPoint(x, y);
    if (from >= 0)
        AddChords(from, to, cx, cy, orientation);
    m_last = to;
    return to;
}

void zdVoronoiKernel::AddClosingSegment(int from, int to) {
    const int n = static_cast<int>(m_inPoints.size());
    if (from >= 2 && to >= 2 && from < n && to < n)
        m_inSegments.push_back({from, to, -1});
}

void zdVoronoiKernel::AddClosingArc(int from, int to, double cx, double cy, int orientation) {
    const int n = static_cast<int>(m_inPoints.size());
    if (from >= 2 && to >= 2 && from < n && to < n) {
        const int last = m_last;
        AddChords(from, to, cx, cy, orientation);
        m_last = last;
    }
}

// Chords of at most the arc tolerance's sagitta and 10 degrees each; the interior joints carry the arc's
// index, the arc's own end points do not.
void zdVoronoiKernel::AddChords(int from, int to, double cx, double cy, int orientation) {
    const int arc = static_cast<int>(m_inArcs.size());
    const VPoint a = m_inPoints[from];
    const VPoint b = m_inPoints[to];
    const double r = std::hypot(a.x - cx, a.y - cy);
    m_inArcs.push_back({cx, cy, r, orientation >= 0 ? 1 : -1});
    const double a0 = std::atan2(a.y - cy, a.x - cx);
    double sweep = std::atan2(b.y - cy, b.x - cx) - a0;
    if (orientation >= 0) {
        while (sweep <= 0.0)
            sweep += 2.0 * kGePi;
    } else {
        while (sweep >= 0.0)
            sweep -= 2.0 * kGePi;
    }
    double step = kMaxChordSweep;
    if (r > m_arcTolerance && std::isfinite(r))
        step = std::min(step, 2.0 * std::acos(1.0 - m_arcTolerance / r));
    const double pieces = std::ceil(std::fabs(sweep) / step);
    const int count = std::isfinite(pieces) ? static_cast<int>(std::clamp(pieces, 1.0, 100000.0)) : 1;
    int prev = from;
    for (int i = 1; i < count; ++i) {
        const double t = a0 + sweep * i / count;
        m_inPoints.push_back({cx + r * std::cos(t), cy + r * std::sin(t), arc, -1, {}});
        const int p = static_cast<int>(m_inPoints.size()) - 1;
        m_inSegments.push_back({prev, p, arc});
        prev = p;
    }
    m_inSegments.push_back({prev, to, arc});
}

void zdVoronoiKernel::ReportProgress() {
    if (m_progressHook && !m_progressHook()) {
        m_cancelled = true;
        throw zdVoronoiFatal("cancelled");
    }
}

void zdVoronoiKernel::Restart() {
    ReportProgress();
    ++m_restarts;
    if (m_timeLimitHook)
        m_timeLimitHook(m_restarts);
    if (m_restarts > kMaxRestarts)
        throw zdVoronoiFatal("too many restarts");
}

double zdVoronoiKernel::DistanceToSite(double x, double y, int site, zdSiteType type) const {
    if (type == zdSiteType::Point) {
        const VPoint& p = m_points[site];
        return std::hypot(x - p.x, y - p.y);
    }
    const VSegment& s = m_segments[site];
    const VPoint& a = m_points[s.start];
    const VPoint& b = m_points[s.end];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

int zdVoronoiKernel::AddNode(double x, double y, double clearance, int point) {
    m_nodes.push_back({x, y, clearance, -1, point, false});
    return static_cast<int>(m_nodes.size()) - 1;
}

bool zdVoronoiKernel::ComputeVD() {
    Release();
    m_restartFlag = false;
    m_cancelled = false;
    m_errorFlag = false;
    m_sweepReports = 0;
    const size_t inputCount = m_inPoints.size() - 2;
    if (inputCount == 0)
        return false;

    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (size_t i = 2; i < m_inPoints.size(); ++i) {
        const VPoint& p = m_inPoints[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            throw zdVoronoiFatal("coordinates are not finite");
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    if (!std::isfinite(extent))
        throw zdVoronoiFatal("coordinates out of range");
    // Rounding to the grid moves the sites by up to half a cell: past the limit the diagram would
    // stray from the input by more than its callers' tolerance.
    if (m_gridCellLimit > 0.0 && extent / kGridScale > m_gridCellLimit)
        throw zdVoronoiFatal("coordinates too large for the tolerance");
    m_shift = {minX, minY};
    m_scale = extent > 0.0 ? 1.0 / extent : 1.0;
    if (!std::isfinite(m_scale) || m_scale <= 0.0)
        throw zdVoronoiFatal("coordinates out of range");

    try {
        m_arcs.reserve(m_inArcs.size());
        for (const VArc& a : m_inArcs)
            m_arcs.push_back({(a.x - m_shift.x) * m_scale, (a.y - m_shift.y) * m_scale, a.radius * m_scale,
                              a.orientation});
        // Each input point on the grid once (points 0 and 1 are unused stand-ins).
        std::vector<zdGridPoint> gridOf(m_inPoints.size());
        for (size_t i = 2; i < m_inPoints.size(); ++i)
            gridOf[i] = {ToGrid((m_inPoints[i].x - m_shift.x) * m_scale),
                         ToGrid((m_inPoints[i].y - m_shift.y) * m_scale)};
        std::vector<zdGridSegment> segs;
        segs.reserve(m_inSegments.size());
        std::vector<char> onSegment(m_inPoints.size(), 0);
        for (const InputSegment& s : m_inSegments) {
            segs.push_back({gridOf[s.from], gridOf[s.to], s.arc, static_cast<int>(&s - m_inSegments.data())});
            onSegment[s.from] = onSegment[s.to] = 1;
        }
        std::vector<zdGridPoint> lone;
        for (size_t i = 2; i < m_inPoints.size(); ++i)
            if (!onSegment[i])
                lone.push_back(gridOf[i]);

        zdVoronoiInputCleaner cleaner([this] { Restart(); });
        cleaner.Clean(segs, lone);

        // Kernel points: the input points first, so their indices stay, then the points repair made.
        GridPointIndex pointAt(m_inPoints.size() + m_inPoints.size() / 4);
        // Mostly each piece repair added brings one new point.
        m_points.reserve(m_inPoints.size() + segs.size() - std::min(segs.size(), m_inSegments.size()));
        m_points.assign(2, VPoint{});
        m_segments.reserve(segs.size());
        AdviseHugePages(m_points);
        AdviseHugePages(m_segments);
        for (size_t i = 2; i < m_inPoints.size(); ++i) {
            const zdGridPoint g = gridOf[i];
            const int index = static_cast<int>(m_points.size());
            m_points.push_back(
                {g.x / kGridScale, g.y / kGridScale, m_inPoints[i].arc, -1, m_inPoints[i].data});
            pointAt.Emplace(GridKey(g.x, g.y), index);
        }
        auto pointIndex = [&](const zdGridPoint& g, int arc, const zdSiteData& data = {}) {
            const int index = static_cast<int>(m_points.size());
            const int stored = pointAt.Emplace(GridKey(g.x, g.y), index);
            if (stored == index)
                m_points.push_back({g.x / kGridScale, g.y / kGridScale, arc, -1, data});
            return stored;
        };
        std::vector<bp::segment_data<int32_t>> boostSegs;
        boostSegs.reserve(segs.size());
        for (const zdGridSegment& s : segs) {
            VSegment v;
            if (s.input >= 0)
                v.data = m_inSegments[s.input].data;
            v.start = pointIndex(s.a, s.arc, v.data);
            v.end = pointIndex(s.b, s.arc, v.data);
            v.arc = s.arc;
            v.twoSided = s.twoSided;
            const VPoint& a = m_points[v.start];
            const VPoint& b = m_points[v.end];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            v.a = -(b.y - a.y) / len;
            v.b = (b.x - a.x) / len;
            v.c = -(v.a * a.x + v.b * a.y);
            m_segments.push_back(v);
            boostSegs.emplace_back(bp::point_data<int32_t>(int32_t(s.a.x), int32_t(s.a.y)),
                                   bp::point_data<int32_t>(int32_t(s.b.x), int32_t(s.b.y)));
        }
        std::vector<bp::point_data<int32_t>> boostPoints;
        std::vector<int> lonePointIndex;
        for (const zdGridPoint& g : lone) {
            boostPoints.emplace_back(int32_t(g.x), int32_t(g.y));
            lonePointIndex.push_back(pointIndex(g, -1));
        }

        ReportingDiagram vd([this] {
            ++m_sweepReports;
            ReportProgress();
        });
        zdVoronoiExact::Builder builder;
        bp::insert(boostPoints.begin(), boostPoints.end(), &builder);
        bp::insert(boostSegs.begin(), boostSegs.end(), &builder);
        builder.construct(&vd);

        // The builder's output must be finite and every cell a closed cycle.  The next links are
        // a permutation when each one is answered by its prev link, so checking every half-edge
        // locally (links present, mutual, within one cell) closes every cell.
        for (const auto& v : vd.vertices())
            if (!std::isfinite(v.x()) || !std::isfinite(v.y()))
                throw zdVoronoiFatal("diagram has a vertex that is not finite");
        for (const auto& e : vd.edges()) {
            const auto* next = e.next();
            if (!next || !e.prev() || !e.twin() || next->prev() != &e || next->cell() != e.cell())
                throw zdVoronoiFatal("diagram has an open cell");
        }

        m_lonePointIndex = std::move(lonePointIndex);
        BuildRecords(&vd, static_cast<int>(boostPoints.size()), pointAt);
        AddMissingInputNodes();
    } catch (const std::bad_alloc&) {
        Release();
        throw zdVoronoiFatal("out of memory");
    } catch (const zdVoronoiFatal&) {
        const int restarts = m_restarts;
        Release();
        m_restarts = restarts;
        throw;
    }
    m_upToDate = true;
    return true;
}

void zdVoronoiKernel::BuildRecords(const void* diagram, int pointSiteCount, const GridPointIndex& pointAt) {
    const BoostDiagram& vd = *static_cast<const BoostDiagram*>(diagram);

    auto siteOf = [&](const BoostDiagram::cell_type& cell, int& site, zdSiteType& type) {
        const int index = static_cast<int>(cell.source_index());
        if (cell.contains_segment()) {
            site = index - pointSiteCount;
            type = zdSiteType::Segment;
            return;
        }
        type = zdSiteType::Point;
        switch (cell.source_category()) {
        case bp::SOURCE_CATEGORY_SEGMENT_START_POINT:
            site = m_segments[index - pointSiteCount].start;
            break;
        case bp::SOURCE_CATEGORY_SEGMENT_END_POINT:
            site = m_segments[index - pointSiteCount].end;
            break;
        default:
            site = m_lonePointIndex[index];
            break;
        }
    };
    auto inputPointAt = [&](double x, double y) {
        const double gx = x * kGridScale, gy = y * kGridScale;
        const double rx = std::round(gx), ry = std::round(gy);
        if (std::fabs(gx - rx) > kOnPointGrid || std::fabs(gy - ry) > kOnPointGrid)
            return -1;
        return pointAt.Find(GridKey(static_cast<int64_t>(rx), static_cast<int64_t>(ry)));
    };
    // A site's stand-in position, for the direction of unbounded edges.
    auto anchor = [&](int site, zdSiteType type, int otherSite, zdSiteType otherType) {
        if (type == zdSiteType::Point)
            return gePoint2{m_points[site].x, m_points[site].y};
        const VSegment& s = m_segments[site];
        const VPoint& a = m_points[s.start];
        const VPoint& b = m_points[s.end];
        if (otherType == zdSiteType::Point && otherSite == s.start)
            return gePoint2{b.x, b.y};
        if (otherType == zdSiteType::Point && otherSite == s.end)
            return gePoint2{a.x, a.y};
        return gePoint2{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };

    // Vertices and half-edges by their place in the builder's arrays; half-edges come in twin
    // pairs (2i, 2i + 1), so a kernel edge is half-edge index / 2.
    const auto& halves = vd.edges();
    const auto& vertices = vd.vertices();
    if (halves.size() % 2 != 0)
        throw zdVoronoiFatal("diagram has an unpaired edge");
    for (size_t i = 0; i < halves.size(); i += 2)
        if (halves[i].twin() != &halves[i + 1])
            throw zdVoronoiFatal("diagram has an unpaired edge");
    const BoostDiagram::edge_type* firstHalf = halves.empty() ? nullptr : &halves.front();
    const BoostDiagram::vertex_type* firstVertex = vertices.empty() ? nullptr : &vertices.front();
    auto edgeOf = [&](const BoostDiagram::edge_type* h) { return static_cast<int>((h - firstHalf) / 2); };

    m_edges.reserve(halves.size() / 2 + halves.size() / 8);
    m_nodes.reserve(vertices.size() + halves.size() / 4);
    AdviseHugePages(m_edges);
    AdviseHugePages(m_nodes);
    std::vector<int> nodeOfVertex(vertices.size(), -1);
    auto nodeFor = [&](const BoostDiagram::vertex_type* v, int site, zdSiteType type) {
        int& node = nodeOfVertex[static_cast<size_t>(v - firstVertex)];
        if (node < 0) {
            const double x = v->x() / kGridScale, y = v->y() / kGridScale;
            const int point = inputPointAt(x, y);
            node = AddNode(x, y, point >= 0 ? 0.0 : DistanceToSite(x, y, site, type), point);
        }
        return node;
    };

    // Each twin pair becomes one kernel edge, running like its first half-edge.
    for (size_t i = 0; i < halves.size(); i += 2) {
        if ((i & 0x3FF) == 0)
            ReportProgress();
        const auto& e = halves[i];
        VEdge edge;
        siteOf(*e.cell(), edge.left, edge.leftType);
        siteOf(*e.twin()->cell(), edge.right, edge.rightType);
        edge.infinite = e.is_infinite();
        if (edge.infinite) {
            const gePoint2 l = anchor(edge.left, edge.leftType, edge.right, edge.rightType);
            const gePoint2 r = anchor(edge.right, edge.rightType, edge.left, edge.leftType);
            // Travel with the left site on the left.
            double dx = l.y - r.y, dy = -(l.x - r.x);
            const double len = std::hypot(dx, dy);
            dx /= len;
            dy /= len;
            gePoint2 base{(l.x + r.x) / 2, (l.y + r.y) / 2};
            if (e.vertex0())
                base = {e.vertex0()->x() / kGridScale, e.vertex0()->y() / kGridScale};
            else if (e.vertex1())
                base = {e.vertex1()->x() / kGridScale, e.vertex1()->y() / kGridScale};
            auto farNode = [&](double sign) {
                const double x = base.x + sign * kFarDistance * dx, y = base.y + sign * kFarDistance * dy;
                const int node = AddNode(x, y, DistanceToSite(x, y, edge.left, edge.leftType), -1);
                m_nodes[node].standIn = true;
                return node;
            };
            edge.start = e.vertex0() ? nodeFor(e.vertex0(), edge.left, edge.leftType) : farNode(-1.0);
            edge.end = e.vertex1() ? nodeFor(e.vertex1(), edge.left, edge.leftType) : farNode(1.0);
        } else {
            edge.start = nodeFor(e.vertex0(), edge.left, edge.leftType);
            edge.end = nodeFor(e.vertex1(), edge.left, edge.leftType);
        }
        if (e.vertex0()) {
            edge.ccwStart = edgeOf(e.rot_next());
            edge.cwStart = edgeOf(e.rot_prev());
        }
        if (e.vertex1()) {
            edge.ccwEnd = edgeOf(e.twin()->rot_next());
            edge.cwEnd = edgeOf(e.twin()->rot_prev());
        }
        const int index = static_cast<int>(m_edges.size());
        for (int n : {edge.start, edge.end})
            if (m_nodes[n].edge < 0)
                m_nodes[n].edge = index;
        for (auto [site, type] :
             {std::pair{edge.left, edge.leftType}, std::pair{edge.right, edge.rightType}}) {
            int& siteEdge = type == zdSiteType::Point ? m_points[site].edge : m_segments[site].edge;
            if (siteEdge < 0)
                siteEdge = index;
        }
        m_edges.push_back(edge);
    }
}

std::vector<int> zdVoronoiKernel::EdgeList(bool leftSide, bool bothSides, bool bounded) const {
    std::vector<int> parent(m_edges.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int e) {
        while (parent[e] != e)
            e = parent[e] = parent[parent[e]];
        return e;
    };
    std::vector<int> joinedAt(m_nodes.size(), -1);
    for (int i = 0; i < static_cast<int>(m_edges.size()); ++i) {
        const VEdge& e = m_edges[i];
        if (e.deleted)
            continue;
        for (int n : {e.start, e.end}) {
            if (m_nodes[n].clearance <= kPartClearance)
                continue;
            if (joinedAt[n] < 0)
                joinedAt[n] = i;
            else
                parent[find(i)] = find(joinedAt[n]);
        }
    }
    // The one-sided segments of a part vote on which side of them it lies, each once, weighed by its
    // length; a segment's side is the mean of its edges', each told by the edge's node of larger
    // clearance.  One edge alone may be wrong: where a cluster of vertices crosses its own facets, a
    // micro loop's sides run backwards and face the other region.  Counted by edge, a short backward
    // piece could outvote the whole side it faces: at a cusp where an arc runs back along a line and
    // crosses it a hair away, the line's piece in the loop meets an edge from every chord of the arc.
    // A two-sided segment has the region on either side and cannot vote.  A node nearest a segment's
    // end votes only where no node nearest a segment's inside does: where the next side leaves that
    // end tangent to the segment's line, the part beyond the next side reaches round onto the
    // segment's own side.
    std::vector<int> verdict(m_edges.size(), 0); // 1 listed, -1 not, by part root
    auto oneSided = [&](int site, zdSiteType type) {
        return type == zdSiteType::Segment && !m_segments[site].twoSided;
    };
    struct Ballot {
        int root;
        int segment;
        int side; // +1 for the asked side, -1 for the other
    };
    std::vector<Ballot> ballots;
    std::vector<double> vote(m_edges.size(), 0.0); // by part root, positive for the asked side
    auto decide = [&](bool besideInsideOnly) {
        std::fill(vote.begin(), vote.end(), 0.0);
        ballots.clear();
        for (int i = 0; i < static_cast<int>(m_edges.size()); ++i) {
            const VEdge& e = m_edges[i];
            const int root = find(i);
            if (e.deleted || verdict[root] != 0)
                continue;
            const VNode& a = m_nodes[e.start];
            const VNode& b = m_nodes[e.end];
            const VNode& far = b.clearance > a.clearance ? b : a;
            auto besideInside = [&](const VSegment& s) {
                const VPoint& p = m_points[s.start];
                const VPoint& q = m_points[s.end];
                const double dx = q.x - p.x, dy = q.y - p.y;
                const double len2 = dx * dx + dy * dy;
                const double u = len2 > 0.0 ? ((far.x - p.x) * dx + (far.y - p.y) * dy) / len2 : 0.0;
                return u > kSegmentEndFraction && u < 1.0 - kSegmentEndFraction;
            };
            int seg = -1;
            for (auto [site, type] : {std::pair{e.left, e.leftType}, std::pair{e.right, e.rightType}})
                if (seg < 0 && oneSided(site, type) && (!besideInsideOnly || besideInside(m_segments[site])))
                    seg = site;
            if (seg < 0)
                continue;
            const VSegment& s = m_segments[seg];
            const double side = s.a * far.x + s.b * far.y + s.c;
            ballots.push_back({root, seg, (leftSide ? side > 0.0 : side < 0.0) ? 1 : -1});
        }
        std::sort(ballots.begin(), ballots.end(), [](const Ballot& l, const Ballot& r) {
            return l.root != r.root ? l.root < r.root : l.segment < r.segment;
        });
        for (size_t k = 0; k < ballots.size();) {
            const Ballot& first = ballots[k];
            int sides = 0;
            size_t n = 0;
            for (; k < ballots.size() && ballots[k].root == first.root && ballots[k].segment == first.segment;
                 ++k, ++n)
                sides += ballots[k].side;
            const VSegment& s = m_segments[first.segment];
            const double length =
                std::hypot(m_points[s.end].x - m_points[s.start].x, m_points[s.end].y - m_points[s.start].y);
            // A segment too short to measure still votes, below any measured one.
            const double weight = std::max(length, std::numeric_limits<double>::min());
            vote[first.root] += weight * sides / static_cast<double>(n);
        }
        for (int i = 0; i < static_cast<int>(m_edges.size()); ++i)
            if (find(i) == i && verdict[i] == 0 && vote[i] != 0.0)
                verdict[i] = vote[i] > 0.0 ? 1 : -1;
    };
    // The input fills the unit box: a node of larger clearance than its diagonal lies outside it,
    // and its part is outside every closed contour whatever its segments say.  Where a cluster of
    // vertices crosses its own facets, a part running off past the box met only the cluster's
    // facets, and their votes (a few thousandths of the input's size) read it as inside.
    if (bounded)
        for (int i = 0; i < static_cast<int>(m_edges.size()); ++i) {
            const VEdge& e = m_edges[i];
            if (e.deleted)
                continue;
            for (int n : {e.start, e.end})
                if (m_nodes[n].standIn || m_nodes[n].clearance > std::numbers::sqrt2)
                    verdict[find(i)] = -1;
        }
    decide(true);
    decide(false);
    std::vector<int> list;
    for (int i = 0; i < static_cast<int>(m_edges.size()); ++i)
        if (!m_edges[i].deleted && (bothSides || verdict[find(i)] == 1))
            list.push_back(i);
    return list;
}

void zdVoronoiKernel::SplitEdge(int edge, double x, double y) {
    const int node = AddNode(x, y, DistanceToSite(x, y, m_edges[edge].left, m_edges[edge].leftType), -1);
    SplitEdgeAtNode(edge, node);
    m_nodes[node].edge = edge;
}

// The edge keeps its start and ends at `node`; a new edge runs on from `node` to the old end.  The
// two halves are each other's neighbours at `node` until the caller links the node otherwise.
int zdVoronoiKernel::SplitEdgeAtNode(int edge, int node) {
    const int oldEnd = m_edges[edge].end;
    const int next = static_cast<int>(m_edges.size());
    VEdge tail = m_edges[edge];
    tail.start = node;
    tail.ccwStart = tail.cwStart = edge;
    // Only the half that keeps the stand-in far node stays unbounded.
    tail.infinite = tail.infinite && m_nodes[oldEnd].standIn;
    m_edges.push_back(tail);
    VEdge& head = m_edges[edge];
    head.end = node;
    head.ccwEnd = head.cwEnd = next;
    head.infinite = head.infinite && m_nodes[head.start].standIn;
    if (m_nodes[node].edge < 0)
        m_nodes[node].edge = edge;
    if (m_nodes[oldEnd].edge == edge)
        m_nodes[oldEnd].edge = next;
    for (int k : {tail.ccwEnd, tail.cwEnd}) {
        if (k < 0 || k == next)
            continue;
        VEdge& n = m_edges[k];
        int& ccw = n.start == oldEnd ? n.ccwStart : n.ccwEnd;
        int& cw = n.start == oldEnd ? n.cwStart : n.cwEnd;
        if (ccw == edge)
            ccw = next;
        if (cw == edge)
            cw = next;
    }
    // An edge that was its own neighbour at the old end now meets its tail there.
    VEdge& t = m_edges[next];
    if (t.ccwEnd == edge)
        t.ccwEnd = next;
    if (t.cwEnd == edge)
        t.cwEnd = next;
    return next;
}

// Links the edge ends at `node` around it in anticlockwise order of their directions.
void zdVoronoiKernel::LinkAroundNode(int node, std::vector<int>& ends) {
    struct End {
        double angle;
        int edge;
    };
    std::vector<End> around;
    around.reserve(ends.size());
    const VNode& at = m_nodes[node];
    for (int e : ends) {
        const VEdge& edge = m_edges[e];
        const VNode& other = m_nodes[edge.start == node ? edge.end : edge.start];
        around.push_back({std::atan2(other.y - at.y, other.x - at.x), e});
    }
    // Coincident ends (the two edges of a collinear joint's empty cell) keep their index order.
    std::sort(around.begin(), around.end(), [](const End& l, const End& r) {
        return l.angle != r.angle ? l.angle < r.angle : l.edge < r.edge;
    });
    const size_t n = around.size();
    for (size_t i = 0; i < n; ++i) {
        VEdge& edge = m_edges[around[i].edge];
        const int ccw = around[(i + 1) % n].edge;
        const int cw = around[(i + n - 1) % n].edge;
        if (edge.start == node) {
            edge.ccwStart = ccw;
            edge.cwStart = cw;
        } else {
            edge.ccwEnd = ccw;
            edge.cwEnd = cw;
        }
    }
}

// The builder puts no vertex where a segment's end has only its own perpendicular running through
// it: a contour's loose end, and a joint between two collinear segments.  The walks start and turn
// back at nodes on input points, so every such point gets a node of clearance 0 splitting the
// perpendiculars through it.
void zdVoronoiKernel::AddMissingInputNodes() {
    std::vector<int> nodeOfPoint(m_points.size(), -1);
    for (size_t n = 0; n < m_nodes.size(); ++n)
        if (m_nodes[n].point >= 0)
            nodeOfPoint[m_nodes[n].point] = static_cast<int>(n);
    std::map<int, std::vector<int>> endsAt; // new node -> the edge ends there
    const size_t count = m_edges.size();
    for (size_t i = 0; i < count; ++i) {
        ReportProgress();
        const VEdge e = m_edges[i];
        if (e.leftType == e.rightType)
            continue;
        const int p = e.leftType == zdSiteType::Point ? e.left : e.right;
        const int s = e.leftType == zdSiteType::Segment ? e.left : e.right;
        if ((e.leftType != zdSiteType::Point && e.rightType != zdSiteType::Point) ||
            (e.leftType != zdSiteType::Segment && e.rightType != zdSiteType::Segment))
            continue;
        if (m_segments[s].start != p && m_segments[s].end != p)
            continue;
        const int existing = nodeOfPoint[p];
        if (existing >= 0 && !endsAt.count(existing))
            continue; // the builder made the node itself
        if (m_nodes[e.start].point == p || m_nodes[e.end].point == p)
            continue;
        const VNode& a = m_nodes[e.start];
        const VNode& b = m_nodes[e.end];
        const VPoint& pt = m_points[p];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        if (!(len2 > 0.0))
            continue;
        const double t = ((pt.x - a.x) * dx + (pt.y - a.y) * dy) / len2;
        if (!(t > 0.0 && t < 1.0))
            continue;
        int node = existing;
        if (node < 0) {
            node = AddNode(pt.x, pt.y, 0.0, p);
            nodeOfPoint[p] = node;
        }
        const int tail = SplitEdgeAtNode(static_cast<int>(i), node);
        std::vector<int>& ends = endsAt[node];
        ends.push_back(static_cast<int>(i));
        ends.push_back(tail);
    }
    for (auto& [node, ends] : endsAt)
        LinkAroundNode(node, ends);
}

void zdVoronoiKernel::SplitBisectorsAtApex() {
    if (m_apexSplit)
        return;
    m_apexSplit = true;
    const size_t count = m_edges.size();
    for (size_t i = 0; i < count; ++i) {
        const VEdge e = m_edges[i];
        if (e.deleted)
            continue;
        const VNode& a = m_nodes[e.start];
        const VNode& b = m_nodes[e.end];
        double ax = 0, ay = 0; // apex
        double along = 0, from = 0, to = 0;
        if (e.leftType == zdSiteType::Point && e.rightType == zdSiteType::Point) {
            const VPoint& p = m_points[e.left];
            const VPoint& q = m_points[e.right];
            ax = (p.x + q.x) / 2;
            ay = (p.y + q.y) / 2;
            const double dx = b.x - a.x, dy = b.y - a.y;
            from = 0.0;
            to = dx * dx + dy * dy;
            along = (ax - a.x) * dx + (ay - a.y) * dy;
        } else if (e.leftType != e.rightType && e.leftType != zdSiteType::Arc &&
                   e.rightType != zdSiteType::Arc) {
            const int pi = e.leftType == zdSiteType::Point ? e.left : e.right;
            const VSegment& s = m_segments[e.leftType == zdSiteType::Segment ? e.left : e.right];
            if (pi == s.start || pi == s.end)
                continue; // the straight edge at a segment's own end
            const VPoint& p = m_points[pi];
            const double d = s.a * p.x + s.b * p.y + s.c;
            ax = p.x - s.a * d / 2;
            ay = p.y - s.b * d / 2;
            // Positions along the segment's direction (b, -a).
            along = p.x * s.b - p.y * s.a;
            from = a.x * s.b - a.y * s.a;
            to = b.x * s.b - b.y * s.a;
            if (from > to)
                std::swap(from, to);
        } else {
            continue;
        }
        const double margin = 1e-12 + 1e-9 * std::fabs(to - from);
        if (along > from + margin && along < to - margin)
            SplitEdge(static_cast<int>(i), ax, ay);
    }
}
