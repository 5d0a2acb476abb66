#pragma once
// The program's colour quantiser: an octree that turns the colours of a picture into a palette of
// at most a wanted number of colours.  Every colour added walks down one level per colour bit,
// the child index taken from one bit of red, green and blue (r << 2 | g << 1 | b, most
// significant bit first); a node made at the last level is a leaf holding the pixel count and
// the sums of the components.  While there are more leaves than the building limit (the wanted
// colours, but at least 16) the newest inner node of the deepest level that has one is folded
// into a leaf holding its children's sums.
//
// The palette is the leaves' mean colours in tree order (depth first, children 0 to 7).  Below
// 16 wanted colours the up to 16 leaves are merged at the end: split in tree order into as many
// consecutive groups as colours wanted (group g holds leaves g * n / wanted to
// (g + 1) * n / wanted - 1 of n), each giving the pixel-weighted mean of its leaves.  Merging 16
// leaves at the end keeps apart colours that folding during the build would have averaged early.
//
// Cost: O(colour bits) per colour added; memory one node per distinct path kept, at most
// (building limit + 1) * colour bits nodes at any time (folded nodes are reused).
#include <cstdint>
#include <span>
#include <vector>

// A palette entry in the RGBQUAD layout of DIB colour tables.
struct utRgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0; // alpha in a quantised palette
    bool operator==(const utRgbQuad&) const = default;
};

class utCQuantizer {
public:
    static constexpr int kMaxColours = 256;
    static constexpr int kMaxColourBits = 8;
    // The fewest leaves kept while building, however few colours are wanted.
    static constexpr int kMinBuildLeaves = 16;

    // `maxColours` is clamped to 1..256; `colourBits` (levels of the tree) above 7 or negative
    // becomes 8.
    utCQuantizer(int maxColours, int colourBits);
    virtual ~utCQuantizer();
    utCQuantizer(const utCQuantizer&) = delete;
    utCQuantizer& operator=(const utCQuantizer&) = delete;

    void AddColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0);

    // Adds every pixel of a packed DIB: a BITMAPINFOHEADER (its own size first, at least 40
    // bytes; uncompressed; rows bottom-up or top-down, padded to 4 bytes), its colour table
    // (biClrUsed entries, or all 2^bits when 0) and the pixel rows.  1, 4 and 8 bits per pixel
    // add the table entry of each index (red, green, blue and reserved as alpha; 4 bits high
    // nibble first, 1 bit most significant first); 24 bits add blue, green, red bytes with
    // alpha 0.  False, nothing added, for any other bit count, a compressed picture, a size the
    // bytes do not hold, or an index past the colour table.
    bool AddImageColours(std::span<const uint8_t> dib);

    // The palette described above: GetColourCount() entries from 16 wanted colours up, at most
    // the wanted number below.
    std::vector<utRgbQuad> FillPalette() const;
    // The number of leaves.
    int GetColourCount() const { return m_leafCount; }
    int GetWantedColours() const { return m_wantedColours; }

private:
    struct Node {
        bool leaf = false;
        uint64_t pixels = 0;
        uint64_t red = 0, green = 0, blue = 0, alpha = 0;
        int32_t children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };
    int32_t NewNode(int level);
    void ReduceOne();
    void CollectLeaves(int32_t node, std::vector<const Node*>& leaves) const;

    int32_t m_root = -1;
    int m_leafCount = 0;
    std::vector<std::vector<int32_t>> m_reducible; // inner nodes of each level, newest last
    int m_maxLeaves;
    int m_wantedColours;
    int m_colourBits;
    std::vector<Node> m_nodes;
    std::vector<int32_t> m_freeNodes; // folded children, reused
};
