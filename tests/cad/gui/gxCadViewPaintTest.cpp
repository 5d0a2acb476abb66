// What the view paints, checked on the pixels of its image: background, machine bed, material,
// origin axes and then the document, in that order and in their colours; XOR feedback and
// saved backgrounds leave the picture as it was.
#include "cad/CadViewTestSupport.h"

#include "cad/gui/gxPainterCanvas.h"
#include "cad/gxRubberBandBox.h"
#include "support/utGuiTestApp.h"

#include <QImage>

namespace gxCadViewPaintTest {

using namespace cadtest;

// Paints a gxCadView through a gxPainterCanvas into the fixture's QImage and reads pixels back,
// without a widget. The fixture's constructor sets document, client size and mapping; a test may
// change them and then calls Paint before it looks at the image. The feedback tests go on to hang
// a canvas of their own on the view, draw, and compare the whole image with a copy taken after
// Paint.
constexpr COLORREF kBedColour = gxRGB(180, 200, 255);
constexpr COLORREF kRed = gxRGB(255, 0, 0);

// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the channels are moved one
// by one. qRgb also sets alpha to 255, which is what pixel() returns for an RGB32 image.
QRgb Rgb(COLORREF c) {
    return qRgb(gxRedOf(c), gxGreenOf(c), gxBlueOf(c));
}

// 400 x 300 pixels showing (-10, -10)-(30, 20) at 10 pixels per unit; the bed is (-5, -5)-(25, 15),
// the material (0, 0)-(20, 10); the document draws a red line along y = 5 from x = 2 to 18.
struct PaintFixture : ::testing::Test {
    PaintFixture() : image(400, 300, QImage::Format_RGB32) {
        utEnsureTestApp(); // fonts
        // A QImage built from a size starts with undefined pixels.
        image.fill(Qt::white);
        document.material = geBox2(gePoint2(0, 0), gePoint2(20, 10));
        document.hasMachine = true;
        document.machine.bed = geBox2(gePoint2(-5, -5), gePoint2(25, 15));
        document.machine.colour = kBedColour;
        document.drawContent = [](gxViewCanvas& v) {
            const gePoint2 line[2] = {{2, 5}, {18, 5}};
            v.SetPen(kRed, false, false);
            v.DrawPolyline(line, 2, false);
        };
        view.SetDocument(&document);
        view.SetClientSize(400, 300);
        view.SetMapping({-10, -10}, 10, 300);
    }
    void Paint() {
        gxPainterCanvas canvas(image);
        view.OnDraw(canvas);
    }
    QRgb At(const gePoint2& p) const {
        const QPoint px = view.WorldToPixel(p);
        return image.pixel(px);
    }

    ViewDocument document;
    gxCadView view;
    QImage image;
};

TEST_F(PaintFixture, PaintsBedMaterialAxesThenTheDocumentInTheirColours) {
    Paint();
    struct Probe {
        const char* what;
        QPoint pixel;
        COLORREF colour;
    };
    // Pixel x is (world x + 10) * 10: the material's right side at 20 falls on column 300, the
    // bed's at 25 on column 350. The red line lies near row 150 too, but it spans columns 120 to
    // 280 and so stays clear of the side and shadow probes.
    const Probe probes[] = {
        {"outside the bed", {5, 5}, kGxOutsideBedColour},
        {"outside the bed, right", {380, 150}, kGxOutsideBedColour},
        {"bed", view.WorldToPixel({-2, -2}), kBedColour},
        {"material", view.WorldToPixel({10, 2}), kGxMaterialColour},
        {"material's right side", QPoint(300, 150), kGxBlack},
        {"material's shadow", QPoint(301, 150), kGxShadowColour},
        {"bed's right side", QPoint(350, 150), kGxBlack},
        {"bed's shadow", QPoint(351, 150), kGxShadowColour},
        {"x = 0 axis over the material's side", QPoint(100, 150), kGxOriginAxisColour},
        {"y = 0 axis outside the bed", QPoint(30, 199), kGxOriginAxisColour},
        {"the document on top of the material", view.WorldToPixel({10, 5}), kRed},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(image.pixel(probe.pixel), Rgb(probe.colour)) << probe.what;
    EXPECT_EQ(document.drawCalls, 1);
}

TEST_F(PaintFixture, WithoutTheBedFlagTheMaterialStandsForTheBed) {
    document.machine.drawBedBox = false;
    Paint();
    // This point lies inside the bed but outside the material, so its colour tells which of the
    // two boxes was used.
    EXPECT_EQ(At({-2, -2}), Rgb(kGxOutsideBedColour));
    EXPECT_EQ(At({10, 2}), Rgb(kGxMaterialColour));
}

TEST_F(PaintFixture, ABedOutOfSightGreysTheWholeView) {
    view.SetMapping({100, 100}, 10, 300);
    document.drawContent = nullptr;
    Paint();
    EXPECT_EQ(image.pixel(0, 0), Rgb(kGxOutsideBedColour));
    EXPECT_EQ(image.pixel(399, 299), Rgb(kGxOutsideBedColour));
}

TEST_F(PaintFixture, XorFeedbackDrawnTwiceLeavesTheImageUnchanged) {
    Paint();
    const QImage painted = image.copy();
    gxPainterCanvas canvas(image);
    view.SetCanvas(&canvas);
    view.DrawXorRectangle(QPoint(20, 30), QPoint(320, 210), true, gxRGB(0, 0, 255));
    canvas.End();
    // Two calls that drew nothing would also leave the image unchanged, so the first one must be
    // seen to alter it.
    EXPECT_NE(image, painted) << "the rectangle shows";
    view.DrawXorRectangle(QPoint(20, 30), QPoint(320, 210), true, gxRGB(0, 0, 255));
    canvas.End();
    EXPECT_EQ(image, painted);

    // Each Update has to take back the rectangle before it, and Erase the last one; any leftover
    // shows in the comparison. The third corner, at x = -3, lies on the other side of the start
    // point.
    gxRubberBandBox band(true, gxRGB(0, 0, 255));
    band.Start(view.WorldToPixel({0, 0}), {0, 0});
    band.Update(view, QPoint(), {5, 5}, false, false, true);
    band.Update(view, QPoint(), {12, 7}, false, true, true);
    band.Update(view, QPoint(), {-3, 8}, true, false, true);
    band.Erase(view, true);
    canvas.End();
    // The view is a fixture member and outlives this local canvas, so it must not keep the
    // pointer.
    view.SetCanvas(nullptr);
    EXPECT_EQ(image, painted);
}

TEST_F(PaintFixture, SavedBackgroundPutsTheScreenUnderALabelBack) {
    Paint();
    const QImage painted = image.copy();
    gxPainterCanvas canvas(image);
    view.SetCanvas(&canvas);
    std::unique_ptr<gxPixelPatch> saved;
    QRect rect;
    gxTextLabel label;
    label.text = QStringLiteral("X:10.000\nY:5.000");
    label.x = 200;
    label.y = 150;
    label.rect = &rect;
    label.background = &saved;
    label.transparent = false;
    view.DrawTextLabel(label);
    canvas.End();
    // DrawTextLabel fills saved and rect through the addresses in the label; the patch is
    // dereferenced from here on.
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->rect, rect);
    EXPECT_EQ(image.pixel(rect.topLeft() + QPoint(1, 1)), Rgb(kGxWhite)) << "an opaque label is white";
    EXPECT_NE(image, painted);
    view.RestoreBackground(*saved);
    canvas.End();
    view.SetCanvas(nullptr);
    EXPECT_EQ(image, painted);
}

} // namespace gxCadViewPaintTest
