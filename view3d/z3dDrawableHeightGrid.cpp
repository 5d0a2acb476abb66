/*
 * Draws a height grid as a lit surface and finds the surface point under a pixel. Each draw builds
 * a headlight from the view direction and a depth cue from the grid, lets z3dGridShader fill the
 * colour buffer, multiplies in a texture if one fits, and hands heights and colours to the view by
 * pointer. Picking uses the bounds to limit its march along the line of sight.
 */
#include "view3d/z3dDrawableHeightGrid.h"

#include "model/z3dTextureImage.h"

#include "view3d/z3dGridShader.h"

#include <algorithm>
#include <cmath>

namespace {

// The model light of simulated material: ambient, diffuse and specular shares, shininess and
// specular intensity as the relief drawing uses them.
constexpr double kAmbient = 0.4;
constexpr double kDiffuse = 0.55;
constexpr double kSpecular = 0.6;
constexpr int kShininess = 7;
constexpr double kSpecularIntensity = 140.0;
// Steps per cell of the hit-test march along the line of sight.
constexpr double kMarchStepsPerCell = 2.0;

} // namespace

namespace {
// White makes the shaded words carry the light alone; ApplyTexture then multiplies the texel
// colours in.
constexpr z3dColour kLitTextureBase = 0x00FFFFFF;
} // namespace

z3dDrawableHeightGrid::z3dDrawableHeightGrid(const mcHeightGrid* grid, z3dColour colour)
    : m_grid(grid), m_colour(colour) {}

// The bounds derive from the grid, so they are dropped with it. The texture stays set, and
// UsesTexture compares its size with the new grid.
void z3dDrawableHeightGrid::SetGrid(const mcHeightGrid* grid) {
    m_grid = grid;
    InvalidateBounds();
    Redraw();
}

// An invalid direction falls back to light from straight above. Otherwise light and viewer share
// the reversed viewing direction.
z3dShadingModel z3dDrawableHeightGrid::MakeLight(const geVector3& viewDirection) const {
    geVector3 towardsViewer = viewDirection.IsInvalid() ? geVector3(0.0, 0.0, 1.0) : -viewDirection;
    z3dShadingModel::Light light;
    light.ambient = kAmbient;
    light.diffuse = kDiffuse;
    light.specular = kSpecular;
    light.shininess = kShininess;
    light.specularIntensity = kSpecularIntensity;
    light.direction = towardsViewer;
    light.viewDirection = gePoint3(towardsViewer.x, towardsViewer.y, towardsViewer.z);
    return z3dShadingModel(UsesTexture() ? kLitTextureBase : m_colour, light);
}

z3dDepthCue z3dDrawableHeightGrid::MakeDepthCue() const {
    z3dDepthCue cue;
    if (!m_grid)
        return cue;
    const mcHeightGridFrame f = m_grid->GetFrame();
    float low = 0.0f, high = 0.0f;
    // The grid's own range is scanned (every cell, each frame) only for a grid without material.
    if (m_grid->GetMaterialThickness() > 0.0f) {
        if (!m_grid->GetHeightArray().IsAllocated())
            return cue;
        cue.top = m_grid->GetMaterialTop();
        cue.depth = m_grid->GetMaterialThickness();
    } else {
        if (!m_grid->ComputeHeightRange(low, high))
            return cue;
        // The cue's top is in world Z, hence the offset; the depth is a difference and needs none.
        // With originZ 5 and heights 1 to 4, top is 9 and depth 3.
        cue.top = f.originZ + high;
        cue.depth = high - low;
    }
    // The share is set last and only for a positive depth, because the shader divides by the
    // depth.
    if (cue.depth > 0.0f)
        cue.share = kDepthCueShare;
    return cue;
}

bool z3dDrawableHeightGrid::Draw(z3dGraphicsView* view) {
    if (!m_grid || !view->IsShaded())
        return true;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    if (!heights.IsAllocated())
        return true;
    const mcHeightGridFrame frame = m_grid->GetFrame();
    // ShadeGrid sizes m_colours to the grid, so it must run before ApplyTexture indexes the buffer
    // and before its pointer is taken below.
    z3dGridShader::ShadeGrid(heights, frame, MakeLight(view->GetViewDirection()), m_colours, MakeDepthCue());
    if (UsesTexture())
        ApplyTexture(heights.GetNX(), heights.GetNY());
    z3dSurfaceGrid grid;
    grid.nx = heights.GetNX();
    grid.ny = heights.GetNY();
    grid.originX = frame.originX;
    grid.originY = frame.originY;
    grid.originZ = frame.originZ;
    grid.cellX = frame.cellX;
    grid.cellY = frame.cellY;
    grid.heights = heights.Heights();
    grid.colours = m_colours.data();
    grid.noHeight = utFloatGrid::kNoHeight;
    return view->DrawSurfaceGrid(grid);
}

// Sizes must match exactly because ApplyTexture reads the texel at each cell's own column and row.
bool z3dDrawableHeightGrid::UsesTexture() const {
    if (!m_texture || !m_texture->HasImage() || !m_grid)
        return false;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    return m_texture->GetWidth() == heights.GetNX() && m_texture->GetHeight() == heights.GetNY();
}

void z3dDrawableHeightGrid::ApplyTexture(int nx, int ny) {
    // The cells were lit in white: each channel scales the texel's.
    const auto scale = [](uint32_t lit, uint32_t texel, int shift) {
        // Integer division truncates: lit 128 with texel 200 gives 25600 / 255 = 100.
        return (((lit >> shift) & 0xFFu) * ((texel >> shift) & 0xFFu) / 255u) << shift;
    };
    for (int row = 0; row < ny; ++row)
        for (int column = 0; column < nx; ++column) {
            uint32_t& lit = m_colours[size_t(row) * size_t(nx) + size_t(column)];
            const uint32_t texel = m_texture->PixelColour(column, row); // one texel a cell
            lit = (lit & 0xFF000000u) | scale(lit, texel, 0) | scale(lit, texel, 8) | scale(lit, texel, 16);
        }
}

bool z3dDrawableHeightGrid::CalculateBounds() {
    m_bounds.SetInvalid();
    if (!m_grid)
        return false;
    const utFloatGrid& heights = m_grid->GetHeightArray();
    float low = 0.0f, high = 0.0f;
    if (!heights.IsAllocated() || !m_grid->ComputeHeightRange(low, high))
        return false;
    const mcHeightGridFrame f = m_grid->GetFrame();
    // Heights sit on grid points, so nx columns span nx - 1 cells: 5 columns of cell 2 reach 8
    // past originX.
    m_bounds.Merge(f.originX, f.originY, f.originZ + low);
    m_bounds.Merge(f.originX + (heights.GetNX() - 1) * double(f.cellX),
                   f.originY + (heights.GetNY() - 1) * double(f.cellY), f.originZ + high);
    return true;
}

bool z3dDrawableHeightGrid::HitTest(z3dGraphicsView* view, int x, int y, gePoint3& point, int& column,
                                    int& row, bool* nearest) {
    if (nearest)
        *nearest = false;
    gePoint3 from;
    geVector3 dir;
    const geBox3& box = GetBounds();
    if (!m_grid || box.IsInvalid() || !view->GetPixelRay(x, y, from, dir))
        return false;
    // Enter the bounds from the viewer's side, then step until the ray is at or below the surface.
    double tEnter = -1e300, tExit = 1e300;
    const double o[3] = {from.x, from.y, from.z}, d[3] = {dir.x, dir.y, dir.z};
    const double lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to this pair of faces either lies between them or misses the box, and has
        // no crossing to divide for.
        if (d[k] == 0.0) {
            if (o[k] < lo[k] || o[k] > hi[k])
                return false;
            continue;
        }
        double t0 = (lo[k] - o[k]) / d[k], t1 = (hi[k] - o[k]) / d[k];
        if (t0 > t1)
            std::swap(t0, t1);
        // The ray is inside the box only from its latest entry to its earliest exit over the three
        // axes.
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
    }
    if (tEnter > tExit)
        return false;
    const mcHeightGridFrame f = m_grid->GetFrame();
    const double step = std::min(f.cellX, f.cellY) / kMarchStepsPerCell;
    // The extra step with the clamp tests the exit point too: from 0 to 1.2 in steps of 0.5, t is
    // taken as 0, 0.5, 1.0 and then 1.2.
    for (double t = tEnter; t <= tExit + step; t += step) {
        const gePoint3 p = from + dir * std::min(t, tExit);
        const float h = m_grid->GetHeightAt(p.x, p.y);
        if (h == utFloatGrid::kNoHeight || p.z > f.originZ + double(h))
            continue;
        point = gePoint3(p.x, p.y, f.originZ + double(h));
        // Rounds to the nearest grid point: 2.6 cells from the origin gives floor(3.1) = column 3.
        column = int(std::floor((p.x - f.originX) / f.cellX + 0.5));
        row = int(std::floor((p.y - f.originY) / f.cellY + 0.5));
        return true;
    }
    return false;
}
