// The arcball: its mapping onto the ball, single drag steps, long drags and early input.
#include "view3d/CBallController.h"
#include "view3d/z3dCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace CBallControllerTest {

namespace {

constexpr float kTol = 1e-5f;

bool AllFinite(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The largest deviation of R R^T from the identity (upper 3 x 3 of a row-major matrix).
double OrthonormalError(const float m[16]) {
    double worst = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k)
                dot += double(m[r * 4 + k]) * double(m[c * 4 + k]);
            worst = std::max(worst, std::fabs(dot - (r == c ? 1.0 : 0.0)));
        }
    return worst;
}

bool IsIdentity(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - ((i % 5 == 0) ? 1.0f : 0.0f)) > kTol)
            return false;
    return true;
}

} // namespace

TEST(CBallController, RadiusIsClampedAndResetRestoresItsDefaults) {
    EXPECT_FLOAT_EQ(CBallController(2.0f, bcUnitQuaternion()).GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(CBallController(0.05f, bcUnitQuaternion()).GetRadius(), 0.1f);
    CBallController ball(0.8f, bcUnitQuaternion(0.5f, bcVec3(0, 0, 1)));
    ball.Reset();
    EXPECT_FLOAT_EQ(ball.GetRadius(), 0.6f);
    float m[16];
    ball.GetRotationMatrix(m);
    EXPECT_TRUE(IsIdentity(m));
}

TEST(CBallController, BallPointsOnTheSphereAndTheSheet) {
    const CBallController ball(0.8f, bcUnitQuaternion());
    const bcVec3 centre = ball.BallPoint(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(centre.z, 0.8f);
    // x^2 + y^2 = 0.32 = r^2 / 2: both formulas meet at sqrt(0.32).
    const float y = std::sqrt(0.32f - 0.16f);
    EXPECT_NEAR(ball.BallPoint(0.4f, y).z, std::sqrt(0.32f), 1e-6f);
    EXPECT_NEAR(ball.BallPoint(0.4f, y * 0.9999f).z, std::sqrt(0.32f), 1e-4f) << "sphere side";
    EXPECT_NEAR(ball.BallPoint(1.0f, 0.0f).z, 0.32f, 1e-6f) << "sheet: r^2 / (2 |p|)";
}

TEST(CBallController, IdenticalPositionsGiveTheIdentityStep) {
    const CBallController ball(0.8f, bcUnitQuaternion());
    const bcUnitQuaternion step = ball.StepRotation(0.3f, -0.2f, 0.3f, -0.2f);
    EXPECT_FLOAT_EQ(step.w, 1.0f);
    EXPECT_FLOAT_EQ(step.v.x, 0.0f);
    EXPECT_FLOAT_EQ(step.v.y, 0.0f);
    EXPECT_FLOAT_EQ(step.v.z, 0.0f);
}

TEST(CBallController, CentreToRightEdgeOfA400SquareWindow) {
    CBallController ball(0.8f, bcUnitQuaternion());
    ball.SetWindowSize(400, 400);
    ball.BeginDrag(200, 200);
    ball.Drag(400, 200);
    ball.EndDrag();
    // p0 = (0, 0, 0.8), p1 = (1, 0, 0.32): axis p1 x p0 = (0, -0.8, 0), angle 2 asin(|p0 - p1| / 1.6).
    const double expectedAngle = 2.0 * std::asin(std::sqrt(1.0 + 0.48 * 0.48) / 1.6);
    EXPECT_NEAR(expectedAngle, 1.53, 0.005);
    const bcUnitQuaternion& q = ball.GetRotation();
    EXPECT_NEAR(2.0 * std::acos(double(q.w)), expectedAngle, 1e-5);
    const float s = std::sqrt(q.v.x * q.v.x + q.v.y * q.v.y + q.v.z * q.v.z);
    EXPECT_NEAR(q.v.x / s, 0.0f, kTol);
    EXPECT_NEAR(q.v.y / s, -1.0f, kTol);
    EXPECT_NEAR(q.v.z / s, 0.0f, kTol);
}

// Regression: before the first size the width was never set, so the first drag divided by it,
// the rotation became NaN and stayed NaN through every later drag.
TEST(CBallController, DragBeforeTheFirstResizeChangesNothing) {
    CBallController ball(0.8f, bcUnitQuaternion());
    ball.BeginDrag(10, 10);
    ball.Drag(300, 200);
    ball.EndDrag();
    float m[16];
    ball.GetRotationMatrix(m);
    EXPECT_TRUE(AllFinite(m));
    EXPECT_TRUE(IsIdentity(m));

    ball.SetWindowSize(400, 400);
    ball.BeginDrag(200, 200);
    ball.Drag(300, 200);
    ball.EndDrag();
    ball.GetRotationMatrix(m);
    EXPECT_TRUE(AllFinite(m));
    EXPECT_FALSE(IsIdentity(m)) << "drags work once the window has a size";
}

TEST(CBallController, ZeroSizeWindowIgnoresTheMouse) {
    CBallController ball(0.8f, bcUnitQuaternion());
    ball.SetWindowSize(400, 0); // minimised
    ball.BeginDrag(10, 10);
    EXPECT_FALSE(ball.IsDragging());
    ball.Drag(300, 200);
    float m[16];
    ball.GetRotationMatrix(m);
    EXPECT_TRUE(IsIdentity(m));
}

// Regression: the rotation was never renormalised, so long sessions drifted away from a rotation.
TEST(CBallController, TenThousandDragsStayOrthonormal) {
    CBallController ball(0.8f, bcUnitQuaternion());
    ball.SetWindowSize(400, 400);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pixel(0, 399);
    ball.BeginDrag(pixel(random), pixel(random));
    for (int i = 0; i < 10000; ++i)
        ball.Drag(pixel(random), pixel(random));
    ball.EndDrag();
    const bcUnitQuaternion& q = ball.GetRotation();
    EXPECT_NEAR(q.NormSq(), 1.0f, 1e-6f);
    float m[16];
    ball.GetRotationMatrix(m);
    EXPECT_LT(OrthonormalError(m), 1e-5);
}

TEST(CBallController, StandardViewsLookAlongTheirDocumentedDirections) {
    struct Case {
        const char* name;
        z3dStandardView view;
        geVector3 direction; // from the eye into the scene
        geVector3 up;        // the model direction pointing up the window
    };
    const Case cases[] = {
        {"plan", z3dStandardView::Plan, {0, 0, -1}, {0, 1, 0}},
        {"along X", z3dStandardView::AlongX, {1, 0, 0}, {0, 0, 1}},
        {"along Y", z3dStandardView::AlongY, {0, 1, 0}, {0, 0, 1}},
        // Rz(-15) Rx(34) Ry(-10): looking down at the scene from its front left.
        {"iso", z3dStandardView::Iso, {0.3103, 0.4870, -0.8164}, {0.2146, 0.8008, 0.5592}},
    };
    for (const Case& c : cases) {
        z3dCamera camera;
        camera.SetOrthographic(true);
        camera.SetWindowSize(400, 400);
        camera.SetStandardView(c.view);
        ASSERT_TRUE(camera.ZoomToFit(geBox3(gePoint3(-10, -10, -10), gePoint3(10, 10, 10))));
        const geVector3& d = camera.GetViewDirection();
        EXPECT_NEAR(d.x, c.direction.x, 1e-3) << c.name;
        EXPECT_NEAR(d.y, c.direction.y, 1e-3) << c.name;
        EXPECT_NEAR(d.z, c.direction.z, 1e-3) << c.name;
        // A point along `up` from the centre shows straight above it on the screen.
        int cx = 0, cy = 0, ux = 0, uy = 0;
        camera.ProjectToScreen(gePoint3(0, 0, 0), cx, cy);
        camera.ProjectToScreen(gePoint3(5 * c.up.x, 5 * c.up.y, 5 * c.up.z), ux, uy);
        EXPECT_NEAR(ux, cx, 1) << c.name;
        EXPECT_LT(uy, cy - 50) << c.name;
    }
}

} // namespace CBallControllerTest
