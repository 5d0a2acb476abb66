/*
 * Checks the arithmetic behind the handles around a selection box, with no view or document
 * involved. Drag fills a gxDragInput for a handle of kBox, and ComputeDragTransform turns it into
 * a matrix, an undo text id and a flag that says whether the drag can be used. The tests then set
 * the Shift and Alt flags on the same input and compare matrices, or send known points through
 * them with Apply. A flag stays set until a test clears it.
 */
#include "cad/gxTransformHandles.h"

#include <gtest/gtest.h>

namespace gxTransformHandlesTest {

namespace {
// The sides differ, 20 by 10, so a mix-up of width and height shows in the results. The centre is
// (10, 5).
const geBox2 kBox({0.0, 0.0}, {20.0, 10.0});

gePoint2 Apply(const gxDragTransform& t, const gePoint2& p) {
    return t.matrix * p;
}

void ExpectNear(const gePoint2& a, const gePoint2& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

gxDragInput Drag(int handle, const gePoint2& cursor) {
    gxDragInput in;
    in.handle = handle;
    in.startBox = kBox;
    // This anchor is where the handle sits when the drag starts. The point that stays fixed is a
    // different one, the one GetHandleAnchor returns.
    in.anchor = gxTransformHandles::HandlePosition(handle, kBox, 1.0);
    in.cursor = cursor;
    return in;
}
} // namespace

// A corner is anchored at the opposite corner, an edge at the middle of the opposite edge, and the
// centre at itself. Rotation handles sit outside their corner by the last argument on both axes,
// so 1.0 puts the one at (20, 10) on (21, 11).
TEST(gxTransformHandles, PositionsAndAnchorsAroundTheBox) {
    struct Case {
        int code;
        gePoint2 position, anchor;
    } cases[] = {
        {kGxHandleCornerMinMin, {0, 0}, {20, 10}},   {kGxHandleCornerMaxMin, {20, 0}, {0, 10}},
        {kGxHandleCornerMaxMax, {20, 10}, {0, 0}},   {kGxHandleCornerMinMax, {0, 10}, {20, 0}},
        {kGxHandleEdgeLeft, {0, 5}, {20, 5}},        {kGxHandleEdgeRight, {20, 5}, {0, 5}},
        {kGxHandleEdgeTop, {10, 10}, {10, 0}},       {kGxHandleEdgeBottom, {10, 0}, {10, 10}},
        {kGxHandleRotateMinMin, {-1, -1}, {20, 10}}, {kGxHandleRotateMaxMax, {21, 11}, {0, 0}},
        {kGxHandleCentre, {10, 5}, {10, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gxTransformHandles::HandlePosition(c.code, kBox, 1.0), c.position) << c.code;
        EXPECT_EQ(gxTransformHandles::GetHandleAnchor(c.code, kBox), c.anchor) << c.code;
    }
    // A default-built box has no handle positions, and the caller has to test for an invalid
    // point.
    EXPECT_TRUE(gxTransformHandles::HandlePosition(kGxHandleCornerMinMin, geBox2(), 1.0).IsInvalid());
}

// Exact halves go down, 7.5 to 0 and 22.5 to 15. The result is not wrapped, so 359 gives 360 and
// not 0.
TEST(gxTransformHandles, ShiftRotationStepsOf15Degrees) {
    struct Case {
        double in, out;
    } cases[] = {{0.0, 0.0},   {7.5, 0.0},     {7.6, 15.0}, {22.5, 15.0},
                 {22.6, 30.0}, {359.0, 360.0}, {44.0, 45.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gxTransformHandles::SnapRotation(c.in), c.out) << c.in;
}

TEST(gxTransformHandles, RotateDragTurnsAboutTheCentreOrWithAltTheOppositeCorner) {
    // The handle beyond (20, 10) dragged to a quarter turn about the centre (10, 5).
    gxDragInput in = Drag(kGxHandleRotateMaxMax, {10.0 - 6.0, 5.0 + 11.0});
    // The arm from the centre to the handle at (21, 11) is (11, 6). Turned by 90 degrees it is
    // (-6, 11), which puts the cursor at (4, 16).
    gxDragTransform t = gxTransformHandles::ComputeDragTransform(in);
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.undoTextId, kGxUndoRotate);
    ExpectNear(Apply(t, {20.0, 5.0}), {10.0, 15.0}, "quarter turn");
    // 20 degrees with Shift snaps to 15.
    const double a = 20.0 * kGeRadiansPerDegree;
    const geVector2 arm = in.anchor - kBox.Centre();
    // The cursor is the handle's own arm turned by 20 degrees, so the drag measures that angle and
    // Shift has something to round.
    in.cursor = kBox.Centre() + geVector2(arm.x * std::cos(a) - arm.y * std::sin(a),
                                          arm.x * std::sin(a) + arm.y * std::cos(a));
    in.shift = true;
    t = gxTransformHandles::ComputeDragTransform(in);
    EXPECT_EQ(t.matrix, RotationMatrix2D(kBox.Centre(), 15.0));
    in.shift = false;
    in.alt = true;
    t = gxTransformHandles::ComputeDragTransform(in);
    ExpectNear(Apply(t, {0.0, 0.0}), {0.0, 0.0}, "Alt keeps the opposite corner");
}

TEST(gxTransformHandles, CornerScalingKeepsAspectUnlessAlt) {
    gxDragInput in = Drag(kGxHandleCornerMaxMax, {40.0, 12.0});
    gxDragTransform t = gxTransformHandles::ComputeDragTransform(in);
    ASSERT_TRUE(t.valid);
    EXPECT_EQ(t.undoTextId, kGxUndoSize);
    // |f| = 40 > |g| = 12, so f becomes 12 x 2: scale 1.2 both ways about (0, 0).
    ExpectNear(Apply(t, {20.0, 10.0}), {24.0, 12.0}, "aspect kept");
    // Without the aspect rule each axis scales by itself: 40 / 20 = 2 in x and 12 / 10 = 1.2 in y.
    in.alt = true;
    t = gxTransformHandles::ComputeDragTransform(in);
    ExpectNear(Apply(t, {20.0, 10.0}), {40.0, 12.0}, "Alt scales freely");
    in.alt = false;
    in.shift = true;
    t = gxTransformHandles::ComputeDragTransform(in);
    ExpectNear(Apply(t, kBox.Centre()), kBox.Centre(), "Shift scales about the centre");
}

TEST(gxTransformHandles, DegenerateBoxesNeverDivideByZero) {
    const geBox2 flat({0.0, 0.0}, {20.0, 0.0});
    gxDragInput in;
    in.handle = kGxHandleEdgeRight;
    in.startBox = flat;
    in.anchor = gxTransformHandles::HandlePosition(kGxHandleEdgeRight, flat, 1.0);
    in.cursor = {30.0, 4.0};
    gxDragTransform t = gxTransformHandles::ComputeDragTransform(in);
    ASSERT_TRUE(t.valid);
    // The right edge goes from x = 20 to 30, a factor of 1.5. The height is zero, so y keeps the
    // factor 1 and the cursor's y of 4 has no effect.
    EXPECT_EQ(t.matrix, ScalingMatrix2D(gePoint2(0.0, 0.0), geVector2(1.5, 1.0)));
    // A zero-width box: ratio 1, the y scale alone.
    const geBox2 thin({5.0, 0.0}, {5.0, 10.0});
    // The start corner and the fixed point share x = 5, so there is no width to take a ratio from.
    // The result is moved off the fixed x by kGxAspectZeroOffset, while y stays at the cursor's
    // 20.
    EXPECT_EQ(gxTransformHandles::ConstrainToAspect({5.0, 10.0}, {5.0, 20.0}, {5.0, 0.0}),
              gePoint2(5.0 + kGxAspectZeroOffset, 20.0));
    in.handle = kGxHandleCornerMaxMax;
    in.startBox = thin;
    in.anchor = gxTransformHandles::HandlePosition(kGxHandleCornerMaxMax, thin, 1.0);
    in.cursor = {5.0, 20.0};
    t = gxTransformHandles::ComputeDragTransform(in);
    ASSERT_TRUE(t.valid);
    // The small offset does not show in the matrix: x has the factor 1, and y has 20 / 10 = 2.
    EXPECT_EQ(t.matrix, ScalingMatrix2D(gePoint2(5.0, 0.0), geVector2(1.0, 2.0)));
}

// Dragging a handle onto its fixed point would scale the box to nothing, and a zero scale cannot
// be inverted. The last row shows that nearly zero is refused as well: 1e-7 over a height of 10 is
// a factor of 1e-8.
TEST(gxTransformHandles, ScaleDragOntoTheFixedPointIsRefused) {
    struct Case {
        const char* name;
        int handle;
        gePoint2 cursor;
    } cases[] = {
        {"corner onto the opposite corner", kGxHandleCornerMaxMax, {0.0, 0.0}},
        {"free corner onto the opposite corner", kGxHandleCornerMinMin, {20.0, 10.0}},
        {"edge onto the opposite edge", kGxHandleEdgeRight, {0.0, 7.0}},
        {"edge just short of the opposite edge", kGxHandleEdgeTop, {3.0, 1e-7}},
    };
    for (const Case& c : cases) {
        gxDragInput in = Drag(c.handle, c.cursor);
        // Alt is set for the min-min corner alone, so one row goes through free scaling and the
        // others through the default.
        in.alt = c.handle == kGxHandleCornerMinMin;
        const gxDragTransform t = gxTransformHandles::ComputeDragTransform(in);
        EXPECT_FALSE(t.valid) << c.name;
    }
    // A mirror through the fixed point is still a valid scale.
    EXPECT_TRUE(gxTransformHandles::ComputeDragTransform(Drag(kGxHandleEdgeRight, {-20.0, 5.0})).valid);
}

// The larger component is chosen by magnitude, so (2, -5) keeps -5. A tie such as (3, 3) drops x.
TEST(gxTransformHandles, ShiftMoveKeepsTheLargerComponentAndEqualOnesKeepY) {
    struct Case {
        geVector2 offset, expected;
    } cases[] = {{{5.0, 2.0}, {5.0, 0.0}}, {{2.0, -5.0}, {0.0, -5.0}}, {{3.0, 3.0}, {0.0, 3.0}}};
    for (const Case& c : cases) {
        gxDragInput in = Drag(kGxHandleCentre, kBox.Centre() + c.offset);
        in.shift = true;
        const gxDragTransform t = gxTransformHandles::ComputeDragTransform(in);
        EXPECT_EQ(t.undoTextId, kGxUndoMove);
        EXPECT_EQ(t.matrix, TranslationMatrix2D(c.expected)) << c.offset.x << "," << c.offset.y;
        // Once the move has already been snapped, Shift is ignored and the full offset is used;
        // otherwise the object would be pulled off its snap point.
        in.moveSnapped = true;
        EXPECT_EQ(gxTransformHandles::ComputeDragTransform(in).matrix, TranslationMatrix2D(c.offset));
    }
}

} // namespace gxTransformHandlesTest
