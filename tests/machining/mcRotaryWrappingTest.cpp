// The rotary wrapping state and its point transforms, and toolpath bounds and drawing under it.
#include "mcToolpathTestSupport.h"

#include "geometry/z3dGraphicsView.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcMoveRecord.h"
#include "machining/mcRotaryMoveDrawing.h"
#include "machining/mcRotaryWrapping.h"

#include <cmath>
#include <numbers>

namespace mcRotaryWrappingTest {

namespace {
// In degrees. Half a turn is passed below as 31.4159 out of 62.83185, which gives 179.99985, so
// the tolerance has to cover the rounded input as well as float rounding.
constexpr float kAngleTolerance = 1e-3f;
constexpr float kLengthTolerance = 1e-3f;

class RotaryWrappingTest : public ::testing::Test {
protected:
    // Z 0 lies on top of a block 10 thick, so the tests below find the axis 10 under the surface
    // and a circumference of 20 pi, about 62.83.
    void SetUp() override { ASSERT_TRUE(material.Setup(true, 100, 50, 10, BLC, gePoint2(0, 0), Z_TOP)); }
    // The wrapping is held behind free functions and outlives the fixture, so it has to be
    // switched off here or the next test would start with it still on.
    void TearDown() override { ResetRotaryWrapping(); }

    mcMaterialBlock material;
};

// Start at (0, 0, 20), rapid to (0, 5, 20), plunge to the surface, one feed along X over the
// given length at Z 0, retract.
QByteArray FeedAlongX(float length) {
    FixtureBytes b;
    // The moves form a chain: each one starts where the last ended, and the start and end moves
    // have both their points in the same place.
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
    // A diameter of 0 takes the cylinder from the material. The whole thickness of 10 becomes the
    // radius, hence a circumference of 20 pi rather than 10 pi.
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    EXPECT_TRUE(IsWrappedDrawingOn());
    EXPECT_NEAR(GetRotaryWrapping().circumference, 20 * std::numbers::pi, kLengthTolerance);
    EXPECT_FLOAT_EQ(GetRotaryWrapping().zOffset, 10.0f);
    mcMovePoint p{31.4159f, 5.0f, -2.0f, 0.0f};
    // X turns into an angle and is cleared, Y runs along the axis and is kept, and Z is measured
    // from the axis: 31.4159 / 62.83185 * 360 is about 180 degrees, and -2 + 10 = 8.
    ASSERT_TRUE(ToRotaryCoordinates(&p));
    EXPECT_NEAR(p.a, 180.0f, kAngleTolerance);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_FLOAT_EQ(p.z, 8.0f);
    EXPECT_FALSE(ToRotaryCoordinates(nullptr));
}

TEST_F(RotaryWrappingTest, WrapYCarriesAQuarterTurnAndLiesOnTheCylinder) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapY, material, 0.0));
    mcMovePoint p{5.0f, 15.708f, 0.0f, 0.0f};
    mcMovePoint q = p;
    ASSERT_TRUE(ToRotaryCoordinates(&p));
    EXPECT_NEAR(p.a, 180.0f, kAngleTolerance);
    // Unlike ToRotaryCoordinates, this gives a point in space and no angle. 15.708 is a quarter of
    // the circumference, so a point on the surface, 10 from the axis, ends up at Y 10 and Z 0,
    // while X runs along the axis and stays 5.
    ASSERT_TRUE(WrapPoint(&q));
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
    // The offset is the height of Z 0 above the axis: the full thickness, half of it, or nothing.
    // The wrapping is set again after each change of origin so that the offset checked belongs to
    // that origin.
    for (const Case c : {Case{Z_TOP, 10.0f}, Case{Z_CENTRE, 5.0f}, Case{Z_BOTTOM, 0.0f}}) {
        ASSERT_TRUE(material.SetZOrigin(c.zOrigin));
        ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
        EXPECT_FLOAT_EQ(GetRotaryWrapping().zOffset, c.offset) << c.zOrigin;
    }
}

TEST_F(RotaryWrappingTest, AnExplicitDiameterIsReplacedByUpdate) {
    // A diameter above 0 is used as given, 50 * pi = 157.08, whatever the thickness of the
    // material.
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 50.0));
    EXPECT_NEAR(GetRotaryWrapping().circumference, 157.08f, 0.01f);
    // The update works from the material alone, so the diameter of 50 is lost and the
    // circumference is 20 pi again.
    ASSERT_TRUE(UpdateRotaryWrapping(material));
    EXPECT_NEAR(GetRotaryWrapping().circumference, 20 * std::numbers::pi, kLengthTolerance);
}

TEST_F(RotaryWrappingTest, AnUnknownModeSwitchesOff) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    // A refused mode does not leave the earlier wrap X in force: the call returns false and the
    // wrapping ends up off.
    EXPECT_FALSE(SetRotaryWrapping(3, material, 0.0));
    EXPECT_FALSE(IsWrappedDrawingOn());
    EXPECT_EQ(GetRotaryWrapping().mode, kRotaryWrapOff);
    mcMovePoint p{1, 2, 3, 0};
    // Being off is no failure for WrapPoint, which returns true and leaves the point as it was.
    ASSERT_TRUE(WrapPoint(&p));
    EXPECT_FLOAT_EQ(p.x, 1.0f) << "unchanged while off";
    // Asking for the off mode is a valid request and succeeds, although the state afterwards is
    // the same as after an unknown mode.
    EXPECT_TRUE(SetRotaryWrapping(kRotaryWrapOff, material, 0.0));
}

TEST_F(RotaryWrappingTest, AFullTurnFeedBoundsToTheCylinder) {
    ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    // The wrapping must be set first, since the feed's length is read from it. Along the turn the
    // feed passes X 10 at a quarter, Z -10 at half and X -10 at three quarters, so the bounds have
    // to follow the arc between its end points.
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

        // The recorder holds the lines of the other moves too, so the feed is picked out by its
        // colour.
        if (line.colour == 0xF00000)
            feed = &line;
    }
    ASSERT_NE(feed, nullptr);
    EXPECT_GE(feed->points.size(), 360u) << "half-degree steps over half a turn";
    for (const gePoint3& p : feed->points) {
        // Wrap X turns about the Y axis, so the distance from the axis is measured in X and Z, and
        // Y keeps the 5 of the flat feed.
        EXPECT_NEAR(std::hypot(p.x, p.z), 10.0, 0.01);
        EXPECT_NEAR(p.y, 5.0, 1e-6);
    }
    EXPECT_NEAR(feed->points.back().z, -10.0, 0.01) << "half a turn ends under the axis";
}

TEST_F(RotaryWrappingTest, WithoutWrappingTheFeedIsAStraightLine) {
    // No wrapping is set here: the test relies on the reset made after each earlier one.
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
    // The given point replaces the home position (0, 0, 20) stored in the toolpath as the start of
    // the chain.
    ASSERT_TRUE(toolpath->DrawMoves(&view, gePoint3(-7, -8, 9)));
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines[0].points[0], gePoint3(-7, -8, 9)) << "the first rapid starts at the given point";
}

// ---- One rotary move ----------------------------------------------------------------------------

namespace {
// Wrap X on the 10 mm material; points in rotary coordinates (A in degrees, Z from the axis).
class RotaryMoveTest : public RotaryWrappingTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the wrapping is worked out from the material
        // it prepares.
        RotaryWrappingTest::SetUp();
        ASSERT_TRUE(SetRotaryWrapping(kRotaryWrapX, material, 0.0));
    }
    // A pending feed polyline of three points.
    std::vector<gePoint3> PendingFeeds() {
        // Three points tell this polyline apart from a plunge or retract without a turn, which has
        // two.
        return {gePoint3(0, 0, 10), gePoint3(1, 0, 10), gePoint3(2, 0, 10)};
    }

    PolylineRecorder view;
};

// A move that ends a run of feeds, with its colour and a display setting that shows it while the
// other kind of ending move stays hidden.
struct EndingMoveCase {
    int32_t kind;
    z3dColour colour;
    z3dGraphicsView::MoveDisplay shownDisplay;
};
} // namespace

TEST_F(RotaryMoveTest, PlungeAndRetractDrawThePendingFeedsFirst) {
    const EndingMoveCase cases[] = {
        {kMoveRotaryPlunge, kMcPlungeMoveColour, {true, true, false, true}},
        {kMoveRotaryRetract, kMcRetractMoveColour, {true, false, true, true}},
    };
    const mcMovePoint top{0, 5, 20, 90}, bottom{0, 5, 10, 90};
    for (const EndingMoveCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // The pending feeds must come out even when the move itself is hidden. Otherwise they
        // would be lost or joined to the feeds after it.
        for (const bool shown : {true, false}) {
            view.lines.clear();
            view.SetMoveDisplay(shown ? c.shownDisplay
                                      : z3dGraphicsView::MoveDisplay{false, false, false, true});
            std::vector<gePoint3> polyline = PendingFeeds();
            // The ends are swapped by kind: a plunge goes from 20 down to 10 above the axis, a
            // retract from 10 up to 20.
            DrawRotaryMove(c.kind, c.kind == kMoveRotaryPlunge ? top : bottom,
                           c.kind == kMoveRotaryPlunge ? bottom : top, polyline, view);
            EXPECT_TRUE(polyline.empty());
            ASSERT_EQ(view.lines.size(), shown ? 2u : 1u);
            EXPECT_EQ(view.lines[0].colour, kMcFeedMoveColour);
            EXPECT_EQ(view.lines[0].points.size(), 3u);
            if (!shown)
                continue;
            EXPECT_EQ(view.lines[1].colour, c.colour);
            ASSERT_EQ(view.lines[1].points.size(), 2u) << "no turn: one step";
            // A of 90 degrees about Y: the radius lies along X.
            const gePoint3 from = view.lines[1].points.front(), to = view.lines[1].points.back();
            // At 90 degrees X is the radius times sin 90, so the upper end lies at X 20 and the
            // lower one at X 10.
            EXPECT_NEAR(c.kind == kMoveRotaryPlunge ? from.x : to.x, 20.0, 1e-4);
            EXPECT_NEAR(c.kind == kMoveRotaryPlunge ? to.x : from.x, 10.0, 1e-4);
            EXPECT_NEAR(from.y, 5.0, 1e-6);
        }
    }
}

TEST_F(RotaryMoveTest, ARapidIsDrawnOnItsOwnAndLeavesThePendingFeeds) {
    std::vector<gePoint3> polyline = PendingFeeds();
    DrawRotaryMove(kMoveRotaryRapid, mcMovePoint{0, 0, 20, 0}, mcMovePoint{0, 0, 20, 10}, polyline, view);
    EXPECT_EQ(polyline.size(), 3u);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].colour, kMcRapidMoveColour);
    // The step count is the angle over half a degree, plus one: 10 / 0.5 + 1 = 21. A move without
    // a turn still gets one step this way.
    EXPECT_EQ(view.lines[0].points.size(), 22u) << "start and 21 steps of at most half a degree";
    for (const gePoint3& p : view.lines[0].points)
        EXPECT_NEAR(std::hypot(p.x, p.z), 20.0, 1e-4);

    view.lines.clear();
    // The first flag is the one for rapids; the others stay on to show that it alone hides the
    // move.
    view.SetMoveDisplay(false, true, true, true);
    DrawRotaryMove(kMoveRotaryRapid, mcMovePoint{0, 0, 20, 0}, mcMovePoint{0, 0, 20, 10}, polyline, view);
    EXPECT_TRUE(view.lines.empty()) << "rapids hidden";
}

TEST_F(RotaryMoveTest, FeedsGrowThePolylineAndRestartItPastAThousandPoints) {
    std::vector<gePoint3> polyline;
    // An empty polyline takes the start point as well as the 21 steps, which makes 22 points.
    DrawRotaryMove(kMoveRotaryFeed, mcMovePoint{0, 0, 10, 0}, mcMovePoint{0, 0, 10, 10}, polyline, view);
    EXPECT_TRUE(view.lines.empty()) << "feeds wait for the end of the run";
    EXPECT_EQ(polyline.size(), 22u);

    // 600 degrees: 1201 steps; the polyline is drawn at 1001 points and goes on from its last.
    polyline.clear();
    DrawRotaryMove(kMoveRotaryFeed, mcMovePoint{0, 0, 10, 0}, mcMovePoint{0, 0, 10, 600}, polyline, view);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].colour, kMcFeedMoveColour);
    ASSERT_EQ(view.lines[0].points.size(), kMcMaxRotaryPolylinePoints + 1);
    // The point where the polyline was cut is in both parts, so the drawn path has no gap.
    EXPECT_EQ(polyline.front(), view.lines[0].points.back());
    // The start and 1201 steps make 1202 points. 1001 of them were drawn and the last of those is
    // kept, which leaves 202.
    EXPECT_EQ(polyline.size(), 1202u - kMcMaxRotaryPolylinePoints);
    const gePoint3 end = polyline.back();
    // 600 degrees is one turn and 240 degrees, so the end lies near X -8.66 and Z -5: cutting the
    // polyline must not disturb the angle.
    EXPECT_NEAR(end.x, 10.0 * std::sin(600.0 * std::numbers::pi / 180.0), 1e-4);
    EXPECT_NEAR(end.z, 10.0 * std::cos(600.0 * std::numbers::pi / 180.0), 1e-4);
}

} // namespace mcRotaryWrappingTest
