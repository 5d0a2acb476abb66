#include "offset/ops/zdRegionDiagrams.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourTree.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/AppDefaults.h"

#include <algorithm>
#include <unordered_map>

namespace zdRegionDiagramsDetail {

// Non-owning groups of an even-depth contour and its children, by the outer's group position;
// empty when the group is not to be split.
std::vector<std::unique_ptr<zdContourGroup>> SplitIntoRegions(zdContourGroup& group, bool inMM) {
    std::vector<std::unique_ptr<zdContourGroup>> regions;
    if (group.Count() < 2 || group.OpenCount() > 0)
        return regions;
    const double tolerance = inMM ? kZdVoronoiOrientToleranceMM : kZdVoronoiOrientToleranceInch;
    const zdContourTree tree(&group, false, false, false, tolerance, nullptr);
    if (tree.Failed() || tree.NodeCount() != group.Count())
        return regions;
    std::unordered_map<const zdContourTreeNode*, int> indexOf;
    for (int i = 0; i < tree.NodeCount(); ++i)
        indexOf[tree.Node(i)] = i;
    auto depth = [](const zdContourTreeNode* node) {
        int d = 0;
        for (const zdContourTreeNode* p = node->Parent(); p && p->Contour(); p = p->Parent())
            ++d;
        return d;
    };
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const zdContourTreeNode* node = tree.Node(i);
        if (!node->Contour() || depth(node) % 2 != 0)
            continue;
        std::vector<int> members{i};
        for (const zdContourTreeNode* child : node->Children())
            members.push_back(indexOf.at(child));
        std::sort(members.begin() + 1, members.end());
        auto region = std::make_unique<zdContourGroup>(false);
        for (int m : members)
            region->AddTail(tree.Node(m)->Contour());
        regions.push_back(std::move(region));
    }
    return regions;
}

} // namespace zdRegionDiagramsDetail

zdRegionDiagrams::zdRegionDiagrams(std::unique_ptr<zdContourGroup> prepared, const Settings& settings)
    : m_prepared(std::move(prepared)), m_settings(settings),
      m_timeoutSeconds(settings.timeLimit.timeoutSeconds > 0.0
                           ? settings.timeLimit.timeoutSeconds
                           : static_cast<double>(AppDefaults::GetToolpathGeometryFixingTimeout())) {
    if (m_settings.split && !m_settings.bothSides)
        m_regions = zdRegionDiagramsDetail::SplitIntoRegions(*m_prepared, m_settings.inMM);
    if (m_regions.empty()) {
        auto whole = std::make_unique<zdContourGroup>(false);
        for (zdContour* c : m_prepared->Contours())
            whole->AddTail(c);
        m_regions.push_back(std::move(whole));
    }
    m_diagrams.resize(m_regions.size());
}

zdRegionDiagrams::~zdRegionDiagrams() = default;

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
        options.timeLimit.timeoutSeconds = m_timeoutSeconds;
        diagram = std::make_unique<zdVoronoiDiagram>(m_regions[region].get(), std::move(options));
        ++m_built;
    }
    return diagram->IsFailed() ? nullptr : diagram.get();
}

void zdRegionDiagrams::Drop(size_t region) {
    m_diagrams[region].reset();
}
