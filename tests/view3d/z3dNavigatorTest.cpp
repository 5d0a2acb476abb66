// Mouse navigation: drag modes, the right-drag zoom threshold, rotation and pan.
#include "view3d/z3dNavigator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace z3dNavigatorTest {

TEST(z3dNavigator, ButtonsChooseTheDragMode) {
    struct Case {
        z3dMouseState mouse;
        z3dDragMode mode;
    };
    // Ctrl turns a left or right drag into a pan but does nothing without a button.
    const Case cases[] = {
        {{}, z3dDragMode::None},
        {{.left = true}, z3dDragMode::Rotate},
        {{.right = true}, z3dDragMode::Zoom},
        {{.left = true, .right = true}, z3dDragMode::Pan},
        {{.left = true, .ctrl = true}, z3dDragMode::Pan},
        {{.right = true, .ctrl = true}, z3dDragMode::Pan},
        {{.middle = true}, z3dDragMode::Pan},
        {{.ctrl = true}, z3dDragMode::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(z3dNavigator::ModeFor(c.mouse), c.mode);
}

TEST(z3dNavigator, RightDragZoomsInTenPercentStepsOnlyPastTheThreshold) {
    z3dCamera camera;
    camera.SetOrthographic(true);
    camera.SetWindowSize(400, 300);
    camera.ZoomToFit(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    // The navigator acts on this very camera, so the test reads the results from it directly.
    z3dNavigator navigator(camera);
    const double width = camera.GetVisibleWidth();
    const z3dMouseState right{.right = true};
    navigator.RightDown(100, 100);
    // These moves total 3 and then 5 pixels from the press at row 100. Neither may zoom yet, and
    // the second must not forget the first.
    navigator.Move(right, 100, 103, geBox3());
    navigator.Move(right, 100, 105, geBox3());
    EXPECT_DOUBLE_EQ(camera.GetVisibleWidth(), width) << "5 pixels and under 10 % of the height";
    // The sixth pixel passes the threshold although this move is a single pixel.
    navigator.Move(right, 100, 106, geBox3());
    EXPECT_NEAR(camera.GetVisibleWidth(), 1.1 * width, 1e-9) << "small moves add up; down zooms out";
    // A jump of 106 pixels upwards still gives one step of 0.9, leaving 1.1 * 0.9 = 0.99 of the
    // first width.
    navigator.Move(right, 100, 0, geBox3());
    EXPECT_NEAR(camera.GetVisibleWidth(), 1.1 * 0.9 * width, 1e-9) << "however far, one step";
}

TEST(z3dNavigator, LeftDragRotatesAndPanStartsANewArcballDrag) {
    z3dCamera camera;
    camera.SetOrthographic(true);
    camera.SetWindowSize(400, 400);
    camera.ZoomToFit(geBox3(gePoint3(0, 0, 0), gePoint3(100, 50, 10)));
    z3dNavigator navigator(camera);
    navigator.LeftDown(200, 200);
    EXPECT_EQ(navigator.Move({.left = true}, 260, 200, geBox3()), z3dDragMode::Rotate);
    // The view still looks mainly downwards, so the drag tilted it without turning it over.
    EXPECT_LT(camera.GetViewDirection().z, -0.5);
    EXPECT_GT(std::fabs(camera.GetViewDirection().x), 0.1) << "turned about the Y axis";
    const bcUnitQuaternion turned = camera.Arcball().GetRotation();
    // Adding the right button pans; going back to rotating continues from the pan's position.
    EXPECT_EQ(navigator.Move({.left = true, .right = true}, 300, 200, geBox3()), z3dDragMode::Pan);
    // The pointer stays where the pan ended, so nothing may turn. Had the arcball kept its
    // position from column 260, these 40 pixels would show up as a jump.
    navigator.Move({.left = true}, 300, 200, geBox3());
    // The w component depends on the angle of the turn alone, so this compares how far the view is
    // turned, not about which axis.
    EXPECT_FLOAT_EQ(camera.Arcball().GetRotation().w, turned.w);
    EXPECT_TRUE(navigator.LeftUp()) << "a moved drag redraws at the end";
}

} // namespace z3dNavigatorTest
