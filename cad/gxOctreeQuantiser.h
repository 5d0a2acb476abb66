#pragma once
// An octree colour quantiser: every colour added walks down a tree of up to `colourBits` levels,
// one bit of red, green and blue per level; while there are more leaves than the colours asked
// for, the deepest inner node made last is folded into a leaf holding its colours' sum.  The
// palette is the mean colour of every leaf, in tree order (child index from the bits r g b).
// Cost: O(colourBits) per colour added, memory one node per distinct path (at most 8^bits).
#include "cad/gxBitmapImage.h"

#include <array>
#include <cstdint>
#include <vector>

class gxOctreeQuantiser {
public:
    static constexpr int kMinColours = 2;
    static constexpr int kMaxColours = 256;
    static constexpr int kMaxColourBits = 8;

    // maxColours is clamped to 2..256, colourBits to 1..8.
    gxOctreeQuantiser(int maxColours, int colourBits);

    void AddColour(uint8_t red, uint8_t green, uint8_t blue);
    int GetLeafCount() const { return m_leafCount; }
    // The leaves' mean colours (reserved byte 0), never more than the colours asked for.
    std::vector<gxRgbQuad> GetPalette() const;

private:
    struct Node {
        uint64_t count = 0;
        uint64_t red = 0, green = 0, blue = 0;
        std::array<int32_t, 8> children{-1, -1, -1, -1, -1, -1, -1, -1};
        bool leaf = false;
    };
    int32_t NewNode(int level);
    void ReduceOne();
    void CollectLeaves(int32_t node, std::vector<gxRgbQuad>& palette) const;

    int m_maxColours;
    int m_colourBits;
    int m_leafCount = 0;
    std::vector<Node> m_nodes;
    std::vector<std::vector<int32_t>> m_reducible; // inner nodes by level, in the order made
};
