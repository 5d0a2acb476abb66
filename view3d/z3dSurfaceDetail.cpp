/*
 * Chooses how many grid points to advance per drawn point, from the on-screen size of the grid's
 * outline at height originZ, so that steps land about a pixel apart.
 */
#include "view3d/z3dSurfaceDetail.h"

#include "view3d/z3dCamera.h"

#include <algorithm>
#include <cmath>

namespace {
double PixelDistance(const z3dCamera& camera, const gePoint3& a, const gePoint3& b) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    camera.ProjectToScreen(a, ax, ay);
    camera.ProjectToScreen(b, bx, by);
    return std::hypot(double(bx - ax), double(by - ay));
}
} // namespace

int z3dSurfaceGridStep(const z3dCamera& camera, const z3dSurfaceGrid& grid) {
    if (grid.nx < 2 || grid.ny < 2)
        return 1;
    const double x0 = grid.originX, y0 = grid.originY, z = grid.originZ;
    const double x1 = x0 + (grid.nx - 1) * grid.cellX, y1 = y0 + (grid.ny - 1) * grid.cellY;
    // The longer on-screen edge along each axis: under perspective the nearer one.
    const double acrossX = std::max(PixelDistance(camera, {x0, y0, z}, {x1, y0, z}),
                                    PixelDistance(camera, {x0, y1, z}, {x1, y1, z}));
    const double acrossY = std::max(PixelDistance(camera, {x0, y0, z}, {x0, y1, z}),
                                    PixelDistance(camera, {x1, y0, z}, {x1, y1, z}));
    // The axis with the larger cells on screen decides, so the step is never too coarse for it.
    const double pixelsPerCell = std::max(acrossX / (grid.nx - 1), acrossY / (grid.ny - 1));
    // The negated test also catches NaN, and a grid whose corners all fall on one pixel.
    if (!(pixelsPerCell > 0.0) || pixelsPerCell >= 0.5)
        return 1;
    // 2000 cells across 500 pixels are 0.25 pixels each, giving a step of 4.
    return std::max(1, int(std::floor(1.0 / pixelsPerCell)));
}
