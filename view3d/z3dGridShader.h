#pragma once
// Lit colours for every point of a height grid: the surface normal from the neighbouring heights
// (central differences, one-sided at borders and beside points without a height), then the
// colour of a z3dShadingModel for it.  Points without a height get no colour (0).
//
// Cost: one normal and one shade per point, about 4 million a frame for a 2000 x 2000 grid;
// rows are independent.  Inner points are lit four (AVX) or two (SSE2) at a time with the very
// operations of z3dShadingModel::Shade and ApplyDepthCue, so every byte equals the point-wise
// result; the last colours are reused while the height differences repeat.  About 30 ms for
// 2000 x 2000 points of all different normals on one core, 10 ms for a cut sheet.  Lengths in
// the grid's units; colours in the model's byte order.
#include "geometry/z3dShadingModel.h"
#include "machining/mcHeightGrid.h"

#include <cstdint>
#include <vector>

// Cut surfaces darken with their depth below the material top, so that flat floors, which the
// light alone shows like the top, read as cut: a point `depth` below `top` or deeper keeps
// (1 - share) of its lit colour, the top keeps all of it.  Share 0 switches it off.
struct z3dDepthCue {
    float top = 0.0f;   // absolute Z of the untouched surface
    float depth = 1.0f; // > 0: the depth of full darkening
    double share = 0.0; // 0..1
};

class z3dGridShader {
public:
    // Writes nx * ny colours, row 0 first; false (colours emptied) for an unallocated grid.
    static bool ShadeGrid(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                          const z3dShadingModel& light, std::vector<uint32_t>& colours,
                          const z3dDepthCue& cue = {});
    // Rows [firstRow, endRow) only, into a colour array already sized nx * ny.
    static void ShadeRows(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                          const z3dShadingModel& light, int firstRow, int endRow, uint32_t* colours,
                          const z3dDepthCue& cue = {});
    // `colour` darkened for a point at absolute height z.
    static uint32_t ApplyDepthCue(uint32_t colour, float z, const z3dDepthCue& cue);
    // The unit normal at point (i, j); false for a point without a height.
    static bool NormalAt(const utFloatGrid& heights, const mcHeightGridFrame& frame, int i, int j,
                         geVector3& normal);
};

inline uint32_t z3dGridShader::ApplyDepthCue(uint32_t colour, float z, const z3dDepthCue& cue) {
    const float below = cue.top - z;
    if (!(below > 0.0f) || cue.share <= 0.0)
        return colour;
    const double fraction = below >= cue.depth ? 1.0 : double(below) / double(cue.depth);
    const uint32_t keep = uint32_t((1.0 - cue.share * fraction) * 256.0); // 0..256, fixed point
    const uint32_t c0 = ((colour & 0xFF) * keep) >> 8;
    const uint32_t c1 = (((colour >> 8) & 0xFF) * keep) >> 8;
    const uint32_t c2 = (((colour >> 16) & 0xFF) * keep) >> 8;
    return c0 | c1 << 8 | c2 << 16;
}
