/*
 * Mirrors the HSL lightness of unsuitable colours when the application's Window colour is dark:
 * light ones for backgrounds, dark ones for foregrounds. The picture function applies the
 * foreground rule to each pixel that is not fully transparent. The palette is read at each call,
 * so nothing has to be refreshed after it changes.
 */
#include "util/gui/utPaletteTone.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

namespace {
constexpr int kMiddle = 128; // HSL lightness dividing light from dark

// The lightness mirrored about the middle, so that the distance from the new background stays.
QColor MirroredLightness(const QColor& colour, int darkest) {
    const QColor hsl = colour.toHsl();
    // With `darkest` 0, lightness 40 becomes 215; with 30, white (255) becomes 30 and 240 becomes
    // 45.
    const int lightness = std::clamp(darkest + (255 - hsl.lightness()), 0, 255);
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, hsl.alpha());
}
} // namespace

bool utIsDarkColour(const QColor& colour) {
    return colour.lightness() < kMiddle;
}

bool utPaletteIsDark() {
    return utIsDarkColour(QApplication::palette().color(QPalette::Window));
}

QColor utBackgroundOnPalette(const QColor& colour) {
    if (!colour.isValid() || !utPaletteIsDark() || utIsDarkColour(colour))
        return colour;
    return MirroredLightness(colour, QApplication::palette().color(QPalette::Base).lightness());
}

QColor utForegroundOnPalette(const QColor& colour) {
    if (!colour.isValid() || !utPaletteIsDark() || !utIsDarkColour(colour))
        return colour;
    return MirroredLightness(colour, 0);
}

QPixmap utPictureOnPalette(const QPixmap& picture) {
    if (picture.isNull() || !utPaletteIsDark())
        return picture;
    // Straight alpha is needed here: premultiplied, a faint light pixel would have small
    // components and pass for a dark one.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0)
                line[x] = utForegroundOnPalette(QColor::fromRgba(line[x])).rgba();
    }
    QPixmap toned = QPixmap::fromImage(image);
    toned.setDevicePixelRatio(picture.devicePixelRatio());
    return toned;
}
