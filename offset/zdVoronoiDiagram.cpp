#include "offset/zdVoronoiDiagram.h"

#include "geometry/geConstants.h"
#include "geometry/gePointFunctions.h"
#include "geometry/geVector2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourTree.h"
#include "offset/zdOffsetInputLimit.h"
#include "offset/zdSelfCrossing.h"
#include "offset/zdVisitor.h"
#include "offset/zdVoronoiEdgeGeometry.h"
#include "offset/zdVoronoiFatal.h"
#include "offset/zdVoronoiSiteFeeder.h"
#include "offset/zdVoronoiWalkCache.h"
#include "util/AppDefaults.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

const char* const kZdSortingContoursErrorText = "Error occured while sorting contours - check for overlaps";
const char* const kZdCalculatingTitle = "Calculating";
const char* const kZdSelfCrossingText =
    "A closed shape crosses itself and cannot be offset - please remove the crossing";
const char* const kZdProcessingDataErrorText =
    "Error occured while processing data - please check for duplicate lines, crossings etc";
const char* const kZdGeometryFixingTimeoutText =
    "<h2><font color='maroon'>Aborting Toolpath Calculation ...</font></h2><br><hr><br>\r\n"
    "Errors were detected in the selected geometry\r\n\r\n"
    "Fixing the errors was taking too long (%d errors were fixed before time limit exceeded)\r\n\r\n"
    "Please examine the geometry for overlapping segments or loops";

namespace {

// Chord sagitta of arcs fed as tagged chords, by units.
constexpr double kArcChordSagittaMM = 0.001;
constexpr double kMMPerInch = 25.4;
// A node this close to clearance 0 (kernel units) lies on the boundary.
constexpr double kBoundaryClearance = 1e-10;
// Facet corners with a larger interior angle (degrees) grow spurious branches.
constexpr double kCornerTurnDegrees = 160.0;
// Segments at a corner shorter than this (document units) make its branch spurious too.
constexpr double kShortCornerSegmentSq = 1e-6;
// Propagation: at most this many further edges, none starting below this clearance (document
// units), each rising at 45 +- 1 degrees unless shorter than kPropagationMinLength in x and y.
constexpr int kPropagationSteps = 10;
constexpr double kPropagationMinClearance = 1e-7;
constexpr double kPropagationMinLength = 1e-5;
constexpr double kPropagationMinDegrees = 44.0;
constexpr double kPropagationMaxDegrees = 46.0;
// A node that no unsuppressed edge reaches.
constexpr int kNoCluster = -1;

bool HasBothSites(const VEdge& e) {
    return e.left >= 0 && e.right >= 0;
}

} // namespace

zdVoronoiDiagram::zdVoronoiDiagram(zdContourGroup* group, Options options)
    : m_inMM(options.job.InMM()), m_leftSide(options.leftSide), m_bothSides(options.bothSides),
      m_timer(std::make_unique<utPerfTimer>()), m_timeLimit(std::move(options.timeLimit)),
      m_diagnostics(options.diagnostics) {
    // The settings are read here, on the caller's thread, not inside the kernel's hook.
    if (!(m_timeLimit.timeoutSeconds > 0.0))
        m_timeLimit.timeoutSeconds = static_cast<double>(AppDefaults::GetToolpathGeometryFixingTimeout());
    m_timer->Reset(false);
    m_kernel.SetTimeLimitHook([this](int restarts) { CheckTimeLimit(restarts); });
    try {
        if (!Build(group, options))
            m_failed = true;
    } catch (const std::bad_alloc&) {
        m_kernel.Release();
        m_failed = true;
    }
}

zdVoronoiDiagram::~zdVoronoiDiagram() {
    if (!m_released)
        Release();
}

bool zdVoronoiDiagram::Build(zdContourGroup* group, const Options& options) {
    const bool orient = options.orient;
    const bool keepArcs = options.keepArcs;
    const bool filterAfterCompute = options.filterAfterCompute;
    zdProgress* progress = options.progress;
    if (!group || group->IsEmpty())
        return false;
    if (zdOffsetInputLimit::Refuses(*group, m_diagnostics))
        return false;
    // The inside of a contour crossing itself is no region to offset (its lobes wind both ways).
    if (m_leftSide && !m_bothSides &&
        zdSelfCrossing::FirstCrossing(*group,
                                      m_inMM ? kZdVoronoiFeedToleranceMM : kZdVoronoiFeedToleranceInch)) {
        Report("ZdSelfCrossingText", {}, QString::fromUtf8(kZdSelfCrossingText));
        return false;
    }
    if (orient) {
        const double tolerance = m_inMM ? kZdVoronoiOrientToleranceMM : kZdVoronoiOrientToleranceInch;
        const zdContourTree tree(group, false, zdContourTreeOptions{.orient = true}, tolerance, progress);
        if (tree.Failed()) {
            Report("ZdSortingContoursErrorText", {}, QString::fromUtf8(kZdSortingContoursErrorText));
            return false;
        }
    }

    m_kernel.ResetInput();
    m_kernel.SetArcTolerance(m_inMM ? kArcChordSagittaMM : kArcChordSagittaMM / kMMPerInch);
    const double feedTolerance = m_inMM ? kZdVoronoiFeedToleranceMM : kZdVoronoiFeedToleranceInch;
    m_kernel.SetGridCellLimit(kZdVoronoiGridCellOfTolerance * feedTolerance);
    zdContourPosition pos = group->GetHeadPosition();
    // The largest area a closed contour encloses (0 with an open contour): no disc inside the
    // region is larger.
    double largestArea = 0.0;
    bool allClosed = true;
    while (pos) {
        const zdContour* contour = group->GetNext(pos);
        if (!contour)
            continue;
        zdVoronoiSiteFeeder feeder(m_kernel, *contour);
        feeder.Feed(keepArcs, feedTolerance);
        allClosed = allClosed && contour->IsClosed();
        if (allClosed)
            largestArea = std::max(largestArea, contour->Area());
    }
    m_allClosed = allClosed;
    if (!Compute(filterAfterCompute))
        return false;
    if (allClosed && m_leftSide && !m_bothSides && !HasPlausibleClearance(largestArea, feedTolerance)) {
        Report("ZdProcessingDataErrorText", {}, QString::fromUtf8(kZdProcessingDataErrorText));
        return false;
    }
    return true;
}

bool zdVoronoiDiagram::HasPlausibleClearance(double largestArea, double tolerance) {
    // A clearance past the radius of a disc of the largest area is no clearance inside the region:
    // rounding broke the input apart (a star of a million sides, its sides a few grid cells apart,
    // read 57 and 1021 mm inside a shape 100 mm across) and the walks would find nothing there.
    const double bound =
        std::sqrt(largestArea / std::numbers::pi) * (1.0 + kZdClearanceBoundMargin) + tolerance;
    return GetMaxRadius() <= bound;
}

bool zdVoronoiDiagram::Compute(bool filterAfter) {
    m_timer->Start(false);
    std::unique_ptr<zdProgress> ownProgress;
    // A calculation on a worker thread shows no bar of its own: no window off the GUI thread.
    if (utIsGuiThread() && zdProgress::GetActiveCount() == 0)
        ownProgress = std::make_unique<zdProgress>(QString::fromUtf8(kZdCalculatingTitle));

    m_walkCache.reset();
    m_edgeFlags.reset();
    m_listed.clear();
    m_filtered = false;
    m_kernel.SetRestartCount(0);
    m_kernel.SetProgressHook([] { return zdProgress::ReportUnitOfWork(); });
    bool ok = false;
    try {
        ok = m_kernel.ComputeVD();
    } catch (...) {
        // zdVoronoiFatal, no memory, or anything else the builder throws: a failed diagram.
        if (!m_kernel.IsCancelled()) {
            Report("ZdProcessingDataErrorText", {}, QString::fromUtf8(kZdProcessingDataErrorText));
            m_kernel.Release();
        }
        m_kernel.SetRestartCount(0);
        ok = false;
    }
    m_kernel.SetProgressHook(nullptr);
    m_failed = !ok;
    if (ok) {
        m_released = false;
        if (filterAfter && !SuppressCornerEdges())
            m_failed = true;
    }
    if (ownProgress) {
        ownProgress->Close();
        ownProgress.reset();
    }
    m_timer->Stop();
    return ok;
}

void zdVoronoiDiagram::Report(const char* messageId, const QStringList& arguments, const QString& text) {
    utSinkOrLog(m_diagnostics).Report({messageId, arguments, text, MB_USERICON});
}

double zdVoronoiDiagram::RunningSeconds() const {
    if (m_timeLimit.clock)
        return m_timeLimit.clock();
    return m_timer ? m_timer->GetSeconds() : 0.0;
}

void zdVoronoiDiagram::CheckTimeLimit(int restarts) {
    if (!m_timer)
        return;
    if (!(RunningSeconds() > m_timeLimit.timeoutSeconds) || restarts <= kZdTimeLimitMinRestarts)
        return;
    const QString count = QString::number(restarts);
    QString text = QString::fromUtf8(kZdGeometryFixingTimeoutText);
    text.replace(QStringLiteral("%d"), count);
    Report("ZdGeometryFixingTimeoutText", {count}, text);
    throw zdVoronoiFatal("geometry fixing time limit exceeded");
}

bool zdVoronoiDiagram::InitEdgeFlags() {
    if (m_edgeFlags)
        return true;
    if (m_failed || m_released || !m_kernel.IsUpToDate())
        return false;
    try {
        m_kernel.SplitBisectorsAtApex();
        m_listed = m_kernel.EdgeList(m_leftSide, m_bothSides, m_allClosed && m_leftSide && !m_bothSides);
        auto flags = std::make_unique<zdEdgeFlags>();
        if (!flags->Allocate(static_cast<int>(m_kernel.Edges().size())))
            return false;
        for (int e : m_listed)
            flags->SetListed(e, true);
        m_edgeFlags = std::move(flags);
    } catch (const std::bad_alloc&) {
        m_listed.clear();
        m_edgeFlags.reset();
        return false;
    }
    return true;
}

bool zdVoronoiDiagram::IsEdgeSuppressed(int edge) const {
    return m_edgeFlags && m_edgeFlags->IsSuppressed(edge);
}

bool zdVoronoiDiagram::IsEdgeListed(int edge) const {
    return m_edgeFlags && m_edgeFlags->IsListed(edge);
}

const std::vector<int>& zdVoronoiDiagram::ListedEdges() {
    InitEdgeFlags();
    return m_listed;
}

// A listed edge that runs into a boundary vertex is an artefact of facetting when the vertex
// barely turns: the branch would carve a groove into a smooth curve.
bool zdVoronoiDiagram::SuppressCornerEdges() {
    if (!InitEdgeFlags())
        return false;
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const std::vector<VNode>& nodes = m_kernel.Nodes();
    const std::vector<VSegment>& segments = m_kernel.Segments();
    const std::vector<VPoint>& points = m_kernel.Points();
    const zdVoronoiEdgeGeometry geometry(m_kernel);
    std::vector<zdPropagation> propagated;
    for (int index : m_listed) {
        const VEdge& e = edges[index];
        if (e.deleted || !HasBothSites(e))
            continue;
        if (!(std::fabs(nodes[e.start].clearance) < kBoundaryClearance) &&
            !(std::fabs(nodes[e.end].clearance) < kBoundaryClearance))
            continue;
        const bool leftSeg = e.leftType == zdSiteType::Segment;
        const bool rightSeg = e.rightType == zdSiteType::Segment;
        if (e.leftType == zdSiteType::Arc || e.rightType == zdSiteType::Arc || (!leftSeg && !rightSeg))
            continue;
        if (leftSeg != rightSeg) {
            m_edgeFlags->SetSuppressed(index, true);
            propagated.push_back({index, 0});
            PropagateSuppression(geometry, index, 0, &propagated);
            continue;
        }
        const VSegment& l = segments[e.left];
        const VSegment& r = segments[e.right];
        const VSegment* in = nullptr;
        const VSegment* out = nullptr;
        if (l.end == r.start) {
            in = &l;
            out = &r;
        } else if (r.end == l.start) {
            in = &r;
            out = &l;
        } else {
            continue;
        }
        const geVector2 dirIn(points[in->end].x - points[in->start].x,
                              points[in->end].y - points[in->start].y);
        const geVector2 dirOut(points[out->end].x - points[out->start].x,
                               points[out->end].y - points[out->start].y);
        double angle = AngleCCWBetween(dirIn, dirOut) * 180.0 / kGePi;
        if (angle > 180.0)
            angle = 360.0 - angle;
        if (angle > kCornerTurnDegrees) {
            m_edgeFlags->SetSuppressed(index, true);
            propagated.push_back({index, 0});
            PropagateSuppression(geometry, index, 0, &propagated);
        } else if (IsShortCornerSegment(*in) || IsShortCornerSegment(*out)) {
            m_edgeFlags->SetSuppressed(index, true);
        }
    }
    // Propagation passes a node only once all but one of its branches are suppressed, and in list
    // order a branch may come before its siblings at that node: go again until nothing changes.
    bool changed = !propagated.empty();
    while (changed) {
        changed = false;
        for (size_t i = 0; i < propagated.size(); ++i) {
            const zdPropagation from = propagated[i];
            changed = PropagateSuppression(geometry, from.edge, from.step, &propagated) || changed;
        }
    }
    SuppressFacetClusters();
    m_filtered = true;
    return true;
}

// Propagation stops where the facets of a curve meet at more than a few degrees, so the centre of a
// facetted circle (or bowl) keeps a small tree of edges between facets across it, a scribble of
// spurs on the path.  A plunge at the tree's deepest node p cuts the disc of radius r(p); a pass
// through a node q cuts its disc of radius r(q), which reaches |pq| - (r(p) - r(q)) beyond the
// plunge.  When that holds within the facetting tolerance for every node, the plunge stands for the
// whole tree and its edges are suppressed.  A piece that touches the boundary is real axis.
void zdVoronoiDiagram::SuppressFacetClusters() {
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const std::vector<VNode>& nodes = m_kernel.Nodes();
    auto kept = [&](int index) {
        const VEdge& e = edges[index];
        return !e.deleted && HasBothSites(e) && !m_edgeFlags->IsSuppressed(index);
    };
    // Union-find over the nodes of the kept edges.
    std::vector<int> parent(nodes.size(), kNoCluster);
    auto find = [&](int n) {
        while (parent[n] != n) {
            parent[n] = parent[parent[n]];
            n = parent[n];
        }
        return n;
    };
    for (int index : m_listed) {
        if (!kept(index))
            continue;
        const VEdge& e = edges[index];
        for (int n : {e.start, e.end})
            if (parent[n] == kNoCluster)
                parent[n] = n;
        const int a = find(e.start);
        const int b = find(e.end);
        if (a != b)
            parent[b] = a;
    }
    // Per piece: real axis when it touches the boundary, runs off to infinity or cuts beyond the
    // tolerance from the plunge at its deepest node.
    std::vector<char> real(nodes.size(), 0);
    std::vector<int> deepest(nodes.size(), kNoCluster);
    for (int index : m_listed) {
        if (!kept(index))
            continue;
        const VEdge& e = edges[index];
        const int root = find(e.start);
        if (e.infinite)
            real[root] = 1;
        for (int n : {e.start, e.end}) {
            if (nodes[n].standIn || std::fabs(nodes[n].clearance) < kBoundaryClearance)
                real[root] = 1;
            if (deepest[root] == kNoCluster || nodes[n].clearance > nodes[deepest[root]].clearance)
                deepest[root] = n;
        }
    }
    const double tolerance =
        (m_inMM ? kZdVoronoiFeedToleranceMM : kZdVoronoiFeedToleranceInch) * m_kernel.GetScale();
    for (int index : m_listed) {
        if (!kept(index))
            continue;
        const VEdge& e = edges[index];
        const int root = find(e.start);
        if (real[root])
            continue;
        const VNode& p = nodes[deepest[root]];
        for (int n : {e.start, e.end}) {
            const VNode& q = nodes[n];
            if (std::hypot(q.x - p.x, q.y - p.y) - (p.clearance - q.clearance) > tolerance)
                real[root] = 1;
        }
    }
    for (int index : m_listed)
        if (kept(index) && !real[find(edges[index].start)])
            m_edgeFlags->SetSuppressed(index, true);
}

bool zdVoronoiDiagram::IsShortCornerSegment(const VSegment& segment) const {
    const std::vector<VPoint>& points = m_kernel.Points();
    const double dx = m_kernel.RadiusToWorld(points[segment.end].x - points[segment.start].x);
    const double dy = m_kernel.RadiusToWorld(points[segment.end].y - points[segment.start].y);
    return dx * dx + dy * dy < kShortCornerSegmentSq;
}

// Follows a suppressed branch up into the edges that continue it at 45 degrees: the medial axis
// of two nearly parallel facets rises at that slope until the branch joins the real axis.
bool zdVoronoiDiagram::PropagateSuppression(const zdVoronoiEdgeGeometry& geometry, int edge, int step,
                                            std::vector<zdPropagation>* reached) {
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const std::vector<VNode>& nodes = m_kernel.Nodes();
    bool suppressed = false;
    for (; step <= kPropagationSteps; ++step) {
        const VEdge& e = edges[edge];
        const bool atStart = nodes[e.start].clearance > nodes[e.end].clearance;
        const int node = atStart ? e.start : e.end;
        if (m_kernel.RadiusToWorld(nodes[node].clearance) < kPropagationMinClearance)
            return suppressed;
        const int ccw = atStart ? e.ccwStart : e.ccwEnd;
        const int cw = atStart ? e.cwStart : e.cwEnd;
        if (ccw < 0 || cw < 0)
            return suppressed;
        const bool ccwOff = m_edgeFlags->IsSuppressed(ccw);
        const bool cwOff = m_edgeFlags->IsSuppressed(cw);
        if (ccwOff && cwOff)
            return suppressed;
        if (!ccwOff && !cwOff && ccw != cw)
            return suppressed;
        const int next = ccwOff ? cw : ccw;
        const VEdge& n = edges[next];
        if (n.leftType != zdSiteType::Segment || n.rightType != zdSiteType::Segment || !HasBothSites(n))
            return suppressed;
        // The end chords of an arc past a half turn face each other across its gap, nearly in
        // line, but their bisector is the real axis from the gap to the arc's centre.
        if (geometry.RunsPastArcEnds(next))
            return suppressed;
        const VNode& a = nodes[n.start];
        const VNode& b = nodes[n.end];
        const double dx = m_kernel.RadiusToWorld(b.x - a.x);
        const double dy = m_kernel.RadiusToWorld(b.y - a.y);
        if (std::fabs(dx) >= kPropagationMinLength || std::fabs(dy) >= kPropagationMinLength) {
            const double rise = m_kernel.RadiusToWorld(std::fabs(b.clearance - a.clearance));
            const double degrees = std::atan2(rise, std::hypot(dx, dy)) * 180.0 / kGePi;
            if (!(degrees > kPropagationMinDegrees && degrees < kPropagationMaxDegrees))
                return suppressed;
        }
        m_edgeFlags->SetSuppressed(next, true);
        if (reached)
            reached->push_back({next, step + 1});
        suppressed = true;
        edge = next;
    }
    return suppressed;
}

bool zdVoronoiDiagram::WalkPath(int startNode, int startEdge, zdVisitor* visitor, bool allEdges) {
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const std::vector<VNode>& nodes = m_kernel.Nodes();
    // Each edge is passed once from each side; more steps mean broken neighbour links.
    const size_t maxSteps = 2 * edges.size() + 2;
    int node = startNode;
    int edge = startEdge;
    for (size_t step = 0; step < maxSteps; ++step) {
        const VEdge& e = edges[edge];
        const bool reversed = node != e.start;
        if (allEdges || !m_edgeFlags->IsSuppressed(edge)) {
            if (!visitor->VisitEdge(edge, reversed, m_edgeFlags->IsVisited(edge), this))
                return false;
        }
        m_edgeFlags->SetVisited(edge, true);
        const int next = reversed ? e.start : e.end;
        int nextEdge = edge;
        if (nodes[next].clearance != 0.0) {
            const int ccw = reversed ? e.ccwStart : e.ccwEnd;
            const int cw = reversed ? e.cwStart : e.cwEnd;
            if (ccw >= 0 && m_edgeFlags->IsListed(ccw))
                nextEdge = ccw;
            else if (cw >= 0 && m_edgeFlags->IsListed(cw))
                nextEdge = cw;
        }
        node = next;
        edge = nextEdge;
        if (node == startNode && edge == startEdge)
            return true;
    }
    return false;
}

bool zdVoronoiDiagram::Visit(zdVisitor* visitor, bool allEdges) {
    if (!visitor || m_failed || !InitEdgeFlags())
        return false;
    m_edgeFlags->ClearVisited();
    if (!visitor->BeginVisit(m_filtered, this))
        return false;
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const std::vector<VNode>& nodes = m_kernel.Nodes();
    for (int index : m_listed) {
        const VEdge& e = edges[index];
        if (m_edgeFlags->IsVisited(index) || e.deleted || !HasBothSites(e))
            continue;
        const bool startOnInput = nodes[e.start].point >= 0;
        if (!startOnInput && nodes[e.end].point < 0)
            continue;
        if (!visitor->BeginPath(this))
            return false;
        WalkPath(startOnInput ? e.start : e.end, index, visitor, allEdges);
        if (!visitor->EndPath(this))
            return false;
    }
    return visitor->EndVisit(this);
}

zdVoronoiWalkCache* zdVoronoiDiagram::WalkCache() {
    if (m_walkCache)
        return m_walkCache.get();
    if (m_failed || m_released || !InitEdgeFlags())
        return nullptr;
    try {
        auto cache = std::make_unique<zdVoronoiWalkCache>(m_kernel);
        if (!cache->Record(*this))
            return nullptr;
        m_walkCache = std::move(cache);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_walkCache.get();
}

double zdVoronoiDiagram::GetMaxRadius() {
    if (m_failed || !InitEdgeFlags())
        return 0.0;
    const std::vector<VEdge>& edges = m_kernel.Edges();
    const std::vector<VNode>& nodes = m_kernel.Nodes();
    double largest = 0.0;
    for (int index : m_listed) {
        const VEdge& e = edges[index];
        if (e.deleted || !HasBothSites(e))
            continue;
        // The far node of an unbounded edge stands in for infinity: it has no clearance of its own.
        for (int n : {e.start, e.end})
            if (!nodes[n].standIn)
                largest = std::max(largest, nodes[n].clearance);
    }
    return m_kernel.RadiusToWorld(largest);
}

void zdVoronoiDiagram::Release() {
    m_walkCache.reset();
    m_kernel.Release();
    m_kernel.SetRestartCount(0);
    if (m_edgeFlags)
        m_edgeFlags->Free();
    m_edgeFlags.reset();
    m_listed.clear();
    m_released = true;
}

void zdVoronoiDiagram::KernelToWorld(gePoint2& p) const {
    const gePoint2 w = m_kernel.KernelToWorld(p.x, p.y);
    p = w;
}

void zdVoronoiDiagram::KernelToWorld(gePoint3& p) const {
    const gePoint2 w = m_kernel.KernelToWorld(p.x, p.y);
    p.Set(w.x, w.y, m_kernel.RadiusToWorld(p.z));
}
