/*
 * Checks the behaviour of spans taken on their own, with no contour around them: the base span in
 * its undefined and point forms, the plain line, and the tab line with its Z parameters. Each test
 * builds its spans locally, calls them directly and compares the answers, so the tests share no
 * state and run in any order. Lengths, closest points and directions are expected to work in the
 * plane, while end points, splits and reversal carry z along. The failure answers are covered as
 * well: invalid points, null pieces and false results.
 */
#include "geometry/zdLineSpan.h"
#include "SpanTestSupport.h"
#include "geometry/zdTabLineSpan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdLineSpanTest {

// An undefined span answers with values a caller can test for, such as invalid points, kGeUnset as
// a distance and a null clone.
TEST(zdSpan, DefaultSpanIsUndefinedAndAnswersNothing) {
    zdSpan span;
    EXPECT_EQ(span.Type(), zdSpanType::Undefined);
    EXPECT_EQ(span.KindWord(), -1);
    EXPECT_FALSE(span.IsLineType());
    EXPECT_FALSE(span.IsArcType());
    EXPECT_FALSE(span.IsBezierType());
    EXPECT_TRUE(span.StartPoint3D().IsInvalid());
    EXPECT_TRUE(span.EndPoint3D().IsInvalid());
    EXPECT_EQ(span.ClosestDistSq({0, 0}, nullptr, nullptr, 0.01), kGeUnset);
    EXPECT_EQ(span.Clone(), nullptr);
    EXPECT_FALSE(span.Polygonize(nullptr, nullptr, false, 1.0));
    EXPECT_EQ(span.GetLength(0.01), 0.0);
    EXPECT_TRUE(span.StartVector(true).IsInvalid());
    EXPECT_EQ(span.NumberOfControlPoints(), 0);
    EXPECT_TRUE(span.GetControlPointPosition(0).IsInvalid());
    EXPECT_FALSE(span.MoveControlPoint(0, {1, 1}));
    std::unique_ptr<zdSpan> a, b;
    // Both pointers start out null, so this shows that a failed split puts nothing in them. The
    // line split test below starts from filled pointers instead.
    EXPECT_FALSE(span.SplitAtParameter(0.5, a, b));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

// Both ends of a point span must move together: the translation by (10, 20) takes (1, 2, 3) to
// (11, 22, 3) at either end and leaves z alone.
TEST(zdSpan, PointSpanClonesReversesAndTransforms) {
    zdSpan point(gePoint3(1, 2, 3));
    EXPECT_EQ(point.Type(), zdSpanType::Point);
    EXPECT_EQ(point.StartPoint3D(), point.EndPoint3D());
    const auto copy = point.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Type(), zdSpanType::Point);
    EXPECT_EQ(copy->StartPoint3D(), gePoint3(1, 2, 3));
    EXPECT_TRUE(point.Reverse());
    EXPECT_TRUE(point.Transform(TranslationMatrix2D({10, 20})));
    EXPECT_EQ(point.StartPoint3D(), gePoint3(11, 22, 3));
    EXPECT_EQ(point.EndPoint3D(), gePoint3(11, 22, 3));
    EXPECT_EQ(point.GetLength(0.01), 0.0);
    EXPECT_EQ(point.GetNumSnapPoints(), 1);
    zdSnapPoint snap;
    // The span counts one snap point, yet that point comes back with an invalid position, so a
    // caller has to check the position and not rely on the count.
    point.GetSnapPoint(0, 0.01, snap);
    EXPECT_EQ(snap.kind, zdSnapMidPoint);
    EXPECT_TRUE(snap.position.IsInvalid());
}

// The corner flag sits in the kind word above the byte that Type() reads, so the type stays
// TempLine2 while the flag is set. Clone() copies the type without the flag.
TEST(zdSpan, CloneKeepsOnlyTheLowByteOfTheKindWord) {
    zdLineSpan line({0, 0, 0}, {1, 0, 0}, zdSpanType::TempLine2);
    line.SetCornerFlag(true);
    EXPECT_TRUE(line.HasCornerFlag());
    EXPECT_EQ(line.Type(), zdSpanType::TempLine2);
    const auto copy = line.Clone();
    EXPECT_EQ(copy->KindWord(), int32_t(zdSpanType::TempLine2));
    line.SetCornerFlag(false);
    EXPECT_EQ(line.KindWord(), int32_t(zdSpanType::TempLine2));
}

TEST(zdSpan, EndSettersKeepOrReplaceZ) {
    zdLineSpan line({0, 0, 5}, {1, 0, 6});
    line.SetStartPoint2D({7, 8});
    line.SetEndPoint2D({9, 10});
    EXPECT_EQ(line.StartPoint3D(), gePoint3(7, 8, 5));
    EXPECT_EQ(line.EndPoint3D(), gePoint3(9, 10, 6));
    line.SetStartPoint3D({1, 1, 1});
    line.SetEndPoint3D({2, 2, 2});
    EXPECT_EQ(line.StartPoint(), gePoint3(1, 1, 1));
    EXPECT_EQ(line.EndPoint(), gePoint3(2, 2, 2));
}

// Length ignores z: sqrt(9 + 16) = 5 at either tolerance. The chord counts it: sqrt(9 + 16 + 25) =
// sqrt(50).
TEST(zdLineSpan, LengthIsTwoDimensionalAndChordIsNot) {
    const zdLineSpan line({0, 0, 0}, {3, 4, 5});
    EXPECT_EQ(line.Type(), zdSpanType::NormalLine);
    EXPECT_EQ(line.GetLength(0.01), 5.0);
    EXPECT_EQ(line.GetLength(0.0), 5.0);
    EXPECT_DOUBLE_EQ(line.ChordLength(), std::sqrt(50.0));
}

TEST(zdLineSpan, FacetsAreItsTwoEnds) {
    const zdLineSpan line({0, 0, 1}, {3, 4, 2}, zdSpanType::LeadInLine);
    const FacetRecord r = RecordFacets(line, 0.01, true);
    EXPECT_TRUE(r.result);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].point, gePoint3(0, 0, 1));
    EXPECT_EQ(r.points[0].position, zdPointPosition::First);
    EXPECT_EQ(r.points[1].point, gePoint3(3, 4, 2));
    EXPECT_EQ(r.points[1].position, zdPointPosition::Last);
    // Facets of a lead-in line are reported as NormalLine, so a receiver that needs the toolpath
    // kind cannot take it from the piece code.
    EXPECT_EQ(r.points[0].pieceCode, zdSpanType::NormalLine);
    const FacetRecord stopped = RecordFacets(line, 0.01, false, 1);
    EXPECT_FALSE(stopped.result);
    EXPECT_EQ(stopped.points.size(), 1u);

    std::vector<gePoint3> pts;
    // The flag says whether the start point is included. Points are appended without clearing the
    // vector, so the calls add 1 and then 2, which leaves 3 with the end point first.
    EXPECT_EQ(line.GetPolygonPoints(pts, 0.01, false), 1);
    EXPECT_EQ(line.GetPolygonPoints(pts, 0.01, true), 2);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0], gePoint3(3, 4, 2));
    std::vector<gePoint2> pts2;
    EXPECT_EQ(line.GetPolygonPoints2D(pts2, 0.01, true), 2);
    EXPECT_EQ(pts2[1], gePoint2(3, 4));
}

// The cut point is interpolated in all three coordinates: a quarter of the way to (4, 0, 8) is (1,
// 0, 2). Real pieces lose the lead-in kind, but the single clone made at or past an end keeps it.
TEST(zdLineSpan, SplitMakesNormalLinesOrOneClone) {
    const zdLineSpan line({0, 0, 0}, {4, 0, 8}, zdSpanType::LeadInLine);
    std::unique_ptr<zdSpan> first, second;
    EXPECT_TRUE(line.SplitAtParameter(0.25, first, second));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(second->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(first->EndPoint3D(), gePoint3(1, 0, 2));
    EXPECT_EQ(second->StartPoint3D(), gePoint3(1, 0, 2));

    // A parameter at or before the start puts the clone in second, and one past the end puts it in
    // first. The other pointer must be reset, as it still holds a piece from the call before.
    EXPECT_FALSE(line.SplitAtParameter(0.0, first, second));
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Type(), zdSpanType::LeadInLine);
    EXPECT_FALSE(line.SplitAtParameter(1.5, first, second));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first->EndPoint3D(), gePoint3(4, 0, 8));
}

TEST(zdLineSpan, ClosestPointAndParameters) {
    const zdLineSpan line({0, 0, 0}, {10, 0, 0});
    struct Case {
        const char* name;
        gePoint2 p;
        double t, distSq;
    };
    // Points past an end are measured to that end: (13, -4) is nearest to (10, 0), so t is 1 and
    // the squared distance 9 + 16 = 25.
    const Case cases[] = {
        {"before the start", {-3, 4}, 0.0, 25.0},
        {"beyond the end", {13, -4}, 1.0, 25.0},
        {"above the middle", {4, 2}, 0.4, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting outside 0 to 1 makes an output that was never written fail the comparison.
        double t = -1;
        gePoint2 q;
        EXPECT_DOUBLE_EQ(line.ClosestDistSq(c.p, &t, &q, 0.01), c.distSq);
        EXPECT_DOUBLE_EQ(t, c.t);
        EXPECT_EQ(q, line.PointAtParameter(c.t, 0.0));
        EXPECT_EQ(line.ClosestParameterToPoint(c.p), c.t);
    }
    // PointAtParameter does not clamp as the closest point search does, so 1.5 runs on past the
    // end to x = 15.
    EXPECT_EQ(line.PointAtParameter(1.5, 0.0), gePoint2(15, 0));
    zdSnapPoint snap;
    line.GetSnapPoint(3, 0.01, snap);
    EXPECT_EQ(snap.kind, zdSnapMidPoint);
    EXPECT_EQ(snap.position, gePoint2(5, 0));
}

// The flag asks for unit length: (3, 4) divided by 5 is (0.6, 0.8). A line whose ends differ only
// in z has no direction in the plane and answers (1, 0), with or without the flag.
TEST(zdLineSpan, DirectionVectors) {
    const zdLineSpan line({1, 1, 0}, {4, 5, 0});
    EXPECT_EQ(line.StartVector(false), geVector2(3, 4));
    EXPECT_EQ(line.EndVector(true), geVector2(0.6, 0.8));
    const zdLineSpan zero({1, 1, 0}, {1, 1, 3});
    EXPECT_EQ(zero.StartVector(true), geVector2(1, 0));
    EXPECT_EQ(zero.EndVector(false), geVector2(1, 0));
}

TEST(zdLineSpan, ReverseAndTransform) {
    zdLineSpan line({0, 0, 1}, {1, 0, 2});
    EXPECT_TRUE(line.Reverse());
    EXPECT_EQ(line.StartPoint3D(), gePoint3(1, 0, 2));
    EXPECT_TRUE(line.Transform(ScalingMatrix2D(geVector2(2, 2))));
    EXPECT_EQ(line.StartPoint3D(), gePoint3(2, 0, 2));
    EXPECT_EQ(line.EndPoint3D(), gePoint3(0, 0, 1));
}

// The cut gets the parameter halfway between 0.2 and 0.8, which is 0.5, and both pieces carry it
// there, so the tab's height does not jump at the joint.
TEST(zdTabLineSpan, SplitInterpolatesTheZParameters) {
    zdTabLineSpan tab({0, 0, 0}, {10, 0, 0}, 3.0);
    EXPECT_EQ(tab.Type(), zdSpanType::TabLine);
    EXPECT_EQ(tab.StartZParameter(), 1.0);
    EXPECT_FALSE(tab.Is3D());
    tab.Set3dTabParameters(0.2, 0.8);
    EXPECT_TRUE(tab.Is3D());
    std::unique_ptr<zdSpan> first, second;
    ASSERT_TRUE(tab.SplitAtParameter(0.5, first, second));
    const auto* a = dynamic_cast<zdTabLineSpan*>(first.get());
    const auto* b = dynamic_cast<zdTabLineSpan*>(second.get());
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->StartZParameter(), 0.2);
    EXPECT_DOUBLE_EQ(a->EndZParameter(), 0.5);
    EXPECT_DOUBLE_EQ(b->StartZParameter(), 0.5);
    EXPECT_DOUBLE_EQ(b->EndZParameter(), 0.8);
    EXPECT_EQ(a->Thickness(), 3.0);
    EXPECT_EQ(a->EndPoint3D(), gePoint3(5, 0, 0));

    // Ends give one plain clone, whose Z parameters start again at 1.
    EXPECT_FALSE(tab.SplitAtParameter(1.0, first, second));
    const auto* c = dynamic_cast<zdTabLineSpan*>(first.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->StartZParameter(), 1.0);
    EXPECT_EQ(c->EndZParameter(), 1.0);
    EXPECT_EQ(c->Thickness(), 3.0);
}

TEST(zdTabLineSpan, ParametersClampAndApplyToZ) {
    zdTabLineSpan tab({0, 0, 2}, {10, 0, 4}, 3.0);
    tab.Set3dTabParameters(-1, 2);
    EXPECT_EQ(tab.StartZParameter(), 0.0);
    EXPECT_EQ(tab.EndZParameter(), 1.0);
    tab.Set3dTabParameters(0.5, 1);
    // With true, z becomes thickness times parameter, 3 * 0.5 = 1.5, and the old heights 2 and 4
    // are lost. With false the same amount is added to the present z, giving 1.5 + 1.5 = 3 and 3 +
    // 3 = 6, so repeated calls accumulate.
    tab.ApplyZParameters(true);
    EXPECT_EQ(tab.StartPoint3D().z, 1.5);
    EXPECT_EQ(tab.EndPoint3D().z, 3.0);
    tab.ApplyZParameters(false);
    EXPECT_EQ(tab.StartPoint3D().z, 3.0);
    EXPECT_EQ(tab.EndPoint3D().z, 6.0);
}

} // namespace zdLineSpanTest
