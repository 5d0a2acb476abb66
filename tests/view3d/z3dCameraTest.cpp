// The camera's fits, zoom and mappings, checked against projections computed here.
#include "view3d/z3dCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace z3dCameraTest {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
const geBox3 kBlock(gePoint3(0, 0, 0), gePoint3(100, 50, 10));

// The view as it stands after its first size: plan view, fitted, then fitted again.
z3dCamera SizedPlanCamera(bool orthographic, const geBox3& scene) {
    z3dCamera camera;
    camera.SetOrthographic(orthographic);
    camera.SetWindowSize(kWidth, kHeight);
    camera.SetStandardView(z3dStandardView::Plan);
    EXPECT_TRUE(camera.ZoomToFit(scene));
    EXPECT_TRUE(camera.ZoomToFit(scene));
    return camera;
}

struct Pixel {
    double x; // column, from the left
    double y; // row, from the top
};

void ExpectWithinAPixel(const z3dCamera& camera, const gePoint3& p, const Pixel& expected, const char* what) {
    int x = 0, y = 0;
    camera.ProjectToScreen(p, x, y);
    EXPECT_LE(std::fabs(x - expected.x), 1.0) << what << ": column " << x << ", expected " << expected.x;
    EXPECT_LE(std::fabs(y - expected.y), 1.0) << what << ": row " << y << ", expected " << expected.y;
}

} // namespace

TEST(z3dCameraFit, OrthographicPlanOfABlockFillsTheWindowByTheFitMargin) {
    const z3dCamera camera = SizedPlanCamera(true, kBlock);
    // The block's 100 x 50 plan is wider than the window's 4:3 relative to its height, so the
    // visible width is 1.05 x 100 and the height follows the window's aspect.
    const double visibleWidth = 1.05 * 100.0;
    const double visibleHeight = visibleWidth * kHeight / kWidth;
    EXPECT_NEAR(camera.GetVisibleWidth(), visibleWidth, 0.5);
    const auto column = [&](double x) { return kWidth / 2.0 + (x - 50.0) * kWidth / visibleWidth; };
    // Rows count from the top; window y (up) = row 0 at the bottom edge of the lowest pixel row.
    const auto row = [&](double y) {
        return kHeight - 1.0 - (kHeight / 2.0 + (y - 25.0) * kHeight / visibleHeight);
    };
    for (double z : {0.0, 10.0}) {
        ExpectWithinAPixel(camera, gePoint3(0, 0, z), {column(0), row(0)}, "bottom left");
        ExpectWithinAPixel(camera, gePoint3(100, 50, z), {column(100), row(50)}, "top right");
    }
    EXPECT_NEAR(column(0), 9.5, 0.1);
    EXPECT_NEAR(row(50), 53.8, 0.1);
}

TEST(z3dCameraFit, PerspectivePlanOfABlockMatchesAPinholeProjection) {
    const z3dCamera camera = SizedPlanCamera(false, kBlock);
    const double tanH = std::tan(15.0 * std::numbers::pi / 180.0);
    const double nearDistance = 1.5 / tanH;
    const double a = 2.0 * nearDistance * tanH / (1.0 - tanH);
    const double aspect = double(kWidth) / kHeight;
    const double scale = 1.2 * std::min(a / 100.0, (a / aspect) / 50.0);
    const double eye = nearDistance + a + 0.5 * 10.0 * scale;
    EXPECT_NEAR(camera.GetScale(), scale, 1e-9);
    EXPECT_NEAR(camera.GetEyeDistance(), eye, 1e-9);
    const auto pixel = [&](const gePoint3& p) {
        // Eye coordinates: scaled about the block centre, the eye at distance `eye` above it.
        const double xe = scale * (p.x - 50.0), ye = scale * (p.y - 25.0), ze = scale * (p.z - 5.0) - eye;
        const double ndcX = xe / (-ze * tanH);
        const double ndcY = ye * aspect / (-ze * tanH);
        return Pixel{kWidth / 2.0 * (1.0 + ndcX), kHeight - kHeight / 2.0 * (1.0 + ndcY) - 1.0};
    };
    gePoint3 corners[8];
    kBlock.GetCorners(corners);
    for (const gePoint3& c : corners)
        ExpectWithinAPixel(camera, c, pixel(c), "corner");
    // The nearer top face shows larger than the bottom face.
    EXPECT_LT(pixel(gePoint3(0, 0, 10)).x, pixel(gePoint3(0, 0, 0)).x);
}

TEST(z3dCameraFit, EmptySceneFitsTheHundredUnitCube) {
    for (bool orthographic : {true, false}) {
        z3dCamera empty;
        z3dCamera cube;
        for (z3dCamera* camera : {&empty, &cube}) {
            camera->SetOrthographic(orthographic);
            camera->SetWindowSize(kWidth, kHeight);
        }
        ASSERT_TRUE(empty.ZoomToFit(geBox3()));
        ASSERT_TRUE(cube.ZoomToFit(geBox3(gePoint3(-50, -50, -50), gePoint3(50, 50, 50))));
        EXPECT_EQ(empty.GetRotationCentre(), gePoint3(0, 0, 0));
        EXPECT_EQ(empty.GetWindowTransform(), cube.GetWindowTransform());
    }
    // Orthographic: the cube's 100 x 100 plan fills the window's height by the fit margin.
    z3dCamera camera;
    camera.SetOrthographic(true);
    camera.SetWindowSize(kWidth, kHeight);
    camera.ZoomToFit(geBox3());
    const double visibleHeight = 1.05 * 100.0;
    ExpectWithinAPixel(camera, gePoint3(0, 50, 0),
                       {kWidth / 2.0, kHeight / 2.0 - 50.0 * kHeight / visibleHeight - 1}, "cube edge");
}

// Regression: the fit measured the box under the transform of the view before, so a standard
// view chosen after the plan view was fitted to the plan's extents.
TEST(z3dCameraFit, StandardViewFitsItsOwnExtents) {
    z3dCamera camera = SizedPlanCamera(true, kBlock);
    camera.SetStandardView(z3dStandardView::AlongX);
    ASSERT_TRUE(camera.ZoomToFit(kBlock));
    // Along X the window shows the block's 50 x 10 side: 50 wide fills the width by the margin.
    EXPECT_NEAR(camera.GetVisibleWidth(), 1.05 * 50.0, 1e-4); // single-precision rotation
    int left = 0, y = 0, right = 0;
    camera.ProjectToScreen(gePoint3(50, 50, 5), left, y);
    camera.ProjectToScreen(gePoint3(50, 0, 5), right, y);
    EXPECT_NEAR(right - left, kWidth / 1.05, 1.0);
}

TEST(z3dCameraFit, WindowWithoutAreaKeepsTheTransforms) {
    z3dCamera camera = SizedPlanCamera(true, kBlock);
    const geMatrix4 before = camera.GetWindowTransform();
    camera.SetWindowSize(0, 0);
    EXPECT_FALSE(camera.ZoomToFit(kBlock));
    camera.Zoom(1, 0.1);
    camera.UpdateModelView();
    EXPECT_EQ(camera.GetWindowTransform(), before);
    EXPECT_TRUE(camera.UnprojectPixel(10, 10, 0.0).IsInvalid());
}

TEST(z3dCameraNavigation, ZoomStepsScaleTheVisibleSize) {
    for (bool orthographic : {true, false}) {
        z3dCamera camera = SizedPlanCamera(orthographic, kBlock);
        const double width = camera.GetVisibleWidth();
        camera.Zoom(+1, 0.1);
        camera.UpdateModelView();
        EXPECT_NEAR(camera.GetVisibleWidth(), 0.9 * width, 1e-9);
        camera.Zoom(-1, 0.1);
        camera.UpdateModelView();
        EXPECT_NEAR(camera.GetVisibleWidth(), 0.9 * 1.1 * width, 1e-9);
        // Zooming in spreads two points further apart on the screen.
        z3dCamera closer = SizedPlanCamera(orthographic, kBlock);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        closer.ProjectToScreen(gePoint3(0, 25, 10), x0, y0);
        closer.Zoom(+1, 0.4);
        closer.UpdateModelView();
        closer.ProjectToScreen(gePoint3(0, 25, 10), x1, y1);
        EXPECT_LT(x1, x0) << (orthographic ? "orthographic" : "perspective");
    }
}

TEST(z3dCameraNavigation, PanMovesTheSceneWithTheMouseAndRecentres) {
    z3dCamera camera = SizedPlanCamera(true, kBlock);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    camera.ProjectToScreen(gePoint3(50, 25, 10), x0, y0);
    camera.PanPixels(40, -30);
    camera.UpdateModelView();
    camera.ProjectToScreen(gePoint3(50, 25, 10), x1, y1);
    EXPECT_NEAR(x1 - x0, 40, 1);
    EXPECT_NEAR(y1 - y0, -30, 1);
    // The window centre still lies over the block: it becomes the rotation centre.
    EXPECT_TRUE(camera.RecentreOnWindowCentre(kBlock));
    EXPECT_EQ(camera.GetPanX(), 0.0);
    EXPECT_NEAR(camera.GetRotationCentre().x, 50.0 - 40.0 * camera.GetVisibleWidth() / kWidth, 0.5);
    // Far off the block the centre stays.
    camera.PanPixels(400, 0);
    camera.UpdateModelView();
    const gePoint3 centre = camera.GetRotationCentre();
    EXPECT_FALSE(camera.RecentreOnWindowCentre(kBlock));
    EXPECT_EQ(camera.GetRotationCentre(), centre);
}

TEST(z3dCameraMapping, OrthographicUnprojectLandsOnThePlaneUnderThePixel) {
    z3dCamera camera = SizedPlanCamera(true, kBlock);
    camera.Arcball().SetRotation(z3dCamera::StandardRotation(z3dStandardView::Iso));
    camera.UpdateModelView();
    for (const auto& [x, y] : {std::pair{10, 20}, {200, 150}, {390, 280}}) {
        const gePoint3 p = camera.UnprojectPixel(x, y, 3.0);
        EXPECT_NEAR(p.z, 3.0, 1e-9);
        int px = 0, py = 0;
        camera.ProjectToScreen(p, px, py);
        EXPECT_NEAR(px, x, 1);
        EXPECT_NEAR(py, y, 1);
    }
}

// A pixel's ray from the near and far planes' corner-and-step tables is the one the window
// matrix unprojects, in both projections, at the corners and inside, turned and zoomed.
TEST(z3dCameraMapping, APixelsRayRunsFromTheNearPlaneThroughTheFarOne) {
    for (const bool orthographic : {true, false}) {
        z3dCamera camera = SizedPlanCamera(orthographic, kBlock);
        camera.Arcball().SetRotation(z3dCamera::StandardRotation(z3dStandardView::Iso));
        camera.UpdateModelView();
        camera.Zoom(1, 0.3);
        for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {17, 250}, {333, 4}}) {
            gePoint3 from;
            geVector3 direction;
            ASSERT_TRUE(camera.PixelRay(x, y, from, direction));
            const gePoint3 nearPoint = camera.WindowToModel(x + 0.5, kHeight - y - 0.5, -1.0);
            geVector3 expected = camera.WindowToModel(x + 0.5, kHeight - y - 0.5, 1.0) - nearPoint;
            expected.Normalize();
            const double tolerance = 1e-9 * (1.0 + geVector3(nearPoint.x, nearPoint.y, nearPoint.z).Length());
            EXPECT_NEAR(from.x, nearPoint.x, tolerance) << orthographic << ": " << x << ", " << y;
            EXPECT_NEAR(from.y, nearPoint.y, tolerance) << orthographic << ": " << x << ", " << y;
            EXPECT_NEAR(from.z, nearPoint.z, tolerance) << orthographic << ": " << x << ", " << y;
            EXPECT_NEAR(direction.x, expected.x, 1e-12) << orthographic;
            EXPECT_NEAR(direction.y, expected.y, 1e-12) << orthographic;
            EXPECT_NEAR(direction.z, expected.z, 1e-12) << orthographic;
        }
    }
    z3dCamera unsized;
    gePoint3 from;
    geVector3 direction;
    EXPECT_FALSE(unsized.PixelRay(0, 0, from, direction)) << "no window yet";
}

} // namespace z3dCameraTest

namespace z3dCameraTest {

// The mouse wheel zooms about the cursor: the point under it stays there, in and out, in both
// projections; the zoom itself is the same as about the centre.
TEST(z3dCameraWheel, ZoomAboutAPixelKeepsThePointUnderIt) {
    const struct {
        const char* name;
        bool orthographic;
    } projections[] = {{"orthographic", true}, {"perspective", false}};
    // Points at the height of the block's middle, where the wheel's zoom takes its anchor.
    const gePoint3 points[] = {{10, 40, 5}, {90, 5, 5}, {50, 25, 5}};
    for (const auto& projection : projections)
        for (const gePoint3& under : points)
            for (int direction : {1, -1}) {
                SCOPED_TRACE(projection.name);
                z3dCamera camera = SizedPlanCamera(projection.orthographic, kBlock);
                int cx = 0, cy = 0;
                camera.ProjectToScreen(under, cx, cy);
                const Pixel cursor{double(cx), double(cy)};
                const double widthBefore = camera.GetVisibleWidth();
                camera.ZoomAboutPixel(direction, 0.2, int(cursor.x), int(cursor.y));
                ExpectWithinAPixel(camera, under, cursor, "the point under the cursor");
                EXPECT_NEAR(camera.GetVisibleWidth(), widthBefore * (direction > 0 ? 0.8 : 1.2), 1e-9);
            }
}

} // namespace z3dCameraTest
