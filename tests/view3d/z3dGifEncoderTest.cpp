// The quantising and the LZW coder of the GIF writer (the GIF files themselves are read
// back by Qt's reader in the GUI tests).
#include "view3d/z3dGifEncoder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace z3dGifEncoderTest {

namespace {

// A plain LZW decoder of GIF's variable-width codes, independent of the encoder.
std::vector<uint8_t> Decompress(const std::vector<uint8_t>& data, int minCodeSize) {
    // Codes below the clear code stand for single index values. With minCodeSize 2 these are 0 to
    // 3, clear is 4, end is 5, and the first learned string gets 6.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<std::vector<uint8_t>> table;
    const auto reset = [&] {
        // Entries are placed for clear and end too, though nothing looks them up, so that a string
        // appended later lands at the position equal to its code.
        table.assign(size_t(end + 1), {});
        for (int i = 0; i < clear; ++i)
            table[size_t(i)] = {uint8_t(i)};
    };
    reset();
    int codeSize = minCodeSize + 1;
    size_t bit = 0;
    std::vector<uint8_t> out, previous;
    // Stops when less than a whole code is left, so padding bits or a stream without an end code
    // can't cause a read past the data.
    while (bit + size_t(codeSize) <= data.size() * 8) {
        int code = 0;
        // Codes are packed from the lowest bit of each byte upwards and may straddle bytes.
        for (int k = 0; k < codeSize; ++k, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << k;
        if (code == clear) {
            reset();
            codeSize = minCodeSize + 1;
            previous.clear();
            continue;
        }
        if (code == end)
            break;
        std::vector<uint8_t> entry;
        if (code < int(table.size()))
            entry = table[size_t(code)];
        else {
            // The code names the very string this step is about to add, so it must be the previous
            // string plus its own first value. Indices 3, 3, 3 arrive as codes 3 and 6: at 6 the
            // table holds six entries, and the result is {3, 3}.
            entry = previous;
            entry.push_back(previous[0]);
        }
        out.insert(out.end(), entry.begin(), entry.end());
        // The first code after a clear has no predecessor and adds nothing; a full table stays
        // frozen until the next clear.
        if (!previous.empty() && table.size() < 4096) {
            std::vector<uint8_t> added = previous;
            added.push_back(entry[0]);
            table.push_back(added);
            // The next code may already equal the table size, so the width grows on reaching it:
            // 3-bit codes turn into 4-bit ones at eight entries.
            if (int(table.size()) == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = entry;
    }
    return out;
}

} // namespace

TEST(z3dGifEncoder, QuantisingKeepsFewColoursExactly) {
    const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 10, 20, 30, 0, 0, 255};
    const z3dPalette palette = z3dGifEncoder::Quantize(rgb, 3, 2, 9);
    ASSERT_EQ(palette.colours.size(), 4u);
    ASSERT_EQ(palette.indices.size(), 6u);
    // Colours are compared through the indices, so the palette may be in any order.
    const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x0A141E, 0x0000FF};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(palette.colours[palette.indices[size_t(i)]], expected[i]) << i;
}

TEST(z3dGifEncoder, QuantisingReducesManyColoursToTheLimit) {
    std::vector<uint8_t> rgb;
    // The bytes wrap modulo 256, so the pixels cycle through 256 distinct colours: the limits 16
    // and 1 force merging.
    for (int i = 0; i < 5000; ++i) {
        rgb.push_back(uint8_t(i * 7));
        rgb.push_back(uint8_t(i * 13));
        rgb.push_back(uint8_t(i * 29));
    }
    for (int limit : {256, 16, 1}) {
        const z3dPalette palette = z3dGifEncoder::Quantize(rgb.data(), 5000, 1, 15000, limit);
        EXPECT_LE(int(palette.colours.size()), limit);
        EXPECT_GT(palette.colours.size(), 0u);
        for (uint8_t index : palette.indices)
            ASSERT_LT(index, palette.colours.size());
    }
}

TEST(z3dGifEncoder, LzwCodesDecodeToTheIndices) {
    struct Case {
        const char* name;
        std::vector<uint8_t> indices;
        int minCodeSize;
    };
    std::vector<uint8_t> runs(20000, 3), noise(70000);
    uint32_t state = 12345;
    for (uint8_t& v : noise) {
        state = state * 1664525u + 1013904223u;
        v = uint8_t(state >> 24); // every code width and table resets
    }
    for (size_t i = 0; i < runs.size(); i += 7)
        runs[i] = uint8_t(i % 4);
    const Case cases[] = {{"empty", {}, 2}, {"one", {1}, 2}, {"runs", runs, 2}, {"noise", noise, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(Decompress(z3dGifEncoder::CompressIndices(c.indices, c.minCodeSize), c.minCodeSize),
                  c.indices)
            << c.name;
}

TEST(z3dGifEncoder, FileStartsWithTheHeaderAndEndsWithTheTrailer) {
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    const QByteArray gif = z3dGifEncoder::Encode(rgb, 2, 1, 6);
    // The signature takes 6 bytes and the screen descriptor 7, so a real file is longer than 13.
    ASSERT_GT(gif.size(), 13);
    EXPECT_TRUE(gif.startsWith("GIF89a"));
    EXPECT_EQ(gif.back(), ';');
    EXPECT_EQ(uint8_t(gif[6]), 2); // width, little-endian
    EXPECT_TRUE(z3dGifEncoder::Encode(rgb, 0, 1, 6).isEmpty());
}

} // namespace z3dGifEncoderTest
