/*
 * Exercises the operations that change a zdContour in place: reversing, moving the start,
 * inserting and removing spans, changing span kinds, transforming, merging and bridging. Tests
 * typically build a small contour, apply an edit, then check its return value, the span count and
 * the joints, often with ExpectChained to prove that neighbouring spans still meet. Edits that
 * take a span or contour through a unique_ptr are also checked for who owns it after a refusal.
 * The closing tests fill the cached area, box, centre and snap points first, then check that a
 * geometry edit leaves none of them stale.
 */
#include "ContourTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdLineSpan.h"

#include <cmath>
#include <functional>
#include <vector>

namespace zdContourEditingTest {

namespace {
// Collects one start point per span in walking order, so the size of the result also gives the
// span count.
std::vector<gePoint2> Starts(const zdContour& c) {
    std::vector<gePoint2> starts;
    c.ForEachSpan([&](const zdSpan& s) { starts.push_back(s.StartPoint2D()); });
    return starts;
}

// Lists the span types in walking order, which lets a test compare the whole sequence at once
// instead of casting span by span.
std::vector<zdSpanType> Kinds(const zdContour& c) {
    std::vector<zdSpanType> kinds;
    c.ForEachSpan([&](const zdSpan& s) { kinds.push_back(s.Type()); });
    return kinds;
}

// A closed square with rounded corners: lines and quarter arcs of radius r, anticlockwise.
std::unique_ptr<zdContour> RoundedSquare(double side, double r, double tol = 0.001) {
    auto c = std::make_unique<zdContour>(tol);
    // Spans alternate from here: even indexes are lines and odd indexes are arcs, eight in all.
    // Tests pick spans by these indexes, so the order must stay. With side 10 and r 2 the contour
    // starts at (2, 0) and index 1 is the arc from (8, 0) to (10, 2).
    c->AppendPoint(gePoint2(r, 0));
    c->LineTo(gePoint2(side - r, 0));
    c->ArcTo(gePoint2(side, r), kZdQuarterCircleBulge);
    c->LineTo(gePoint2(side, side - r));
    c->ArcTo(gePoint2(side - r, side), kZdQuarterCircleBulge);
    c->LineTo(gePoint2(r, side));
    c->ArcTo(gePoint2(0, side - r), kZdQuarterCircleBulge);
    c->LineTo(gePoint2(0, r));
    // Ends exactly on the first point, which is what makes the contour closed. The side must be
    // longer than 2r, or the straight spans shrink to nothing.
    c->ArcTo(gePoint2(r, 0), kZdQuarterCircleBulge);
    return c;
}

// Must run before the edit under test, because stale values can only show up if there were cached
// values to begin with. The ASSERT inside ends just this helper on failure, not the calling test.
void WarmCaches(const zdContour& c) {
    c.GetSignedArea();
    c.BoundingBox2D();
    c.CentreOfGravity();
    ASSERT_TRUE(c.GetSnapPointCache().Build());
}

// The caches agree with what a fresh walk gives.
void ExpectCachesCurrent(const zdContour& c, const char* name) {
    auto fresh = c.Clone();
    ASSERT_TRUE(fresh) << name;
    // The clone may carry cached measures over, so they are dropped before comparing; otherwise
    // two copies of the same stale value would agree.
    fresh->InvalidateBoundingBox();
    EXPECT_DOUBLE_EQ(c.GetSignedArea(), fresh->GetSignedArea()) << name;
    EXPECT_EQ(c.BoundingBox2D(), fresh->BoundingBox2D()) << name;
    const gePoint2 a = c.CentreOfGravity();
    const gePoint2 b = fresh->CentreOfGravity();
    EXPECT_NEAR(a.x, b.x, 1e-12) << name;
    EXPECT_NEAR(a.y, b.y, 1e-12) << name;
    // Unlike the measures, the snap points are not rebuilt by the calls above, so after an edit
    // the cache has to be invalid. This makes the helper unsuitable for a contour whose snap cache
    // was just built.
    EXPECT_FALSE(c.GetSnapPointCache().IsValid()) << name;
}
} // namespace

// ---- Direction and start --------------------------------------------------------------------

TEST(zdContourEditing, ReverseKeepsAClosedSquareClosedAndNegatesTheArea) {
    auto c = MakeSquare();
    const double area = c->GetSignedArea();
    const geBox2 box = c->BoundingBox2D();
    ASSERT_TRUE(c->Reverse());
    EXPECT_TRUE(c->IsClosed());
    // Compared without a tolerance: reversing has to give the exact negative, not a nearly equal
    // sum.
    EXPECT_EQ(c->GetSignedArea(), -area);
    EXPECT_TRUE(c->IsClockwise());
    EXPECT_EQ(c->BoundingBox2D(), box);
    ExpectChained(*c);
    ExpectNear2(c->GetFirstSpan()->StartPoint2D(), 0, 0);
    // The first span is now the old last side walked backwards, from (0, 0) to (0, 10), so the
    // start point itself has not moved.
    ExpectNear2(c->GetFirstSpan()->EndPoint2D(), 0, 10);
    // An empty contour counts as successfully reversed, in contrast to the height edits, which
    // return false on one.
    EXPECT_TRUE(zdContour().Reverse());
}

TEST(zdContourEditing, ReverseNegatesArcBulges) {
    auto c = zdContour::CreateCircle(0, 0, 5, 0.001, 0);
    ASSERT_TRUE(c->Reverse());
    EXPECT_LT(static_cast<const zdArcSpan*>(c->GetFirstSpan())->Bulge(), 0.0);
    // Drops the cached measures so that the orientation is worked out from the reversed arcs
    // rather than from an earlier area.
    c->InvalidateBoundingBox();
    EXPECT_TRUE(c->IsClockwise());
}

TEST(zdContourEditing, SetStartSpanOnlyOnClosedContours) {
    auto square = MakeSquare();
    zdSpan* third = square->GetSpanByIndex(2);
    ASSERT_TRUE(square->SetStartSpan(third));
    EXPECT_EQ(square->GetFirstSpan(), third);
    EXPECT_TRUE(square->IsClosed());
    ExpectChained(*square);
    // Asking for the span that is already first succeeds. SplitSpanAtParameter differs here: it
    // returns false when there is nothing to move.
    EXPECT_TRUE(square->SetStartSpan(third));
    auto open = MakePolyline({{0, 0}, {1, 0}, {1, 1}});
    // The span does belong to the contour, so the refusal comes from the contour being open.
    EXPECT_FALSE(open->SetStartSpan(open->GetLastSpan()));
    const zdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
    EXPECT_FALSE(square->SetStartSpan(&stranger));
}

TEST(zdContourEditing, ReorderStartPointByIndexSplitsTheSpan) {
    auto square = MakeSquare();
    // Halving the side from (0, 0) to (10, 0) puts a new joint at (5, 0), which becomes the start;
    // four spans become five.
    ASSERT_TRUE(square->ReorderStartPoint(0, 0.5));
    EXPECT_EQ(square->Count(), 5);
    ExpectNear2(square->StartPoint2D(), 5, 0);
    EXPECT_TRUE(square->IsClosed());
    ExpectChained(*square);
    // After the split the valid indexes are 0 to 4, so 5 is the first one out of range.
    EXPECT_FALSE(square->ReorderStartPoint(5, 0.5));
    EXPECT_FALSE(square->ReorderStartPoint(-1, 0.5));
}

TEST(zdContourEditing, ReorderStartPointByNearestStart) {
    auto square = MakeSquare();
    // The point need not lie on the contour. (9, 11) is about 1.41 from the corner (10, 10),
    // closer than to the other three.
    ASSERT_TRUE(square->ReorderStartPoint(gePoint2(9, 11)));
    ExpectNear2(square->StartPoint2D(), 10, 10);
    EXPECT_FALSE(MakePolyline({{0, 0}, {1, 0}})->ReorderStartPoint(gePoint2(1, 0)));
}

TEST(zdContourEditing, StartAtLowestZAndNearestToAnother) {
    auto c = MakeSquare();
    // The corner (10, 10) is stored twice, as the start of span 2 and the end of span 1. Both
    // copies are lowered, since changing one alone would break the chain in z.
    c->GetSpanByIndex(2)->SetStartPoint3D(gePoint3(10, 10, -2));
    c->GetSpanByIndex(1)->SetEndPoint3D(gePoint3(10, 10, -2));
    ASSERT_TRUE(c->StartAtLowestZ());
    EXPECT_EQ(c->StartPoint3D().z, -2);
    EXPECT_FALSE(MakePolyline({{0, 0}, {1, 0}})->StartAtLowestZ());

    auto square = MakeSquare();
    // The middle point (11, -1) is the one close to the square, about 1.41 from (10, 0), so the
    // search has to look beyond the other contour's first point.
    const auto other = MakePolyline({{30, 30}, {11, -1}, {50, 50}});
    ASSERT_TRUE(square->StartNearestTo(*other));
    ExpectNear2(square->StartPoint2D(), 10, 0);
}

TEST(zdContourEditing, SplitSpanAtParameterCases) {
    auto open = MakePolyline({{0, 0}, {10, 0}, {10, 10}});
    zdSpan* first = nullptr;
    zdSpan* second = nullptr;
    // The two output pointers receive the halves in walking order. A quarter of the way along a
    // side of length 10 gives the joint at (2.5, 0).
    ASSERT_TRUE(open->SplitSpanAtParameter(open->GetFirstSpan(), 0.25, false, &first, &second));
    EXPECT_EQ(open->Count(), 3);
    EXPECT_EQ(open->GetSpanByIndex(0), first);
    EXPECT_EQ(open->GetSpanByIndex(1), second);
    ExpectNear2(first->EndPoint2D(), 2.5, 0);
    ExpectChained(*open);
    // At or beyond the ends only a closed contour with makeStart does something.
    EXPECT_FALSE(open->SplitSpanAtParameter(open->GetFirstSpan(), 0.0, true, &first, &second));
    // The pointer still held a span from the earlier successful split, so this shows that a
    // refused split clears its outputs.
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(open->SplitSpanAtParameter(open->GetFirstSpan(), std::nan(""), true));

    auto square = MakeSquare();
    zdSpan* s1 = square->GetSpanByIndex(1);
    // Parameter 0 on a closed contour cuts nothing: the span itself simply becomes the first one.
    EXPECT_TRUE(square->SplitSpanAtParameter(s1, 0.0, true));
    EXPECT_EQ(square->GetFirstSpan(), s1);
    EXPECT_FALSE(square->SplitSpanAtParameter(s1, -1.0, true)); // already first
    EXPECT_TRUE(square->SplitSpanAtParameter(s1, 1.0, true));
    // Parameter 1 makes the following span the start, so s1 goes round to the last place, index 3
    // of four.
    EXPECT_EQ(square->GetSpanIndex(s1), 3);
    ASSERT_TRUE(square->SplitSpanAtParameter(square->GetFirstSpan(), 0.5, true, &first, &second));
    // With a real cut the start lies between the halves: the second half opens the contour and the
    // first half closes it, giving five spans.
    EXPECT_EQ(square->GetFirstSpan(), second);
    EXPECT_EQ(square->GetLastSpan(), first);
    EXPECT_EQ(square->Count(), 5);
}

// ---- Insertion and removal ------------------------------------------------------------------

TEST(zdContourEditing, RemoveHandsTheSpanToTheCaller) {
    auto c = MakeSquare();
    const zdSpan* head = c->GetFirstSpan();
    // The returned pointer owns the span, and it is the same object as before rather than a copy,
    // so pointers taken earlier stay usable as long as it lives.
    std::unique_ptr<zdSpan> taken = c->RemoveHead();
    EXPECT_EQ(taken.get(), head);
    EXPECT_EQ(c->Count(), 3);
    EXPECT_TRUE(c->RemoveTail());
    EXPECT_TRUE(c->RemoveAt(c->GetHeadPosition()));
    // One span is left at this point, so the refusal is due to the null position and not to an
    // empty contour.
    EXPECT_FALSE(c->RemoveAt(zdSpanPosition()));
    EXPECT_TRUE(c->DeleteFirstSpan());
    // The contour has just become empty; deleting and removing must both report failure instead of
    // touching a missing span.
    EXPECT_FALSE(c->DeleteLastSpan());
    EXPECT_FALSE(c->RemoveHead());
}

TEST(zdContourEditing, InsertRefusesNullsAndKeepsTheSpan) {
    auto c = MakePolyline({{0, 0}, {10, 0}});
    auto span = std::make_unique<zdLineSpan>(gePoint3(-5, 0, 0), gePoint3(0, 0, 0));
    EXPECT_FALSE(c->InsertBefore(zdSpanPosition(), std::move(span)));
    // std::move by itself moves nothing. The refused call must leave the pointer filled, and the
    // next insertion reuses the same span.
    ASSERT_TRUE(span);
    const zdSpanPosition pos = c->InsertBefore(c->GetHeadPosition(), std::move(span));
    ASSERT_TRUE(pos);
    EXPECT_EQ(c->GetHeadPosition(), pos);
    EXPECT_FALSE(c->InsertAfter(pos, std::unique_ptr<zdSpan>()));
    ASSERT_TRUE(c->InsertAfter(c->GetTailPosition(),
                               std::make_unique<zdLineSpan>(gePoint3(10, 0, 0), gePoint3(10, 5, 0))));
    EXPECT_EQ(c->Count(), 3);
    ExpectChained(*c);
}

TEST(zdContourEditing, DeleteSpanRange) {
    auto c = MakePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    zdSpan* s1 = c->GetSpanByIndex(1);
    zdSpan* s2 = c->GetSpanByIndex(2);
    // Both ends are included: spans 1 and 2 of four go, and 0 and 3 remain. Nothing joins the gap
    // between them.
    c->DeleteSpanRange(s1, s2);
    EXPECT_EQ(c->Count(), 2);
    // A last span before the first: through the tail.
    auto d = MakePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    // Starting at index 2 and never meeting index 0 on the way, the deletion removes spans 2 and 3
    // and keeps the first two.
    d->DeleteSpanRange(d->GetSpanByIndex(2), d->GetSpanByIndex(0));
    EXPECT_EQ(d->Count(), 2);
    const zdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
    // A first span from outside the contour makes the call do nothing.
    d->DeleteSpanRange(&stranger, nullptr);
    EXPECT_EQ(d->Count(), 2);
}

TEST(zdContourEditing, DeleteSpanPairJoinsTheNeighbours) {
    auto c = MakePolyline({{0, 0}, {10, 0}, {12, 2}, {10, 4}, {20, 4}});
    const zdSpanPosition a = c->Find(c->GetSpanByIndex(1));
    const zdSpanPosition b = c->Find(c->GetSpanByIndex(2));
    // Removing the two sides of the spike leaves a gap from (10, 0) to (10, 4). The neighbours are
    // pulled to its middle, (10, 2).
    ASSERT_TRUE(c->DeleteSpanPair(a, b));
    ASSERT_EQ(c->Count(), 2);
    ExpectNear2(c->GetFirstSpan()->EndPoint2D(), 10, 2);
    ExpectChained(*c);
    auto two = MakePolyline({{0, 0}, {1, 0}, {2, 0}});
    // With just two spans in an open contour there are no neighbours left to join, so the pair is
    // kept.
    EXPECT_FALSE(two->DeleteSpanPair(two->GetHeadPosition(), two->GetTailPosition()));
}

TEST(zdContourEditing, BreakAtSpanMovesTheRestToANewContour) {
    auto c = MakePolyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    c->SetTag(6);
    GUID id;
    id.Data1 = 77;
    c->SetUuid(id);
    // The named span goes with the new contour: one span stays and two move. Tag and uuid are
    // carried over to the new part as well.
    auto rest = c->BreakAtSpan(c->GetSpanByIndex(1), false);
    ASSERT_TRUE(rest);
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(rest->Count(), 2);
    EXPECT_EQ(rest->Tag(), 6);
    EXPECT_EQ(rest->GetUuid(), id);
    auto dropped = rest->BreakAtSpan(rest->GetSpanByIndex(1), true);
    // With the second argument true the rest is destroyed, so a null result here means discarded
    // and not failed; the count below is what proves the break happened.
    EXPECT_EQ(dropped, nullptr);
    EXPECT_EQ(rest->Count(), 1);
}

TEST(zdContourEditing, ReplaceSpanHandsTheOldSpanBack) {
    auto c = MakePolyline({{0, 0}, {10, 0}});
    const zdSpan* old = c->GetFirstSpan();
    auto arc = std::make_unique<zdArcSpan>(gePoint3(0, 0, 0), gePoint3(10, 0, 0), 0.5);
    const zdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
    // The span to replace is looked up in the contour first. As it is not there, the arc is not
    // consumed and serves the next call.
    EXPECT_FALSE(c->ReplaceSpan(&stranger, std::move(arc)));
    ASSERT_TRUE(arc);
    const auto back = c->ReplaceSpan(old, std::move(arc));
    EXPECT_EQ(back.get(), old);
    EXPECT_TRUE(c->GetFirstSpan()->IsArcType());
}

TEST(zdContourEditing, ReplaceSectionInTheMiddleAndAcrossTheEnd) {
    auto c = MakePolyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    auto detour = MakePolyline({{10, 0}, {15, 5}, {20, 0}});
    // First and last may be the same span. One side is swapped for two, so three spans become
    // four.
    ASSERT_TRUE(c->ReplaceSection(c->GetSpanByIndex(1), c->GetSpanByIndex(1), std::move(detour)));
    EXPECT_EQ(c->Count(), 4);
    ExpectNear2(c->GetSpanByIndex(1)->EndPoint2D(), 15, 5);
    ExpectChained(*c);

    // Ends that do not match are refused and the replacement stays with the caller.
    auto wrong = MakePolyline({{10, 1}, {20, 0}});
    EXPECT_FALSE(c->ReplaceSection(c->GetSpanByIndex(1), c->GetSpanByIndex(2), std::move(wrong)));
    EXPECT_TRUE(wrong);

    // A section over the end of a closed square: the last side and the first.
    auto square = MakeSquare();
    auto corner = MakePolyline({{0, 10}, {5, 5}, {10, 0}});
    // Spans 3 and 0 meet at (0, 0), where the contour starts. The replacement runs from the start
    // of span 3 at (0, 10) to the end of span 0 at (10, 0), so the section wraps round. The
    // triangle cut off has area 50, leaving 50 of 100.
    ASSERT_TRUE(
        square->ReplaceSection(square->GetSpanByIndex(3), square->GetSpanByIndex(0), std::move(corner)));
    EXPECT_EQ(square->Count(), 4);
    EXPECT_TRUE(square->IsClosed());
    EXPECT_NEAR(square->GetSignedArea(), 50.0, 1e-9); // (5, 5) lies on the cut

    // The whole contour.
    auto whole = MakeSquare();
    auto triangle = MakePolyline({{0, 0}, {5, 5}, {0, 0}});
    // No old span survives to check the joints against; the replacement closes on itself at (0,
    // 0), where the section began and ended.
    ASSERT_TRUE(
        whole->ReplaceSection(whole->GetSpanByIndex(0), whole->GetSpanByIndex(3), std::move(triangle)));
    EXPECT_EQ(whole->Count(), 2);
}

TEST(zdContourEditing, SplitStraightSpan) {
    auto c = MakePolyline({{0, 0}, {10, 0}});
    c->OffsetInZ(2);
    ASSERT_TRUE(c->SplitStraightSpan(c->GetHeadPosition(), 0.3));
    ASSERT_EQ(c->Count(), 2);
    // 0.3 of a length of 10 gives x = 3, and the new joint has to keep the height 2 of the span it
    // came from.
    ExpectNear3(c->GetFirstSpan()->EndPoint3D(), 3, 0, 2);
    EXPECT_EQ(c->GetLastSpan()->Type(), zdSpanType::NormalLine);
    // A cut at the very end would leave a zero-length piece, so it is refused, as is a curved span
    // below.
    EXPECT_FALSE(c->SplitStraightSpan(c->GetHeadPosition(), 1.0));
    auto arc = zdContour::CreateCircle(0, 0, 1, 0.001, 0);
    EXPECT_FALSE(arc->SplitStraightSpan(arc->GetHeadPosition(), 0.5));
}

// ---- Kind conversions -----------------------------------------------------------------------

TEST(zdContourEditing, ArcToBezierPassesThroughTheArcMidPoint) {
    // Covers a half circle, a quarter circle, an arc turning the other way and one that is almost
    // flat, where a radius would be very large compared with the chord.
    for (double bulge : {1.0, 0.41421356237309515, -0.2, 1e-5}) {
        const zdArcSpan arc(gePoint3(1, 2, 3), gePoint3(5, 4, 3), bulge);
        const auto bezier = zdContour::ArcToBezier(arc);
        ASSERT_TRUE(bezier);
        EXPECT_EQ(bezier->StartPoint3D(), arc.StartPoint3D());
        EXPECT_EQ(bezier->EndPoint3D(), arc.EndPoint3D());
        const gePoint2 m = bezier->PointAtParameter(0.5, 0.001);
        const gePoint3 expected = arc.ArcMidPoint();
        // The middle parameter of the curve corresponds to the middle of the arc by symmetry, so
        // the two points can be compared directly.
        EXPECT_NEAR(m.x, expected.x, 1e-9) << bulge;
        EXPECT_NEAR(m.y, expected.y, 1e-9) << bulge;
    }
}

TEST(zdContourEditing, ArcToBezierOfAFlatArcLiesOnItsChord) {
    const zdArcSpan arc(gePoint3(0, 0, 0), gePoint3(10, 0, 0), 1e-7);
    const auto bezier = zdContour::ArcToBezier(arc);
    // On a chord of length 10 the controls sit at 3 and 6. Converting a line instead gives 3 and
    // 7, as SpanKindConversions expects, so the two paths do not share their fractions.
    ExpectNear2(bezier->Control1(), 3, 0);
    ExpectNear2(bezier->Control2(), 6, 0);
}

TEST(zdContourEditing, SpanKindConversions) {
    auto c = MakePolyline({{0, 0}, {10, 0}, {10, 10}});
    zdSpan* bezier = c->ConvertSpanToBezier(c->GetFirstSpan());
    ASSERT_TRUE(bezier);
    EXPECT_EQ(c->GetFirstSpan(), bezier);
    ExpectNear2(static_cast<zdBezierSpan*>(bezier)->Control1(), 3, 0);
    ExpectNear2(static_cast<zdBezierSpan*>(bezier)->Control2(), 7, 0);
    // A null result means there was nothing to convert; the span is already a Bezier and stays in
    // place.
    EXPECT_EQ(c->ConvertSpanToBezier(bezier), nullptr);
    // A straight span becomes a half circle on the right of its direction.
    ASSERT_TRUE(c->ConvertSpanToArc(c->GetLastSpan()));
    const auto* arc = static_cast<const zdArcSpan*>(c->GetLastSpan());
    EXPECT_EQ(arc->Bulge(), 1.0);
    // The span climbs from (10, 0) to (10, 10), so right is towards larger x: centre (10, 5) plus
    // radius 5 gives (15, 5).
    ExpectNear2(arc->ArcMidPoint().XY(), 15, 5);
    EXPECT_FALSE(c->ConvertSpanToArc(arc));
    ASSERT_TRUE(c->ConvertSpanToArc(c->GetFirstSpan()));
    // The Bezier has both controls on its chord, so the arc fitted to it has no bulge, yet it
    // stays an arc until it is converted explicitly.
    EXPECT_NEAR(static_cast<const zdArcSpan*>(c->GetFirstSpan())->Bulge(), 0.0, 1e-12);
    ASSERT_TRUE(c->ConvertSpanToLine(c->GetFirstSpan()));
    EXPECT_FALSE(c->ConvertSpanToLine(c->GetFirstSpan()));
    EXPECT_EQ(Kinds(*c), (std::vector<zdSpanType>{zdSpanType::NormalLine, zdSpanType::Arc}));
}

TEST(zdContourEditing, ConvertArcsToBeziersAndFlipArcDirections) {
    auto circle = zdContour::CreateCircle(0, 0, 5, 0.001, 0);
    ASSERT_TRUE(circle->FlipArcDirections());
    EXPECT_LT(static_cast<const zdArcSpan*>(circle->GetFirstSpan())->Bulge(), 0.0);
    ASSERT_TRUE(circle->ConvertArcsToBeziers());
    EXPECT_FALSE(circle->ContainsArcs());
    EXPECT_TRUE(circle->ContainsBeziers());
    EXPECT_TRUE(circle->IsClosed());
}

// ---- Geometry -------------------------------------------------------------------------------

TEST(zdContourEditing, TransformKeepsArcsUnderSimilarities) {
    // The arcs flag tells whether arcs survive as arcs, and anticlockwise gives the orientation
    // expected after the transform.
    struct Case {
        const char* name;
        geMatrix3 m;
        bool arcs;
        bool anticlockwise;
    } cases[] = {
        {"uniform scale", ScalingMatrix2D(geVector2(25.4, 25.4)), true, true},
        {"rotation at scale 100", RotationMatrix2D(gePoint2(3, 4), 30) * ScalingMatrix2D(geVector2(100, 100)),
         true, true},
        {"far move", TranslationMatrix2D(geVector2(1e6, -1e6)), true, true},
        {"mirror", ScalingMatrix2D(geVector2(-1, 1)), true, false},
        {"non-uniform scale", ScalingMatrix2D(geVector2(2, 1)), false, true},
    };
    for (const Case& k : cases) {
        auto c = RoundedSquare(10, 2);
        // Fills the area cache so that the check after the transform can tell a cleared cache from
        // one that was never filled.
        c->GetSignedArea();
        ASSERT_TRUE(c->Transform(k.m)) << k.name;
        EXPECT_EQ(c->ContainsArcs(), k.arcs) << k.name;
        // Unequal scaling turns a circular arc into an elliptical one, which a bulge cannot
        // describe, so the corners have to become Beziers. The other cases keep circles circular.
        EXPECT_EQ(c->ContainsBeziers(), !k.arcs) << k.name;
        EXPECT_FALSE(c->IsAreaCached()) << k.name;
        EXPECT_EQ(c->IsAntiClockwise(), k.anticlockwise) << k.name;
        EXPECT_TRUE(c->IsClosed()) << k.name;
    }
    // A mirrored quarter arc still bulges outward.
    auto mirrored = RoundedSquare(10, 2);
    mirrored->Transform(ScalingMatrix2D(geVector2(-1, 1)));
    const auto* arc = static_cast<const zdArcSpan*>(mirrored->GetSpanByIndex(1));
    // Before mirroring, the arc has centre (8, 2) and radius 2, with its middle at about (9.414,
    // 0.586). Mirroring negates x alone. A bulge with the wrong sign would put the middle on the
    // inner side of the chord.
    ExpectNear2(arc->ArcMidPoint().XY(), -(10 - 2 + 2 * std::sqrt(0.5)), 2 - 2 * std::sqrt(0.5), 1e-9);
}

TEST(zdContourEditing, HeightEditsChainTheSpansAndReclose) {
    auto c = MakeSquare();
    ASSERT_TRUE(c->OffsetInZ(1.5));
    c->ForEachSpan([](const zdSpan& s) {
        EXPECT_EQ(s.StartPoint3D().z, 1.5);
        EXPECT_EQ(s.EndPoint3D().z, 1.5);
    });
    ASSERT_TRUE(c->ScaleZ(2.0));
    // Scaling multiplies the height from the previous step: 1.5 times 2 is 3. The steps build on
    // each other, so their order matters.
    EXPECT_EQ(c->EndPoint3D().z, 3.0);
    ASSERT_TRUE(c->SetZHeight(-1.0));
    EXPECT_EQ(c->StartPoint3D().z, -1.0);
    EXPECT_TRUE(c->IsClosed());
    ExpectChained(*c);
    EXPECT_FALSE(zdContour().OffsetInZ(1));
    EXPECT_FALSE(zdContour().SetZHeight(1));
    EXPECT_TRUE(MakePolyline({{0, 0}, {1, 0}})->SetZHeight(4));
}

TEST(zdContourEditing, MergeSpansByKind) {
    // A V of two lines becomes one line.
    auto v = MakePolyline({{0, 0}, {5, 5}, {10, 0}});
    // The merged span runs from the start of the first to the end of the second, so the peak at
    // (5, 5) is lost.
    ASSERT_TRUE(v->MergeSpans(v->GetFirstSpan(), v->GetLastSpan()));
    ASSERT_EQ(v->Count(), 1);
    EXPECT_EQ(v->GetFirstSpan()->Type(), zdSpanType::NormalLine);
    ExpectNear2(v->EndPoint2D(), 10, 0);

    // A line followed by an arc: an arc of the arc's bulge.
    zdContour la(0.001);
    la.AddLine(gePoint2(0, 0), gePoint2(5, 0));
    la.ArcTo(gePoint2(10, 0), 0.5);
    ASSERT_TRUE(la.MergeSpans(la.GetFirstSpan(), la.GetLastSpan()));
    ASSERT_TRUE(la.GetFirstSpan()->IsArcType());
    // The bulge is kept although the chord grows from 5 to 10, so the arc is scaled up and not
    // just extended.
    EXPECT_EQ(static_cast<const zdArcSpan*>(la.GetFirstSpan())->Bulge(), 0.5);

    // A Bezier followed by a line: a Bezier whose second control lies back along the line.
    zdContour bl(0.001);
    bl.AddBezier(gePoint2(0, 0), gePoint2(4, 0), gePoint2(1, 2), gePoint2(3, 2));
    bl.LineTo(gePoint2(4, 4));
    ASSERT_TRUE(bl.MergeSpans(bl.GetFirstSpan(), bl.GetLastSpan()));
    const auto* merged = static_cast<const zdBezierSpan*>(bl.GetFirstSpan());
    ASSERT_TRUE(merged->IsBezierType());
    ExpectNear2(merged->Control1(), 1, 2);
    // The new end is (4, 4) and the line came straight up along x = 4, so a control at (4, 2)
    // keeps the line's direction at the end. The first control is untouched.
    ExpectNear2(merged->Control2(), 4, 2);

    // Spans that return to the start are deleted and the neighbours joined.
    auto loop = MakePolyline({{0, 0}, {10, 0}, {12, 2}, {10, 0}, {20, 0}});
    // Spans 1 and 2 go from (10, 0) to (12, 2) and back. A merged span would have no length, so
    // both go and their neighbours already meet.
    ASSERT_TRUE(loop->MergeSpans(loop->GetSpanByIndex(1), loop->GetSpanByIndex(2)));
    EXPECT_EQ(loop->Count(), 2);
    ExpectChained(*loop);

    // Not consecutive.
    auto square = MakeSquare();
    EXPECT_FALSE(square->MergeSpans(square->GetSpanByIndex(0), square->GetSpanByIndex(2)));
    // Last and first of a closed contour are consecutive.
    EXPECT_TRUE(square->MergeSpans(square->GetLastSpan(), square->GetFirstSpan()));
    EXPECT_EQ(square->Count(), 3);
}

TEST(zdContourEditing, RemoveDegenerateSpansSharpensSmallFillets) {
    zdContour c(0.01);
    c.AppendPoint(gePoint2(0, 0));
    c.LineTo(gePoint2(9.99, 0));
    // A nearly flat fillet whose sagitta is below the tolerance.
    c.ArcTo(gePoint2(10.0, 0.01), 0.3);
    c.LineTo(gePoint2(10, 10));
    ASSERT_TRUE(c.RemoveDegenerateSpans());
    ASSERT_EQ(c.Count(), 2);
    // The chord is about 0.0141 and the sagitta is bulge times half the chord, about 0.0021, below
    // the tolerance of 0.01. With a line on each side, the fillet gives way to the crossing of y =
    // 0 and x = 10.
    ExpectNear2(c.GetFirstSpan()->EndPoint2D(), 10, 0, 1e-9);
    ExpectChained(c);

    // A zero-length span between two others goes; its neighbours meet at its mid point.
    auto z = MakePolyline({{0, 0}, {5, 0}, {5, 0}, {5, 5}});
    ASSERT_EQ(z->Count(), 2); // LineTo to the same point adds nothing
    // Inserted directly, since LineTo would drop the repeated point and leave no degenerate span
    // to test.
    z->InsertAfter(z->GetHeadPosition(), std::make_unique<zdLineSpan>(gePoint3(5, 0, 0), gePoint3(5, 0, 0)));
    ASSERT_EQ(z->Count(), 3);
    ASSERT_TRUE(z->RemoveDegenerateSpans());
    EXPECT_EQ(z->Count(), 2);

    // A flat arc with a curved neighbour becomes its chord.
    zdContour a(0.01);
    a.AddArc(gePoint3(0, 0, 0), gePoint3(1, 0, 0), 0.001);
    a.ArcTo(gePoint2(2, 1), 1.0);
    ASSERT_TRUE(a.RemoveDegenerateSpans());
    // The sagitta is 0.001 times half of 1, or 0.0005, well within tolerance. The next span is an
    // arc, so there are no two lines to extend to a corner, and the span is kept as a line.
    EXPECT_EQ(Kinds(a), (std::vector<zdSpanType>{zdSpanType::NormalLine, zdSpanType::Arc}));
}

TEST(zdContourEditing, SmoothBezierJoins) {
    zdContour c(0.001);
    // Arrives at (10, 0) along (3, 3), while the next curve leaves along (3, 0), so the joint
    // starts with a kink of 45 degrees for the smoothing to remove.
    c.AddBezier(gePoint2(0, 0), gePoint2(10, 0), gePoint2(3, 3), gePoint2(7, -3));
    c.BezierTo(gePoint2(20, 10), gePoint2(13, 0), gePoint2(17, 10));
    ASSERT_TRUE(c.SmoothBezierJoins());
    const auto* a = static_cast<const zdBezierSpan*>(c.GetFirstSpan());
    const auto* b = static_cast<const zdBezierSpan*>(c.GetLastSpan());
    const geVector2 in = a->EndVector(true);
    const geVector2 out = b->StartVector(true);
    EXPECT_NEAR(in.x, out.x, 1e-12);
    EXPECT_NEAR(in.y, out.y, 1e-12);
    EXPECT_FALSE(MakePolyline({{0, 0}, {1, 0}})->SmoothBezierJoins());
}

TEST(zdContourEditing, MakeOffsetsSquareTurnsCornerArcsIntoCorners) {
    struct Case {
        double limit;
        bool square;
    } cases[] = {{0.9, true}, {0.8, false}};
    // With radius 2 the sharp corner lies 2 * (sqrt(2) - 1), about 0.828, beyond the middle of the
    // arc. The limits 0.9 and 0.8 fall on either side of that distance.
    for (const Case& k : cases) {
        auto c = RoundedSquare(14, 2);
        const bool changed = c->MakeOffsetsSquare(2.0, true, k.limit);
        EXPECT_EQ(changed, k.square) << k.limit;
        EXPECT_EQ(c->ContainsArcs(), !k.square) << k.limit;
        if (k.square) {
            EXPECT_EQ(c->Count(), 4);
            // The four lines are extended to the true corners, so the area is the full 196 and
            // nothing is left of the roundings.
            EXPECT_NEAR(c->GetSignedArea(), 14 * 14, 1e-9);
            EXPECT_TRUE(c->IsClosed());
            ExpectChained(*c);
        }
    }
    auto c = RoundedSquare(14, 2);
    EXPECT_FALSE(c->MakeOffsetsSquare(2.0, false, 1.0)); // no clockwise arcs
    EXPECT_FALSE(c->MakeOffsetsSquare(0.0, true, 1.0));
    EXPECT_FALSE(c->MakeOffsetsSquare(2.0, true, 0.0));
    c->Reverse();
    // A true result does not prove that anything changed: on this clockwise contour the call
    // succeeds and the arcs remain, so callers must look at the spans.
    EXPECT_TRUE(c->MakeOffsetsSquare(2.0, true, 1.0)); // clockwise: left as it is
    EXPECT_TRUE(c->ContainsArcs());
}

TEST(zdContourEditing, MakeOffsetsSquareInsertsLinesWhenNeighboursDoNotPointAtTheCorner) {
    zdContour c(0.001);
    c.AppendPoint(gePoint2(0, 0));
    c.ArcTo(gePoint2(2, 2), kZdQuarterCircleBulge);
    c.ArcTo(gePoint2(0, 4), kZdQuarterCircleBulge);
    c.LineTo(gePoint2(0, 0));
    ASSERT_TRUE(c.MakeOffsetsSquare(2.0, true, 1.0));
    EXPECT_FALSE(c.ContainsArcs());
    // The arc corners are (2, 0) and (2, 4), but the closing line runs along x = 0 and cannot be
    // extended to either. Each arc is therefore replaced by two lines, and with the closing line
    // that makes five spans.
    EXPECT_EQ(c.Count(), 5);
    ExpectChained(c);
}

TEST(zdContourEditing, BridgeContourLinksAnIslandIn) {
    auto outer = MakeSquare(100);
    auto island = MakeSquare(10, 0.001, 40, 40);
    // The island has to run opposite to the outer square, so that its area is subtracted in the
    // combined contour.
    island->Reverse();
    ASSERT_TRUE(outer->BridgeContour(std::move(island), 0.0, true));
    // On success the outer contour takes the island over and the caller's pointer is emptied; the
    // refused open contour further down stays with the caller.
    EXPECT_FALSE(island);
    EXPECT_EQ(outer->Count(), 4 + 2 + 4);
    EXPECT_TRUE(outer->IsClosed());
    ExpectChained(*outer);
    const auto kinds = Kinds(*outer);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), zdSpanType::BridgeInLine), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), zdSpanType::BridgeOutLine), 1);
    // The bridge is walked once in and once out, so its two contributions cancel and leave 10000
    // minus 100.
    EXPECT_NEAR(outer->GetSignedArea(), 100 * 100 - 10 * 10, 1e-9);

    auto open = MakePolyline({{0, 0}, {1, 0}});
    EXPECT_FALSE(outer->BridgeContour(std::move(open), 0.0, true));
    EXPECT_TRUE(open);
    EXPECT_FALSE(outer->BridgeContour(nullptr, 0.0, true));
}

// ---- Caches ---------------------------------------------------------------------------------

TEST(zdContourEditing, GeometryEditsClearTheCaches) {
    using Edit = std::function<bool(zdContour&)>;
    // Each edit returns whether it succeeded, so a refused edit fails the test instead of passing
    // with caches that were rightly left alone.
    struct Case {
        const char* name;
        Edit edit;
    } cases[] = {
        {"InsertBefore",
         [](zdContour& c) {
             return bool(c.InsertBefore(
                 c.GetHeadPosition(), std::make_unique<zdLineSpan>(gePoint3(-5, -5, 0), gePoint3(2, 0, 0))));
         }},
        {"InsertAfter",
         [](zdContour& c) {
             // The inserted line does not touch its neighbours. That is fine here, because the
             // point at (30, 30) is meant to stretch the box far enough for a stale one to show.
             return bool(c.InsertAfter(
                 c.GetHeadPosition(), std::make_unique<zdLineSpan>(gePoint3(12, 0, 0), gePoint3(30, 30, 0))));
         }},
        {"BridgeContour",
         [](zdContour& c) {
             auto island = MakeSquare(2, 0.001, 4, 4);
             island->Reverse();
             return c.BridgeContour(std::move(island), 0.0, true);
         }},
        {"FlipArcDirections", [](zdContour& c) { return c.FlipArcDirections(); }},
        {"ConvertArcsToBeziers", [](zdContour& c) { return c.ConvertArcsToBeziers(); }},
        {"SplitStraightSpan", [](zdContour& c) { return c.SplitStraightSpan(c.GetHeadPosition(), 0.5); }},
        {"SplitSpanAtParameter making the start",
         [](zdContour& c) { return c.SplitSpanAtParameter(c.GetSpanByIndex(1), 0.5, true); }},
        {"CloseEnds",
         [](zdContour& c) {
             // Opens a gap of 0.0005 at the start point (2, 0), small enough for the 0.01 passed
             // to CloseEnds. The measures are then read again, so that they are cached with the
             // gap still open.
             c.GetLastSpan()->SetEndPoint3D(gePoint3(2.0005, 0, 0));
             c.GetSignedArea();
             c.BoundingBox2D();
             return c.CloseEnds(0.01);
         }},
        {"MergeSpans", [](zdContour& c) { return c.MergeSpans(c.GetSpanByIndex(0), c.GetSpanByIndex(1)); }},
        {"Transform", [](zdContour& c) { return c.Transform(TranslationMatrix2D(geVector2(1, 1))); }},
        {"ConvertSpanToArc", [](zdContour& c) { return c.ConvertSpanToArc(c.GetFirstSpan()); }},
        {"RemoveDegenerateSpans", [](zdContour& c) { return c.RemoveDegenerateSpans(); }},
        {"DeleteFirstSpan", [](zdContour& c) { return c.DeleteFirstSpan(); }},
    };
    for (const Case& k : cases) {
        // Every case gets its own contour, because an edit would otherwise change the span indexes
        // that later cases rely on.
        auto c = RoundedSquare(10, 2);
        WarmCaches(*c);
        // RemoveDegenerateSpans finds nothing to remove in this contour, yet it too must return
        // true and leave the snap cache invalid.
        ASSERT_TRUE(k.edit(*c)) << k.name;
        ExpectCachesCurrent(*c, k.name);
    }
}

TEST(zdContourEditing, ShapePreservingEditsKeepTheMeasures) {
    auto c = RoundedSquare(10, 2);
    WarmCaches(*c);
    const double area = c->GetSignedArea();
    ASSERT_TRUE(c->SetStartSpan(c->GetSpanByIndex(3)));
    // Moving the start changes neither shape nor direction, so the area must stay cached here,
    // where the edits in the previous test had to clear it.
    EXPECT_TRUE(c->IsAreaCached());
    EXPECT_EQ(c->GetSignedArea(), area);
    ASSERT_TRUE(c->OffsetInZ(0.0));
    // Neither the new start nor a height offset of zero may add or drop a span, so all four lines
    // and four arcs are still there.
    EXPECT_EQ(Starts(*c).size(), 8u);
}

} // namespace zdContourEditingTest
