/*
 * Cuts a prepared contour group into smaller groups and builds a Voronoi diagram for each on
 * demand. The constructor settles the split: clusters by distance when open contours or both sides
 * are involved, otherwise regions from the containment tree, whose frame region may be clustered
 * as well, and failing these the whole group. Afterwards the lists of regions and diagram slots
 * keep their size, which lets Diagram fill different slots from different threads. The groups hold
 * plain pointers to contours owned by m_prepared or m_frames, so both must live as long as the
 * diagrams.
 */
#include "offset/ops/zdRegionDiagrams.h"

#include "geometry/geBox2.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourTree.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/AppDefaults.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace zdRegionDiagramsDetail {

// Non-owning groups of an even-depth contour and its children, by the outer's group position;
// empty when the group is not to be split.
std::vector<std::unique_ptr<zdContourGroup>> SplitIntoRegions(zdContourGroup& group, bool inMM) {
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    if (group.Count() < 2 || group.OpenCount() > 0)
        return regions;
    const double tolerance = inMM ? kZdVoronoiOrientToleranceMM : kZdVoronoiOrientToleranceInch;
    const zdContourTree tree(&group, false, zdContourTreeOptions{}, tolerance, nullptr);
    // The regions are collected from the tree's nodes, so with a differing node count contours
    // could be lost; the empty result makes the constructor keep one whole group.
    if (tree.Failed() || tree.NodeCount() != group.Count())
        return regions;
    std::unordered_map<const zdContourTreeNode*, int> indexOf;
    for (int i = 0; i < tree.NodeCount(); ++i)
        indexOf[tree.Node(i)] = i;
    // Only parents that carry a contour count, so a root without one adds nothing: an outer has
    // depth 0, its hole 1, an island in that hole 2.
    auto depth = [](const zdContourTreeNode* node) {
        int d = 0;
        for (const zdContourTreeNode* p = node->Parent(); p && p->Contour(); p = p->Parent())
            ++d;
        return d;
    };
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const zdContourTreeNode* node = tree.Node(i);
        // An even node opens a region and an odd one enters as the child of its even parent:
        // outer, hole and island give {outer, hole} and {island}.
        if (!node->Contour() || depth(node) % 2 != 0)
            continue;
        std::vector<int> members{i};
        for (const zdContourTreeNode* child : node->Children())
            members.push_back(indexOf.at(child));
        // Only the children are sorted; the outer must stay at the head, where the constructor
        // looks for a frame.
        std::sort(members.begin() + 1, members.end());
        auto region = std::make_unique<zdContourGroup>(false);
        for (int m : members)
            region->AddTail(tree.Node(m)->Contour());
        regions.push_back(std::move(region));
    }
    return regions;
}

// Contour indices by cluster: boxes grown by `grow` that overlap, directly or through others, share
// a cluster.  Clusters and their members are in group order (by their first member).  A contour
// without a box (empty) joins the first cluster, so no diagram gets only such contours.
std::vector<std::vector<int>> ClusterByGrownBoxes(const std::vector<geBox2>& boxes, double grow) {
    const int n = static_cast<int>(boxes.size());
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        // Path halving: each step hangs i on its grandparent, so later lookups walk shorter
        // chains.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    auto join = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    };
    std::vector<geBox2> grown(boxes);
    std::vector<int> byMinX;
    int firstValid = -1;
    for (int i = 0; i < n; ++i) {
        if (grown[i].IsInvalid())
            continue;
        // Both boxes of a pair grow, so a gap of up to twice `grow` still joins: with 8, the
        // x-ranges 0..10 and 25..35 become -8..18 and 17..43, which overlap.
        grown[i].Expand(grow);
        byMinX.push_back(i);
        if (firstValid < 0)
            firstValid = i;
    }
    std::sort(byMinX.begin(), byMinX.end(), [&](int a, int b) {
        return grown[a].min.x < grown[b].min.x || (grown[a].min.x == grown[b].min.x && a < b);
    });
    // Sweep in x: the boxes whose x-range still reaches the current box's left side, by right side.
    auto endsLater = [&](int a, int b) { return grown[a].max.x > grown[b].max.x; };
    std::priority_queue<int, std::vector<int>, decltype(endsLater)> open(endsLater);
    std::vector<int> active;
    std::vector<char> isActive(n, 0);
    for (int i : byMinX) {
        // Strictly less here and <= in the y test below, so boxes that just touch share a cluster.
        // The flag carries the removal from the heap over to `active`, the list that can be
        // scanned.
        while (!open.empty() && grown[open.top()].max.x < grown[i].min.x) {
            isActive[open.top()] = 0;
            open.pop();
        }
        std::erase_if(active, [&](int a) { return !isActive[a]; });
        for (int a : active)
            if (grown[a].min.y <= grown[i].max.y && grown[i].min.y <= grown[a].max.y)
                join(a, i);
        active.push_back(i);
        isActive[i] = 1;
        open.push(i);
    }
    // When no box is valid, firstValid is still -1 and each contour stays a cluster of its own.
    for (int i = 0; i < n; ++i)
        if (grown[i].IsInvalid() && firstValid >= 0)
            join(i, firstValid);
    std::vector<std::vector<int>> clusters;
    std::vector<int> clusterOf(n, -1);
    // Walking i upwards numbers the clusters by their first member and leaves each member list
    // ascending.
    for (int i = 0; i < n; ++i) {
        int& c = clusterOf[find(i)];
        if (c < 0) {
            c = static_cast<int>(clusters.size());
            clusters.emplace_back();
        }
        clusters[c].push_back(i);
    }
    return clusters;
}

// One-sided offsets without a frame: the surroundings of an open contour outside every closed one
// are the group's outside, which has no offset; alone in a cluster they would count as inside.  So
// clusters without a closed contour join the first cluster with one; without any, the group stays
// one cluster.
std::vector<std::vector<int>> JoinClustersWithoutRings(std::vector<std::vector<int>> clusters,
                                                       const std::vector<zdContour*>& contours) {
    // A closed contour that is a single point does not count as a ring.
    auto hasRing = [&](const std::vector<int>& members) {
        return std::any_of(members.begin(), members.end(),
                           [&](int m) { return contours[m]->IsClosed() && !contours[m]->IsSinglePoint(); });
    };
    const auto host = std::find_if(clusters.begin(), clusters.end(), hasRing);
    if (host == clusters.end()) {
        std::vector<int> all(contours.size());
        std::iota(all.begin(), all.end(), 0);
        return {all};
    }
    std::vector<std::vector<int>> joined;
    std::vector<int> strays;
    for (std::vector<int>& members : clusters) {
        if (hasRing(members))
            joined.push_back(std::move(members));
        else
            strays.insert(strays.end(), members.begin(), members.end());
    }
    std::vector<int>& first = joined.front();
    // With clusters {0}, {1, 3}, {2} and only contour 0 open, the stray 0 is appended to {1, 3},
    // and sorting restores group order: {0, 1, 3}.
    first.insert(first.end(), strays.begin(), strays.end());
    std::sort(first.begin(), first.end());
    std::sort(joined.begin(), joined.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return joined;
}

} // namespace zdRegionDiagramsDetail

// Closed one-sided groups answer false even with a reach: they split by nesting, and the reach
// serves only their frame's region. The comparison with 0 also turns away NaN.
bool zdRegionDiagrams::SplitsIntoClusters(const zdContourGroup& group, const Settings& settings) {
    return settings.split && settings.reach > 0.0 && std::isfinite(settings.reach) &&
           (settings.bothSides || group.OpenCount() > 0);
}

zdRegionDiagrams::zdRegionDiagrams(std::unique_ptr<zdContourGroup> prepared, const Settings& settings)
    : m_prepared(std::move(prepared)), m_settings(settings),
      m_timeoutSeconds(settings.timeLimit.timeoutSeconds > 0.0
                           ? settings.timeLimit.timeoutSeconds
                           : static_cast<double>(AppDefaults::GetToolpathGeometryFixingTimeout())) {
    const bool clusters = SplitsIntoClusters(*m_prepared, m_settings);
    if (clusters) {
        SplitIntoClusters();
    } else if (m_settings.split && !m_settings.bothSides) {
        m_regions = zdRegionDiagramsDetail::SplitIntoRegions(*m_prepared, m_settings.inMM);
        if (m_settings.frameGrow > 0.0 && HasFiniteReach())
            SplitTheFramesRegion();
    }
    // Reached when splitting is off, the tree gave no regions or the group is empty. There is thus
    // always at least one region, though it may hold no contour.
    if (m_regions.empty()) {
        auto whole = std::make_unique<zdContourGroup>(false);
        for (zdContour* c : m_prepared->Contours())
            whole->AddTail(c);
        m_regions.push_back(std::move(whole));
    }
    // The prepared group's frame, when it has one, is its head.
    std::unordered_set<const zdContour*> frames;
    for (const std::unique_ptr<zdContour>& frame : m_frames)
        frames.insert(frame.get());
    // If SplitTheFramesRegion has replaced the prepared frame, no region starts with this head any
    // more and the entry matches nothing.
    if (!clusters && m_settings.frameGrow > 0.0 && !m_prepared->IsEmpty())
        frames.insert(m_prepared->GetHead());
    for (const std::unique_ptr<zdContourGroup>& region : m_regions)
        m_framed.push_back(!region->IsEmpty() && frames.contains(region->GetHead()));
    m_diagrams.resize(m_regions.size());
}

zdRegionDiagrams::~zdRegionDiagrams() = default;

bool zdRegionDiagrams::HasFiniteReach() const {
    return m_settings.reach > 0.0 && std::isfinite(m_settings.reach);
}

double zdRegionDiagrams::ClusterGrow() const {
    // The kernel's sites lie within its feed tolerance of the contours.
    const double feed = m_settings.inMM ? kZdVoronoiFeedToleranceMM : kZdVoronoiFeedToleranceInch;
    return m_settings.reach + feed;
}

// The box comes by value, so growing it leaves the caller's alone. A box 0..10 by 0..4 with
// frameGrow 3 gives the corners (-3, -3), (13, -3), (13, 7), (-3, 7), and the last line returns to
// the first corner to close the contour. The cluster only points at the frame; m_frames keeps it
// alive.
void zdRegionDiagrams::AddFrame(zdContourGroup& cluster, geBox2 box, double tolerance) {
    box.Expand(m_settings.frameGrow);
    auto frame = std::make_unique<zdContour>(m_settings.frameTag, tolerance);
    frame->AppendPoint(box.min.x, box.min.y);
    frame->LineTo(box.max.x, box.min.y);
    frame->LineTo(box.max.x, box.max.y);
    frame->LineTo(box.min.x, box.max.y);
    frame->LineTo(box.min.x, box.min.y);
    cluster.AddHead(frame.get());
    m_frames.push_back(std::move(frame));
}

void zdRegionDiagrams::SplitIntoClusters() {
    std::vector<zdContour*> contours;
    for (zdContour* c : m_prepared->Contours())
        contours.push_back(c);
    if (contours.empty())
        return;
    std::vector<geBox2> boxes;
    boxes.reserve(contours.size());
    for (const zdContour* c : contours)
        boxes.push_back(c->BoundingBox2D());
    const double tolerance = contours.front()->Tolerance();
    std::vector<std::vector<int>> clusters =
        zdRegionDiagramsDetail::ClusterByGrownBoxes(boxes, ClusterGrow());
    // A frame gives a cluster a closed contour of its own, so only one-sided work without frames
    // needs this merge.
    if (!m_settings.bothSides && !(m_settings.frameGrow > 0.0))
        clusters = zdRegionDiagramsDetail::JoinClustersWithoutRings(std::move(clusters), contours);
    for (const std::vector<int>& members : clusters) {
        auto cluster = std::make_unique<zdContourGroup>(false);
        geBox2 box;
        for (int m : members) {
            cluster->AddTail(contours[m]);
            // These are the boxes before growing, so the frame's distance counts from the contours
            // themselves, not from the reach used for clustering.
            box.Merge(boxes[m]);
        }
        if (m_settings.frameGrow > 0.0 && !box.IsInvalid())
            AddFrame(*cluster, box, tolerance);
        m_regions.push_back(std::move(cluster));
    }
}

// Replaces the region headed by the prepared frame with one region per cluster of its outers, each
// under a new frame. It needs the result of SplitIntoRegions and does nothing when that is empty.
void zdRegionDiagrams::SplitTheFramesRegion() {
    // The frame's region is the first: the frame heads the prepared group.
    if (m_regions.empty() || m_regions.front()->GetHead() != m_prepared->GetHead())
        return;
    std::vector<zdContour*> outers;
    // The old frame is left out because its box surrounds the outers and would join them all into
    // one cluster.
    for (zdContour* c : m_regions.front()->Contours())
        if (c != m_prepared->GetHead())
            outers.push_back(c);
    std::vector<geBox2> boxes;
    boxes.reserve(outers.size());
    for (const zdContour* c : outers)
        boxes.push_back(c->BoundingBox2D());
    const std::vector<std::vector<int>> clusters =
        zdRegionDiagramsDetail::ClusterByGrownBoxes(boxes, ClusterGrow());
    // With a single cluster the prepared frame already does the job.
    if (clusters.size() < 2)
        return;
    const double tolerance = m_prepared->GetHead()->Tolerance();
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    for (const std::vector<int>& members : clusters) {
        auto cluster = std::make_unique<zdContourGroup>(false);
        geBox2 box;
        for (int m : members) {
            cluster->AddTail(outers[m]);
            box.Merge(boxes[m]);
        }
        if (!box.IsInvalid())
            AddFrame(*cluster, box, tolerance);
        regions.push_back(std::move(cluster));
    }
    // Starts at 1 because region 0 has been replaced. Its frame contour stays owned by m_prepared,
    // though no region lists it now.
    for (size_t r = 1; r < m_regions.size(); ++r)
        regions.push_back(std::move(m_regions[r]));
    m_regions = std::move(regions);
}

// The slot is filled on the first call, and later calls return the same diagram. Two threads must
// not ask for the same region at once, since the slot itself has no lock; only the build counter
// is atomic.
zdVoronoiDiagram* zdRegionDiagrams::Diagram(size_t region) {
    std::unique_ptr<zdVoronoiDiagram>& diagram = m_diagrams[region];
    if (!diagram) {
        zdVoronoiDiagram::Options options{.job = utJobContext::InUnits(m_settings.inMM),
                                          .orient = true,
                                          .keepArcs = m_settings.keepArcs,
                                          .filterAfterCompute = true,
                                          .leftSide = true,
                                          .bothSides = m_settings.bothSides,
                                          .diagnostics = m_settings.diagnostics};
        options.timeLimit = m_settings.timeLimit;
        // The limit resolved in the constructor replaces the raw setting, which may be 0 or less.
        options.timeLimit.timeoutSeconds = m_timeoutSeconds;
        diagram = std::make_unique<zdVoronoiDiagram>(m_regions[region].get(), std::move(options));
        ++m_built;
    }
    // A failed diagram keeps its slot, so asking again returns null without another build.
    return diagram->IsFailed() ? nullptr : diagram.get();
}

// Pointers that Diagram returned for this region dangle afterwards. Asking again builds a new
// diagram, which BuiltCount counts too.
void zdRegionDiagrams::Drop(size_t region) {
    m_diagrams[region].reset();
}
