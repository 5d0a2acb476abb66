/*
 * Renders group boxes off screen and reads single pixels to pin down where the border, caption
 * band, body and surrounding window fall. The painting tests get a 160 by 80 box from MakeBox,
 * whose four different colours let one pixel tell which part covers it. The last test paints
 * nothing and compares what the setters store with what the getters return.
 */
#include "util/gui/utXPGroupBox.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

namespace XPGroupBoxTest {

namespace {
const QColor kOutside(255, 0, 255);
const QColor kBorder(0, 0, 0);
const QColor kBand(0xF0, 0xF0, 0xF0);
const QColor kBody(255, 255, 255);

// A box on a magenta window, styled like the forms' boxes.
std::unique_ptr<utXPGroupBox> MakeBox(const QString& caption, int style) {
    auto box = std::make_unique<utXPGroupBox>(caption);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, kOutside);
    box->setPalette(palette);
    box->SetStyle(style);
    box->SetBorderColour(kBorder);
    box->SetBackgroundColours(kBand, kBody);
    box->resize(160, 80);
    return box;
}
} // namespace

TEST(utXPGroupBox, CaptionlessRoundedBoxStartsSixPixelsLower) {
    for (int style : {1, 2}) {
        const auto box = MakeBox(QString(), style);
        const QImage image = box->grab().toImage();
        EXPECT_EQ(image.pixelColor(80, 4), kOutside) << "style " << style;
        // Column 80 is the middle of the box, clear of the rounded corners. The lower border sits
        // on row 78 of 80, so the last row still shows the window.
        EXPECT_EQ(image.pixelColor(80, 7), kBorder) << "style " << style;
        EXPECT_EQ(image.pixelColor(80, 12), kBody) << "style " << style;
        EXPECT_EQ(image.pixelColor(80, 78), kBorder) << "style " << style;
        EXPECT_EQ(image.pixelColor(80, 79), kOutside) << "style " << style;
    }
}

TEST(utXPGroupBox, CaptionBandOverABodyWithSquareUpperCorners) {
    const auto box = MakeBox(QStringLiteral("Tool"), 2);
    const int h = QFontMetrics(box->GetCaptionFont()).height();
    // Computed from the caption font, so the test holds for whatever default font is in use: a
    // 13-pixel font puts the line at row 18.
    const int bodyTop = 1 + h + 4;
    const QImage image = box->grab().toImage();
    EXPECT_EQ(image.pixelColor(80, 1), kBorder);
    EXPECT_EQ(image.pixelColor(150, 4), kBand);
    EXPECT_EQ(image.pixelColor(80, bodyTop), kBorder) << "the line between band and body";
    // Two pixels in from the side and two below the line, a rounded corner would show another
    // colour.
    EXPECT_EQ(image.pixelColor(2, bodyTop + 2), kBody) << "square corner";
    EXPECT_EQ(image.pixelColor(80, 60), kBody);
    EXPECT_EQ(image.pixelColor(1, 40), kBorder);
}

TEST(utXPGroupBox, FrameStyleSetsTheCaptionIntoTheTopEdge) {
    const auto box = MakeBox(QStringLiteral("Tool"), 0);
    const int h = QFontMetrics(box->GetCaptionFont()).height();
    const QImage image = box->grab().toImage();
    // The frame's top edge runs through the middle of the caption's height, row 7 for a 13-pixel
    // font.
    EXPECT_EQ(image.pixelColor(5, 1 + h / 2), kBorder) << "frame left of the caption";
    EXPECT_EQ(image.pixelColor(12, 1 + h / 2), kBand) << "the caption hides the frame";
    EXPECT_EQ(image.pixelColor(80, 50), kOutside) << "style 0 has no fill";
}

TEST(utXPGroupBox, SettersKeepTheirValues) {
    utXPGroupBox box(QStringLiteral("Window text"));
    // The constructor's text does not become the caption, which stays empty until SetCaption
    // stores it with a space added at each end.
    EXPECT_TRUE(box.GetCaption().isEmpty());
    box.SetCaption(QStringLiteral("Depths"));
    EXPECT_EQ(box.GetCaption(), QStringLiteral(" Depths "));
    // An alignment out of range falls back to left.
    box.SetAlignment(5);
    EXPECT_EQ(box.GetAlignment(), utXPGroupBox::kAlignLeft);
    box.SetAlignment(2);
    EXPECT_EQ(box.GetAlignment(), utXPGroupBox::kAlignRight);
    box.SetBold(true);
    EXPECT_EQ(box.GetCaptionFont().weight(), QFont::Bold);
    box.SetItalic(true);
    box.SetUnderline(true);
    box.SetFontSize(14);
    EXPECT_EQ(box.GetCaptionFont().pointSize(), 14);
    EXPECT_TRUE(box.GetCaptionFont().italic());
    EXPECT_TRUE(box.GetCaptionFont().underline());
    box.SetBackgroundColour(Qt::red);
    EXPECT_EQ(box.GetCaptionBandColour(), QColor(Qt::red));
    EXPECT_EQ(box.GetBodyColour(), QColor(Qt::red));
    // Layouts keep to the contents margins, so a top margin larger than the caption's height keeps
    // child widgets below the caption.
    EXPECT_GT(box.contentsMargins().top(), QFontMetrics(box.GetCaptionFont()).height());
}

} // namespace XPGroupBoxTest
