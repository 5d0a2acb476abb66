/*
 * Reduces a stream of colours to a small palette with an octree whose nodes live in one vector and
 * refer to each other by index. Each colour added walks or extends a path to a leaf, and folding
 * then brings the leaf count back under the limit. The leaf count, the per-level lists of inner
 * nodes and the free list must change together with the tree. A picture is checked completely
 * before its first pixel enters the tree. Building the palette only reads the tree, so more
 * colours can be added afterwards.
 */
#include "util/utCQuantizer.h"

#include <algorithm>

namespace {
// BITMAPINFOHEADER fields (little-endian) and their offsets.
constexpr size_t kDibHeaderSize = 40;
constexpr size_t kDibWidthAt = 4;
constexpr size_t kDibHeightAt = 8;
constexpr size_t kDibBitCountAt = 14;
constexpr size_t kDibCompressionAt = 16;
constexpr size_t kDibColoursUsedAt = 32;
constexpr uint32_t kDibUncompressed = 0; // BI_RGB
constexpr size_t kDibRowAlignment = 4;

uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}
uint16_t ReadU16(std::span<const uint8_t> b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// The palette index of pixel x of an indexed row.
unsigned IndexAt(const uint8_t* row, int64_t x, int bits) {
    // At 4 bits, pixel 3 is the low nibble of byte 1; at 1 bit, pixel 10 is in byte 1, shifted
    // right by 5.
    switch (bits) {
    case 8:
        return row[x];
    case 4:
        return (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0Fu;
    default:
        return (row[x / 8] >> (7 - x % 8)) & 0x01u;
    }
}
} // namespace

// Asking for 5 colours gives a building limit of 16 and a wanted count of 5; from 16 up the two
// are equal. With 0 colour bits the root itself is a leaf, so every colour falls into one mean.
utCQuantizer::utCQuantizer(int maxColours, int colourBits)
    : m_maxLeaves(std::max(std::clamp(maxColours, 1, kMaxColours), kMinBuildLeaves)),
      m_wantedColours(std::clamp(maxColours, 1, kMaxColours)),
      m_colourBits(colourBits > kMaxColourBits - 1 || colourBits < 0 ? kMaxColourBits : colourBits) {
    m_reducible.resize(size_t(m_colourBits) + 1);
}

utCQuantizer::~utCQuantizer() = default;

// Hands out a folded child's slot before growing the vector. Growth moves the nodes, so callers
// must not keep a Node reference across this call. Leaves are counted here, and inner nodes are
// listed for folding.
int32_t utCQuantizer::NewNode(int level) {
    int32_t index;
    if (!m_freeNodes.empty()) {
        index = m_freeNodes.back();
        m_freeNodes.pop_back();
        // A reused slot still holds its old sums and leaf flag, which would otherwise leak into
        // the new node.
        m_nodes[size_t(index)] = Node();
    } else {
        m_nodes.emplace_back();
        index = int32_t(m_nodes.size() - 1);
    }
    if (level == m_colourBits) {
        m_nodes[size_t(index)].leaf = true;
        ++m_leafCount;
    } else {
        m_reducible[size_t(level)].push_back(index);
    }
    return index;
}

void utCQuantizer::AddColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (m_root < 0)
        m_root = NewNode(0);
    int32_t node = m_root;
    // The walk stops at the leaf flag, not at a fixed depth, because a folded node is a leaf at a
    // higher level.
    for (int level = 0; !m_nodes[size_t(node)].leaf; ++level) {
        // For red 200, green 100, blue 50 the top bits 1, 0, 0 give child 4, and the next bits 1,
        // 1, 0 give child 6.
        const unsigned mask = 0x80u >> level;
        const int child = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
        int32_t next = m_nodes[size_t(node)].children[child];
        if (next < 0) {
            next = NewNode(level + 1); // may move m_nodes: index again below
            m_nodes[size_t(node)].children[child] = next;
        }
        node = next;
    }
    Node& leaf = m_nodes[size_t(node)];
    ++leaf.pixels;
    leaf.red += red;
    leaf.green += green;
    leaf.blue += blue;
    leaf.alpha += alpha;
    // Folding a node with a single child leaves the count unchanged, so one fold may not be
    // enough.
    while (m_leafCount > m_maxLeaves)
        ReduceOne();
}

void utCQuantizer::ReduceOne() {
    // Starting at the deepest level guarantees that the children of the chosen node are all
    // leaves, so their sums are complete.
    for (int level = m_colourBits - 1; level >= 0; --level) {
        std::vector<int32_t>& reducible = m_reducible[size_t(level)];
        if (reducible.empty())
            continue;
        const int32_t index = reducible.back();
        reducible.pop_back();
        Node& folded = m_nodes[size_t(index)];
        int children = 0;
        for (int32_t& child : folded.children) {
            if (child < 0)
                continue;
            // The deepest inner nodes have only leaves below them.
            const Node& c = m_nodes[size_t(child)];
            folded.pixels += c.pixels;
            folded.red += c.red;
            folded.green += c.green;
            folded.blue += c.blue;
            folded.alpha += c.alpha;
            // Only the index is released; the vector keeps its size, so the references held here
            // stay valid.
            m_freeNodes.push_back(child);
            child = -1;
            ++children;
        }
        folded.leaf = true;
        // The children go and their parent becomes one leaf: folding 3 children lowers the count
        // by 2.
        m_leafCount -= children - 1;
        return;
    }
}

bool utCQuantizer::AddImageColours(std::span<const uint8_t> dib) {
    if (dib.size() < kDibHeaderSize)
        return false;
    const uint32_t headerSize = ReadU32(dib, 0);
    const int32_t width = int32_t(ReadU32(dib, kDibWidthAt));
    const int32_t height = int32_t(ReadU32(dib, kDibHeightAt));
    const int bits = ReadU16(dib, kDibBitCountAt);
    if (headerSize < kDibHeaderSize || headerSize > dib.size() || width < 0 || height == INT32_MIN ||
        ReadU32(dib, kDibCompressionAt) != kDibUncompressed)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    // A negative height marks top-down rows; only the number of rows matters here, as they are
    // read in stored order.
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : int64_t(height));
    uint64_t tableEntries = 0;
    if (bits <= 8) {
        tableEntries = ReadU32(dib, kDibColoursUsedAt);
        if (tableEntries == 0)
            tableEntries = uint64_t(1) << bits;
    }
    // Rounds the row up to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 units, so 16 bytes.
    const uint64_t stride = (uint64_t(width) * uint64_t(bits) + 8 * kDibRowAlignment - 1) /
                            (8 * kDibRowAlignment) * kDibRowAlignment;
    const uint64_t pixelsAt = uint64_t(headerSize) + tableEntries * 4;
    // Dividing the remaining bytes by the rows avoids a product of rows and stride that could
    // overflow. The first test must come first, or the subtraction would wrap.
    if (pixelsAt > dib.size() || (rows > 0 && stride > (dib.size() - pixelsAt) / rows))
        return false;
    const uint8_t* table = dib.data() + headerSize;
    const uint8_t* pixels = dib.data() + pixelsAt;
    // Only a shortened table can be overrun: with 10 entries at 4 bits, indexes 10 to 15 are
    // refused. This pass runs before any colour is added, so a refusal leaves the tree as it was.
    if (bits <= 8 && tableEntries < (uint64_t(1) << bits)) {
        for (uint64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < width; ++x)
                if (IndexAt(pixels + y * stride, x, bits) >= tableEntries)
                    return false;
    }
    for (uint64_t y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + y * stride;
        for (int64_t x = 0; x < width; ++x) {
            if (bits == 24) {
                const uint8_t* p = row + 3 * x;
                AddColour(p[2], p[1], p[0], 0);
            } else {
                const uint8_t* q = table + 4 * IndexAt(row, x, bits);
                AddColour(q[2], q[1], q[0], q[3]);
            }
        }
    }
    return true;
}

// The pointers collected refer into m_nodes and hold only until a colour is added. Recursion goes
// no deeper than the colour bits.
void utCQuantizer::CollectLeaves(int32_t node, std::vector<const Node*>& leaves) const {
    const Node& n = m_nodes[size_t(node)];
    if (n.leaf) {
        leaves.push_back(&n);
        return;
    }
    for (int32_t child : n.children)
        if (child >= 0)
            CollectLeaves(child, leaves);
}

std::vector<utRgbQuad> utCQuantizer::FillPalette() const {
    std::vector<const Node*> leaves;
    if (m_root >= 0)
        CollectLeaves(m_root, leaves);
    // The division truncates, so components 10 and 11 average to 10.
    auto mean = [](uint64_t pixels, uint64_t red, uint64_t green, uint64_t blue, uint64_t alpha) {
        if (pixels == 0)
            return utRgbQuad{};
        return utRgbQuad{uint8_t(blue / pixels), uint8_t(green / pixels), uint8_t(red / pixels),
                         uint8_t(alpha / pixels)};
    };
    std::vector<utRgbQuad> palette;
    const size_t n = leaves.size();
    const size_t wanted = size_t(m_wantedColours);
    // From 16 wanted colours up, folding has already kept the leaves within the wanted number. An
    // empty tree also ends here, with an empty palette.
    if (wanted >= size_t(kMinBuildLeaves) || n <= wanted) {
        for (const Node* leaf : leaves)
            palette.push_back(mean(leaf->pixels, leaf->red, leaf->green, leaf->blue, leaf->alpha));
        return palette;
    }
    for (size_t g = 0; g < wanted; ++g) {
        uint64_t pixels = 0, red = 0, green = 0, blue = 0, alpha = 0;
        // With 10 leaves and 3 wanted colours the bounds are 0, 3, 6 and 10, giving groups of 3, 3
        // and 4. As n exceeds wanted here, no group is empty.
        for (size_t i = g * n / wanted; i < (g + 1) * n / wanted; ++i) {
            pixels += leaves[i]->pixels;
            red += leaves[i]->red;
            green += leaves[i]->green;
            blue += leaves[i]->blue;
            alpha += leaves[i]->alpha;
        }
        palette.push_back(mean(pixels, red, green, blue, alpha));
    }
    return palette;
}
