// The painter canvas on a QImage: what each operation puts on which pixels.
#include "cad/gui/gxPainterCanvas.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

namespace gxPainterCanvasTest {

// These words keep red in the low byte, while QRgb keeps it in bits 16 to 23. Expected pixels are
// therefore built with qRgb and not compared with these constants.
constexpr COLORREF kRed = gxRGB(255, 0, 0);
constexpr COLORREF kGreen = gxRGB(0, 255, 0);
constexpr COLORREF kBlue = gxRGB(0, 0, 255);
const QRgb kWhitePixel = qRgb(255, 255, 255);

struct CanvasFixture : ::testing::Test {
    CanvasFixture() : image(200, 200, QImage::Format_RGB32) {
        utEnsureTestApp(); // fonts
        image.fill(Qt::white);
    }
    QImage image;
};

TEST_F(CanvasFixture, LinesRectanglesAndPolygonsLandOnTheirPixels) {
    {
        // The inner scope destroys the canvas before the pixels are read, so no painting is still
        // open on the image.
        gxPainterCanvas canvas(image);
        canvas.SetPen(kRed, gxPenStyle::Solid);
        const QPointF line[2] = {{10, 10}, {30, 10}};
        canvas.DrawPolyline(line, 2, gxRasterMode::Copy);
        // Five pixels from 40 cover 40 to 44, which is why 44 must be blue while 39 and 45 stay
        // white.
        canvas.FillRect(QRectF(QRect(40, 40, 5, 5)), kBlue, gxRasterMode::Copy);
        const QPointF triangle[3] = {{100, 20}, {140, 20}, {120, 60}};
        canvas.FillPolygon(triangle, 3, kGreen);
        // With centre y 150 and radius 20 the topmost point lies at y = 130.
        canvas.DrawArc(QPointF(100, 150), 20, 0, 360, gxRasterMode::Copy);
    }
    EXPECT_EQ(image.pixel(20, 10), qRgb(255, 0, 0)) << "colours are 0x00BBGGRR words";
    EXPECT_EQ(image.pixel(20, 11), kWhitePixel) << "one pixel wide";
    EXPECT_EQ(image.pixel(44, 44), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(45, 45), kWhitePixel) << "exactly the rectangle's pixels";
    EXPECT_EQ(image.pixel(39, 39), kWhitePixel);
    EXPECT_EQ(image.pixel(120, 30), qRgb(0, 255, 0));
    // Rounding may put the top on a neighbouring row, so rows 129 to 131 are searched and exactly
    // one of them must be red.
    int arcTop = 0;
    for (int y = 129; y <= 131; ++y)
        arcTop += image.pixel(100, y) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_EQ(arcTop, 1) << "the arc's top, one pixel wide";
    EXPECT_EQ(image.pixel(100, 150), kWhitePixel) << "an arc is not filled";
}

TEST_F(CanvasFixture, DottedPensLeaveGaps) {
    {
        gxPainterCanvas canvas(image);
        canvas.SetPen(kBlue, gxPenStyle::Dotted);
        const QPointF line[2] = {{0, 5}, {100, 5}};
        canvas.DrawPolyline(line, 2, gxRasterMode::Copy);
    }
    // The exact dot pattern is left to the pen. The bounds only rule out a solid line, which would
    // give 100, and a missing one.
    int blue = 0;
    for (int x = 0; x < 100; ++x)
        blue += image.pixel(x, 5) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 20);
    EXPECT_LT(blue, 80);
}

TEST_F(CanvasFixture, PaletteImagesStretchWithoutTheirTransparentIndex) {
    // Row by row this is 0 1 over 1 0, so the visible red lies on one diagonal and the transparent
    // index on the other.
    const uint8_t indices[4] = {0, 1, 1, 0};
    COLORREF palette[256] = {};
    palette[0] = kRed;
    palette[1] = kGreen;
    gxCanvasImage picture;
    picture.width = 2;
    picture.height = 2;
    picture.indices = indices;
    picture.palette = palette;
    picture.transparentIndex = 1;
    {
        gxPainterCanvas canvas(image);
        // Each source pixel is stretched to 10 x 10, so (5, 5) samples source pixel (0, 0), (15,
        // 15) samples (1, 1) and (15, 5) samples (1, 0).
        canvas.DrawImage(QRectF(0, 0, 20, 20), picture);
    }
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(15, 15), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(15, 5), kWhitePixel) << "transparent";
}

TEST_F(CanvasFixture, XorTwiceAndRestoredPatchesPutThePixelsBack) {
    {
        gxPainterCanvas canvas(image);
        canvas.FillRect(QRectF(10, 10, 50, 50), kGreen, gxRasterMode::Copy);
    }
    const QImage before = image.copy();
    gxPainterCanvas canvas(image);
    // The rectangle covers white pixels as well as part of the green square, so undoing it is
    // tested over two backgrounds.
    canvas.FillRect(QRectF(0, 0, 30, 30), kBlue, gxRasterMode::Xor);
    canvas.End();
    EXPECT_EQ(image.pixel(20, 20), qRgb(0, 255, 255)) << "green XOR blue";
    canvas.FillRect(QRectF(0, 0, 30, 30), kBlue, gxRasterMode::Xor);
    canvas.End();
    EXPECT_EQ(image, before);

    // Columns and rows 190 to 209 are asked for, but the image ends at 199, leaving 10 x 10.
    std::unique_ptr<gxPixelPatch> patch = canvas.SaveBackground(QRect(190, 190, 20, 20));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->rect, QRect(190, 190, 10, 10)) << "clipped to the image";
    // This paints over the whole saved patch and beyond it, so after restoring, (195, 195) is
    // white again while (185, 185) stays red.
    canvas.FillRect(QRectF(150, 150, 50, 50), kRed, gxRasterMode::Copy);
    canvas.RestoreBackground(*patch);
    canvas.End();
    EXPECT_EQ(image.pixel(195, 195), kWhitePixel);
    EXPECT_EQ(image.pixel(185, 185), qRgb(255, 0, 0));

    gxPixelPatch damaged = *patch;
    damaged.pixels.pop_back(); // refused, nothing written
    canvas.RestoreBackground(damaged);
    // Four pixels are the right number for 2 x 2, so only the position is wrong here, whereas the
    // damaged patch has 99 pixels for its 100.
    gxPixelPatch outside{QRect(300, 300, 2, 2), std::vector<uint32_t>(4, 0)};
    canvas.RestoreBackground(outside);
    EXPECT_EQ(canvas.SaveBackground(QRect(300, 300, 5, 5)), nullptr);
}

TEST_F(CanvasFixture, TextHasAnExtentAndIsDrawnInItsColour) {
    gxPainterCanvas canvas(image);
    const QSize extent = canvas.TextExtent(QStringLiteral("X:10.000"));
    EXPECT_GT(extent.width(), 20);
    EXPECT_GE(extent.height(), 10);
    QRectF bounds;
    // Centre alignment applies in both directions: the returned bounds must surround the anchor
    // point in x and in y.
    canvas.DrawText(QStringLiteral("MMMM"), QPointF(100, 100), gxTextAlignment::Centre, kBlue, &bounds);
    canvas.End();
    EXPECT_NEAR(bounds.center().x(), 100, 1);
    EXPECT_NEAR(bounds.center().y(), 100, 1);
    // Smoothed glyph edges blend with the white background, so pixels are judged by thresholds.
    // White has full blue too, and only its high red keeps it from being counted.
    int blue = 0;
    for (int y = int(bounds.top()); y <= int(bounds.bottom()); ++y)
        for (int x = int(bounds.left()); x <= int(bounds.right()); ++x)
            blue += qBlue(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(blue, 10);
}

} // namespace gxPainterCanvasTest
