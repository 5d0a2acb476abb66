#pragma once
// The strategy forms' pictures, drawn here rather than loaded, each kEngraveStylePictureWidth x
// kEngraveStylePictureHeight pixels on a transparent background.  The quick engrave styles: a
// plate with a round hole, engraved along its outline, filled by passes offset inwards, by
// hatching, or by cross hatching.  The inlay parts: cross sections of a board and its insert.
// The 3D forms: a dome on a plate seen from above, with the passes that rough or finish it.
#include <QPixmap>

enum class uiEngraveStyle { Outline, Offset, Hatch, CrossHatch };

inline constexpr int kEngraveStylePictureWidth = 160; // pixels
inline constexpr int kEngraveStylePictureHeight = 64; // pixels

QPixmap uiEngraveStylePicture(uiEngraveStyle style);

enum class uiInlayPart { StraightInsert, SteppedInsert, Pocket, SteppedPocket };

QPixmap uiInlayPartPicture(uiInlayPart part);

// Roughing: draped raster layers over the dome along X or Y, or Z levels around it cleared by
// raster along X, along Y or by offsets.
enum class uiRoughingStyle { RasterAlongX, RasterAlongY, LevelsAlongX, LevelsAlongY, LevelsOffset };

QPixmap uiRoughingStylePicture(uiRoughingStyle style);

// Finishing: offset passes over the whole area, or raster passes with or without a profile pass
// round the boundary; `leaveAllowance` keeps the raster passes short of the profile pass.
struct uiFinishingStyle {
    bool raster = false;
    bool profile = true; // raster only; offset passes always follow the boundary
    bool climb = true;
    bool leaveAllowance = false;
};

QPixmap uiFinishingStylePicture(const uiFinishingStyle& style);
