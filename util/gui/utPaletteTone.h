#pragma once
// Colours the forms choose for a light window, made readable on the application's palette.  On
// a dark palette (a dark window colour) a light background turns dark and a dark foreground
// light, each keeping its hue; on a light palette every colour stays as it is.
#include <QColor>
#include <QPixmap>

// A colour below the middle lightness.
bool utIsDarkColour(const QColor& colour);
bool utPaletteIsDark();
QColor utBackgroundOnPalette(const QColor& colour);
QColor utForegroundOnPalette(const QColor& colour);
// A picture drawn for a light background, its dark pixels lightened on a dark palette.
QPixmap utPictureOnPalette(const QPixmap& picture);
