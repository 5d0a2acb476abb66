#pragma once
// The strategy forms' pictures, drawn here rather than loaded, each kEngraveStylePictureWidth x
// kEngraveStylePictureHeight pixels on a transparent background.  The quick engrave styles: a
// plate with a round hole, engraved along its outline, filled by passes offset inwards, by
// hatching, or by cross hatching.  The inlay parts: cross sections of a board and its insert.
#include <QPixmap>

enum class uiEngraveStyle { Outline, Offset, Hatch, CrossHatch };

inline constexpr int kEngraveStylePictureWidth = 160; // pixels
inline constexpr int kEngraveStylePictureHeight = 64; // pixels

QPixmap uiEngraveStylePicture(uiEngraveStyle style);

enum class uiInlayPart { StraightInsert, SteppedInsert, Pocket, SteppedPocket };

QPixmap uiInlayPartPicture(uiInlayPart part);
