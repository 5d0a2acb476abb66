/*
 * Checks the colour quantizer against palettes worked out independently, and the nearest-colour
 * search against hand-picked distances. Colours enter either one at a time through AddColour or as
 * packed DIBs built here byte by byte; GetColourCount then tells the number of leaves in the tree,
 * and FillPalette turns them into entries. The palette comes out in tree order, so expected
 * colours are sorted by TreeKey before they are compared. Entries are written blue, green, red,
 * alpha, whereas Rgb and AddColour take red first.
 */
#include "util/utCQuantizer.h"
#include "util/utNearestColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace utCQuantizerTest {

struct Rgb {
    uint8_t r, g, b;
};

// Least significant byte first, as DIB headers store their numbers: 40 becomes 28 00 00 00 in hex.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A packed DIB: a 40-byte header, `table` (RGBQUAD entries) and `rows` bytes, each row padded to
// 4 bytes by the caller.
std::vector<uint8_t> Dib(int width, int height, int bits, const std::vector<utRgbQuad>& table,
                         const std::vector<uint8_t>& rows, uint32_t compression = 0) {
    std::vector<uint8_t> dib(40, 0);
    PutU32(dib, 0, 40);
    PutU32(dib, 4, uint32_t(width));
    // A negative height, which marks top-down rows, goes through the cast as its two's complement:
    // -2 is stored as FE FF FF FF.
    PutU32(dib, 8, uint32_t(height));
    dib[12] = 1;
    dib[14] = uint8_t(bits);
    PutU32(dib, 16, compression);
    // The number of table entries, which follow the header directly; the pixel rows start after
    // the last one.
    PutU32(dib, 32, uint32_t(table.size()));
    for (const utRgbQuad& q : table)
        dib.insert(dib.end(), {q.blue, q.green, q.red, q.reserved});
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

// A 24-bit DIB of one row holding `colours`.
std::vector<uint8_t> Row24(const std::vector<Rgb>& colours) {
    std::vector<uint8_t> row;
    for (const Rgb& c : colours)
        row.insert(row.end(), {c.b, c.g, c.r});
    // Rounds the row up to a multiple of 4: two pixels take 6 bytes, and (6 + 3) / 4 * 4 = 8.
    row.resize((row.size() + 3) / 4 * 4, 0);
    return Dib(int(colours.size()), 1, 24, {}, row);
}

// The order of the tree's leaves at full depth: bits of red, green and blue interleaved from the
// most significant.
uint32_t TreeKey(const Rgb& c) {
    // Eight groups of three bits, red highest in each. For (255, 0, 0) every group is 100, which
    // gives 0x924924; comparing keys as numbers compares the branches from the root down.
    uint32_t key = 0;
    for (int bit = 7; bit >= 0; --bit)
        key = (key << 3) | uint32_t(((c.r >> bit) & 1) << 2 | ((c.g >> bit) & 1) << 1 | ((c.b >> bit) & 1));
    return key;
}

utRgbQuad Quad(const Rgb& c) {
    return {c.b, c.g, c.r, 0};
}

TEST(utCQuantizer, TenDistinctColoursComeBackExactlyInTreeOrder) {
    std::vector<Rgb> colours = {{255, 0, 0}, {0, 255, 0},     {0, 0, 255},   {10, 20, 30}, {200, 100, 50},
                                {1, 1, 1},   {254, 254, 254}, {128, 128, 0}, {77, 66, 55}, {0, 200, 201}};
    std::vector<Rgb> pixels;
    // Unequal counts, 55 pixels in all, show that a leaf holding a single colour gives it back
    // exactly whatever its weight.
    for (size_t i = 0; i < colours.size(); ++i)
        pixels.insert(pixels.end(), i + 1, colours[i]); // counts 1 to 10
    utCQuantizer quantizer(256, 8);
    ASSERT_TRUE(quantizer.AddImageColours(Row24(pixels)));
    EXPECT_EQ(quantizer.GetColourCount(), 10);
    std::sort(colours.begin(), colours.end(),
              [](const Rgb& a, const Rgb& b) { return TreeKey(a) < TreeKey(b); });
    std::vector<utRgbQuad> expected;
    for (const Rgb& c : colours)
        expected.push_back(Quad(c));
    EXPECT_EQ(quantizer.FillPalette(), expected);
}

TEST(utCQuantizer, FewColoursAreWeightedMeansOfUpToSixteenLeaves) {
    // 16 colours in 16 different top-level branches, each with its own pixel count: the tree
    // holds all of them as leaves; 4 asked merge consecutive quarters of the tree order.
    std::vector<Rgb> colours;
    std::vector<int> counts;
    for (int i = 0; i < 16; ++i) {
        colours.push_back({uint8_t((i & 4) ? 200 + i : 10 + i), uint8_t((i & 2) ? 180 + i : 20 + 2 * i),
                           uint8_t((i & 1) ? 150 + 3 * i : 30 + i)});
        // Runs 1, 3, 5, 2, 4 and repeats. With unequal weights a plain mean of the colours would
        // not match the expected entries.
        counts.push_back(1 + (i * 7) % 5);
    }
    for (int wanted : {4, 3, 1}) {
        SCOPED_TRACE(wanted);
        utCQuantizer quantizer(wanted, 8);
        for (size_t i = 0; i < colours.size(); ++i)
            for (int k = 0; k < counts[i]; ++k)
                quantizer.AddColour(colours[i].r, colours[i].g, colours[i].b);
        EXPECT_EQ(quantizer.GetColourCount(), 16) << "at least 16 leaves kept while building";

        // Sorts indices rather than the colours, so that colours and counts stay paired.
        std::vector<size_t> order(16);
        for (size_t i = 0; i < 16; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return TreeKey(colours[a]) < TreeKey(colours[b]); });
        std::vector<utRgbQuad> expected;
        for (int g = 0; g < wanted; ++g) {
            uint64_t n = 0, r = 0, gr = 0, b = 0;
            // Splits the 16 sorted leaves into `wanted` runs without gaps. For 3 the bounds are 0,
            // 5, 10 and 16, so the runs hold 5, 5 and 6 leaves.
            for (int i = g * 16 / wanted; i < (g + 1) * 16 / wanted; ++i) {
                const Rgb& c = colours[order[size_t(i)]];
                const uint64_t k = uint64_t(counts[order[size_t(i)]]);
                n += k;
                r += k * c.r;
                gr += k * c.g;
                b += k * c.b;
            }
            // The division truncates, and the quantizer has to round its means the same way to
            // match.
            expected.push_back({uint8_t(b / n), uint8_t(gr / n), uint8_t(r / n), 0});
        }
        EXPECT_EQ(quantizer.FillPalette(), expected);
    }
}

TEST(utCQuantizer, LeavesStayWithinTheBuildingLimit) {
    struct Case {
        int wanted;
        int limit;
    };
    // The limit is the number of colours wanted, but at least 16.
    const Case cases[] = {{2, 16}, {4, 16}, {16, 16}, {40, 40}, {256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        utCQuantizer quantizer(c.wanted, 8);
        int most = 0;
        // The products wrap in 8 bits, which scatters the colours over the tree and brings far
        // more of them than any limit here.
        for (int i = 0; i < 3000; ++i) {
            quantizer.AddColour(uint8_t(i * 37), uint8_t(i * 101 + 7), uint8_t(i * 13 + i / 7));
            // Taken after each colour, so a moment above the limit would be caught even if a later
            // reduction hid it. The equality below also requires the limit to be reached.
            most = std::max(most, quantizer.GetColourCount());
        }
        EXPECT_EQ(most, c.limit);
        EXPECT_LE(quantizer.GetColourCount(), c.limit);
        // Below 16 the leaves are merged down to exactly the number wanted; from 16 on each leaf
        // gives one entry.
        EXPECT_EQ(int(quantizer.FillPalette().size()), c.wanted < 16 ? c.wanted : quantizer.GetColourCount());
    }
}

TEST(utCQuantizer, ColourBitsOutsideZeroToSevenBecomeEight) {
    // Two colours differing in the lowest bit only stay apart at depth 8 and merge above.
    struct Case {
        int bits;
        int leaves;
    };
    // 100 and 101 are 01100100 and 01100101 in binary, so they part at the eighth level. Depth 0
    // is a valid setting and gives one leaf, while -1 and 12 behave as 8.
    const Case cases[] = {{-1, 2}, {8, 2}, {12, 2}, {7, 1}, {1, 1}, {0, 1}};
    for (const Case& c : cases) {
        utCQuantizer quantizer(256, c.bits);
        quantizer.AddColour(100, 100, 100);
        quantizer.AddColour(101, 100, 100);
        EXPECT_EQ(quantizer.GetColourCount(), c.leaves) << "bits " << c.bits;
    }
    utCQuantizer merged(256, 7);
    // Red is (10 lots of nothing aside) a mean of two pixels: 201 / 2 gives 100, and alpha is 31 /
    // 2 = 15, both cut off rather than rounded up.
    merged.AddColour(100, 100, 100, 10);
    merged.AddColour(101, 100, 100, 21);
    EXPECT_EQ(merged.FillPalette(), (std::vector<utRgbQuad>{{100, 100, 100, 15}})) << "means, alpha too";
}

TEST(utCQuantizer, IndexedDibsAddTheirTableColoursWithAlpha) {
    const std::vector<utRgbQuad> table = {{0, 0, 0, 0}, {10, 20, 30, 40}, {200, 150, 100, 5}};
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> rows; // 2 rows of 3 pixels: indices 1 2 1 / 2 1 2
    };
    // The rows end in zero padding, and in the 4-bit case a zero nibble follows the third pixel.
    // Reading either as a pixel would add table entry 0, which the 8-bit and 4-bit cases do not
    // expect in the palette.
    const Case cases[] = {
        {"8 bits", 8, {1, 2, 1, 0, 2, 1, 2, 0}},
        {"4 bits, high nibble first", 4, {0x12, 0x10, 0, 0, 0x21, 0x20, 0, 0}},
        {"1 bit, high bit first", 1, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}}, // indices 1 0 1 / 0 1 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utCQuantizer quantizer(256, 8);
        ASSERT_TRUE(quantizer.AddImageColours(Dib(3, 2, c.bits, table, c.rows)));
        const std::vector<utRgbQuad> palette = quantizer.FillPalette();
        // One bit can name just entries 0 and 1, so this case expects a different pair from the
        // others.
        if (c.bits == 1) {
            EXPECT_EQ(palette, (std::vector<utRgbQuad>{table[0], table[1]}));
        } else {
            std::vector<utRgbQuad> expected = {table[1], table[2]};
            EXPECT_EQ(palette, expected);
        }
    }
    // Top-down rows (negative height) read the same pixels.
    utCQuantizer topDown(256, 8);
    ASSERT_TRUE(topDown.AddImageColours(Dib(3, -2, 8, table, {1, 2, 1, 0, 2, 1, 2, 0})));
    EXPECT_EQ(topDown.GetColourCount(), 2);
}

TEST(utCQuantizer, DibsItCannotReadAddNothing) {
    const std::vector<utRgbQuad> two = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::vector<uint8_t> good24 = Row24({{1, 2, 3}, {4, 5, 6}});
    std::vector<uint8_t> truncated = good24;
    // The two pixels take 6 of the row's 8 bytes, so the byte removed is padding: a row must be
    // there in full, padding included.
    truncated.pop_back();
    std::vector<uint8_t> shortHeader = good24;
    // Overwrites the header's own size field; the remaining bytes stay those of a readable DIB.
    PutU32(shortHeader, 0, 12);
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
    };
    const Case cases[] = {
        {"32 bits", Dib(1, 1, 32, {}, {1, 2, 3, 4})},
        {"16 bits", Dib(2, 1, 16, {}, {1, 2, 3, 4})},
        {"compressed", Dib(4, 1, 8, two, {0, 1, 0, 1}, 1)},
        {"rows missing", truncated},
        {"header too small", shortHeader},
        {"index past the table", Dib(4, 1, 8, two, {0, 1, 2, 1})},
        {"no header", std::vector<uint8_t>(20, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utCQuantizer quantizer(256, 8);
        EXPECT_FALSE(quantizer.AddImageColours(c.dib));
        // In the case with an index past the table, two good pixels come before the bad one, so a
        // refused image must not leave its earlier colours behind.
        EXPECT_EQ(quantizer.GetColourCount(), 0);
        EXPECT_TRUE(quantizer.FillPalette().empty());
    }
}

TEST(utNearestColour, TakesTheFirstOfEquallyNearEntries) {
    // Blue comes first in an entry, so these are reds of 10, 30 and 200.
    const std::vector<utRgbQuad> palette = {{0, 0, 10, 0}, {0, 0, 30, 0}, {0, 0, 200, 0}};
    struct Case {
        int red;
        int expected;
    };
    // Red 20 is 10 away from both 10 and 30, and the first wins; 21 is nearer to 30. Between 30
    // and 200 the middle is 115, so 110 gives entry 1 and 116 gives entry 2.
    for (const Case& c : {Case{0, 0}, Case{20, 0}, Case{21, 1}, Case{110, 1}, Case{116, 2}, Case{255, 2}})
        EXPECT_EQ(utNearestPaletteIndex(palette, c.red, 0, 0), c.expected) << c.red;
    // An empty palette also gives 0, which is no valid index there; a caller has to check for
    // emptiness itself.
    EXPECT_EQ(utNearestPaletteIndex({}, 1, 2, 3), 0);
    utNearestColour cached(palette);
    EXPECT_EQ(cached.Of(250, 0, 0), 2);
    EXPECT_EQ(cached.Of(5, 0, 0), 0);
}

} // namespace utCQuantizerTest
