// Pictures becoming a bitmap object's 8-bit palette image: grey keeps its levels, colour is
// quantised with error diffusion, transparent pixels share one index that is never a hit.
#include "cad/gxPicture.h"
#include "cad/gxCadBitmap.h"
#include "cad/gxHitTestRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace gxPictureTest {

// The bytes are filled with zero by resize, so a picture starts out black, with three bytes per
// pixel; grey and alpha keep their defaults.
gxPicture Colour(int width, int height) {
    gxPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * size_t(height) * 3);
    return picture;
}

gxRgbQuad ColourOf(const gxBitmapImage& image, int x, int y) {
    return image.GetPalette()[image.GetPixel(x, y)];
}

// Ten colours fit easily into 256 palette entries, so none may be altered. The products stay
// within a byte: the last pixel, x = 9, is (225, 75, 63).
TEST(gxIndexPicture, AFewColoursComeBackExactly) {
    gxPicture picture = Colour(10, 1);
    for (int x = 0; x < 10; ++x) {
        picture.pixels[size_t(3 * x)] = uint8_t(25 * x);
        picture.pixels[size_t(3 * x + 1)] = uint8_t(255 - 20 * x);
        picture.pixels[size_t(3 * x + 2)] = uint8_t(7 * x);
    }
    const std::unique_ptr<gxBitmapImage> image = gxIndexPicture(picture);
    ASSERT_TRUE(image);
    for (int x = 0; x < 10; ++x) {
        const gxRgbQuad c = ColourOf(*image, x, 0);
        EXPECT_EQ(c.red, 25 * x);
        EXPECT_EQ(c.green, 255 - 20 * x);
        EXPECT_EQ(c.blue, 7 * x);
    }
    EXPECT_EQ(image->GetTransparentIndex(), -1);
}

// A smooth 24-bit gradient of 65,536 colours: 8 bits a pixel, the palette the quantiser's 256
// colours, and thanks to error diffusion each 8 x 8 patch inside averages close to the picture.
TEST(gxIndexPicture, ATrueColourPictureGetsAQuantisedPaletteAndDiffusedError) {
    gxPicture picture = Colour(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* p = &picture.pixels[(size_t(y) * 256 + size_t(x)) * 3];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // The mean of x and y cannot pass 255, and since red is x and green is y, no two
            // pixels share a colour.
            p[2] = uint8_t((x + y) / 2);
        }
    const std::unique_ptr<gxBitmapImage> image = gxIndexPicture(picture);
    ASSERT_TRUE(image);
    std::set<uint8_t> used(image->Pixels().begin(), image->Pixels().end());
    EXPECT_GT(used.size(), 200u);
    double worst = 0.0;
    // Away from the edges, where the palette's outermost colours bound what diffusion can reach.
    for (int py = 32; py < 224; py += 8)
        for (int px = 32; px < 224; px += 8) {
            // Only red is compared, because its wanted value is simply x: in the patches at px =
            // 32 it averages 35.5. Dividing the difference of the sums by the 64 pixels gives the
            // difference of the means.
            double red = 0.0, wanted = 0.0;
            for (int y = py; y < py + 8; ++y)
                for (int x = px; x < px + 8; ++x) {
                    red += ColourOf(*image, x, y).red;
                    wanted += x;
                }
            worst = std::max(worst, std::abs(red - wanted) / 64.0);
        }
    EXPECT_LT(worst, 4.0) << "mean red of an 8 x 8 patch, levels";
}

TEST(gxIndexPicture, GreyKeepsItsLevelsAndTransparencyTakesAnUnusedOne) {
    gxPicture picture;
    picture.width = 3;
    picture.height = 1;
    picture.grey = true;
    // A grey picture has one byte per pixel, and each level becomes the palette index itself.
    // Level 255 belongs to the transparent pixel alone, which leaves that index free to mark
    // transparency.
    picture.pixels = {0, 128, 255};
    picture.alpha = {255, 255, 0};
    const std::unique_ptr<gxBitmapImage> image = gxIndexPicture(picture);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPixel(0, 0), 0);
    EXPECT_EQ(image->GetPixel(1, 0), 128);
    EXPECT_EQ(image->GetPalette()[128], (gxRgbQuad{128, 128, 128, 0}));
    EXPECT_EQ(image->GetTransparentIndex(), 255) << "255 is not used by an opaque pixel";
    EXPECT_EQ(image->GetPixel(2, 0), 255);
}

TEST(gxIndexPicture, ATransparentPixelIsNoHit) {
    gxPicture picture = Colour(2, 1);
    picture.pixels = {200, 10, 10, 10, 200, 10};
    picture.alpha = {255, 40};
    std::unique_ptr<gxBitmapImage> image = gxIndexPicture(picture);
    ASSERT_TRUE(image);
    ASSERT_GE(image->GetTransparentIndex(), 0);
    // The 2 x 1 pixel image covers 2 x 1 units, so x = 0.5 and x = 1.5 are the middles of its two
    // pixels, and the tolerance of 0.1 does not reach across to the neighbour. An alpha of 40
    // already counts as transparent.
    gxCadBitmap bitmap(std::move(image), gePoint2(0, 0), 2.0, 1.0, 0.001, QString());
    gxHitTestRequest opaque(gePoint2(0.5, 0.5), 0.1, 0);
    EXPECT_TRUE(bitmap.HitTest(opaque));
    gxHitTestRequest transparent(gePoint2(1.5, 0.5), 0.1, 0);
    EXPECT_FALSE(bitmap.HitTest(transparent));
}

// Refusal is a null result. The 4 x 4 colour picture needs 48 bytes and has 10; the 2 x 2 one
// needs four alpha values, or none at all, and has one.
TEST(gxIndexPicture, InconsistentPicturesAreRefused) {
    gxPicture empty;
    EXPECT_FALSE(gxIndexPicture(empty));
    gxPicture shortRows = Colour(4, 4);
    shortRows.pixels.resize(10);
    EXPECT_FALSE(gxIndexPicture(shortRows));
    gxPicture badAlpha = Colour(2, 2);
    badAlpha.alpha = {255};
    EXPECT_FALSE(gxIndexPicture(badAlpha));
}

} // namespace gxPictureTest
