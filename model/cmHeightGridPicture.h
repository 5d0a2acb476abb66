#pragma once
// A height grid drawn into a bitmap object's picture, as a component's preview and the working
// model's preview show it: each defined height a palette index of a ramp from black, undefined
// heights the transparent index 0 in pure green.  The grid's row 0 lies at its lowest Y; the
// picture's rows run top first, so the picture reads as the drawing shows the grid.  Lives beside
// the grid: the drawing objects know no height grids.
#include "model/cmObjectNode.h"

#include <cstdint>
#include <memory>

class cmMeshModel;
class gxBitmapImage;
class gxCadBitmap;
struct cmIndexedImage;

// Palette entry 0 (0x00BBGGRR): the colour of undefined heights, transparent on the drawing.
inline constexpr uint32_t kCmUndefinedPictureColour = kCmUndefinedPictureGreen;

struct cmHeightGridPicture {
    int firstIndex = 5;               // palette index of the lowest height (1..254)
    int lastIndex = 250;              // palette index of the highest height (first..255)
    uint32_t rampColour = 0x0000FFFF; // 0x00BBGGRR the ramp climbs to from black (yellow)
};

// Renders the grid into the bitmap's picture (cmMeshModel::RenderToImage), which keeps its frame
// and brightness.  False, the picture unchanged, when the grid and the picture differ in size,
// the bitmap has no picture or the grid no heights.
bool RenderModel(gxCadBitmap& bitmap, cmMeshModel& grid, const cmHeightGridPicture& picture = {});

// The drawing's picture of an indexed image: rows turned top first, palette and transparent
// index kept.  Null when the image has no pixels.
std::unique_ptr<gxBitmapImage> ToDrawingPicture(const cmIndexedImage& image);
