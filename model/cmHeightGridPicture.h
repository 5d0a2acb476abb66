#pragma once
// A height grid drawn into a bitmap object's picture, as a component's preview shows it: each
// defined height a palette index of a ramp from black, undefined heights transparent.  The grid's
// row 0 lies at its lowest Y; the picture's rows run top first, so the picture reads as the
// drawing shows the grid.  Lives beside the grid: the drawing objects know no height grids.
#include <cstdint>

class cmMeshModel;
class gxCadBitmap;

struct cmHeightGridPicture {
    int firstIndex = 5;                    // palette index of the lowest height (1..254)
    int lastIndex = 250;                   // palette index of the highest height (first..255)
    uint32_t rampColour = 0x0000FFFF;      // 0x00BBGGRR the ramp climbs to from black (yellow)
    uint32_t undefinedColour = 0x00000000; // 0x00BBGGRR of the transparent index 0
};

// Renders the grid into the bitmap's picture (cmMeshModel::RenderToImage), which keeps its frame
// and brightness.  False, the picture unchanged, when the grid and the picture differ in size,
// the bitmap has no picture or the grid no heights.
bool RenderHeightGrid(gxCadBitmap& bitmap, cmMeshModel& grid, const cmHeightGridPicture& picture = {});
