/*
 * Checks that outlines made of straight facets get their arcs and Bezier curves back from an index
 * of the source spans' ends. A typical test builds a source group, turns it into lines with
 * AsLines or a union through Weld, indexes the source and passes the lines to RestoreSpans, which
 * returns a new contour or null. Facetting, welding and restoring use the same tolerance, so the
 * line ends can be matched with the source's facet points. The results are judged by span counts,
 * bulges and distances from the known circle.
 */
#include "geometry/zdSpanEndIndex.h"
#include "RegionTestSupport.h"
#include "geometry/gePointFunctions.h"
#include "geometry/gpcHeap.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContourBoolean.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zdSpanEndIndexTest {

namespace {
// Shared by the sources, the facetting, the weld and the restore. The cut test also measures its
// allowed error in multiples of it.
constexpr double kTol = 0.01;

// The contour's facets at tol as a closed contour of lines (what a Boolean hands back).
std::unique_ptr<zdContour> AsLines(const zdContour& c, double tol) {
    std::vector<gePoint2> points;
    const int n = c.GetPolygon(points, tol);
    auto lines = std::make_unique<zdContour>(-1, tol);
    // Joins each point to the one before, so n points give n - 1 lines. No line is added from the
    // last point to the first, so the outline closes only if the polygon ends on its start point.
    for (int i = 1; i < n; ++i)
        lines->AddLine(points[size_t(i) - 1], points[size_t(i)]);
    return lines;
}

// The pointers are borrowed from the contour and are valid only while it lives. Testing the type
// first makes the static cast sound and leaves out arcs of other kinds, such as lead-ins.
std::vector<const zdArcSpan*> Arcs(const zdContour& c) {
    std::vector<const zdArcSpan*> arcs;
    c.ForEachSpan([&](const zdSpan& s) {
        if (s.Type() == zdSpanType::Arc)
            arcs.push_back(static_cast<const zdArcSpan*>(&s));
    });
    return arcs;
}

// The source arc of the circle about (cx, cy) of radius r that `arc` lies on, checked by its ends
// and its mid point.
void ExpectOnCircle(const zdArcSpan& arc, double cx, double cy, double r, double tol = 1e-9) {
    // The ends alone would not do: an arc with a wrong bulge can share both ends with the right
    // one, but its mid point is then off the circle.
    for (const gePoint2 p : {arc.StartPoint2D(), arc.EndPoint2D(), arc.ArcMidPoint().XY()})
        EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, tol);
}

std::unique_ptr<zdContourGroup> Weld(const zdContourGroup& a, const zdContourGroup& b) {
    // The arena is not passed on. It lasts for the whole operation and is destroyed before the
    // caller uses the returned group, so that group must not refer to it.
    gpcHeap arena(1000000, 0, 40, 1000);
    return ContourGroupBooleanOp(&a, &b, kZdBooleanUnion, kTol);
}
} // namespace

TEST(zdSpanEndIndex, IndexesEverySpanEndByDistance) {
    auto group = GroupOf({RectContour(0, 0, 10, 5).release(), RectContour(2, 1, 3, 2).release()});
    const zdSpanEndIndex index(group.get());
    // Two rectangles have 8 sides with 2 ends each, which makes 16 entries. A corner is entered
    // once for each side that meets there, so equal keys are normal and the order check below
    // allows them.
    EXPECT_EQ(index.Count(), 16);
    EXPECT_EQ(index.Reference(), gePoint2(20, 10));
    for (size_t i = 1; i < index.Entries().size(); ++i)
        EXPECT_LE(index.Entries()[i - 1].key, index.Entries()[i].key);
    // The key is the squared distance to the reference point: 10 * 10 + 5 * 5 = 125 for this
    // corner. The failing lookups then try a gap at 125.5, a value below all keys and one above
    // the largest, which is 500 for (0, 0).
    const double key = DistBetweenPointsSq(gePoint2(10, 5), gePoint2(20, 10));
    const int i = index.FindEntry(key, 1e-9);
    ASSERT_GE(i, 0);
    EXPECT_EQ(index.Entries()[size_t(i)].key, key);
    EXPECT_EQ(index.FindEntry(key + 0.5, 1e-9), -1);
    EXPECT_EQ(index.FindEntry(-1.0, 1e-9), -1);
    EXPECT_EQ(index.FindEntry(1e9, 1e-9), -1);
}

TEST(zdSpanEndIndex, EmptyIndexOrInputsRestoreNothing) {
    const zdSpanEndIndex none(nullptr);
    EXPECT_TRUE(none.IsEmpty());
    auto square = RectContour(0, 0, 1, 1);
    EXPECT_FALSE(none.RestoreSpans(square.get(), kTol));
    zdContourGroup empty(true);
    EXPECT_TRUE(zdSpanEndIndex(&empty).IsEmpty());
    auto group = GroupOf({RectContour(0, 0, 10, 5).release()});
    const zdSpanEndIndex index(group.get());
    EXPECT_FALSE(index.RestoreSpans(nullptr, kTol));
    zdContour blank(-1, kTol);
    EXPECT_FALSE(index.RestoreSpans(&blank, kTol));
    // The square and the index are both usable here, so the zero tolerance alone makes the call
    // return null.
    EXPECT_FALSE(index.RestoreSpans(square.get(), 0.0));
}

TEST(zdSpanEndIndex, ContourWithoutLinesComesBackUnchanged) {
    auto group = GroupOf({zdContour::CreateCircle(0, 0, 5, kTol, 0).release()});
    const zdSpanEndIndex index(group.get());
    auto copy = index.RestoreSpans(group->GetHead(), kTol);
    ASSERT_TRUE(copy);
    // With nothing to restore the result is still a separate contour owned by the caller, not null
    // and not the given one.
    EXPECT_NE(copy.get(), group->GetHead());
    ASSERT_EQ(copy->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy->GetSpanByIndex(i)->StartPoint3D(),
                  group->GetHead()->GetSpanByIndex(i)->StartPoint3D());
        EXPECT_EQ(copy->GetSpanByIndex(i)->Type(), zdSpanType::Arc);
    }
}

TEST(zdSpanEndIndex, FacettedCircleGetsItsArcsBackInEitherDirection) {
    auto group = GroupOf({zdContour::CreateCircle(1, 2, 5, kTol, 0).release()});
    const zdSpanEndIndex index(group.get());
    for (const bool reverse : {false, true}) {
        auto lines = AsLines(*group->GetHead(), kTol);
        if (reverse)
            lines->Reverse();
        const int before = lines->Count();
        auto restored = index.RestoreSpans(lines.get(), kTol);
        ASSERT_TRUE(restored) << reverse;
        EXPECT_EQ(lines->Count(), before) << "the given contour is not changed";
        EXPECT_EQ(restored->Count(), 4) << reverse;
        ASSERT_EQ(Arcs(*restored).size(), 4u) << reverse;
        for (const zdArcSpan* arc : Arcs(*restored)) {
            // A quarter circle has the bulge tan(22.5 degrees), about 0.4142. The narrow tolerance
            // asks for the source's own curve and leaves no room for one estimated from the
            // facets.
            EXPECT_NEAR(std::fabs(arc->Bulge()), kZdQuarterCircleBulge, 1e-12);
            // The source circle runs counterclockwise with positive bulges. Lines walked the other
            // way must give arcs with negative ones, so the outline keeps its direction.
            EXPECT_EQ(arc->Bulge() > 0, !reverse);
            ExpectOnCircle(*arc, 1, 2, 5);
        }
        EXPECT_TRUE(restored->IsClosed());
    }
}

TEST(zdSpanEndIndex, FacettedBezierComesBack) {
    auto shape = std::make_unique<zdContour>(-1, kTol);
    shape->AppendPoint(0.0, 0.0);
    shape->LineTo(10.0, 0.0);
    shape->BezierTo(gePoint2(10.0, 10.0), gePoint2(15.0, 3.0), gePoint2(5.0, 7.0));
    shape->LineTo(0.0, 0.0);
    // The lines are made before the shape is released into the group, because the pointer is null
    // afterwards.
    auto lines = AsLines(*shape, kTol);
    auto group = GroupOf({shape.release()});
    const zdSpanEndIndex index(group.get());
    auto restored = index.RestoreSpans(lines.get(), kTol);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->Count(), 3);
    ASSERT_EQ(restored->GetSpanByIndex(1)->Type(), zdSpanType::Bezier);
    const auto* bezier = static_cast<const zdBezierSpan*>(restored->GetSpanByIndex(1));
    // The facets do not contain the control points, so an exact match shows that they were taken
    // from the source span.
    EXPECT_EQ(bezier->Control1(), gePoint2(15, 3));
    EXPECT_EQ(bezier->Control2(), gePoint2(5, 7));
}

TEST(zdSpanEndIndex, SquareWeldedWithACircleKeepsItsWholeArcs) {
    // The circle's quarter arcs meet the square's sides exactly at their ends: the three outside
    // the square survive whole.
    auto square = RectGroup(0, 0, 10, 10);
    // The circle sits on the square's corner and crosses its sides at (5, 10) and (10, 5), which
    // are also ends of quarter arcs. The weld therefore removes one whole quarter and cuts none.
    auto circle = GroupOf({zdContour::CreateCircle(10, 10, 5, kTol, 0).release()});
    auto welded = Weld(*square, *circle);
    ASSERT_TRUE(welded);
    ASSERT_EQ(welded->Count(), 1);
    auto sources =
        GroupOf({RectContour(0, 0, 10, 10).release(), zdContour::CreateCircle(10, 10, 5, kTol, 0).release()});
    // The index takes one group, so both shapes are built again in a single group, and moving it
    // in makes the index its owner.
    const zdSpanEndIndex index(std::move(sources));
    auto restored = index.RestoreSpans(welded->GetHead(), kTol);
    ASSERT_TRUE(restored);
    const auto arcs = Arcs(*restored);
    ASSERT_EQ(arcs.size(), 3u);
    for (const zdArcSpan* arc : arcs) {
        EXPECT_NEAR(std::fabs(arc->Bulge()), kZdQuarterCircleBulge, 1e-12);
        ExpectOnCircle(*arc, 10, 10, 5);
    }
    EXPECT_TRUE(restored->IsClosed());
    // Facetted at the weld's tolerance the restored outline is the weld's outline.
    EXPECT_NEAR(restored->Area(), welded->GetHead()->Area(), 1e-9);
    // The square's 100 plus three quarters of the circle's 25 pi is about 158.9. The wider margin
    // covers the area lost between the facets and the true arcs.
    EXPECT_NEAR(restored->Area(), 100.0 + 0.75 * kGePi * 25.0, 0.2);
    auto restoredGroup = GroupOf({restored.release()});
    // Equal areas can hide different shapes, so the two regions are also compared point by point.
    EXPECT_EQ(RegionMismatches(
                  restoredGroup.get(), [&](const gePoint2& p) { return InsideRegion(welded.get(), p); }, -1,
                  -1, 16, 16, 0.25),
              0);
}

TEST(zdSpanEndIndex, ArcCutByTheWeldEndsAtTheCutPoint) {
    auto square = RectGroup(0, 0, 10, 10);
    auto circle = GroupOf({zdContour::CreateCircle(10, 8, 5, kTol, 0).release()});
    auto welded = Weld(*square, *circle);
    ASSERT_TRUE(welded);
    ASSERT_EQ(welded->Count(), 1);
    // Only the circle is indexed, since the square's sides are lines already and need no source.
    // The index gets a plain pointer here, so `circle` has to outlive it.
    const zdSpanEndIndex index(circle.get());
    auto restored = index.RestoreSpans(welded->GetHead(), kTol);
    ASSERT_TRUE(restored);
    const auto arcs = Arcs(*restored);
    ASSERT_EQ(arcs.size(), 3u);
    // The top-to-left quarter leaves the square's top edge at x = 10 - sqrt(21); the cut point is
    // where the facet crosses the edge, near the circle's crossing.
    const gePoint2 cut(10.0 - std::sqrt(21.0), 10.0);
    int whole = 0;
    int partial = 0;
    for (const zdArcSpan* arc : arcs) {
        // An arc with the quarter's bulge was not cut and must lie on the circle almost exactly.
        // The cut one gets kTol, because its new end lies on a facet's chord, slightly inside the
        // circle.
        if (std::fabs(std::fabs(arc->Bulge()) - kZdQuarterCircleBulge) < 1e-12) {
            ExpectOnCircle(*arc, 10, 8, 5);
            ++whole;
            continue;
        }
        ++partial;
        ExpectOnCircle(*arc, 10, 8, 5, kTol);
        // The direction of the welded outline is not assumed, so the end near the cut is looked up
        // first. The other end must be the untouched top of the circle, (10, 8 + 5).
        const bool endsAtCut = arc->EndPoint2D().IsCoincident(cut, 2 * kTol);
        const gePoint2 other = endsAtCut ? arc->StartPoint2D() : arc->EndPoint2D();
        const gePoint2 atCut = endsAtCut ? arc->EndPoint2D() : arc->StartPoint2D();
        EXPECT_TRUE(atCut.IsCoincident(cut, 2 * kTol));
        EXPECT_NEAR(atCut.y, 10.0, 1e-9);
        EXPECT_EQ(other, gePoint2(10, 13));
    }
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(partial, 1);
    EXPECT_TRUE(restored->IsClosed());
}

TEST(zdSpanEndIndex, IndexThatOwnsItsGroupOutlivesTheCaller) {
    std::unique_ptr<zdContour> lines;
    std::unique_ptr<zdSpanEndIndex> index;
    {
        auto group = GroupOf({zdContour::CreateCircle(0, 0, 3, kTol, 0).release()});
        lines = AsLines(*group->GetHead(), kTol);
        // The lines are made before this move, which leaves `group` null. After the block only the
        // index keeps the source spans alive, and RestoreSpans still reads them.
        index = std::make_unique<zdSpanEndIndex>(std::move(group));
    }
    auto restored = index->RestoreSpans(lines.get(), kTol);
    ASSERT_TRUE(restored);
    EXPECT_EQ(Arcs(*restored).size(), 4u);
}

TEST(zdSpanEndIndex, RunLeavingTheArcAtAFacetPointIsNotBentOntoTheOtherEdge) {
    // Regression: a run ending exactly on a facet point, where the next line leaves along another
    // edge, once bent the arc's end onto that edge's far end.
    auto group = GroupOf({zdContour::CreateCircle(0, 0, 5, kTol, 0).release()});
    const zdSpan* quarter = group->GetHead()->GetFirstSpan();
    std::vector<gePoint2> facets;
    quarter->GetPolygonPoints2D(facets, kTol, true);
    // More than five points make facets[3] an inner point of the quarter, so the run below stops
    // before the arc's own end.
    ASSERT_GT(facets.size(), 5u);
    zdContour lines(-1, kTol);
    // Three facets and two lines through the centre make five lines. The facets must merge into
    // one arc and the other two stay, which gives the three spans expected below.
    for (size_t i = 1; i <= 3; ++i)
        lines.AddLine(facets[i - 1], facets[i]);
    lines.AddLine(facets[3], gePoint2(0, 0));
    lines.AddLine(gePoint2(0, 0), facets[0]);
    const zdSpanEndIndex index(group.get());
    auto restored = index.RestoreSpans(&lines, kTol);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->Count(), 3);
    const auto arcs = Arcs(*restored);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->StartPoint2D(), facets[0]);
    EXPECT_EQ(arcs[0]->EndPoint2D(), facets[3]);
    ExpectOnCircle(*arcs[0], 0, 0, 5);
    EXPECT_EQ(restored->GetSpanByIndex(1)->EndPoint2D(), gePoint2(0, 0));
}

} // namespace zdSpanEndIndexTest
