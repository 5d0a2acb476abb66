// The tracing form's images and trace: swatches and linking of ticked colours, the brightness
// threshold, and contours placed over the picture in drawing units.
#include "calc/calcTraceBitmap.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace calcTraceBitmapTest {

constexpr gxRgbQuad kWhite{255, 255, 255, 0};
constexpr gxRgbQuad kRed{0, 0, 200, 0};
constexpr gxRgbQuad kBlue{200, 0, 0, 0};

// A w x h picture of index 0 (white) with the given palette; `paint` sets pixels.
std::unique_ptr<gxBitmapImage> Picture(int w, int h, const std::vector<gxRgbQuad>& colours) {
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(w, h);
    gxPalette palette{};
    for (gxRgbQuad& entry : palette)
        entry = colours.front();
    for (size_t i = 0; i < colours.size(); ++i)
        palette[i] = colours[i];
    picture->SetPalette(palette);
    return picture;
}

TEST(calcCompactPalette, DistinctColoursInPaletteOrderAtMostSixteen) {
    gxPalette palette{};
    palette[1] = kRed;
    palette[2] = kWhite;
    palette[3] = kRed;
    const std::vector<gxRgbQuad> colours = calcCompactPalette(palette);
    ASSERT_EQ(colours.size(), 3u); // black (entry 0 and the rest), red, white
    EXPECT_EQ(colours[1], kRed);
    EXPECT_EQ(colours[2], kWhite);
    gxPalette rainbow{};
    for (int i = 0; i < 256; ++i)
        rainbow[size_t(i)] = gxRgbQuad{uint8_t(i), 0, 0, 0};
    EXPECT_EQ(calcCompactPalette(rainbow).size(), 16u);
}

TEST(calcMakeColourImage, TickedColoursLinkIntoTheFirstTickedIndex) {
    std::unique_ptr<gxBitmapImage> picture = Picture(3, 1, {kWhite, kRed, kBlue});
    picture->SetPixel(1, 0, 1);
    picture->SetPixel(2, 0, 2);
    const std::vector<gxRgbQuad> swatches = {kWhite, kRed, kBlue};
    int traced = -1;
    std::unique_ptr<imgIndexedImage> image =
        calcMakeColourImage(*picture, picture->GetPalette(), swatches, 0b110, &traced);
    ASSERT_TRUE(image);
    EXPECT_EQ(traced, 1);
    ASSERT_EQ(image->Width(), 3);
    ASSERT_EQ(image->Height(), 1);
    EXPECT_EQ(image->Get(0, 0), 0);
    EXPECT_EQ(image->Get(1, 0), 1);
    EXPECT_EQ(image->Get(2, 0), 1) << "blue is ticked too: it joins red";

    EXPECT_FALSE(calcMakeColourImage(*picture, picture->GetPalette(), swatches, 0, &traced))
        << "nothing ticked";
    EXPECT_FALSE(calcMakeColourImage(*picture, picture->GetPalette(), {kWhite, kRed}, 0b10, &traced))
        << "blue shows in no swatch";
}

// A 20 x 10 picture with a black 10 x 10 square on its left, over (0, 0)-(40, 20): the trace of
// the dark pixels is one contour over (0, 0)-(20, 20).
TEST(calcTraceImage, TheDarkSquareTracesOntoItsPlaceInDrawingUnits) {
    std::unique_ptr<gxBitmapImage> picture = Picture(20, 10, {kWhite, gxRgbQuad{0, 0, 0, 0}});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture->SetPixel(x, y, 1);
    calcTraceRequest request;
    request.box = geBox2(gePoint2(0, 0), gePoint2(40, 20));
    request.index = 0;
    std::unique_ptr<zdContourGroup> contours =
        calcTraceImage(calcMakeThresholdImage(*picture, picture->GetPalette(), 0.5), request);
    ASSERT_TRUE(contours);
    ASSERT_EQ(contours->Count(), 1);
    const geBox2 box = contours->BoundingBox2D();
    EXPECT_NEAR(box.min.x, 0.0, 1e-6);
    EXPECT_NEAR(box.min.y, 0.0, 1e-6);
    EXPECT_NEAR(box.max.x, 20.0, 1e-6);
    EXPECT_NEAR(box.max.y, 20.0, 1e-6);

    request.minimumBoundary = 200.0; // the noise filter drops the square (100 pixels)
    contours = calcTraceImage(calcMakeThresholdImage(*picture, picture->GetPalette(), 0.5), request);
    ASSERT_TRUE(contours);
    EXPECT_TRUE(contours->IsEmpty());
}

// What the form makes of thin dark lines on white: a 1 px line at 45 degrees is one thin closed
// path along it (not a row of specks the noise filter drops), and so is a 1 px ring.
TEST(calcTraceImage, ThinDiagonalLinesAndRingsTraceToOneClosedPathEach) {
    struct Case {
        const char* name;
        std::function<bool(int x, int y)> dark;
        int contours;
        double minimumLength; // picture pixels
    };
    const Case cases[] = {
        {"45 degree line", [](int x, int y) { return x == y && x >= 5 && x < 166; }, 1,
         2 * 160 * std::sqrt(2.0)},
        {"staircase of 2", [](int x, int y) { return x / 2 == y && y >= 5 && y < 80; }, 1, 2 * 150.0},
        {"1 px circle", [](int x, int y) { return std::abs(std::hypot(x - 90.0, y - 90.0) - 60.0) < 0.5; }, 2,
         2 * 2 * M_PI * 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<gxBitmapImage> picture = Picture(180, 180, {kWhite, gxRgbQuad{0, 0, 0, 0}});
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 180; ++x)
                if (c.dark(x, y))
                    picture->SetPixel(x, y, 1);
        calcTraceRequest request;
        request.box = geBox2(gePoint2(0, 0), gePoint2(180, 180));
        std::unique_ptr<zdContourGroup> contours =
            calcTraceImage(calcMakeThresholdImage(*picture, picture->GetPalette(), 0.5), request);
        ASSERT_TRUE(contours);
        ASSERT_EQ(contours->Count(), c.contours);
        double length = 0.0;
        for (zdContourPosition p = contours->GetHeadPosition(); p;) {
            const zdContour* contour = contours->GetNext(p);
            EXPECT_TRUE(contour->IsClosed());
            length += contour->Length();
        }
        EXPECT_GT(length, c.minimumLength);
    }
}

TEST(calcMakeThresholdImage, TransparentPixelsCountAsBright) {
    std::unique_ptr<gxBitmapImage> picture = Picture(2, 1, {gxRgbQuad{0, 0, 0, 0}, gxRgbQuad{10, 10, 10, 0}});
    picture->SetPixel(1, 0, 1);
    picture->SetTransparentIndex(1);
    std::unique_ptr<imgIndexedImage> image = calcMakeThresholdImage(*picture, picture->GetPalette(), 0.5);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Get(0, 0), 0);
    EXPECT_EQ(image->Get(1, 0), 1);
}

TEST(calcMakeOutlineImage, OpaquePixelsAreTracedWhateverTheirColour) {
    std::unique_ptr<gxBitmapImage> picture = Picture(3, 1, {kWhite, kRed, kBlue});
    picture->SetPixel(1, 0, 1);
    picture->SetPixel(2, 0, 2);
    picture->SetTransparentIndex(2);
    std::unique_ptr<imgIndexedImage> image = calcMakeOutlineImage(*picture);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Width(), 3);
    for (const auto& [x, expected] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 0}})
        EXPECT_EQ(image->Get(x, 0), expected) << x;
    EXPECT_EQ(kCalcOutlineTracedIndex, 1u);
    picture->SetTransparentIndex(-1); // no transparency: the whole picture
    image = calcMakeOutlineImage(*picture);
    EXPECT_EQ(image->Get(2, 0), 1);
}

// Presses Cancel once the fit of the boundaries has begun (half way) and the fit has asked a few
// times whether to go on: the press then lands inside the fit of one boundary.
class CancelInsideTheFit : public utProgressBar {
public:
    bool SetPercent(int percent) override {
        fitting = fitting || percent >= 50;
        return !Pressed();
    }
    bool Step() override { return !Pressed(); }
    bool IsCancelled() override {
        if (fitting && !pressedAt && ++askedWhileFitting == 3)
            pressedAt = std::chrono::steady_clock::now();
        return Pressed();
    }
    bool SetText(const QString&, bool) override { return true; }
    bool Pressed() const { return pressedAt.has_value(); }

    bool fitting = false;
    int askedWhileFitting = 0;
    std::optional<std::chrono::steady_clock::time_point> pressedAt;
};

// One long boundary, a comb of 300 teeth each 1400 pixels long: fitting it scans every straight
// run from each of its points, a long piece of work inside one boundary, which stops at Cancel.
TEST(calcTraceImage, CancelStopsTheFitOfOneLongBoundary) {
    std::unique_ptr<gxBitmapImage> picture = Picture(1200, 1440, {kWhite, kRed});
    for (int y = 0; y < 1440; ++y)
        for (int x = 0; x < 1200; ++x)
            if (y < 20 || (x % 4 < 2 && x > 0 && x < 1199 && y < 1430))
                picture->SetPixel(x, y, 1);
    int traced = -1;
    std::unique_ptr<imgIndexedImage> image =
        calcMakeColourImage(*picture, picture->GetPalette(), {kWhite, kRed}, 0b10, &traced);
    ASSERT_TRUE(image);
    calcTraceRequest request;
    request.index = unsigned(traced);
    CancelInsideTheFit cancel;
    request.progress = &cancel;
    const std::unique_ptr<zdContourGroup> contours = calcTraceImage(std::move(image), request);
    ASSERT_TRUE(cancel.Pressed()) << "the fit never asked whether to go on";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *cancel.pressedAt).count();
    std::printf("fit of one long boundary: returned %.3f s after Cancel\n", seconds);
    EXPECT_FALSE(contours) << "a cancelled trace gives nothing";
    EXPECT_LT(seconds, 2.0);
}

} // namespace calcTraceBitmapTest
