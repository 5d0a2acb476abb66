#include "model/z3dTextureImage.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace z3dTextureImageTest {

TEST(z3dTextureImage, TexelsPerCellIsTheSmallerRatio) {
    z3dTextureImage texture(100, 100);
    texture.SetGridSize(50, 25);
    EXPECT_EQ(texture.GetTexelsPerCell(), 2.0f);
    EXPECT_EQ(texture.GetStride(), 300);
    EXPECT_EQ(z3dTextureImage::StrideOf(5), 16);
}

TEST(z3dTextureImage, LookupRepeatsEveryWidthLessOnePixels) {
    z3dTextureImage texture(4, 4);
    for (int x = 0; x < 4; ++x)
        texture.SetPixelColour(x, 0, uint32_t(x + 1));
    EXPECT_EQ(texture.GetTexelColour(3, 0), 1u);
    EXPECT_EQ(texture.GetTexelColour(4, 0), 2u);
    const uint32_t row[3] = {0x00010203, 0x00040506, 0x00ABCDEF};
    texture.SetTexelColourRow(0, row);
    EXPECT_EQ(texture.PixelColour(2, 0), 0x00ABCDEFu);
    EXPECT_EQ(texture.Pixels()[6], 0xAB) << "the colour word's bits 16-23 are the pixel's first byte";
}

// Texel (c, r) reads pixel (|floor(c s)| mod (w - 1), |floor(r s)| mod (h - 1)), at one texel per
// cell as at any other size, for cells inside, beyond and before the image; past 2^24 a cell
// number is first rounded to single precision.
TEST(z3dTextureImage, LookupFollowsTheRepeatRuleAtEveryTexelSize) {
    struct Case {
        int gridSize;    // of a 5 x 5 image: texels per cell 5 / gridSize
        int column, row; // the cell
        int x, y;        // the pixel it reads
    };
    const Case cases[] = {
        {5, 0, 0, 0, 0},   {5, 3, 2, 3, 2},  {5, 4, 4, 0, 0}, {5, 9, 6, 1, 2},
        {5, -3, -1, 3, 1}, {5, -4, 4, 0, 0}, {2, 1, 1, 2, 2}, {2, 3, 2, 3, 1},
        {2, -1, 0, 3, 0},  {4, 3, 1, 3, 1},  {4, 7, 2, 0, 2}, {5, 16777217, 0, 0, 0},
    };
    for (const Case& c : cases) {
        z3dTextureImage texture(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                texture.SetPixelColour(x, y, uint32_t(10 * y + x));
        texture.SetGridSize(c.gridSize, c.gridSize);
        EXPECT_EQ(texture.GetTexelColour(c.column, c.row), uint32_t(10 * c.y + c.x))
            << "grid " << c.gridSize << ", cell (" << c.column << ", " << c.row << ")";
    }
}

// A row of cells reads the texels the cell-by-cell lookup gives, repetition and all, and writes
// each cell's colour to its texel (floor(c s), floor(r s)) when that lies inside the image,
// leaving every other pixel as it was.
TEST(z3dTextureImage, RowsReadAndWriteTheTexelsOfTheirCells) {
    const int gridSizes[] = {5, 2, 4, 7}; // texels per cell 1, 2.5, 1.25 and 5/7
    for (const int gridSize : gridSizes) {
        z3dTextureImage texture(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                texture.SetPixelColour(x, y, uint32_t(10 * y + x));
        texture.SetGridSize(gridSize, gridSize);
        for (int row = -2; row < 12; ++row) {
            std::vector<uint32_t> colours(13, 0xFFFFFFFFu);
            texture.GetTexelColourRow(row, colours);
            for (int column = 0; column < 13; ++column)
                EXPECT_EQ(colours[size_t(column)], texture.GetTexelColour(column, row))
                    << "grid " << gridSize << ", cell (" << column << ", " << row << ")";
        }
        const float s = texture.GetTexelsPerCell();
        for (int row = -1; row < 12; ++row) {
            z3dTextureImage written(5, 5);
            written.Fill(0x00FFFFFF);
            written.SetGridSize(gridSize, gridSize);
            std::vector<uint32_t> colours(13);
            for (int column = 0; column < 13; ++column)
                colours[size_t(column)] = uint32_t(100 + column);
            written.SetTexelColourRow(row, colours);
            std::vector<uint32_t> expected(25, 0x00FFFFFFu);
            const int v = cmFixedFloor(double(float(row) * s));
            for (int column = 0; column < 13; ++column) {
                const int u = cmFixedFloor(double(float(column) * s));
                if (row >= 0 && v < 5 && u < 5)
                    expected[size_t(5 * v + u)] = uint32_t(100 + column);
            }
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(written.PixelColour(x, y), expected[size_t(5 * y + x)])
                        << "grid " << gridSize << ", row " << row << ", pixel (" << x << ", " << y << ")";
        }
    }
    z3dTextureImage blank;
    std::vector<uint32_t> colours(3, 7u);
    blank.GetTexelColourRow(0, colours);
    EXPECT_EQ(colours, std::vector<uint32_t>(3, 0u)) << "no image reads black";
}

// Every pixel of every row takes the colour; the rows' padding bytes are not pixels.
TEST(z3dTextureImage, FillPaintsEveryPixel) {
    z3dTextureImage texture(5, 3);
    texture.Fill(0x00102030);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(texture.PixelColour(x, y), 0x00102030u) << x << ", " << y;
    EXPECT_EQ(texture.Pixels()[15], 0) << "padding";
}

TEST(z3dTextureImage, AnImageOnePixelWideOrHighRepeatsThatPixel) {
    for (const auto& [w, h] : {std::pair{1, 5}, {5, 1}, {1, 1}}) {
        z3dTextureImage texture(w, h);
        texture.Fill(0x00102030);
        texture.SetGridSize(3, 3);
        EXPECT_EQ(texture.GetTexelColour(2, 2), 0x00102030u) << w << " x " << h;
    }
}

// A file is read once: the same path in other letters is not read again, and a file that
// cannot be read leaves the image as it was.
TEST(z3dTextureImage, AFileIsReadOnceAndAnUnreadableOneKeepsTheImage) {
    int reads = 0;
    const z3dTextureReader read = [&reads](const QString& path) -> std::unique_ptr<z3dTextureImage> {
        ++reads;
        if (!path.endsWith(QStringLiteral(".png")))
            return nullptr;
        auto image = std::make_unique<z3dTextureImage>(8, 4);
        image->Fill(0x00112233);
        return image;
    };
    z3dTextureImage texture;
    texture.SetGridSize(2, 2);
    EXPECT_FALSE(texture.LoadFileIfChanged(QString(), read));
    ASSERT_TRUE(texture.LoadFileIfChanged(QStringLiteral("/t/Oak.png"), read));
    EXPECT_EQ(texture.GetWidth(), 8);
    EXPECT_EQ(texture.GetTexelsPerCell(), 2.0f) << "the grid size is kept";
    EXPECT_EQ(texture.GetTexelColour(1, 1), 0x00112233u);
    EXPECT_TRUE(texture.LoadFileIfChanged(QStringLiteral("/T/OAK.PNG"), read));
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(texture.LoadFile(QStringLiteral("/t/broken.bmp"), read));
    EXPECT_EQ(texture.GetFilePath(), QStringLiteral("/t/Oak.png"));
    EXPECT_EQ(texture.GetTexelColour(1, 1), 0x00112233u);
}

TEST(z3dTextureImage, RoundTripsAndRefusesAWrongPixelCount) {
    z3dTextureImage texture(3, 2);
    texture.Fill(0x00445566);
    texture.SetName(QStringLiteral("Maple"));
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        texture.Serialize(out);
    }
    z3dTextureImage read;
    {
        Archive in(bytes, Archive::Mode::Load);
        read.Serialize(in);
    }
    EXPECT_EQ(read.GetName(), QStringLiteral("Maple"));
    EXPECT_EQ(read.Pixels(), texture.Pixels());
    EXPECT_EQ(read.GetTexelColour(1, 1), 0x00445566u);
    // The stored byte count (stride 12 x 2 rows), found by its value.
    const int32_t count = 12 * 2;
    const qsizetype at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(&count), 4));
    ASSERT_GT(at, 0);
    QByteArray wrong = bytes;
    const int32_t other = 25;
    std::memcpy(wrong.data() + at, &other, 4);
    Archive in(wrong, Archive::Mode::Load);
    z3dTextureImage refused;
    try {
        refused.Serialize(in);
        FAIL() << "a wrong pixel count was read";
    } catch (const ArchiveError& e) {
        EXPECT_STREQ(e.what(), "z3dTextureImage::Serialize - wrong image size!");
    }
}

} // namespace z3dTextureImageTest
