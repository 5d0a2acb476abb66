/*
 * Reduces a stream of colours to a small palette with a tree kept in one vector, whose nodes refer
 * to each other by index. Adding a colour walks or creates a path to a leaf, sums the colour there
 * and folds inner nodes while there are too many leaves. The palette is then read from the leaves
 * that remain, and reading it changes nothing, so colours can still be added afterwards.
 */
#include "cad/gxOctreeQuantiser.h"

#include <algorithm>

gxOctreeQuantiser::gxOctreeQuantiser(int maxColours, int colourBits)
    : m_maxColours(std::clamp(maxColours, kMinColours, kMaxColours)),
      m_colourBits(std::clamp(colourBits, 1, kMaxColourBits)), m_reducible(size_t(m_colourBits)) {
    // The root is always index 0, where both walks start.
    NewNode(0);
}

int32_t gxOctreeQuantiser::NewNode(int level) {
    m_nodes.emplace_back();
    const auto index = int32_t(m_nodes.size() - 1);
    if (level == m_colourBits) {
        m_nodes.back().leaf = true;
        ++m_leafCount;
    } else {
        m_reducible[size_t(level)].push_back(index);
    }
    return index;
}

void gxOctreeQuantiser::AddColour(uint8_t red, uint8_t green, uint8_t blue) {
    int32_t node = 0;
    for (int level = 0; !m_nodes[size_t(node)].leaf; ++level) {
        const int shift = 7 - level;
        // For colour (200, 100, 50) the top bits 1, 0, 0 give child 4, and the next bits 1, 1, 0
        // give child 6.
        const int child = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        int32_t next = m_nodes[size_t(node)].children[size_t(child)];
        if (next < 0) {
            next = NewNode(level + 1); // may move m_nodes: index again below
            m_nodes[size_t(node)].children[size_t(child)] = next;
        }
        node = next;
    }
    Node& leaf = m_nodes[size_t(node)];
    ++leaf.count;
    leaf.red += red;
    leaf.green += green;
    leaf.blue += blue;
    // Folding a node with one child does not lower the leaf count, so one fold may not be enough.
    while (m_leafCount > m_maxColours)
        ReduceOne();
}

void gxOctreeQuantiser::ReduceOne() {
    // Taking the deepest level that still has inner nodes ensures that the chosen node's children
    // are all leaves, so their sums are complete.
    for (int level = m_colourBits - 1; level >= 0; --level) {
        std::vector<int32_t>& candidates = m_reducible[size_t(level)];
        if (candidates.empty())
            continue;
        const int32_t index = candidates.back();
        candidates.pop_back();
        Node folded = m_nodes[size_t(index)];
        int children = 0;
        for (int32_t& child : folded.children) {
            if (child < 0)
                continue;
            const Node& c = m_nodes[size_t(child)];
            folded.count += c.count;
            folded.red += c.red;
            folded.green += c.green;
            folded.blue += c.blue;
            ++children;
            child = -1;
        }
        folded.leaf = true;
        m_nodes[size_t(index)] = folded;
        // Three children become one leaf, so the count drops by 2; it can therefore end below the
        // limit.
        m_leafCount -= children - 1;
        return;
    }
}

void gxOctreeQuantiser::CollectLeaves(int32_t node, std::vector<gxRgbQuad>& palette) const {
    const Node& n = m_nodes[size_t(node)];
    if (n.leaf) {
        if (n.count > 0)
            palette.push_back(
                {uint8_t(n.blue / n.count), uint8_t(n.green / n.count), uint8_t(n.red / n.count), 0});
        return;
    }
    for (int32_t child : n.children)
        if (child >= 0)
            CollectLeaves(child, palette);
}

std::vector<gxRgbQuad> gxOctreeQuantiser::GetPalette() const {
    std::vector<gxRgbQuad> palette;
    CollectLeaves(0, palette);
    return palette;
}
