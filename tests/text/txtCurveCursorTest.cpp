// The baseline curve's polyline and the cursor that walks it.
#include "text/txtCurveCursor.h"
#include "geometry/zdContour.h"
#include "text/txtBaseCurve.h"

#include <gtest/gtest.h>

namespace txtCurveCursorTest {

TEST(txtBaseCurve, StraightCurveHasOneSegment) {
    txtBaseCurve curve({0, 0}, {3000, 0});
    ASSERT_EQ(curve.SegmentLengths().size(), 1u);
    EXPECT_DOUBLE_EQ(curve.TotalLength(), 3000.0);
    txtCurveCursor cursor(curve, 0.0, txtCursorStart::Middle);
    EXPECT_DOUBLE_EQ(cursor.Distance(), 1500.0);
    EXPECT_DOUBLE_EQ(curve.GetMiddlePoint().x, 1500.0);
}

TEST(txtBaseCurve, TransformScalesLength) {
    txtBaseCurve curve({0, 0}, {10, 0});
    curve.Transform(ScalingMatrix2D(geVector2(2.0, 2.0)));
    EXPECT_DOUBLE_EQ(curve.TotalLength(), 20.0);
    EXPECT_DOUBLE_EQ(curve.GetEndPoint().x, 20.0);
}

TEST(txtBaseCurve, CoincidentPointsGiveTinySegment) {
    zdContour c(0.001);
    c.AppendPoint(0.0, 0.0);
    c.LineTo(5.0, 0.0);
    c.LineTo(10.0, 0.0);
    txtBaseCurve curve(&c);
    ASSERT_TRUE(curve.HasPolyline());
    std::vector<gePoint2> pts = curve.Points();
    EXPECT_EQ(pts.front().x, 0.0);
    EXPECT_EQ(pts.back().x, 10.0);
    EXPECT_NEAR(curve.TotalLength(), 10.0, 1e-9);
}

TEST(txtCurveCursor, AdvanceToTheEndAndBeyond) {
    txtBaseCurve curve({0, 0}, {3000, 0});
    txtCurveCursor cursor(curve, 0.0, txtCursorStart::Start);
    EXPECT_TRUE(cursor.Advance(1000.0, false));
    // 1000 + 2000 lands exactly on the end of the curve, which still counts as a successful move.
    EXPECT_TRUE(cursor.Advance(2000.0, false));
    EXPECT_DOUBLE_EQ(cursor.GetPoint().x, 3000.0);
    cursor.Reset(0.0, txtCursorStart::Start);
    // Without wrapping, a move past an end stops at that end and returns false: 3500 stops at
    // 3000, and -4000 from there would reach -1000, so it stops at 0.
    EXPECT_FALSE(cursor.Advance(3500.0, false));
    EXPECT_DOUBLE_EQ(cursor.GetPoint().x, 3000.0);
    EXPECT_FALSE(cursor.Advance(-4000.0, false));
    EXPECT_DOUBLE_EQ(cursor.GetPoint().x, 0.0);
}

TEST(txtCurveCursor, WrapComesRoundToTheStart) {
    txtBaseCurve curve({0, 0}, {10, 0});
    txtCurveCursor cursor(curve, 0.0, txtCursorStart::Start);
    // With wrapping, the distance is taken modulo the length: 23 on a length of 10 leaves 3, and 3
    // - 5 = -2 comes round to 8.
    EXPECT_TRUE(cursor.Advance(23.0, true));
    EXPECT_NEAR(cursor.GetPoint().x, 3.0, 1e-12);
    EXPECT_TRUE(cursor.Advance(-5.0, true));
    EXPECT_NEAR(cursor.GetPoint().x, 8.0, 1e-12);
}

TEST(txtCurveCursor, OffsetLiesLeftOfTheCurve) {
    txtBaseCurve curve({0, 0}, {10, 0});
    // A positive offset lies to the left of the direction of travel; along +x that is +y, so the
    // point at 4 is (4, 2).
    txtCurveCursor cursor(curve, 2.0, txtCursorStart::Start);
    cursor.Advance(4.0, false);
    EXPECT_DOUBLE_EQ(cursor.GetPoint().x, 4.0);
    EXPECT_DOUBLE_EQ(cursor.GetPoint().y, 2.0);
    txtBaseCurve down({0, 0}, {0, -10});
    txtCurveCursor c2(down, 1.0, txtCursorStart::Start);
    EXPECT_NEAR(c2.GetNormal().x, 1.0, 1e-12);
    EXPECT_NEAR(c2.GetNormal().y, 0.0, 1e-12);
}

TEST(txtCurveCursor, WalksAcrossSegmentsBothWays) {
    zdContour c(0.001);
    c.AppendPoint(0.0, 0.0);
    c.LineTo(10.0, 0.0);
    c.LineTo(10.0, 10.0);
    txtBaseCurve curve(&c);
    txtCurveCursor cursor(curve, 0.0, txtCursorStart::Start);
    // 15 uses up the 10 of the first segment and goes 5 up the second; going back 12 from there
    // crosses the corner again and ends at x = 3 on segment 0.
    EXPECT_TRUE(cursor.Advance(15.0, false));
    EXPECT_EQ(cursor.Segment(), 1);
    EXPECT_NEAR(cursor.GetPoint().y, 5.0, 1e-12);
    EXPECT_TRUE(cursor.Advance(-12.0, false));
    EXPECT_EQ(cursor.Segment(), 0);
    EXPECT_NEAR(cursor.GetPoint().x, 3.0, 1e-12);
}

} // namespace txtCurveCursorTest
