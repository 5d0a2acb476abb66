#pragma once
// The pictures of the quick engrave form's styles, drawn here rather than loaded: a plate with a
// round hole, engraved along its outline, filled by passes offset inwards, by hatching, or by
// cross hatching.  Each picture is kWidth x kHeight pixels on a transparent background.
#include <QPixmap>

enum class uiEngraveStyle { Outline, Offset, Hatch, CrossHatch };

inline constexpr int kEngraveStylePictureWidth = 160; // pixels
inline constexpr int kEngraveStylePictureHeight = 64; // pixels

QPixmap uiEngraveStylePicture(uiEngraveStyle style);
