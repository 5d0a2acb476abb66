/*
 * Checks the steps that clean up an offset contour: cutting or rounding marker lines that run in
 * to an axis point and out again, trimming corner arcs that cross, dropping short spans, and
 * lifting or deleting stretches at height zero. Most cases build a small contour span by span, run
 * one step and compare the spans left with points worked out by hand. Edits must also leave the
 * spans chained end to end and drop the cached area and snap points. Where that is tested the
 * caches are filled first, as an empty cache would pass without proving anything. The table at the
 * end repeats this check for the single edits.
 */
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "zdContourGroupTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zdContourCleanupTest {

using namespace grouptest;

namespace {
constexpr zdSpanType kIn = zdSpanType::TempLine3;  // offset in to the axis
constexpr zdSpanType kOut = zdSpanType::TempLine2; // axis out to the offset

// Gives the span types in contour order, so that one comparison covers both the count and the
// sequence.
std::vector<zdSpanType> Kinds(const zdContour& c) {
    std::vector<zdSpanType> kinds;
    c.ForEachSpan([&](const zdSpan& s) { kinds.push_back(s.Type()); });
    return kinds;
}

// A clockwise loop whose corner at the origin is an excursion from (0, 1) in to the axis point
// (0, 0) and out to (1, 0): rounded, it becomes the arc of radius 1 about the origin.
std::unique_ptr<zdContour> OffsetWithExcursion() {
    auto c = std::make_unique<zdContour>(-1, 0.001);
    Append(*c, Line({0, 1, 0}, {0, 0, 0}, kIn));
    Append(*c, Line({0, 0, 0}, {1, 0, 0}, kOut));
    Append(*c, Line({1, 0, 0}, {1, -2, 0}));
    Append(*c, Line({1, -2, 0}, {-2, -2, 0}));
    Append(*c, Line({-2, -2, 0}, {-2, 1, 0}));
    Append(*c, Line({-2, 1, 0}, {0, 1, 0}));
    return c;
}
} // namespace

TEST(zdContourCleanup, IsAllTempLines) {
    zdContour empty;
    // An empty contour counts as all markers, so a caller that must tell the two apart has to ask
    // IsEmpty as well.
    EXPECT_TRUE(empty.IsAllTempLines());
    zdContour markers(-1, 0.001);
    Append(markers, Line({0, 0, 0}, {1, 0, 0}, kIn));
    Append(markers, Line({1, 0, 0}, {0, 0, 0}, kOut));
    EXPECT_TRUE(markers.IsAllTempLines());
    EXPECT_FALSE(OffsetWithExcursion()->IsAllTempLines());
}

TEST(zdContourCleanup, CutTempLineSpikesRemovesAnExcursionThatReturnsToItsStart) {
    auto c = Square(0, 0, 10);
    // A spike from the corner (10, 0) in to (8, 2) and straight back.
    zdSpan* second = c->GetSpanByIndex(1);
    // Both markers are inserted before the same span, so the one inserted first stays in front:
    // in, out, then side 1. The position is looked up again for the second insertion.
    c->InsertBefore(c->Find(second), Line({10, 0, 0}, {8, 2, 0}, kIn));
    c->InsertBefore(c->Find(second), Line({8, 2, 0}, {10, 0, 0}, kOut));
    ASSERT_EQ(c->Count(), 6);
    PrimeCaches(*c);
    // The spike is about 2.83 long, well over the 1.0 passed in. It goes because it ends where it
    // began, at (10, 0), and the area returns to that of the plain square.
    EXPECT_TRUE(c->CutTempLineSpikes(1.0));
    EXPECT_EQ(c->Count(), 4);
    EXPECT_EQ(Kinds(*c), std::vector<zdSpanType>(4, zdSpanType::NormalLine));
    ExpectChainedWithin(*c);
    ExpectCachesCleared(*c);
    EXPECT_NEAR(c->GetSignedArea(), 100.0, 1e-9);
}

TEST(zdContourCleanup, CutTempLineSpikesEmptiesAKnotLeftAboutTheAxisPoint) {
    zdContour c(-1, 0.001);
    Append(c, Line({0, 0, 0}, {0.2, 0, 0}, kIn));
    Append(c, Line({0.2, 0, 0}, {0, 0, 0}, kOut));
    Append(c, Line({0, 0, 0}, {0.1, 0.1, 0}));
    Append(c, Line({0.1, 0.1, 0}, {0, 0, 0}));
    // The axis point is (0.2, 0), and the two lines left after the spike stay within 0.2 of it,
    // far inside the 1.0 given. They are dropped too, and false reports that no contour remains.
    EXPECT_FALSE(c.CutTempLineSpikes(1.0));
    EXPECT_TRUE(c.IsEmpty());
}

TEST(zdContourCleanup, CutTempLineSpikesWithoutSpikesChangesNothing) {
    auto c = OffsetWithExcursion();
    // The excursion starts at (0, 1) and ends at (1, 0), so it is no spike. True does not mean
    // that something was cut; it is also the answer when the contour is left as it was.
    EXPECT_TRUE(c->CutTempLineSpikes(1.0));
    EXPECT_EQ(c->Count(), 6);
    zdContour markers(-1, 0.001);
    Append(markers, Line({0, 0, 0}, {1, 0, 0}, kIn));
    Append(markers, Line({1, 0, 0}, {0, 0, 0}, kOut));
    // With nothing but markers there is no real contour to clean, and both methods answer false.
    EXPECT_FALSE(markers.CutTempLineSpikes(1.0));
    EXPECT_FALSE(markers.TidyFlatAreaOffset(1.0));
}

TEST(zdContourCleanup, MakeCornerArcCentresTheArcOnTheAxisPoint) {
    zdContour c(-1, 0.001);
    const zdLineSpan a({0, 1, 0}, {0, 0, 0}, kIn);
    const zdLineSpan b({0, 0, 0}, {1, 0, 0}, kOut);
    // The arc runs from the start of the first marker, (0, 1), to the end of the second, (1, 0),
    // about their shared point. Both are 1 away from it, which gives the radius, and the negative
    // bulge makes the arc clockwise.
    const auto arc = c.MakeCornerArc(&a, &b);
    ASSERT_NE(arc, nullptr);
    gePoint3 centre;
    EXPECT_NEAR(arc->RadiusAndCentre(&centre), 1.0, 1e-9);
    ExpectNear3(centre, {0, 0, 0});
    EXPECT_LT(arc->Bulge(), 0.0);
    EXPECT_EQ(arc->Type(), zdSpanType::Arc);
    // Ends that meet make no arc.
    const zdLineSpan back({0, 0, 0}, {0, 1, 0}, kOut);
    EXPECT_EQ(c.MakeCornerArc(&a, &back), nullptr);
}

TEST(zdContourCleanup, TidyFlatAreaOffsetRoundsAnExcursionIntoArcsAboutTheAxisPoint) {
    auto c = OffsetWithExcursion();
    PrimeCaches(*c);
    // The two markers give way to two arcs and not one, so the count stays at 6. They meet half
    // way round the quarter circle, at 45 degrees, and neither keeps a corner flag.
    EXPECT_TRUE(c->TidyFlatAreaOffset(1.0));
    ExpectCachesCleared(*c);
    ASSERT_EQ(c->Count(), 6);
    EXPECT_EQ(CountCornerFlags(*c), 0);
    const auto kinds = Kinds(*c);
    EXPECT_EQ(kinds[0], zdSpanType::Arc);
    EXPECT_EQ(kinds[1], zdSpanType::Arc);
    for (int i = 0; i < 2; ++i) {
        gePoint3 centre;
        EXPECT_NEAR(static_cast<const zdArcSpan*>(c->GetSpanByIndex(i))->RadiusAndCentre(&centre), 1.0, 1e-9);
        ExpectNear3(centre, {0, 0, 0});
    }
    ExpectNear3(c->GetSpanByIndex(0)->EndPoint3D(), {std::sqrt(0.5), std::sqrt(0.5), 0});
    EXPECT_TRUE(c->IsClosed());
    ExpectChainedWithin(*c);
}

TEST(zdContourCleanup, FilletTempLinePairWithoutArcJoinsTheNeighbours) {
    zdContour c(-1, 0.001);
    Append(c, Line({-1, 0, 0}, {0, 0, 0}));
    Append(c, Line({0, 0, 0}, {0, -1, 0}, kIn));
    Append(c, Line({0, -1, 0}, {0.0001, 0, 0}, kOut));
    Append(c, Line({0.0001, 0, 0}, {1, 0, 0}));
    const zdSpanPosition a = c.Find(c.GetSpanByIndex(1));
    const zdSpanPosition b = c.Find(c.GetSpanByIndex(2));
    // With false no arc is made. The pair starts at (0, 0) and ends at (0.0001, 0), a gap below
    // the tolerance of 0.001, so both markers go and their neighbours meet directly. The position
    // returned is that of the span after the pair, from which a walk along the contour can go on.
    const zdSpanPosition after = c.FilletTempLinePair(c.GetAt(a), a, c.GetAt(b), b, false);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetAt(after), c.GetLastSpan());
    ExpectNear3(c.GetLastSpan()->StartPoint3D(), {0.0001, 0, 0});
}

TEST(zdContourCleanup, TrimCornerArcPairsCutsTwoCrossingArcsAtTheirOtherIntersection) {
    // Two unit circles about (0, 0) and (1, 0) meet at B = (0.5, -0.866) and T = (0.5, 0.866).
    // The arcs run clockwise over T down to B and back up over T, a loop to be cut at T.
    const double s = std::sqrt(0.75);
    // The outer ends lie 10 degrees beyond the tops of the circles, at 100 degrees on the first
    // and 80 on the second, so that both arcs pass over T.
    const double c100 = std::cos(100.0 * M_PI / 180.0), s100 = std::sin(100.0 * M_PI / 180.0);
    const gePoint3 p0(c100, s100, 0), b(0.5, -s, 0), p2(1.0 - c100, s100, 0);
    zdContour c(-1, 0.001);
    Append(c, CornerArc(p0, b, {0, 0, 0}, false));
    Append(c, CornerArc(b, p2, {1, 0, 0}, false));
    Append(c, Line(p2, {p2.x, 3, 0}));
    Append(c, Line({p2.x, 3, 0}, {p0.x, 3, 0}));
    Append(c, Line({p0.x, 3, 0}, p0));
    ASSERT_TRUE(c.IsClosed());
    // Both arcs shrink from a sweep of 160 degrees to one of 40: the first now runs from 100 to 60
    // degrees and the second from 120 to 80. Neither is removed, so the count stays at 5.
    EXPECT_TRUE(c.TrimCornerArcPairs());
    ASSERT_EQ(c.Count(), 5);
    ExpectNear3(c.GetSpanByIndex(0)->EndPoint3D(), {0.5, s, 0});
    ExpectNear3(c.GetSpanByIndex(1)->StartPoint3D(), {0.5, s, 0});
    gePoint3 centre;
    EXPECT_NEAR(static_cast<const zdArcSpan*>(c.GetSpanByIndex(1))->RadiusAndCentre(&centre), 1.0, 1e-9);
    ExpectNear3(centre, {1, 0, 0});
    EXPECT_EQ(CountCornerFlags(c), 0);
    ExpectChainedWithin(c);
}

TEST(zdContourCleanup, TrimCornerArcPairsRemovesAPairThatReturnsToItsStart) {
    zdContour c(-1, 0.001);
    Append(c, Line({-3, 0, 0}, {-1, 0, 0}));
    Append(c, CornerArc({-1, 0, 0}, {0, 1, 0}, {0, 0, 0}, false));
    Append(c, CornerArc({0, 1, 0}, {-1, 0, 0}, {-1, 1, 0}, true));
    Append(c, Line({-1, 0, 0}, {-3, -2, 0}));
    Append(c, Line({-3, -2, 0}, {-3, 0, 0}));
    // The second arc ends at (-1, 0), where the first began, so nothing of the pair is worth
    // keeping. The lines on either side already meet there, and the chain closes without moving an
    // end.
    EXPECT_TRUE(c.TrimCornerArcPairs());
    EXPECT_EQ(Kinds(c), std::vector<zdSpanType>(3, zdSpanType::NormalLine));
    ExpectChainedWithin(c);
}

TEST(zdContourCleanup, CutArcBetweenPointsReplacesTheMiddleByAChord) {
    zdContour c(-1, 0.001);
    Append(c, Arc({1, 0, 0}, {-1, 0, 0}, 1.0));
    Append(c, Line({-1, 0, 0}, {1, 0, 0}));
    const auto* arc = static_cast<const zdArcSpan*>(c.GetFirstSpan());
    const gePoint3 x1(0.5, std::sqrt(0.75), 0), x2(-0.5, std::sqrt(0.75), 0);
    // The point (0, -1) is on the circle but not on this upper half, and two equal points leave no
    // middle to cut out. Both refusals must leave the contour alone, since the same arc is used
    // again below.
    EXPECT_FALSE(c.CutArcBetweenPoints(arc, c.GetHeadPosition(), {0, 0, 0}, x1, {0, -1, 0}));
    EXPECT_FALSE(c.CutArcBetweenPoints(arc, c.GetHeadPosition(), {0, 0, 0}, x1, x1));
    // The points are given against the direction of the arc, x2 at 120 degrees before x1 at 60;
    // the pieces still come out in the order of the arc.
    ASSERT_TRUE(c.CutArcBetweenPoints(arc, c.GetHeadPosition(), {0, 0, 0}, x2, x1));
    // The pieces are put in behind the original arc, which stays in the contour. Deleting it is
    // left to the caller; without this the arc would be there twice.
    c.DeleteFirstSpan();
    EXPECT_EQ(Kinds(c), (std::vector<zdSpanType>{zdSpanType::Arc, zdSpanType::NormalLine, zdSpanType::Arc,
                                                 zdSpanType::NormalLine}));
    ExpectNear3(c.GetSpanByIndex(0)->EndPoint3D(), x1);
    ExpectNear3(c.GetSpanByIndex(1)->EndPoint3D(), x2);
    EXPECT_GT(static_cast<const zdArcSpan*>(c.GetSpanByIndex(2))->Bulge(), 0.0);
    ExpectChainedWithin(c);
}

TEST(zdContourCleanup, ResolveOverlappingCornerArcsCutsBothArcs) {
    zdContour c(-1, 0.001);
    Append(c, CornerArc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, true));
    Append(c, Line({-1, 0, 0}, {-1, 1.2, 0}));
    Append(c, CornerArc({-1, 1.2, 0}, {1, 1.2, 0}, {0, 1.2, 0}, true));
    Append(c, Line({1, 1.2, 0}, {1, 0, 0}));
    ASSERT_TRUE(c.IsClosed());
    // The circles have radius 1 and centres 1.2 apart, so they cross at y = 0.6 and x = 0.8 or
    // -0.8, as 0.64 + 0.36 = 1. Each arc becomes arc, chord, arc, and with the two lines that
    // makes 8 spans. The chords are spans 1 and 5 and run along y = 0.6 in opposite directions.
    EXPECT_TRUE(c.ResolveOverlappingCornerArcs());
    EXPECT_EQ(c.Count(), 8);
    EXPECT_EQ(CountCornerFlags(c), 0);
    ExpectNear3(c.GetSpanByIndex(0)->EndPoint3D(), {0.8, 0.6, 0});
    ExpectNear3(c.GetSpanByIndex(1)->EndPoint3D(), {-0.8, 0.6, 0});
    ExpectNear3(c.GetSpanByIndex(4)->EndPoint3D(), {-0.8, 0.6, 0});
    ExpectNear3(c.GetSpanByIndex(5)->EndPoint3D(), {0.8, 0.6, 0});
    ExpectChainedWithin(c);
    EXPECT_TRUE(c.IsClosed());
}

TEST(zdContourCleanup, SplitCornerArcsHalvesEveryCornerArc) {
    zdContour c(-1, 0.001);
    Append(c, CornerArc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, true));
    Append(c, Line({-1, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(c.SplitCornerArcs());
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(CountCornerFlags(c), 0);
    ExpectNear3(c.GetFirstSpan()->EndPoint3D(), {0, 1, 0});
    // Bulge is the tangent of a quarter of the sweep. The half circle has 1, and each half of it,
    // sweeping 90 degrees, has tan(22.5 degrees), which is the root of 2 less 1.
    EXPECT_NEAR(static_cast<const zdArcSpan*>(c.GetFirstSpan())->Bulge(), std::sqrt(2.0) - 1.0, 1e-12);
    // The facets at the tolerance of 0.001 cut a little off the half disc.
    EXPECT_NEAR(c.GetSignedArea(), M_PI / 2.0, 3e-3);
}

TEST(zdContourCleanup, RemoveShortSpansJoinsTheNeighboursAtTheMidPoint) {
    auto c = Polyline({{0, 0, 0}, {1, 0, 0}, {1 + 1e-6, 0, 0}, {2, 0, 0}});
    PrimeCaches(*c);
    // The middle span is 1e-6 long, under the limit of 1e-5. Its neighbours are both moved to its
    // middle, 1 + 5e-7, so the shift is shared between them; the tight tolerance below tells that
    // point from either old end.
    EXPECT_EQ(c->RemoveShortSpans(0.00001), 1);
    ASSERT_EQ(c->Count(), 2);
    ExpectNear3(c->GetFirstSpan()->EndPoint3D(), {1 + 5e-7, 0, 0}, 1e-15);
    ExpectChainedWithin(*c);
    ExpectCachesCleared(*c);
}

TEST(zdContourCleanup, RemoveShortSpansTakesTheArcHeightAtALineArcJoint) {
    zdContour c(-1, 0.001);
    Append(c, Line({0, 0, 0}, {1, 0, 0.5}));
    Append(c, Line({1, 0, 0.5}, {1 + 1e-6, 0, 0.5}));
    Append(c, Arc({1 + 1e-6, 0, 0.5}, {3, 0, 2}, 0.5));
    // The joint takes the height 2 given for the end of the arc, not the 0.5 of the span removed.
    // The line has to follow, or the two would no longer meet.
    EXPECT_EQ(c.RemoveShortSpans(0.00001), 1);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetFirstSpan()->EndPoint3D().z, 2.0);
    EXPECT_EQ(c.GetLastSpan()->StartPoint3D().z, 2.0);
}

TEST(zdContourCleanup, RemoveShortSpansAtTheEndsOfAnOpenContour) {
    auto c = Polyline({{0, 0, 0}, {1e-6, 0, 0}, {1, 0, 0}, {1 + 1e-6, 0, 0}});
    // A short span at an open end has a neighbour on one side only. That neighbour is stretched to
    // the outer end instead of to the middle, so the contour still runs from 0 to 1 + 1e-6.
    EXPECT_EQ(c->RemoveShortSpans(0.00001), 2);
    ASSERT_EQ(c->Count(), 1);
    ExpectNear3(c->GetFirstSpan()->StartPoint3D(), {0, 0, 0});
    ExpectNear3(c->GetFirstSpan()->EndPoint3D(), {1 + 1e-6, 0, 0});
    zdContour point;
    point.AppendPoint(1, 2);
    // A lone point has no span to remove, however large the limit is.
    EXPECT_EQ(point.RemoveShortSpans(1.0), 0);
}

TEST(zdContourCleanup, TrimSpanStartAtCircle) {
    zdContour c(-1, 0.001);
    const gePoint3 origin(0, 0, 0);
    std::unique_ptr<zdSpan> piece;
    // A line leaving the unit circle keeps its part outside.
    const zdLineSpan leaving({0.5, 0, 0}, {3, 0, 0}, zdSpanType::TempLine1);
    // The result tells whether the start of the span lies within the circle. The piece is what
    // remains outside, and it is null when nothing worth keeping does.
    ASSERT_TRUE(c.TrimSpanStartAtCircle(&leaving, origin, 1.0, piece));
    ASSERT_NE(piece, nullptr);
    ExpectNear3(piece->StartPoint3D(), {1, 0, 0});
    EXPECT_EQ(piece->Type(), zdSpanType::TempLine1);
    // Inside, outside, and leaving just before its end.
    const zdLineSpan inside({0.5, 0, 0}, {0.8, 0, 0});
    // The piece still holds the line from the call before, so this also shows that it is reset and
    // not just left unset.
    EXPECT_TRUE(c.TrimSpanStartAtCircle(&inside, origin, 1.0, piece));
    EXPECT_EQ(piece, nullptr);
    const zdLineSpan outside({2, 0, 0}, {3, 0, 0});
    EXPECT_FALSE(c.TrimSpanStartAtCircle(&outside, origin, 1.0, piece));
    const zdLineSpan nearlyInside({0.5, 0, 0}, {1.000001, 0, 0});
    // Only 1e-6 of this line lies outside the circle. It is dropped as a whole, so no sliver of a
    // span is left behind.
    EXPECT_TRUE(c.TrimSpanStartAtCircle(&nearlyInside, origin, 1.0, piece));
    EXPECT_EQ(piece, nullptr);
    // An arc keeps its centre and direction.
    const zdArcSpan arc({0, 0, 0}, {4, 0, 0}, 1.0);
    // The arc has radius 2 about (2, 0) and runs through the lower half. Taking one circle
    // equation from the other gives 4x = 1, so it leaves the unit circle at x = 0.25 with y
    // negative.
    ASSERT_TRUE(c.TrimSpanStartAtCircle(&arc, origin, 1.0, piece));
    const auto* cut = dynamic_cast<const zdArcSpan*>(piece.get());
    ASSERT_NE(cut, nullptr);
    ExpectNear3(cut->StartPoint3D(), {0.25, -std::sqrt(1.0 - 0.0625), 0});
    gePoint3 centre;
    EXPECT_NEAR(cut->RadiusAndCentre(&centre), 2.0, 1e-9);
    ExpectNear3(centre, {2, 0, 0});
    EXPECT_GT(cut->Bulge(), 0.0);
}

TEST(zdContourCleanup, TrimSpanEndAtCircle) {
    zdContour c(-1, 0.001);
    std::unique_ptr<zdSpan> piece;
    const zdLineSpan entering({-3, 0, 0}, {0, 0, 0}, kIn);
    // This mirrors the trim at the start: here the end of the span lies in the circle, and the
    // part before the crossing at (-1, 0) is kept with its own start.
    ASSERT_TRUE(c.TrimSpanEndAtCircle(&entering, {0, 0, 0}, 1.0, piece));
    ASSERT_NE(piece, nullptr);
    ExpectNear3(piece->StartPoint3D(), {-3, 0, 0});
    ExpectNear3(piece->EndPoint3D(), {-1, 0, 0});
    EXPECT_FALSE(c.TrimSpanEndAtCircle(&entering, {5, 0, 0}, 1.0, piece));
}

TEST(zdContourCleanup, ExtendTempLine2SpansRunsAShortMarkerOutToTheCircle) {
    zdContour c(-1, 0.001);
    Append(c, Line({0, 0, 0}, {0.5, 0, 0}, kOut));
    Append(c, Line({0.5, 0, 0}, {0.8, 0, 0}));
    Append(c, Line({0.8, 0, 0}, {3, 0, 0}));
    // The circle of radius 1 is drawn about the start of the marker. The line from 0.5 to 0.8 lies
    // inside it and is swallowed, and the next one is cut to start at 1. The result counts markers
    // extended, not spans removed.
    EXPECT_EQ(c.ExtendTempLine2Spans(1.0), 1);
    ASSERT_EQ(c.Count(), 2);
    ExpectNear3(c.GetFirstSpan()->EndPoint3D(), {1, 0, 0});
    EXPECT_EQ(c.GetFirstSpan()->Type(), kOut);
    ExpectNear3(c.GetLastSpan()->StartPoint3D(), {1, 0, 0});
    ExpectChainedWithin(c);
}

TEST(zdContourCleanup, ExtendTempLine3SpansRunsAShortMarkerBackToTheCircle) {
    zdContour c(-1, 0.001);
    Append(c, Line({-3, 0, 0}, {-0.5, 0, 0}));
    Append(c, Line({-0.5, 0, 0}, {0, 0, 0}, kIn));
    // Here the circle is about the end of the marker, (0, 0), so the marker grows backwards from
    // 0.5 to 1 and the line before it is cut short at -1.
    EXPECT_EQ(c.ExtendTempLine3Spans(1.0), 1);
    ASSERT_EQ(c.Count(), 2);
    ExpectNear3(c.GetFirstSpan()->EndPoint3D(), {-1, 0, 0});
    ExpectNear3(c.GetLastSpan()->StartPoint3D(), {-1, 0, 0});
    EXPECT_EQ(c.GetLastSpan()->Type(), kIn);
    // A marker as long as the radius is left alone.
    zdContour longMarker(-1, 0.001);
    Append(longMarker, Line({-3, 0, 0}, {-1, 0, 0}));
    Append(longMarker, Line({-1, 0, 0}, {0, 0, 0}, kIn));
    EXPECT_EQ(longMarker.ExtendTempLine3Spans(1.0), 0);
    ExpectNear3(longMarker.GetLastSpan()->StartPoint3D(), {-1, 0, 0});
}

TEST(zdContourCleanup, LiftZeroHeightSpansRaisesTheFlatStretch) {
    auto c = Polyline({{0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 1}});
    PrimeCaches(*c);
    // The two flat spans go up to 2, and an upright span is added at x = 1 and at x = 3 to join
    // them to the slopes, whose own ends stay at 0. That makes 4 + 2 spans.
    EXPECT_TRUE(c->LiftZeroHeightSpans(2.0));
    ExpectCachesCleared(*c);
    ASSERT_EQ(c->Count(), 6);
    const gePoint3 expected[] = {{0, 0, 1}, {1, 0, 0}, {1, 0, 2}, {2, 0, 2}, {3, 0, 2}, {3, 0, 0}, {4, 0, 1}};
    int i = 0;
    c->ForEachSpan([&](const zdSpan& s) {
        ExpectNear3(s.StartPoint3D(), expected[i]);
        ExpectNear3(s.EndPoint3D(), expected[i + 1]);
        ++i;
    });
    // Lifting by 0 would change nothing, so it is refused.
    EXPECT_FALSE(c->LiftZeroHeightSpans(0.0));
    zdContour empty;
    EXPECT_FALSE(empty.LiftZeroHeightSpans(1.0));
}

TEST(zdContourCleanup, LiftZeroHeightSpansEmptiesAClosedContourLyingAtZero) {
    auto c = Square(0, 0, 5, 0.0);
    // A closed contour lying wholly at zero has no slope to climb from. It is emptied, and that
    // still counts as a change.
    EXPECT_TRUE(c->LiftZeroHeightSpans(1.0));
    EXPECT_TRUE(c->IsEmpty());
}

TEST(zdContourCleanup, DeleteZeroHeightLoops) {
    auto flat = Square(0, 0, 5, 0.0);
    EXPECT_TRUE(flat->DeleteZeroHeightLoops());
    EXPECT_TRUE(flat->IsEmpty());

    auto c = Polyline({{0, 0, -1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 1}, {0, 0, -1}});
    ASSERT_TRUE(c->IsClosed());
    PrimeCaches(*c);
    // The two spans from (1, 0) out to (1, 1) and back lie at zero and return to their start, so
    // they form a loop. Without them the slopes meet at (1, 0), and 3 of the 5 spans remain.
    EXPECT_TRUE(c->DeleteZeroHeightLoops());
    ExpectCachesCleared(*c);
    EXPECT_EQ(c->Count(), 3);
    ExpectChainedWithin(*c);

    auto open = Polyline({{0, 0, 0}, {1, 0, 0}});
    // This line is at zero as well, but it does not come back to its start, so it is no loop and
    // stays.
    EXPECT_FALSE(open->DeleteZeroHeightLoops());
    EXPECT_EQ(open->Count(), 1);
}

TEST(zdContourCleanup, IsNegligible) {
    struct Case {
        const char* name;
        std::vector<zdSpanType> kinds;
        bool negligible;
    };
    // Four spans are negligible when at most one of them is not a marker. Three markers alone are
    // not, so the number of spans matters as well as their kinds.
    const Case cases[] = {
        {"one line and three markers", {zdSpanType::NormalLine, kIn, kOut, zdSpanType::LeadInLine}, true},
        {"four markers", {kIn, kOut, kIn, kOut}, true},
        {"square", std::vector<zdSpanType>(4, zdSpanType::NormalLine), false},
        {"two lines and two markers", {zdSpanType::NormalLine, zdSpanType::NormalLine, kIn, kOut}, false},
        {"three markers", {kIn, kOut, kIn}, false},
    };
    for (const Case& k : cases) {
        zdContour c(-1, 0.001);
        double x = 0.0;
        for (zdSpanType kind : k.kinds) {
            Append(c, Line({x, 0, 0}, {x + 1, 0, 0}, kind));
            x += 1.0;
        }
        EXPECT_EQ(c.IsNegligible(), k.negligible) << k.name;
    }
    zdContour shortOne(-1, 0.01);
    Append(shortOne, Line({0, 0, 0}, {0.005, 0, 0}));
    // For a single line the contour's tolerance of 0.01 decides: 0.005 is negligible and 0.02 is
    // not.
    EXPECT_TRUE(shortOne.IsNegligible());
    zdContour longOne(-1, 0.01);
    Append(longOne, Line({0, 0, 0}, {0.02, 0, 0}));
    EXPECT_FALSE(longOne.IsNegligible());
    zdContour arcs(-1, 0.001);
    Append(arcs, Arc({0, 0, 0}, {1, 0, 0}, 0.5));
    Append(arcs, Line({1, 0, 0}, {2, 0, 0}, kIn));
    Append(arcs, Arc({2, 0, 0}, {3, 0, 0}, 0.5));
    Append(arcs, Line({3, 0, 0}, {4, 0, 0}, kOut));
    EXPECT_FALSE(arcs.IsNegligible());
}

TEST(zdContourCleanup, IsSpanAtZeroHeight) {
    const zdLineSpan flat({0, 0, 1e-14}, {1, 0, -1e-14});
    const zdLineSpan rising({0, 0, 0}, {1, 0, 1e-12});
    // Both ends have to lie within the limit, on either side of zero. The second line fails by its
    // far end alone.
    EXPECT_TRUE(zdContour::IsSpanAtZeroHeight(&flat, 1e-13));
    EXPECT_FALSE(zdContour::IsSpanAtZeroHeight(&rising, 1e-13));
    EXPECT_FALSE(zdContour::IsSpanAtZeroHeight(nullptr, 1e-13));
}

// One row for each edit: build a contour, fill its caches, make the edit, then check that both
// caches are dropped and the measures are right again.
TEST(zdContourCleanup, EveryEditClearsTheCachedMeasures) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<zdContour>()> make;
        std::function<void(zdContour&)> edit;
    };
    auto twoCorners = [] {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        Append(*c, CornerArc({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, true));
        Append(*c, Line({-1, 0, 0}, {-1, 1.2, 0}));
        Append(*c, CornerArc({-1, 1.2, 0}, {1, 1.2, 0}, {0, 1.2, 0}, true));
        Append(*c, Line({1, 1.2, 0}, {1, 0, 0}));
        return c;
    };
    auto halfDisc = [] {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        Append(*c, Arc({1, 0, 0}, {-1, 0, 0}, 1.0));
        Append(*c, Line({-1, 0, 0}, {1, 0, 0}));
        return c;
    };
    // Turns an index into the position that the edits below take. Inside each edit it is called on
    // the contour as it stands then.
    auto head = [](zdContour& c, int i) { return c.Find(c.GetSpanByIndex(i)); };
    const Case cases[] = {
        {"ExtendTempLine2Spans",
         [] {
             // The spans all lie along the x axis, so the area is 0 before and after. A stale
             // value would go unseen here, and only the check of the cache flag can catch it.
             auto c = std::make_unique<zdContour>(-1, 0.001);
             Append(*c, Line({0, 0, 0}, {0.5, 0, 0}, kOut));
             Append(*c, Line({0.5, 0, 0}, {3, 0, 0}));
             Append(*c, Line({3, 0, 0}, {0, 0, 0}));
             return c;
         },
         [](zdContour& c) { c.ExtendTempLine2Spans(1.0); }},
        {"ExtendTempLine3Spans",
         [] {
             auto c = std::make_unique<zdContour>(-1, 0.001);
             Append(*c, Line({-3, 0, 0}, {-0.5, 0, 0}));
             Append(*c, Line({-0.5, 0, 0}, {0, 0, 0}, kIn));
             Append(*c, Line({0, 0, 0}, {-3, 0, 0}));
             return c;
         },
         [](zdContour& c) { c.ExtendTempLine3Spans(1.0); }},
        {"CutTempLinePair", OffsetWithExcursion,
         [&](zdContour& c) {
             // The edit takes each span together with its own position, and the two must belong to
             // each other.
             c.CutTempLinePair(c.GetSpanByIndex(0), head(c, 0), c.GetSpanByIndex(1), head(c, 1), true);
         }},
        {"FilletTempLinePair", OffsetWithExcursion,
         [&](zdContour& c) {
             c.FilletTempLinePair(c.GetSpanByIndex(0), head(c, 0), c.GetSpanByIndex(1), head(c, 1), true);
         }},
        {"ResolveOverlappingCornerArcs", twoCorners, [](zdContour& c) { c.ResolveOverlappingCornerArcs(); }},
        {"SplitCornerArcs", twoCorners, [](zdContour& c) { c.SplitCornerArcs(); }},
        {"CutArcBetweenPoints", halfDisc,
         [&](zdContour& c) {
             c.CutArcBetweenPoints(static_cast<const zdArcSpan*>(c.GetFirstSpan()), head(c, 0), {0, 0, 0},
                                   {0.5, std::sqrt(0.75), 0}, {-0.5, std::sqrt(0.75), 0});
         }},
        {"ReplaceSpanByLines", halfDisc, [&](zdContour& c) { c.ReplaceSpanByLines(head(c, 0), 0.01); }},
        {"AppendSpanAsLines", halfDisc,
         [](zdContour& c) {
             // The arc starts at (1, 0), where the half disc ends, so the lines appended go on
             // from the last point.
             const zdArcSpan arc({1, 0, 0}, {3, 0, 0}, 0.5);
             c.AppendSpanAsLines(&arc, 0.01);
         }},
        {"CollapseRun",
         [] {
             return Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}});
         },
         [&](zdContour& c) { c.CollapseRun(head(c, 0), head(c, 2)); }},
    };
    for (const Case& k : cases) {
        auto c = k.make();
        PrimeCaches(*c);
        // Without a cached area to begin with, the check after the edit would pass for nothing.
        ASSERT_TRUE(c->IsAreaCached()) << k.name;
        k.edit(*c);
        // The flags are read before the measures below, since asking for a measure could fill its
        // cache again.
        EXPECT_FALSE(c->IsAreaCached()) << k.name;
        EXPECT_FALSE(c->GetSnapPointCache().IsValid()) << k.name;
        // The measures now agree with those of a fresh copy of the edited spans.
        const auto fresh = c->CreateCopyClampedToZ(-1e300, 0.0);
        EXPECT_EQ(c->GetSignedArea(), fresh->GetSignedArea()) << k.name;
        EXPECT_EQ(c->BoundingBox2D(), fresh->BoundingBox2D()) << k.name;
        EXPECT_EQ(c->CentreOfGravity(), fresh->CentreOfGravity()) << k.name;
    }
}

} // namespace zdContourCleanupTest
