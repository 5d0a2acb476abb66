/*
 * Checks the byte layout of a mask holding one bit per cell, and the routine that marks the cells
 * of a height grid lying left of a polyline. The layout tests set bits and read the raw bytes
 * back, then copy in the bits of a separate picture. The polyline tests compare the mask with
 * plain geometry or with a linear scan of the same segments.
 */
#include "model/cmBitMask.h"
#include "model/cmMeshModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cmBitMaskTest {

TEST(cmBitMask, RowsAreWholeEvenBytesMostSignificantBitFirst) {
    cmBitMask mask(9, 3);
    EXPECT_EQ(mask.BytesPerRow(), 2);
    EXPECT_EQ(cmBitMask(17, 1).BytesPerRow(), 4);
    // Rows take two bytes, so row 2 starts at byte 4 and column 8 is the top bit of byte 5, 0x80.
    // Column 1 is the second bit from the top of byte 0, 0x40.
    mask.Set(8, 2);
    mask.Set(1, 0);
    EXPECT_EQ(mask.Bytes()[5], 0x80);
    EXPECT_EQ(mask.Bytes()[0], 0x40);
    EXPECT_TRUE(mask.Test(8, 2));
    EXPECT_FALSE(mask.Test(7, 2));
    EXPECT_TRUE(cmBitMask(0, 4).IsEmpty());
}

TEST(cmBitMask, IsAMonochromeBitmapRecordThatTakesTheBitsOfALikePicture) {
    cmBitMask mask(9, 3);
    EXPECT_EQ(mask.Type(), 0);
    EXPECT_EQ(mask.Planes(), 1);
    EXPECT_EQ(mask.BitsPerPixel(), 1);
    imgMaskBits view = mask.Bits();
    ASSERT_TRUE(view.IsValid());
    view.Set(8, 2); // the rasteriser's writes land in the mask's own bits
    EXPECT_TRUE(mask.Test(8, 2));
    EXPECT_EQ(cmBitMask(0, 3).Bits().bits, nullptr);

    std::vector<uint8_t> picture{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    struct Case {
        const char* name;
        int width, height, bytesPerRow;
        bool copied;
    };
    // A picture of width 8 also has two-byte rows, yet it is refused: width, height and row length
    // must each match, and a refusal leaves the target's bytes at zero.
    const Case cases[] = {{"same layout", 9, 3, 2, true},
                          {"narrower", 8, 3, 2, false},
                          {"shorter", 9, 2, 2, false},
                          {"other row length", 9, 3, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmBitMask target(9, 3);
        const imgMaskBits bitmap{picture.data(), picture.size(), c.width, c.height, c.bytesPerRow};
        EXPECT_EQ(target.ReadBitmapBits(bitmap), c.copied);
        EXPECT_EQ(target.Bytes(), c.copied ? picture : std::vector<uint8_t>(6, 0));
    }
    EXPECT_FALSE(cmBitMask(0, 3).ReadBitmapBits(imgMaskBits{picture.data(), picture.size(), 9, 3, 2}));
}

TEST(cmMaskLeftOfPolyline, CellsAboveARightwardLineAreLeftOfIt) {
    cmMeshModel grid(10, 10, 10.0, 10.0); // points at 0 .. 9
    cmBitMask mask(10, 10);
    const std::vector<gePoint2> line{{2.0, 4.5}, {7.0, 4.5}};
    ASSERT_TRUE(cmMaskLeftOfPolyline(mask, grid, cmSegmentIndex(line), nullptr));
    // Columns 0, 1, 8 and 9 lie beyond the line's ends but still get a side, as if the line ran
    // on.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(mask.Test(c, r), r >= 5) << c << ", " << r;
    cmBitMask wrong(9, 10);
    EXPECT_FALSE(cmMaskLeftOfPolyline(wrong, grid, cmSegmentIndex(line), nullptr));
}

TEST(cmMaskLeftOfPolyline, TheIndexAgreesWithTheLinearScanBitForBit) {
    // A wave with sharp and shallow vertices, partly outside the grid, and a few repeated
    // distances (cells on the grid's lattice equidistant from two segments).
    std::vector<gePoint2> wave;
    for (int i = 0; i <= 240; ++i) {
        const double x = -10.0 + i * 0.5;
        wave.emplace_back(x, 45.0 + 30.0 * std::sin(x * 0.15) + ((i % 7) == 0 ? 4.0 : 0.0));
    }
    cmMeshModel grid(120, 90, 120.0, 90.0);
    cmBitMask indexed(120, 90), scanned(120, 90);
    ASSERT_TRUE(cmMaskLeftOfPolyline(indexed, grid, cmSegmentIndex(wave), nullptr));
    ASSERT_TRUE(cmMaskLeftOfPolyline(scanned, grid, cmSegmentScan(wave), nullptr));
    EXPECT_EQ(indexed.Bytes(), scanned.Bytes());
    // The wave is near y = 49 at x = 20, so these two cells rule out masks that agree only because
    // both are empty or full.
    EXPECT_TRUE(indexed.Test(20, 89));
    EXPECT_FALSE(indexed.Test(20, 0));
}

} // namespace cmBitMaskTest
