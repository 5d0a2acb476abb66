// How finely a surface grid is drawn: about a grid point a pixel, never coarser where the cells
// show.
#include "view3d/z3dSurfaceDetail.h"
#include "view3d/z3dCamera.h"

#include <gtest/gtest.h>

namespace z3dSurfaceDetailTest {

namespace {
const geBox3 kBlock(gePoint3(0, 0, 0), gePoint3(100, 50, 10));

// The projection, window and view are set before the fit. In plan the 100 mm side limits it: at
// 3.8 pixels a millimetre, 300 pixels would hold about 79 mm, more than the block's 50.
z3dCamera FittedCamera(z3dStandardView view) {
    z3dCamera camera;
    camera.SetOrthographic(true);
    camera.SetWindowSize(400, 300);
    camera.SetStandardView(view);
    EXPECT_TRUE(camera.ZoomToFit(kBlock));
    EXPECT_TRUE(camera.ZoomToFit(kBlock));
    return camera;
}

// There is one more point than cells along each side: cells of 1 mm give 101 by 51 points.
z3dSurfaceGrid GridOver(double cell) {
    z3dSurfaceGrid grid;
    grid.nx = int(100 / cell) + 1;
    grid.ny = int(50 / cell) + 1;
    grid.cellX = grid.cellY = cell;
    return grid;
}
} // namespace

TEST(z3dSurfaceDetail, AboutAGridPointAPixel) {
    // The fitted plan shows 105 mm on 400 pixels: 3.8 pixels a millimetre.
    const struct {
        const char* name;
        z3dStandardView view;
        // The expected plan steps are the points per pixel rounded down, at least 1: 0.1 mm is
        // 0.38 pixels, so 2.6 points a pixel give 2, and 0.05 mm gives 5.2, so 5.
        double cell; // mm
        int zoomSteps;
        int step;
    } cases[] = {
        {"millimetre cells show whole", z3dStandardView::Plan, 1.0, 0, 1},
        {"cells of half a pixel are all drawn", z3dStandardView::Plan, 0.14, 0, 1},
        {"a tenth of a millimetre: every second point", z3dStandardView::Plan, 0.1, 0, 2},
        {"a twentieth: every fifth", z3dStandardView::Plan, 0.05, 0, 5},
        {"zoomed in, the cells show again", z3dStandardView::Plan, 0.1, 10, 1},
        {"iso shows the block smaller", z3dStandardView::Iso, 0.05, 0, 6},
        {"along X the rows show across the window", z3dStandardView::AlongX, 0.1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        z3dCamera camera = FittedCamera(c.view);
        for (int i = 0; i < c.zoomSteps; ++i) {
            camera.Zoom(1, 0.2);
            camera.UpdateModelView();
        }
        EXPECT_EQ(z3dSurfaceGridStep(camera, GridOver(c.cell)), c.step);
    }
    // A single row has no cells across it, so the step stays 1 even with 1000 points.
    z3dSurfaceGrid line;
    line.nx = 1000;
    line.ny = 1;
    EXPECT_EQ(z3dSurfaceGridStep(FittedCamera(z3dStandardView::Plan), line), 1) << "nothing to thin";
}

} // namespace z3dSurfaceDetailTest
