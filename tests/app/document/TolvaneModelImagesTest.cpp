/*
 * Checks the conversions between height models and pictures: grey export, picture resolution, the
 * relief picture and masking a photo. Small models are filled by hand so that the expected pixels
 * can be worked out on paper. Cells that were never given a height run through the tests as a case
 * of their own: they stop an export, show the transparent colour in a relief picture and blank the
 * photo under a mask.
 */
#include "app/document/TolvaneModelImages.h"

#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

namespace TolvaneModelImagesTest {

TEST(ModelImages, TheExportSpansTheRangeAndAFlatModelIsZeroOrFull) {
    // The scale runs from 0 to the highest height, so a flat 5 is 5 / 5 and gives full white,
    // while a flat 0 gives black.
    const std::pair<float, uint16_t> cases[] = {{0.0f, 0}, {5.0f, 65535}};
    for (const auto& [height, grey] : cases) {
        cmMeshModel model(4, 3, 4.0, 3.0);
        model.FillHeights(height);
        ModelGreyImage image;
        ASSERT_TRUE(ModelToGreyImage(model, true, image)) << height;
        ASSERT_EQ(image.grey.size(), 12u);
        for (const uint16_t value : image.grey)
            EXPECT_EQ(value, grey) << "heights all " << height;
    }
    cmMeshModel ramp(2, 2, 2.0, 2.0);
    ramp.FillHeights(1.0f);
    ramp.SetHeight(0, 1, 3.0f); // top left of the picture: the highest Y comes first
    ModelGreyImage image;
    ASSERT_TRUE(ModelToGreyImage(ramp, true, image));
    EXPECT_EQ(image.grey[0], 65535);
    // Index 2 starts the second row, the cell of height 1: a third of 65535 is 21845. Scaling from
    // the lowest height would give 0.
    EXPECT_EQ(image.grey[2], uint16_t(1.0 / 3.0 * 65535.0)) << "lowest counts as 0";
}

TEST(ModelImages, AModelWithoutHeightsExportsNothing) {
    cmMeshModel model(4, 3, 4.0, 3.0);
    ModelGreyImage image;
    EXPECT_FALSE(ModelToGreyImage(model, true, image));
    EXPECT_TRUE(image.grey.empty());
}

TEST(ModelImages, ResolutionIsCellsPerInch) {
    cmMeshModel model(100, 50, 100.0, 50.0);
    int x = 0, y = 0;
    GetImageResolution(model, true, x, y);
    // One cell per millimetre is 25.4 per inch, given as 25. With false the same size counts as
    // inches, hence 1.
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 25);
    GetImageResolution(model, false, x, y);
    EXPECT_EQ(x, 1);
}

TEST(ModelImages, ReliefPictureIsGreyWithGreenWhereNothingIs) {
    cmMeshModel model(3, 1, 3.0, 1.0);
    model.SetHeight(0, 0, 0.0f);
    model.SetHeight(1, 0, 2.45f);
    const std::unique_ptr<z3dTextureImage> image = CreateReliefImage(model);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelColour(0, 0), 0u);
    // The highest cell stops at 245 (F5), short of full white.
    EXPECT_EQ(image->PixelColour(1, 0), 0x00F5F5F5u);
    EXPECT_EQ(image->PixelColour(2, 0), kReliefImageTransparent);
}

TEST(ModelImages, AMaskOfAnotherSizeIsRefusedAndLeavesThePhoto) {
    z3dTextureImage photo(640, 480);
    photo.Fill(0x00204080);
    // A single extra column is enough for a refusal.
    cmMeshModel wrong(641, 480, 641.0, 480.0);
    RecordingSink sink;
    EXPECT_FALSE(ApplyReliefMask(photo, wrong, sink));
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("Image and mask relief are different sizes!")});
    EXPECT_EQ(photo.PixelColour(10, 10), 0x00204080u);

    cmMeshModel mask(640, 480, 640.0, 480.0);
    // The only cell with a height, so its neighbour at (11, 10) is blanked.
    mask.SetHeight(10, 10, 1.0f);
    ASSERT_TRUE(ApplyReliefMask(photo, mask, sink));
    // Luminance (0.59 x 64 + 0.3 x 128 + 0.11 x 32) / 255 x 245 + 5 = 81.6: grey 81.
    EXPECT_EQ(photo.PixelColour(10, 10), 0x00515151u);
    EXPECT_EQ(photo.PixelColour(11, 10), kReliefImageTransparent);
}

} // namespace TolvaneModelImagesTest
