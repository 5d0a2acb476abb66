// The rotary wrapping state and its point transforms, and toolpath bounds and drawing under it.
#include "mcToolpathTestSupport.h"

#include "geometry/z3dGraphicsView.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"

#include <cmath>
#include <numbers>

namespace mcRotaryWrappingTest {

namespace {
constexpr float kAngleTolerance = 1e-3f;
constexpr float kLengthTolerance = 1e-3f;

class RotaryWrappingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(material.Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP)); }
    void TearDown() override { ResetRotaryWrapping(); }

    mcMaterialBlock material;
};

// Start at (0, 0, 20), rapid to (0, 5, 20), plunge to the surface, one feed along X over the
// given length at Z 0, retract.
QByteArray FeedAlongX(float length) {
    FixtureBytes b;
    MoveLine(b, kMoveStart, 0, 0, 20, 0, 0, 20);
    MoveLine(b, kMoveRapid, 0, 0, 20, 0, 5, 20);
    MoveLine(b, kMovePlunge, 0, 5, 20, 0, 5, 0);
    MoveLine(b, kMoveFeed, 0, 5, 0, length, 5, 0);
    MoveLine(b, kMoveRetract, length, 5, 0, length, 5, 20);
    MoveLine(b, kMoveEnd, length, 5, 20, length, 5, 20);
    return b.Bytes();
}
} // namespace

TEST_F(RotaryWrappingTest, WrapXOnAMaterialOfTenWithZOnTheSurface) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    EXPECT_TRUE(IsWrappedDrawingOn());
    EXPECT_NEAR(GetRotaryWrapping().circumference, 20 * std::numbers::pi, kLengthTolerance);
    EXPECT_FLOAT_EQ(GetRotaryWrapping().zOffset, 10.0f);
    mcMovePoint p{31.4159f, 5.0f, -2.0f, 0.0f};
    ASSERT_TRUE(WrapPoint(&p));
    EXPECT_NEAR(p.a, 180.0f, kAngleTolerance);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 8.0f);
    EXPECT_FALSE(WrapPoint(nullptr));
}

TEST_F(RotaryWrappingTest, WrapYCarriesAQuarterTurnAndLiesOnTheCylinder) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapY, material, 0.0));
    mcMovePoint p{5.0f, 15.708f, 0.0f, 0.0f};
    mcMovePoint q = p;
    ASSERT_TRUE(WrapPoint(&p));
    EXPECT_NEAR(p.a, 180.0f, kAngleTolerance);
    ASSERT_TRUE(WrapPointTo3D(&q));
    EXPECT_NEAR(q.x, 5.0f, kLengthTolerance);
    EXPECT_NEAR(q.y, 10.0f, kLengthTolerance);
    EXPECT_NEAR(q.z, 0.0f, kLengthTolerance);
    EXPECT_FLOAT_EQ(q.a, 0.0f);
}

TEST_F(RotaryWrappingTest, ZOffsetFollowsTheZOrigin) {
    struct Case {
        int zOrigin;
        float offset;
    };
    for (const Case c : {Case{Z_TOP, 10.0f}, Case{Z_CENTRE, 5.0f}, Case{Z_BOTTOM, 0.0f}}) {
        ASSERT_TRUE(material.SetZOrigin(c.zOrigin));
        ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
        EXPECT_FLOAT_EQ(GetRotaryWrapping().zOffset, c.offset) << c.zOrigin;
    }
}

TEST_F(RotaryWrappingTest, AnExplicitDiameterIsReplacedByUpdate) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 50.0));
    EXPECT_NEAR(GetRotaryWrapping().circumference, 157.08f, 0.01f);
    ASSERT_TRUE(UpdateRotaryWrapping(material));
    EXPECT_NEAR(GetRotaryWrapping().circumference, 20 * std::numbers::pi, kLengthTolerance);
}

TEST_F(RotaryWrappingTest, AnUnknownModeSwitchesOff) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    EXPECT_FALSE(SetRotaryWrapping(3, material, 0.0));
    EXPECT_FALSE(IsWrappedDrawingOn());
    EXPECT_EQ(GetRotaryWrapping().mode, kRotaryWrapOff);
    mcMovePoint p{1, 2, 3, 0};
    ASSERT_TRUE(WrapPointTo3D(&p));
    EXPECT_FLOAT_EQ(p.x, 1.0f) << "unchanged while off";
    EXPECT_TRUE(SetRotaryWrapping(kRotaryWrapOff, material, 0.0));
}

TEST_F(RotaryWrappingTest, AFullTurnFeedBoundsToTheCylinder) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    auto toolpath = MakeToolpath(FeedAlongX(GetRotaryWrapping().circumference));
    toolpath->InvalidateBounds();
    const geBox3& box = toolpath->GetBounds();
    // Radius 10 at the surface: the turn spans X and Z from -10 to 10 (the chord alone would
    // collapse onto one point).
    EXPECT_NEAR(box.min.x, -10.0, 0.2);
    EXPECT_NEAR(box.max.x, 10.0, 0.2);
    EXPECT_NEAR(box.min.z, -10.0, 0.2);
    EXPECT_NEAR(box.max.z, 30.0, 0.2) << "home at Z 20 lies 30 from the axis";
}

TEST_F(RotaryWrappingTest, WrappedFeedsAreDrawnOnTheCylinder) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    const float halfTurn = GetRotaryWrapping().circumference / 2;
    auto toolpath = MakeToolpath(FeedAlongX(halfTurn));
    PolylineRecorder view;
    ASSERT_TRUE(toolpath->Draw(&view));
    const PolylineRecorder::Line* feed = nullptr;
    for (const auto& line : view.lines) {

        if (line.colour == 0xF00000)
            feed = &line;
    }
    ASSERT_NE(feed, nullptr);
    EXPECT_GE(feed->points.size(), 360u) << "half-degree steps over half a turn";
    for (const gePoint3& p : feed->points) {
        EXPECT_NEAR(std::hypot(p.x, p.z), 10.0, 0.01);
        EXPECT_NEAR(p.y, 5.0, 1e-6);
    }
    EXPECT_NEAR(feed->points.back().z, -10.0, 0.01) << "half a turn ends under the axis";
}

TEST_F(RotaryWrappingTest, WithoutWrappingTheFeedIsAStraightLine) {
    auto toolpath = MakeToolpath(FeedAlongX(30));
    PolylineRecorder view;
    ASSERT_TRUE(toolpath->Draw(&view));
    for (const auto& line : view.lines) {
        if (line.colour == 0xF00000) {
            ASSERT_EQ(line.points.size(), 2u);
            EXPECT_EQ(line.points[1], gePoint3(30, 5, 0));
        }
    }
}

TEST_F(RotaryWrappingTest, DrawMovesChainsFromAGivenStart) {
    auto toolpath = MakeToolpath(FeedAlongX(30));
    PolylineRecorder view;
    ASSERT_TRUE(toolpath->DrawMoves(&view, gePoint3(-7, -8, 9)));
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines[0].points[0], gePoint3(-7, -8, 9)) << "the first rapid starts at the given point";
}

} // namespace mcRotaryWrappingTest
