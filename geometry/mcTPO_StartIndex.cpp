#include "geometry/mcTPO_StartIndex.h"

#include <algorithm>
#include <cmath>

namespace {
// Starts per leaf: small enough that a leaf scan is cheap, large enough to keep the tree shallow.
constexpr int kLeafSize = 8;
// The bound of a subtree is computed in double, the distances it is compared with in float;
// float rounding can make a computed distance smaller than the exact one by a few units in the
// last place, so a subtree is skipped only when its bound beats the best by this relative margin.
constexpr double kFloatRoundingMargin = 1e-5;
} // namespace

float mcTPO_StartIndex::Distance2(const mcTPO_Point& a, const mcTPO_Point& b) {
    const float dx = a.v[0] - b.v[0];
    const float dy = a.v[1] - b.v[1];
    const float dz = a.v[2] - b.v[2];
    return dx * dx + dy * dy + dz * dz;
}

mcTPO_StartIndex::mcTPO_StartIndex(std::vector<Entry> entries, int groupCount) {
    // A start without finite XY is never nearer than anything, so it stays out of the tree
    // (where it would break the ordering of the split).
    for (Entry& e : entries)
        if (std::isfinite(e.start.v[0]) && std::isfinite(e.start.v[1]))
            m_entries.push_back(e);
    m_entriesOfGroup.resize(size_t(std::max(groupCount, 0)));
    if (m_entries.empty())
        return;
    m_nodes.reserve(2 * m_entries.size() / kLeafSize + 2);
    Build(0, int(m_entries.size()), -1);
    m_alive.assign(m_entries.size(), true);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const int group = m_entries[i].group;
        if (group >= 0 && group < groupCount)
            m_entriesOfGroup[size_t(group)].push_back(int(i));
    }
}

int mcTPO_StartIndex::Build(int first, int last, int parent) {
    const int index = int(m_nodes.size());
    Node node{};
    node.first = first;
    node.last = last;
    node.parent = parent;
    node.live = last - first;
    node.minX = node.minY = HUGE_VAL;
    node.maxX = node.maxY = -HUGE_VAL;
    for (int i = first; i < last; ++i) {
        const double x = m_entries[size_t(i)].start.v[0];
        const double y = m_entries[size_t(i)].start.v[1];
        node.minX = std::min(node.minX, x);
        node.maxX = std::max(node.maxX, x);
        node.minY = std::min(node.minY, y);
        node.maxY = std::max(node.maxY, y);
    }
    m_nodes.push_back(node);
    if (last - first <= kLeafSize) {
        m_leafOf.resize(m_entries.size());
        for (int i = first; i < last; ++i)
            m_leafOf[size_t(i)] = index;
        return index;
    }
    const int axis = node.maxX - node.minX >= node.maxY - node.minY ? 0 : 1;
    const int middle = first + (last - first) / 2;
    std::nth_element(
        m_entries.begin() + first, m_entries.begin() + middle, m_entries.begin() + last,
        [axis](const Entry& a, const Entry& b) { return a.start.v[size_t(axis)] < b.start.v[size_t(axis)]; });
    const int left = Build(first, middle, index);
    const int right = Build(middle, last, index);
    m_nodes[size_t(index)].left = left;
    m_nodes[size_t(index)].right = right;
    return index;
}

double mcTPO_StartIndex::BoxDistance2(const Node& node, const mcTPO_Point& point) {
    const double x = point.v[0];
    const double y = point.v[1];
    const double dx = x < node.minX ? node.minX - x : (x > node.maxX ? x - node.maxX : 0.0);
    const double dy = y < node.minY ? node.minY - y : (y > node.maxY ? y - node.maxY : 0.0);
    return dx * dx + dy * dy;
}

int mcTPO_StartIndex::NearestGroup(const mcTPO_Point& point, double bound) const {
    if (m_nodes.empty() || m_nodes.front().live == 0)
        return -1;
    float bestDistance = HUGE_VALF;
    int bestGroup = -1;
    Search(0, point, bestDistance, bestGroup);
    if (bestGroup < 0 || !(double(bestDistance) < bound))
        return -1;
    return bestGroup;
}

void mcTPO_StartIndex::Search(int nodeIndex, const mcTPO_Point& point, float& bestDistance,
                              int& bestGroup) const {
    const Node& node = m_nodes[size_t(nodeIndex)];
    if (node.live == 0)
        return;
    if (bestGroup >= 0 && BoxDistance2(node, point) * (1.0 - kFloatRoundingMargin) > double(bestDistance))
        return;
    if (node.left < 0) {
        for (int i = node.first; i < node.last; ++i) {
            if (!m_alive[size_t(i)])
                continue;
            const Entry& e = m_entries[size_t(i)];
            const float d = Distance2(point, e.start);
            if (d < bestDistance || (d == bestDistance && e.group < bestGroup)) {
                bestDistance = d;
                bestGroup = e.group;
            }
        }
        return;
    }
    const Node& left = m_nodes[size_t(node.left)];
    const Node& right = m_nodes[size_t(node.right)];
    if (BoxDistance2(left, point) <= BoxDistance2(right, point)) {
        Search(node.left, point, bestDistance, bestGroup);
        Search(node.right, point, bestDistance, bestGroup);
    } else {
        Search(node.right, point, bestDistance, bestGroup);
        Search(node.left, point, bestDistance, bestGroup);
    }
}

void mcTPO_StartIndex::RemoveGroup(int group) {
    if (group < 0 || size_t(group) >= m_entriesOfGroup.size())
        return;
    for (int i : m_entriesOfGroup[size_t(group)]) {
        if (!m_alive[size_t(i)])
            continue;
        m_alive[size_t(i)] = false;
        for (int n = m_leafOf[size_t(i)]; n >= 0; n = m_nodes[size_t(n)].parent)
            --m_nodes[size_t(n)].live;
    }
    m_entriesOfGroup[size_t(group)].clear();
}
