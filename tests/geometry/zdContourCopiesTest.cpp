/*
 * Checks the ways a contour is copied or rewritten: as straight lines of limited length, as its
 * first stretch up to a length, thinned within a tolerance, or raised to a lowest height. The
 * cases pin which spans may be merged, divided or turned into lines, and which ones must keep
 * their kind. They also fix what a copy takes over from its source and when null comes back
 * instead of a copy. The in-place edits at the end, which replace curves by lines or merge flat
 * runs, change the contour itself and so must drop its cached measures.
 */
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "zdContourGroupTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdContourCopiesTest {

using namespace grouptest;

namespace {
// Lengths are taken from end to end, so for a curved span this is less than the length along it.
std::vector<double> SpanLengths(const zdContour& c) {
    std::vector<double> lengths;
    c.ForEachSpan([&](const zdSpan& s) { lengths.push_back(s.ChordLength()); });
    return lengths;
}

void ExpectLengths(const zdContour& c, std::initializer_list<double> expected, double tol = 1e-9) {
    const auto lengths = SpanLengths(c);
    ASSERT_EQ(lengths.size(), expected.size());
    size_t i = 0;
    // The index has already moved on when the message is built, hence the i - 1 there.
    for (double e : expected)
        EXPECT_NEAR(lengths[i++], e, tol) << "span " << i - 1;
}

// Every span marked as a Bezier really is one (the toleranced copy once made lines of that kind).
void ExpectBezierKindsAreBeziers(const zdContour& c) {
    c.ForEachSpan([](const zdSpan& s) {
        if (s.IsBezierType()) {
            EXPECT_NE(dynamic_cast<const zdBezierSpan*>(&s), nullptr);
        }
    });
}
} // namespace

TEST(zdContourCopies, PolygonizedCopyDividesLongSegmentsAtHeightZero) {
    auto line = Polyline({{0, 0, 5}, {2.5, 0, 5}});
    line->SetTag(7);
    // 2.5 with a limit of 1 needs three parts of 2.5 / 3 each, equal ones rather than two of 1 and
    // a rest. The copy lies at height 0 whatever the source has, and it does not take over the tag
    // 7.
    const auto copy = line->CreatePolygonizedCopy(0.0, 1.0);
    ASSERT_NE(copy, nullptr);
    ExpectLengths(*copy, {2.5 / 3, 2.5 / 3, 2.5 / 3});
    EXPECT_EQ(copy->Tag(), -1);
    EXPECT_EQ(copy->Tolerance(), line->Tolerance());
    copy->ForEachSpan([](const zdSpan& s) {
        EXPECT_EQ(s.Type(), zdSpanType::NormalLine);
        EXPECT_EQ(s.StartPoint3D().z, 0.0);
        EXPECT_EQ(s.EndPoint3D().z, 0.0);
    });
    // A limit of 0 means no limit, so the line stays whole.
    const auto undivided = line->CreatePolygonizedCopy(0.0, 0.0);
    ASSERT_NE(undivided, nullptr);
    EXPECT_EQ(undivided->Count(), 1);
}

TEST(zdContourCopies, PolygonizedCopyFacetsArcsAndRefusesWhatItCannotBuild) {
    const auto circle = zdContour::CreateCircle(0, 0, 10, 0.01, 0);
    const auto copy = circle->CreatePolygonizedCopy(0.01, 0.0);
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(copy->Count(), 20);
    EXPECT_TRUE(copy->IsClosed());
    // The area of the circle is itself measured on facets, so the copy can agree with it to 1e-9.
    // Against the true area of the disc the difference would be far larger.
    EXPECT_NEAR(copy->GetSignedArea(), circle->GetSignedArea(), 1e-9);

    zdContour point;
    point.AppendPoint(1, 1);
    // A lone point has no spans to copy, so the answer is null and not an empty contour.
    EXPECT_EQ(point.CreatePolygonizedCopy(0.1, 1.0), nullptr);
    // Billions of lines are refused rather than attempted.
    EXPECT_EQ(Polyline({{0, 0, 0}, {1000, 0, 0}})->CreatePolygonizedCopy(0.1, 1e-9), nullptr);
}

TEST(zdContourCopies, LeadingCopyOfASquare) {
    const auto square = Square(0, 0, 10);
    struct Case {
        double length;
        bool wrap;
        std::vector<double> sides;
    };
    // The sides add up to 40. With wrapping, 45 goes on for 5 along the first side again; without
    // it the copy ends after one lap. The excess in 40.0005 is below the tolerance of 0.001 and
    // must not add a sliver as a fifth span. 10 ends exactly at a corner and must not start an
    // empty second one.
    const Case cases[] = {
        {25.0, true, {10, 10, 5}},
        {40.0005, true, {10, 10, 10, 10}},
        {45.0, true, {10, 10, 10, 10, 5}},
        {45.0, false, {10, 10, 10, 10}},
        {10.0, false, {10}},
    };
    for (const Case& k : cases) {
        const auto copy = square->CreateLeadingCopy(k.length, 0.001, {.wrap = k.wrap});
        ASSERT_NE(copy, nullptr) << k.length;
        const auto lengths = SpanLengths(*copy);
        ASSERT_EQ(lengths.size(), k.sides.size()) << k.length;
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(lengths[i], k.sides[i], 1e-9) << k.length;
        ExpectChainedWithin(*copy);
    }
    EXPECT_EQ(square->CreateLeadingCopy(0.0, 0.001, {.wrap = true}), nullptr);
    zdContour point;
    point.AppendPoint(0, 0);
    EXPECT_EQ(point.CreateLeadingCopy(5.0, 0.001, {.wrap = true}), nullptr);
}

TEST(zdContourCopies, LeadingCopyWrapsAZeroLengthLoopOnlyOnce) {
    zdContour c(-1, 0.001);
    Append(c, Line({1, 1, 0}, {1, 1, 0}));
    Append(c, Line({1, 1, 0}, {1, 1, 0}));
    ASSERT_TRUE(c.IsClosed());
    // The loop is closed but has no length, so going round never brings the copy nearer to 5. It
    // has to stop after one lap, with the 2 spans copied once.
    const auto copy = c.CreateLeadingCopy(5.0, 0.001, {.wrap = true});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Count(), 2);
}

TEST(zdContourCopies, LeadingCopyTurnsCurvesIntoLinesAtTheirHeight) {
    zdContour c(-1, 0.001);
    Append(c, Line({-5, 0, -3}, {0, 0, -3}));
    Append(c, Arc({0, 0, -3}, {10, 0, -3}, 1.0));
    Append(c, Line({10, 0, -3}, {15, 0, -3}));
    // With the default options there is no wrapping, so asking for 100 gives the whole contour:
    // two lines of 5 and a half circle of radius 5, which is 5 pi long. The facets make it
    // slightly shorter, hence the margin.
    const auto copy = c.CreateLeadingCopy(100.0, 0.01, {});
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(copy->Count(), 10);
    EXPECT_NEAR(copy->Length(), 10.0 + 5.0 * M_PI, 0.05);
    copy->ForEachSpan([](const zdSpan& s) {
        EXPECT_TRUE(s.IsLineType());
        EXPECT_EQ(s.StartPoint3D().z, -3.0);
        EXPECT_EQ(s.EndPoint3D().z, -3.0);
    });
    ExpectChainedWithin(*copy);
}

TEST(zdContourCopies, LeadingCopyKeepsArcsAsArcsWhenAsked) {
    zdContour c(-1, 0.001);
    Append(c, Line({-5, 0, -3}, {0, 0, -3}));
    Append(c, Arc({0, 0, -3}, {10, 0, -3}, 1.0));
    Append(c, Line({10, 0, -3}, {15, 0, -3}));
    // Whole: the arc itself; ending inside it: its first part, still an arc on the same circle.
    for (const double length : {100.0, 5.0 + 2.5 * M_PI}) {
        const auto copy = c.CreateLeadingCopy(length, 0.001, {.keepArcs = true});
        ASSERT_NE(copy, nullptr);
        ASSERT_GE(copy->Count(), 2);
        int arcs = 0;
        copy->ForEachSpan([&](const zdSpan& s) {
            if (!s.IsArcType())
                return;
            ++arcs;
            // The arc is centred on (5, 0) with radius 5. A part with the wrong bulge or end would
            // leave this circle or miss the length checked below.
            EXPECT_NEAR(std::hypot(s.EndPoint3D().x - 5.0, s.EndPoint3D().y), 5.0, 1e-9) << length;
        });
        EXPECT_EQ(arcs, 1) << length;
        EXPECT_NEAR(copy->Length(), std::min(length, 10.0 + 5.0 * M_PI), 0.01) << length;
        ExpectChainedWithin(*copy);
    }
}

TEST(zdContourCopies, LeadingCopyEndsAtTheLengthAlongAnArc) {
    // An arc's parameter does not run evenly with its length: a quarter of the length of a half
    // circle ends at 45 degrees, not at the arc's parameter 0.25.
    zdContour c(-1, 0.0001);
    Append(c, Arc({1, 0, 0}, {-1, 0, 0}, 1.0));
    Append(c, Line({-1, 0, 0}, {1, 0, 0}));
    // The half circle is pi long, so pi / 4 is a quarter of it and ends at 45 degrees.
    const auto copy = c.CreateLeadingCopy(M_PI / 4.0, 0.0001, {});
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->Length(), M_PI / 4.0, 1e-4);
    ExpectNear3(copy->EndPoint3D(), {std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-4);
}

TEST(zdContourCopies, AppendSpanAsLines) {
    zdContour c(-1, 0.001);
    EXPECT_FALSE(c.AppendSpanAsLines(nullptr, 0.01));
    const zdArcSpan arc({0, 0, 0}, {2, 0, 0}, 1.0);
    ASSERT_TRUE(c.AppendSpanAsLines(&arc, 0.01));
    EXPECT_GT(c.Count(), 4);
    // The contour began empty, so this makes sure that it has not been left marked as a lone
    // point.
    EXPECT_FALSE(c.IsSinglePoint());
    c.ForEachSpan([](const zdSpan& s) { EXPECT_EQ(s.Type(), zdSpanType::NormalLine); });
    ExpectNear3(c.StartPoint3D(), {0, 0, 0});
    ExpectNear3(c.EndPoint3D(), {2, 0, 0});
    const zdLineSpan tab({2, 0, 0}, {3, 0, 0}, zdSpanType::TabLine);
    // A span that is already a line keeps its own kind, here a tab, while the facets of an arc
    // become normal lines.
    ASSERT_TRUE(c.AppendSpanAsLines(&tab, 0.01));
    EXPECT_EQ(c.GetLastSpan()->Type(), zdSpanType::TabLine);
}

TEST(zdContourCopies, TolerancedCopyMergesStraightStretchesAndKeepsArcs) {
    zdContour c(3, 0.001);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(c.AddLine(gePoint3(i, 0, 0), gePoint3(i + 1, 0, 0), zdSpanType::NormalLine));
    ASSERT_TRUE(c.ArcTo(gePoint3(12, 0, 0), 0.5));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(c.LineTo(gePoint3(12, i + 1, 0)));
    GUID id;
    id.Data1 = 42;
    c.SetUuid(id);
    c.SetCanJoinToParent(true);
    // The ten unit lines become one of 10 and the five upright ones one of 5, with the arc between
    // them untouched. The 0.01 governs the merging only: the copy keeps the contour's own
    // tolerance of 0.001, and with it the tag, the id and the join flag.
    const auto copy = c.CreateTolerancedCopy(0.01);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Count(), 3);
    EXPECT_EQ(copy->GetSpanByIndex(0)->Type(), zdSpanType::NormalLine);
    EXPECT_NEAR(copy->GetSpanByIndex(0)->ChordLength(), 10.0, 1e-12);
    const auto* arc = dynamic_cast<const zdArcSpan*>(copy->GetSpanByIndex(1));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Bulge(), 0.5);
    EXPECT_NEAR(copy->GetSpanByIndex(2)->ChordLength(), 5.0, 1e-12);
    EXPECT_EQ(copy->Tolerance(), 0.001);
    EXPECT_EQ(copy->Tag(), 3);
    EXPECT_EQ(copy->GetUuid(), id);
    EXPECT_TRUE(copy->CanJoinToParent());
}

TEST(zdContourCopies, TolerancedCopyKeepsCornersAndDeviations) {
    // A corner of 90 degrees and a kink of 0.1 beyond the tolerance stay.
    auto c = Polyline({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {7, 5.1, 0}, {10, 5, 0}});
    const auto copy = c->CreateTolerancedCopy(0.01);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Count(), 4);
    // The point (7, 5.1) lies 0.1 off the chord from (5, 5) to (10, 5), so at 0.5 these two lines
    // merge. The right angles at (5, 0) and (5, 5) remain.
    const auto loose = c->CreateTolerancedCopy(0.5);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Count(), 3);
}

TEST(zdContourCopies, TolerancedCopyRefusals) {
    auto c = Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // A tolerance of 0 is refused, and so is an empty contour below; both give null.
    EXPECT_EQ(c->CreateTolerancedCopy(0.0), nullptr);
    zdContour empty;
    EXPECT_EQ(empty.CreateTolerancedCopy(0.1), nullptr);
    zdContour single(-1, 0.001);
    Append(single, std::make_unique<zdBezierSpan>(gePoint3(0, 0, 0), gePoint3(3, 0, 0), gePoint2(1, 2),
                                                  gePoint2(2, 2)));
    // A single span has no neighbour to merge with, so it is copied as it is, even when it is a
    // curve.
    const auto clone = single.CreateTolerancedCopy(0.1);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(dynamic_cast<const zdBezierSpan*>(clone->GetFirstSpan()), nullptr);
}

TEST(zdContourCopies, TolerancedCopyNeverMarksALineAsABezier) {
    // A lone curved Bezier between arcs stays a curve; a straight one becomes a plain line.
    zdContour c(-1, 0.001);
    Append(c, Arc({-2, 0, 0}, {0, 0, 0}, 0.5));
    Append(c, std::make_unique<zdBezierSpan>(gePoint3(0, 0, 0), gePoint3(3, 0, 0), gePoint2(1, 2),
                                             gePoint2(2, 2)));
    Append(c, Arc({3, 0, 0}, {5, 0, 0}, 0.5));
    Append(c, std::make_unique<zdBezierSpan>(gePoint3(5, 0, 0), gePoint3(8, 0, 0), gePoint2(6, 0),
                                             gePoint2(7, 0)));
    Append(c, Arc({8, 0, 0}, {10, 0, 0}, 0.5));
    // The first curve rises 1.5 above its chord, three quarters of its control height of 2, far
    // beyond 0.01. The second has its control points on the chord itself. The arcs in between keep
    // either one from joining a longer run.
    const auto copy = c.CreateTolerancedCopy(0.01);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Count(), 5);
    ExpectBezierKindsAreBeziers(*copy);
    const auto* curve = dynamic_cast<const zdBezierSpan*>(copy->GetSpanByIndex(1));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Control1(), gePoint2(1, 2));
    EXPECT_EQ(copy->GetSpanByIndex(3)->Type(), zdSpanType::NormalLine);
    EXPECT_NE(dynamic_cast<const zdLineSpan*>(copy->GetSpanByIndex(3)), nullptr);
}

TEST(zdContourCopies, TolerancedCopyOfATinyLoopIsAPoint) {
    zdContour c(-1, 0.001);
    Append(c, Line({0, 0, 0}, {1e-5, 0, 0}));
    Append(c, Line({1e-5, 0, 0}, {0, 1e-5, 0}));
    Append(c, Line({0, 1e-5, 0}, {0, 0, 0}));
    // The whole loop is far smaller than the tolerance, so no line survives the merging. The
    // result is a contour of one point, which callers have to expect besides null.
    const auto copy = c.CreateTolerancedCopy(1.0);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSinglePoint());
}

TEST(zdContourCopies, IsMergeableRun) {
    auto c = Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0.001, 0}, {2, 1, 0}});
    const zdSpanPosition first = c->GetHeadPosition();
    const zdSpanPosition second = c->NextPosition(first);
    const zdSpanPosition third = c->NextPosition(second);
    // The last argument is the square of a distance. The joint at (1, 0) lies about 0.0005 off the
    // chord, whose square 2.5e-7 is below 1e-4 here but above the 1e-8 in the next check.
    EXPECT_TRUE(c->IsMergeableRun(first, second, 0.01 * 0.01));
    EXPECT_FALSE(c->IsMergeableRun(first, second, 1e-4 * 1e-4)); // the joint lies off the chord
    EXPECT_FALSE(c->IsMergeableRun(first, third, 1.0));          // turns by 90 degrees
    // A run needs a last span that comes after its first one, so a null position or a reversed
    // order is refused and not searched for without end.
    EXPECT_FALSE(c->IsMergeableRun(first, zdSpanPosition(), 1.0));
    EXPECT_FALSE(c->IsMergeableRun(second, first, 1.0)); // not after the first
}

TEST(zdContourCopies, SmashReplacesBeziersAndOptionallyArcs) {
    auto make = [] {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        Append(*c, Arc({0, 0, 2}, {2, 0, 2}, 1.0));
        Append(*c, std::make_unique<zdBezierSpan>(gePoint3(2, 0, 2), gePoint3(5, 0, 2), gePoint2(3, 2),
                                                  gePoint2(4, 2)));
        Append(*c, Line({5, 0, 2}, {6, 0, 2}, zdSpanType::TabLine));
        return c;
    };
    auto keep = make();
    PrimeCaches(*keep);
    // With true the arc stays and only the Bezier is divided; the tab line keeps its kind in its
    // place at the end.
    ASSERT_TRUE(keep->Smash(0.01, true));
    ExpectCachesCleared(*keep);
    EXPECT_EQ(keep->GetFirstSpan()->Type(), zdSpanType::Arc);
    EXPECT_EQ(keep->GetLastSpan()->Type(), zdSpanType::TabLine);
    EXPECT_FALSE(keep->ContainsBeziers());
    EXPECT_GT(keep->Count(), 4);
    ExpectChainedWithin(*keep);

    auto all = make();
    // A tolerance of 0 is accepted here, and the curves still become a finite number of lines at
    // their height of 2.
    ASSERT_TRUE(all->Smash(0.0, false));
    EXPECT_FALSE(all->ContainsArcs());
    EXPECT_FALSE(all->ContainsBeziers());
    all->ForEachSpan([](const zdSpan& s) { EXPECT_EQ(s.StartPoint3D().z, 2.0); });
    ExpectChainedWithin(*all);
}

TEST(zdContourCopies, ReplaceSpanByLines) {
    zdContour c(-1, 0.001);
    Append(c, Line({0, 0, 0}, {1, 0, 0}));
    Append(c, Arc({1, 0, 0}, {3, 0, 0}, 1.0));
    // The first span is a line already, so there is nothing to replace and the answer is still
    // true.
    EXPECT_TRUE(c.ReplaceSpanByLines(c.GetHeadPosition(), 0.01));
    EXPECT_EQ(c.Count(), 2);
    const zdSpanPosition arc = c.NextPosition(c.GetHeadPosition());
    // An arc cannot be divided at a tolerance of 0. The refusal leaves it in place, so the same
    // position serves for the next try.
    EXPECT_FALSE(c.ReplaceSpanByLines(arc, 0.0));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_TRUE(c.ReplaceSpanByLines(arc, 0.01));
    EXPECT_GT(c.Count(), 4);
    EXPECT_FALSE(c.ContainsArcs());
    EXPECT_FALSE(c.ReplaceSpanByLines(zdSpanPosition(), 0.01));
    ExpectChainedWithin(c);
}

TEST(zdContourCopies, ClampedCopyRaisesTheDipAndMergesItsFlatRun) {
    auto c = Polyline({{0, 0, 0}, {1, 0, -8}, {2, 0, -8}, {3, 0, -8}, {4, 0, 0}});
    c->SetTag(4);
    // Points below -5 are raised to -5 and the ones above stay. The first slope is not cut where
    // it crosses the limit: it still ends at x = 1, now at height -5. The two flat spans that
    // result are merged into one from x = 1 to x = 3.
    const auto merged = c->CreateCopyClampedToZ(-5.0, 0.01);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Tag(), 4);
    ASSERT_EQ(merged->Count(), 3);
    ExpectNear3(merged->GetSpanByIndex(1)->StartPoint3D(), {1, 0, -5});
    ExpectNear3(merged->GetSpanByIndex(1)->EndPoint3D(), {3, 0, -5});
    ExpectChainedWithin(*merged);

    // With a tolerance of 0 the heights are still raised, but the flat run stays in its two parts.
    const auto kept = c->CreateCopyClampedToZ(-5.0, 0.0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Count(), 4);
    double lo = 0.0, hi = 0.0;
    ASSERT_TRUE(kept->GetZRange(lo, hi));
    EXPECT_EQ(lo, -5.0);

    // Nothing lies below -10. The spans at -8 are flat too, but they are not at the limit, so they
    // are not merged.
    const auto untouched = c->CreateCopyClampedToZ(-10.0, 0.01);
    EXPECT_EQ(untouched->Count(), 4);
}

TEST(zdContourCopies, FlatRunsWithACurveAreMergedOnlyWhenTheCurveIsFlat) {
    zdContour c(-1, 0.001);
    Append(c, Line({0, 0, 0}, {1, 0, -5}));
    Append(c, Line({1, 0, -5}, {2, 0, -5}));
    Append(c, Arc({2, 0, -5}, {3, 0, -5}, 1.0));
    Append(c, Line({3, 0, -5}, {4, 0, 0}));
    // The half circle over a chord of 1 rises 0.5, far more than 0.01, so the line and the arc
    // stay apart. True is returned even though nothing was merged.
    EXPECT_TRUE(c.SimplifyFlatRuns(-5.0, 0.01));
    EXPECT_EQ(c.Count(), 4);

    zdContour flat(-1, 0.001);
    Append(flat, Line({0, 0, 0}, {1, 0, -5}));
    Append(flat, Arc({1, 0, -5}, {2, 0, -5}, 0.001));
    Append(flat, Line({2, 0, -5}, {3, 0, -5}));
    Append(flat, Line({3, 0, -5}, {4, 0, 0}));
    PrimeCaches(flat);
    // Here the rise is half the chord times the bulge, 0.0005, so the arc counts as straight and
    // merges with the line after it into one line from x = 1 to x = 3.
    EXPECT_TRUE(flat.SimplifyFlatRuns(-5.0, 0.01));
    ExpectCachesCleared(flat);
    ASSERT_EQ(flat.Count(), 3);
    EXPECT_EQ(flat.GetSpanByIndex(1)->Type(), zdSpanType::NormalLine);
    ExpectNear3(flat.GetSpanByIndex(1)->EndPoint3D(), {3, 0, -5});
}

TEST(zdContourCopies, FlatRunAtTheEndIsLeft) {
    auto c = Polyline({{0, 0, 0}, {1, 0, -5}, {2, 0, -5}, {3, 0, -5}});
    // This run lies at the limit and is straight, yet no span follows to close it off, so its two
    // spans are left as they are.
    EXPECT_TRUE(c->SimplifyFlatRuns(-5.0, 0.01));
    EXPECT_EQ(c->Count(), 3);
}

} // namespace zdContourCopiesTest
