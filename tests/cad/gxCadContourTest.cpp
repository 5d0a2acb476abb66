// Contour and polyline objects: hit testing, bounds, transforms, clones, tabs, joining, closing,
// cutting, drawing, node handles and the stored record against hand-written fixtures.
#include "CadTestSupport.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdTabLineSpan.h"
#include "platform/Archive.h"
#include "util/utAppServices.h"
#include "util/utParameterList.h"

#include <cmath>

namespace gxCadContourTest {

using namespace cadtest;

namespace {
// Slack for values that should be exact apart from rounding, such as a tab's parameter. Positions
// go through ExpectNear, whose default of 1e-6 is a thousand times looser.
constexpr double kEps = 1e-9;

// Checks each axis on its own, so a point may lie up to about 1.4 times eps away and still pass.
// Both checks are non-fatal, so a wrong point reports x and y together.
void ExpectNear(const gePoint2& p, double x, double y, double eps = 1e-6) {
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

// (0,0) - (10,0) - (10,10), open.
std::unique_ptr<gxCadContour> OpenL() {
    // The tests below count on this layout: span 0 runs along the x axis, span 1 goes up at x =
    // 10, and the two spans share the node (10,0), which makes three nodes.
    return ContourObject(Polyline({{0, 0}, {10, 0}, {10, 10}}));
}

// Walks the contour once and compares the exact type, so a tab line is not counted when a normal
// line is asked for.
int CountSpansOfKind(const zdContour& c, zdSpanType kind) {
    int n = 0;
    c.ForEachSpan([&](const zdSpan& s) { n += s.Type() == kind ? 1 : 0; });
    return n;
}
} // namespace

// ---- Hit testing ------------------------------------------------------------------------------

// A compacted contour answers as its spans do, and a miss leaves it compacted.
TEST(gxCadContour, HitTestNodesBeforeSpans) {
    // The same cases run on both storage forms. A fresh contour holds span objects, and Compact()
    // has to succeed before the second pass means anything.
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compacted" : "span objects");
        auto object = OpenL();
        if (compact) {
            ASSERT_TRUE(object->GetContour()->Compact());
        }
        // The cursor is 1 from span 0 and 5 from span 1, both beyond the 0.2 radius, so the
        // request must come back without a hit object.
        gxHitTestRequest miss({5, 1}, 0.2, kGxHitNodes | kGxHitSpans);
        EXPECT_FALSE(object->HitTest(miss));
        EXPECT_EQ(miss.hit, nullptr);
        // The cursor is only 0.1 from span 0, but the nearest nodes are 5 away. With the node flag
        // alone, the closeness of the span must not count.
        gxHitTestRequest nodesOnly({5, 0.1}, 0.2, kGxHitNodes);
        EXPECT_FALSE(object->HitTest(nodesOnly));
        // Checked before the hits below, because only the two misses are required to leave the
        // storage form as it was.
        EXPECT_EQ(object->GetContour()->IsCompact(), compact);
        struct Case {
            const char* name;
            gePoint2 cursor;
            unsigned flags;
            zHitKind kind;
            double parameter;
            int spanIndex;
        };
        // A node is reported as a span with parameter 0 or 1. The shared node (10,0) comes back as
        // the start of span 1, not the end of span 0; only the contour's final node uses parameter
        // 1. The fourth case is 0.05 from that final node, yet with spans alone it gives 9.95 / 10
        // = 0.995 along span 1.
        const Case cases[] = {
            {"start node", {0.05, 0}, kGxHitNodes | kGxHitSpans, zHitKind::Node, 0.0, 0},
            {"inner node", {10, 0.1}, kGxHitNodes | kGxHitSpans, zHitKind::Node, 0.0, 1},
            {"end node of the last span", {10, 10.05}, kGxHitNodes | kGxHitSpans, zHitKind::Node, 1.0, 1},
            {"near the end, spans only", {10, 9.95}, kGxHitSpans, zHitKind::Span, 0.995, 1},
            {"middle of the first span", {5, 0.1}, kGxHitNodes | kGxHitSpans, zHitKind::Span, 0.5, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            gxHitTestRequest request(c.cursor, 0.2, c.flags);
            ASSERT_TRUE(object->HitTest(request));
            auto* hit = dynamic_cast<gxCadContourHitInfo*>(request.hit.get());
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->Kind(), c.kind);
            EXPECT_EQ(hit->Object(), object.get());
            EXPECT_EQ(hit->ContourObject(), object.get());
            EXPECT_NEAR(hit->Parameter(), c.parameter, 1e-6);
            // The hit holds a position, not a span pointer, so it is resolved through the contour
            // before being compared with the span found by index.
            EXPECT_EQ(object->GetContour()->GetAt(hit->Span()),
                      object->GetContour()->GetSpanByIndex(c.spanIndex));
            EXPECT_TRUE(object->ContainsSpan(hit->Span()));
            // Reset drops both object links of the hit, so code that keeps a hit afterwards must
            // be ready for null from either accessor.
            hit->Reset();
            EXPECT_EQ(hit->Object(), nullptr);
            EXPECT_EQ(hit->ContourObject(), nullptr);
        }
    }

    gxCadContour empty;
    gxHitTestRequest any({0, 0}, 1, kGxHitNodes | kGxHitSpans);
    EXPECT_FALSE(empty.HitTest(any));
}

// ---- Bounds, transforms, clones ---------------------------------------------------------------

TEST(gxCadContour, BoundsFollowTransforms) {
    auto object = ContourObject(Square(0, 0, 10));
    const geBox2 box = object->GetBoundingBox();
    ExpectNear(box.min, 0, 0);
    ExpectNear(box.max, 10, 10);

    // One Transform raises the modification count by exactly one, and the box has to follow
    // without a separate refresh call.
    object->Transform(TranslationMatrix2D({5, -5}));
    EXPECT_EQ(object->GetModificationCount(), 1);
    ExpectNear(object->GetBoundingBox().min, 5, -5);
    ExpectNear(object->GetBoundingBox().max, 15, 5);

    // Scaling is about the origin, not the object's own corner: the corner at (15,5) goes to
    // (30,10).
    object->Transform(ScalingMatrix2D({2, 2}));
    ExpectNear(object->GetBoundingBox().max, 30, 10);

    gxCadContour empty;
    // Without a contour there is nothing to move, so the call is harmless and is not counted as a
    // modification.
    empty.Transform(TranslationMatrix2D({1, 1}));
    EXPECT_EQ(empty.GetModificationCount(), 0);
    EXPECT_TRUE(empty.GetBoundingBox().IsInvalid());
}

// A drawing holds one object per vector: the object keeps no box beside its contour's, so an
// edit made on the contour itself shows in the object's bounds at once.
TEST(gxCadContour, BoundsAreTheContoursOwnBox) {
    auto object = ContourObject(Square(0, 0, 10));
    // The addresses are compared, not the values: a box copied into the object would be equal here
    // but would go stale after the direct edit below.
    EXPECT_EQ(&object->GetBoundingBox(), &object->GetContour()->BoundingBox2D());
    ExpectNear(object->GetBoundingBox().max, 10, 10);
    // The edit goes past the object, straight to its contour, so no method of the object gets a
    // chance to update a stored box.
    object->GetContour()->Transform(TranslationMatrix2D({5, 0}));
    ExpectNear(object->GetBoundingBox().max, 15, 10);
    // A ceiling on the size of each object. A new data member in the class or its bases may break
    // it, so seldom used data belongs outside the object.
    EXPECT_LE(sizeof(gxCadContour), 88u);
}

// Colour and tabs are carried into the copy, while the id and the selected state are not. The
// contour is a separate one, so moving the copy by 100 leaves the original at (0,0).
TEST(gxCadContour, CloneIsIndependentWithNewIdAndTabs) {
    auto object = ContourObject(Square(0, 0, 10));
    object->SetColour(0x0000FF);
    object->SetSelected(true);
    ASSERT_NE(object->AddTabAt({5, -1}), nullptr);

    std::unique_ptr<gxCadObject> copy = object->Clone();
    ASSERT_NE(copy, nullptr);
    auto* contour = dynamic_cast<gxCadContour*>(copy.get());
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour->GetRuntimeClass(), &gxCadContour::classInfo);
    EXPECT_FALSE(contour->GetId() == object->GetId());
    EXPECT_EQ(contour->GetColour(), 0x0000FFu);
    EXPECT_FALSE(contour->IsSelected());
    EXPECT_EQ(contour->CountTabs(), 1);
    EXPECT_NE(contour->GetContour(), object->GetContour());

    contour->Transform(TranslationMatrix2D({100, 0}));
    ExpectNear(object->GetBoundingBox().min, 0, 0);
    ExpectNear(contour->GetBoundingBox().min, 100, 0);

    gxCadContour empty;
    // A contour object without a contour cannot be cloned; callers must check the result for null.
    EXPECT_EQ(empty.Clone(), nullptr);
}

TEST(gxCadContour, TabsFollowTheContoursTransform) {
    auto object = ContourObject(Square(0, 0, 10));
    // The point lies off the outline and is dropped onto the nearest place, (10,2.5) on the right
    // side. That side is span 1, running from (10,0) to (10,10), so the parameter is 2.5 / 10 =
    // 0.25.
    gxToolpathTab* tab = object->AddTabAt({11, 2.5});
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->SpanIndex(), 1);
    EXPECT_NEAR(tab->SpanParameter(), 0.25, kEps);
    ExpectNear(tab->Position(object->GetContour()), 10, 2.5);

    // A tab stores a span index and a parameter, not a point, so its position is worked out from
    // the moved contour. A quarter turn takes (10,2.5) to (-2.5,10), and the shift by (1,1) then
    // gives (-1.5,11). The same tab pointer stays usable throughout.
    object->Transform(RotationMatrix2D({0, 0}, 90));
    ExpectNear(tab->Position(object->GetContour()), -2.5, 10);
    object->Transform(TranslationMatrix2D({1, 1}));
    ExpectNear(tab->Position(object->GetContour()), -1.5, 11);
    // A non-uniform scale keeps the tab on the same span at the same parameter.
    object->Transform(ScalingMatrix2D({2, 1}));
    ExpectNear(tab->Position(object->GetContour()), -3, 11);
}

// ---- Tabs -------------------------------------------------------------------------------------

TEST(gxCadContour, EquallySpacedTabs) {
    auto object = ContourObject(Square(0, 0, 250)); // length 1000
    ASSERT_NEAR(object->GetLength(), 1000, 1e-6);
    struct Case {
        const char* name;
        double spacing;
        int minimum, maximum;
        bool atStart;
        int count;
        gePoint2 first;
    };
    // The count starts from length over spacing, then the limits apply; a maximum of 0 means no
    // cap. 1000 / 10 = 100 is cut to 4, and 1000 / 900 gives one, raised to 3. When not starting
    // at the start, the first tab sits half a step in: with 3 tabs the step is 333.3, so it lies
    // at 166.7.
    const Case cases[] = {
        {"every 100 from the start", 100, 2, 0, true, 10, {0, 0}},
        {"every 100, half a step in", 100, 2, 0, false, 10, {50, 0}},
        {"maximum caps the count", 10, 0, 4, true, 4, {0, 0}},
        {"minimum raises the count", 900, 3, 0, true, 3, {0, 0}},
        {"no spacing: the minimum", 0, 3, 0, false, 3, {1000.0 / 6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(object->AddEquallySpacedTabs(c.spacing, c.minimum, c.maximum, c.atStart));
        // The same object is used for each case, so an exact count also shows that a new call
        // replaces the tabs of the one before instead of adding to them.
        ASSERT_EQ(object->CountTabs(), c.count);
        ExpectNear(object->Tabs().front()->Position(object->GetContour()), c.first.x, c.first.y);
    }
    // A third of the length apart.
    EXPECT_TRUE(object->AddEquallySpacedTabs(0, 3, 0, false));
    // The second tab lies at 166.7 + 333.3 = 500 along the outline, which is two full sides of 250
    // and so the corner (250,250).
    auto it = object->Tabs().begin();
    ++it;
    ExpectNear((*it)->Position(object->GetContour()), 250, 250);

    // Asking for no spacing and no minimum is a valid request for no tabs: it clears the three
    // laid above and still reports success.
    EXPECT_TRUE(object->AddEquallySpacedTabs(0, 0, 0, true));
    EXPECT_EQ(object->CountTabs(), 0);
    // A count no contour could hold is refused rather than attempted.
    EXPECT_FALSE(object->AddEquallySpacedTabs(1e-9, 0, 0, true));
    EXPECT_EQ(object->CountTabs(), 0);

    gxCadContour empty;
    EXPECT_FALSE(empty.AddEquallySpacedTabs(10, 1, 0, true));
}

TEST(gxCadContour, TabsPlacedFoundAndRemoved) {
    auto object = ContourObject(Square(0, 0, 10));
    // A point made without coordinates places no tab, even though the object has a contour to put
    // it on.
    EXPECT_EQ(object->AddTabAt(gePoint2()), nullptr);
    gxToolpathTab* a = object->AddTabAt({3, -1});
    gxToolpathTab* b = object->AddTabAt({11, 7});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Distances are measured from the tab's place on the outline, not from the point that was
    // clicked. The tabs sit at (3,0) and (10,7), so the first two searches are 0.5 and 1 away,
    // while (5,5) is about 5.4 from both.
    EXPECT_EQ(object->FindTabNear({3.5, 0}, 1), a);
    EXPECT_EQ(object->FindTabNear({10, 6}, 1.5), b);
    EXPECT_EQ(object->FindTabNear({5, 5}, 1), nullptr);
    // The search point is exactly on a tab, but a reach of zero still finds nothing.
    EXPECT_EQ(object->FindTabNear({3, 0}, 0), nullptr);
    EXPECT_TRUE(object->RemoveTab(a));
    // The tab is no longer in the list, so a second removal answers false and leaves the other tab
    // alone.
    EXPECT_FALSE(object->RemoveTab(a));
    EXPECT_EQ(object->CountTabs(), 1);
    object->DeleteAllTabs();
    EXPECT_EQ(object->CountTabs(), 0);
}

// The tabs are kept beside the object's other seldom parts (attributes, a script's watch): each
// comes and goes without touching the others, in copies and in the stored record too.
TEST(gxCadContour, TabsLiveBesideTheAttributesAndTheWatch) {
    auto object = ContourObject(Square(0, 0, 10));
    ASSERT_NE(object->AddTabAt({5, -1}), nullptr);
    // The attribute is set between the two tabs on purpose: the second tab must join the existing
    // list without disturbing the attribute, and the attribute must not displace the first tab.
    object->SetInt("Mark", 7);
    ASSERT_NE(object->AddTabAt({11, 5}), nullptr);
    EXPECT_EQ(object->CountTabs(), 2);
    EXPECT_EQ(object->GetInt("Mark", 0), 7);

    std::unique_ptr<gxCadObject> copy = object->Clone();
    auto* contourCopy = dynamic_cast<gxCadContour*>(copy.get());
    ASSERT_NE(contourCopy, nullptr);
    EXPECT_EQ(contourCopy->CountTabs(), 2);
    EXPECT_EQ(contourCopy->GetInt("Mark", 0), 7);

    gxCadContour loaded;
    Load(loaded, Store(*object));
    EXPECT_EQ(loaded.CountTabs(), 2);
    EXPECT_EQ(loaded.GetInt("Mark", 0), 7);
    // Comparing whole records covers the id and the order of the parts as well as the tab and
    // attribute values checked above.
    EXPECT_EQ(Store(loaded), Store(*object));

    object->DeleteAllTabs();
    EXPECT_EQ(object->CountTabs(), 0);
    EXPECT_TRUE(object->Tabs().empty());
    EXPECT_EQ(object->GetInt("Mark", 0), 7);
    // The copy has its own tab list, so emptying the original's must not reach it.
    EXPECT_EQ(contourCopy->CountTabs(), 2);

    // A tab laid after the attributes went keeps the object's watch.
    object->GetParameterList()->DeleteParameter("Mark", UTP_INT);
    // The address is kept so the check after the next tab can prove that the watch was neither
    // moved nor made afresh. Anyone holding a reference to it relies on that.
    utLifetimeWatch* watch = &object->LifetimeWatch();
    gxToolpathTab* tab = object->AddTabAt({5, 11});
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(&object->LifetimeWatch(), watch);
    EXPECT_EQ(object->FindTabNear({5, 10}, 1.5), tab);
    EXPECT_TRUE(object->RemoveTab(tab));
    EXPECT_EQ(object->CountTabs(), 0);
}

TEST(gxCadContour, ApplyTabsToAToolpathContour) {
    auto object = ContourObject(Square(0, 0, 100));
    object->AddTabAt({50, 0});
    object->AddTabAt({100, 50});

    // The toolpath lies right on the object's outline, so with an offset of 0 each tab is at
    // distance zero from it.
    std::unique_ptr<zdContour> toolpath = Square(0, 0, 100);
    EXPECT_TRUE(object->ApplyTabsTo(toolpath.get(), 0.0, 10, 2, 0, 0.0));
    EXPECT_GE(CountSpansOfKind(*toolpath, zdSpanType::TabLine), 2);

    // An offset toolpath 3 away is still found (within 1.9 times the offset).
    std::unique_ptr<zdContour> offset = Square(-3, -3, 106);
    // The tab at (50,0) is 3 from the path's bottom side at y = -3, well within the reach of 1.9 x
    // 3 = 5.7.
    EXPECT_TRUE(object->ApplyTabsTo(offset.get(), 3.0, 10, 2, 1, 0.0));
    EXPECT_GE(CountSpansOfKind(*offset, zdSpanType::TabLine), 2);

    // With tabs to lay, a missing toolpath, a zero tab length and a negative height are each
    // refused.
    EXPECT_FALSE(object->ApplyTabsTo(nullptr, 0, 10, 2, 0, 0.0));
    EXPECT_FALSE(object->ApplyTabsTo(toolpath.get(), 0, 0, 2, 0, 0.0));
    EXPECT_FALSE(object->ApplyTabsTo(toolpath.get(), 0, 10, -1, 0, 0.0));
    auto untabbed = ContourObject(Square(0, 0, 1));
    // With no tabs there is nothing to lay, so this counts as success even without a toolpath. The
    // tab check therefore has to come before the argument checks.
    EXPECT_TRUE(untabbed->ApplyTabsTo(nullptr, 0, 10, 2, 0, 0.0));
}

// ---- Joining, closing, cutting ----------------------------------------------------------------

TEST(gxCadContour, JoinWithBridgesTheGapAsAsked) {
    auto a = ContourObject(Polyline({{0, 0}, {10, 0}}));
    auto b = ContourObject(Polyline({{20, 0}, {30, 0}}));
    struct Case {
        int kind;
        int spans;
        zdSpanType bridge;
    };
    // The gap runs from (10,0) to (20,0). A line or curve adds a span between the two originals,
    // giving three. Moving the ends adds none, so the span at index 1 is then the other contour's
    // own line.
    const Case cases[] = {{kGxJoinLine, 3, zdSpanType::NormalLine},
                          {kGxJoinSmoothCurve, 3, zdSpanType::Bezier},
                          {kGxJoinMoveEnds, 2, zdSpanType::NormalLine}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The first flag asks for this contour's start and the second for the other's start. False
        // and true therefore join this one's end to the other's start, with neither contour
        // reversed.
        std::unique_ptr<gxCadContour> joined = a->JoinWith(b.get(), false, true, c.kind);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->GetSpanCount(), c.spans);
        EXPECT_EQ(joined->GetContour()->GetSpanByIndex(1)->Type(), c.bridge);
        ExpectNear(joined->GetStartPoint().XY(), 0, 0);
        ExpectNear(joined->GetEndPoint().XY(), 30, 0);
        EXPECT_FALSE(joined->GetId() == a->GetId());
    }
    EXPECT_EQ(a->JoinWith(b.get(), false, true, 3), nullptr);
    EXPECT_EQ(a->GetSpanCount(), 1); // the originals are untouched

    // Reversals: this one's start to the other's end.
    std::unique_ptr<gxCadContour> reversed = a->JoinWith(b.get(), true, false, kGxJoinLine);
    ASSERT_NE(reversed, nullptr);
    ExpectNear(reversed->GetStartPoint().XY(), 10, 0);
    ExpectNear(reversed->GetEndPoint().XY(), 20, 0);

    // Ends that meet need no bridge.
    auto touching = ContourObject(Polyline({{10, 0}, {10, 5}}));
    std::unique_ptr<gxCadContour> direct = a->JoinWith(touching.get(), false, true, kGxJoinSmoothCurve);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetSpanCount(), 2);

    auto closed = ContourObject(Square(0, 0, 1));
    // A closed contour has no free end to join, so the result is null, as it is for a missing
    // partner.
    EXPECT_EQ(a->JoinWith(closed.get(), false, true, kGxJoinLine), nullptr);
    EXPECT_EQ(a->JoinWith(nullptr, false, true, kGxJoinLine), nullptr);
}

TEST(gxCadContour, CloseWithMakesAClosedCopy) {
    auto u = ContourObject(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    for (int kind : {kGxJoinLine, kGxJoinSmoothCurve, kGxJoinMoveEnds}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<gxCadContour> closed = u->CloseWith(kind);
        ASSERT_NE(closed, nullptr);
        EXPECT_TRUE(closed->IsClosed());
        // The open side from (0,10) to (0,0) becomes a fourth span for a line or a curve. Moving
        // the ends closes the shape with the three spans it has.
        EXPECT_EQ(closed->GetSpanCount(), kind == kGxJoinMoveEnds ? 3 : 4);
    }
    EXPECT_EQ(u->CloseWith(7), nullptr);
    EXPECT_FALSE(u->IsClosed());
    // Null is returned for a contour that is already closed, and for a single straight line, which
    // cannot enclose anything.
    EXPECT_EQ(ContourObject(Square(0, 0, 1))->CloseWith(kGxJoinLine), nullptr);
    EXPECT_EQ(ContourObject(Polyline({{0, 0}, {1, 0}}))->CloseWith(kGxJoinLine), nullptr);
}

TEST(gxCadContour, SplitAtSpanPutsTheRestOnTheSameLayer) {
    gxCadLayerManager manager;
    gxCadLayer* layer = manager.CreateDefaultLayer();
    // Asking for an unknown name makes that layer and activates it. The active layer then differs
    // from the object's, so a piece wrongly placed on the active one would show.
    gxCadLayer* other = manager.GetLayerWithName("Other"); // now the active layer
    ASSERT_EQ(manager.GetActiveLayer(), other);
    auto owned = ContourObject(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    gxCadContour* object = owned.get();
    object->SetColour(0x00FF00);
    // The layer takes ownership, so the raw pointer taken beforehand is the one to use from here
    // on.
    ASSERT_TRUE(layer->AddObject(owned.release(), true));

    zdSpan* second = object->GetContour()->GetSpanByIndex(1);
    // The cut falls at the start of the given span: span 0 stays with the object, and spans 1 and
    // 2 move to the new one, which takes over the colour.
    gxCadContour* piece = object->SplitAtSpan(second, false, &manager);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(object->GetSpanCount(), 1);
    EXPECT_EQ(piece->GetSpanCount(), 2);
    EXPECT_EQ(piece->GetColour(), 0x00FF00u);
    EXPECT_EQ(layer->GetCount(), 2);
    EXPECT_EQ(piece->GetLayerId(), layer->GetId());

    // Cutting off the last span with its removal leaves nothing to make a new object of.
    zdSpan* last = piece->GetContour()->GetSpanByIndex(1);
    // Null does not mean that nothing happened: the span has been removed from the piece, and no
    // object was added to the layer.
    EXPECT_EQ(piece->SplitAtSpan(last, true, &manager), nullptr);
    EXPECT_EQ(piece->GetSpanCount(), 1);
    EXPECT_EQ(layer->GetCount(), 2);

    // At the first span only the deletion happens.
    EXPECT_EQ(object->SplitAtSpan(object->GetContour()->GetFirstSpan(), true, &manager), nullptr);
    EXPECT_TRUE(object->IsEmpty());

    // A closed contour opens at the cut span.
    auto square = ContourObject(Square(0, 0, 10));
    zdSpan* cut = square->GetContour()->GetSpanByIndex(2);
    EXPECT_EQ(square->SplitAtSpan(cut, true, &manager), nullptr);
    EXPECT_EQ(square->GetSpanCount(), 3);
    EXPECT_FALSE(square->IsClosed());
    // The removed span ran from (10,10) to (0,10). The contour now begins where that span ended,
    // so its span order is rotated.
    ExpectNear(square->GetStartPoint().XY(), 0, 10);
}

// ---- Polylines --------------------------------------------------------------------------------

TEST(gxCadPolyline, BuildsPointByPoint) {
    gxCadPolyline p(utJobContext::Millimetres());
    EXPECT_EQ(p.GetContour(), nullptr);
    EXPECT_TRUE(p.IsEmpty());
    // The contour is made by the first point, not by the constructor. Until a second point arrives
    // it holds a position but no spans.
    EXPECT_TRUE(p.AddPoint({0, 0}));
    EXPECT_TRUE(p.IsPoint());
    EXPECT_EQ(p.GetContour()->Tag(), -1);
    EXPECT_TRUE(p.AddPoint({10, 0}));
    EXPECT_EQ(p.GetSpanCount(), 1);
    EXPECT_EQ(p.GetContour()->GetFirstSpan()->Type(), zdSpanType::NormalLine);
    EXPECT_TRUE(p.AddBezierPoint({20, 0}));
    EXPECT_TRUE(p.AddArcPoint({20, 10}, 0.4));
    ASSERT_EQ(p.GetSpanCount(), 3);
    EXPECT_EQ(p.GetContour()->GetSpanByIndex(1)->Type(), zdSpanType::Bezier);
    EXPECT_EQ(p.GetContour()->GetSpanByIndex(2)->Type(), zdSpanType::Arc);
    ExpectNear(p.GetEndPoint().XY(), 20, 10);
    // The arc's sagitta is bulge x half chord = 2, to the right of its way up.
    EXPECT_NEAR(p.GetBoundingBox().max.x, 22, 0.01);

    // It hits, bounds and transforms as any contour object.
    gxHitTestRequest onArc({22, 5}, 0.1, kGxHitSpans);
    ASSERT_TRUE(p.HitTest(onArc));
    EXPECT_EQ(static_cast<gxCadContourHitInfo&>(*onArc.hit).Span(), p.GetContour()->GetTailPosition());
    p.Transform(TranslationMatrix2D({0, 1}));
    EXPECT_NEAR(p.GetBoundingBox().max.y, 11, 1e-9);

    std::unique_ptr<gxCadObject> copy = p.Clone();
    ASSERT_NE(copy, nullptr);
    // Cloning through the base must still give a polyline, because the cast below and the
    // polyline's own stored version depend on the class.
    EXPECT_EQ(copy->GetRuntimeClass(), &gxCadPolyline::classInfo);
    EXPECT_EQ(static_cast<gxCadPolyline&>(*copy).GetSpanCount(), 3);
}

TEST(gxCadPolyline, ALoadedPolylineTakesTheJobTheArchiveIsReadFor) {
    gxCadPolyline stored(utJobContext::Millimetres());
    stored.AddPoint({0, 0});
    stored.AddPoint({10, 0});
    QByteArray bytes;
    Archive out(bytes, Archive::Mode::Store);
    out.WriteObject(&stored);
    struct Case {
        bool jobInMM;
        double tolerance;
    } cases[] = {{true, 0.001}, {false, 0.00004}};
    for (const Case& k : cases) {
        Archive in(bytes, Archive::Mode::Load);
        // The job has to be set before the object is read, since ReadObject creates the polyline
        // itself and no caller gets to pass the units.
        in.SetJobInMM(k.jobInMM);
        std::unique_ptr<gxCadPolyline> loaded(in.ReadObject<gxCadPolyline>());
        ASSERT_NE(loaded, nullptr);
        // The loaded contour has its tolerance from the record. Dropping it makes the next point
        // build a new one, which shows the units the polyline itself holds.
        loaded->SetContour(nullptr);
        loaded->AddPoint({1, 1});
        EXPECT_EQ(loaded->GetContour()->Tolerance(), k.tolerance) << k.jobInMM;
    }
}

TEST(gxCadPolyline, ToleranceFollowsTheGivenJobOverTheProcessUnits) {
    const bool inMM = InMM();
    // The process units are set opposite to the job's in both halves, so a tolerance taken from
    // the wrong source cannot pass by luck.
    SetAppInMM(true);
    gxCadPolyline inch(utJobContext::Inches());
    inch.AddPoint({0, 0});
    EXPECT_EQ(inch.GetContour()->Tolerance(), 0.00004);
    SetAppInMM(false);
    gxCadPolyline mm(utJobContext::Millimetres());
    mm.AddPoint({0, 0});
    EXPECT_EQ(mm.GetContour()->Tolerance(), 0.001);
    auto copy = mm.Clone();
    auto& polyline = static_cast<gxCadPolyline&>(*copy);
    polyline.SetContour(nullptr);
    polyline.AddPoint({1, 1});
    EXPECT_EQ(polyline.GetContour()->Tolerance(), 0.001) << "a copy keeps the job";
    // The setting is shared by the whole process and must be put back for later tests. The checks
    // above are non-fatal, so this line is reached even when one fails.
    SetAppInMM(inMM);
}

// ---- Queries and node editing -----------------------------------------------------------------

TEST(gxCadContour, AccessorsWithoutAContour) {
    gxCadContour none;
    EXPECT_TRUE(none.IsEmpty());
    // No contour counts as closed, which keeps it out of the joining and closing paths. Code that
    // reads the spans after this answer must test IsEmpty as well.
    EXPECT_TRUE(none.IsClosed());
    EXPECT_EQ(none.GetSpanCount(), 0);
    EXPECT_TRUE(none.GetStartPoint().IsInvalid());
    EXPECT_TRUE(none.GetEndPoint().IsInvalid());
    EXPECT_EQ(none.GetLength(), 0.0);
    EXPECT_FALSE(none.RemoveLastSpan());
    EXPECT_FALSE(none.CloseEnds(0));
    EXPECT_EQ(none.CreateHandleList(), nullptr);
    EXPECT_FALSE(none.FindSnapPoint({0, 0}, 1, zdSnapFilter{}).has_value());
    std::vector<gePoint2> buffer;
    EXPECT_EQ(none.GetPolyline(buffer, 0.01), 0);
    zdContourGroup group;
    bool complete = true;
    EXPECT_FALSE(none.AddContourCopy(group, 0.01, &complete));
}

TEST(gxCadContour, ContourCopiesCarryTheObjectsId) {
    auto object = ContourObject(Square(0, 0, 10));
    object->SetComplete(false);
    zdContourGroup group;
    // Starts as true so that the false seen below can only have come from the object's own
    // incomplete state.
    bool complete = true;
    EXPECT_TRUE(object->AddContourCopy(group, 0.01, &complete));
    ASSERT_EQ(group.Count(), 1);
    // The copy carries the object's id, so a contour in the group can be traced back to the object
    // it came from.
    EXPECT_EQ(group.GetHead()->GetUuid(), object->GetId());
    EXPECT_FALSE(complete);
    EXPECT_NE(group.GetHead(), object->GetContour());
}

TEST(gxCadContour, BoxSelection) {
    auto object = ContourObject(Square(0, 0, 10));
    EXPECT_TRUE(object->IsInBox(geBox2({-1, -1}, {11, 11}), false, nullptr));
    // With the flag off the whole object must lie inside the box; with it on, crossing the outline
    // is enough. The last box lies within the square and touches no side, so it selects nothing:
    // the outline counts, not the area.
    EXPECT_FALSE(object->IsInBox(geBox2({-1, -1}, {5, 11}), false, nullptr));
    EXPECT_TRUE(object->IsInBox(geBox2({-1, -1}, {5, 11}), true, nullptr));
    EXPECT_FALSE(object->IsInBox(geBox2({2, 2}, {8, 8}), true, nullptr));
}

TEST(gxCadContour, SnapsAndConvertsSpans) {
    auto object = OpenL();
    // The cursor is about 0.14 from the node at (10,0), inside the reach of 0.5, and the snap
    // gives the node itself rather than the cursor.
    const std::optional<zdSnapPoint> snap = object->FindSnapPoint({10.1, 0.1}, 0.5, zdSnapFilter{});
    ASSERT_TRUE(snap.has_value());
    ExpectNear(snap->position, 10, 0);

    const zdSpanPosition first = object->GetContour()->GetHeadPosition();
    ASSERT_NE(object->ConvertSpanToBezier(first), nullptr);
    EXPECT_EQ(object->GetContour()->GetFirstSpan()->Type(), zdSpanType::Bezier);
    EXPECT_TRUE(object->ConvertSpanToLine(object->GetContour()->GetHeadPosition()));
    EXPECT_EQ(object->GetContour()->GetFirstSpan()->Type(), zdSpanType::NormalLine);

    auto other = OpenL();
    // A position from another contour must be recognised as foreign and refused, although both
    // contours have the same shape. A default position is refused too.
    EXPECT_EQ(object->ConvertSpanToBezier(other->GetContour()->GetHeadPosition()), nullptr);
    EXPECT_FALSE(object->ContainsSpan(other->GetContour()->GetHeadPosition()));
    EXPECT_FALSE(object->ConvertSpanToArc(zdSpanPosition()));
}

TEST(gxCadContour, NodeHandlesEditTheContour) {
    auto object = OpenL();
    EXPECT_TRUE(object->CanEditNodes());
    object->SetLocked(true);
    EXPECT_FALSE(object->CanEditNodes());
    object->SetLocked(false);

    std::unique_ptr<gxHandleList> handles = object->CreateHandleList();
    ASSERT_NE(handles, nullptr);
    // Two open spans have three nodes, and the index one past the last gives null instead of
    // failing.
    ASSERT_EQ(handles->Count(), 3);
    ExpectNear(handles->HandleAt(2)->Position(), 10, 10);
    EXPECT_EQ(handles->HandleAt(3), nullptr);
    handles->HandleAt(1)->SetSelected(true, handles.get(), true);
    // Moves the shared node from (10,0) to (12,-2), in the handle list only. Drawing brings the
    // list's working copy up to date, and the object changes when ApplyHandleEdits is called.
    handles->MoveSelectedBy(2, -2);

    // Drawing the handles shows the edit on the working copy only.
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    object->DrawHandles(view, *handles, gxRGB(0, 0, 255));
    ExpectNear(object->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 10, 0);
    ExpectNear(static_cast<gxContourHandleList&>(*handles).WorkingCopy()->GetSpanByIndex(1)->StartPoint2D(),
               12, -2);

    EXPECT_TRUE(object->ApplyHandleEdits(*handles));
    // The whole edit counts as one modification, and the lock and unlock above count as none. Both
    // spans at the moved node have to change together, or the outline would come apart there.
    EXPECT_EQ(object->GetModificationCount(), 1);
    ExpectNear(object->GetContour()->GetSpanByIndex(0)->EndPoint2D(), 12, -2);
    ExpectNear(object->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 12, -2);
    EXPECT_NEAR(object->GetBoundingBox().max.x, 12, 1e-9);
}

// ---- Drawing ----------------------------------------------------------------------------------

TEST(gxCadContour, DrawsItsPolylineTabsAndStartPoint) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    view.SetMapping({0, 0}, 10, 200); // 10 pixels per unit, y flipped
    auto object = OpenL();
    object->SetColour(gxRGB(1, 2, 3));
    // With this flag on, the layer's colour would be used, so it is cleared to let the object's
    // own colour reach the pen.
    object->SetDrawFlag(kGxDrawInLayerColour, false);
    object->AddTabAt({5, 0});

    object->Draw(view, nullptr, nullptr);
    ASSERT_EQ(canvas.Count("polyline"), 1);
    // This refers to data inside the canvas's list of calls, so it must not be used once that list
    // is cleared below.
    const std::vector<QPointF>& points = canvas.calls.back().points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], QPointF(0, 199)); // the bottom row is client height - 1
    // At 10 pixels per unit, (10,10) is 100 across and 100 above the bottom row, and 199 - 100 =
    // 99.
    EXPECT_EQ(points[2], QPointF(100, 99));
    EXPECT_EQ(canvas.PenColours(), std::vector<COLORREF>{gxRGB(1, 2, 3)});

    // Tabs show on selected contours while the tab switch is on; the start point while a form
    // asks for it.
    canvas.calls.clear();
    view.SetShowTabs(true);
    // The tab switch alone is not enough: the object is not selected yet, so no tab rectangle is
    // drawn.
    object->Draw(view, nullptr, nullptr);
    EXPECT_EQ(canvas.Count("rect"), 0);
    object->SetSelected(true);
    gxViewCanvas::SetShowStartPoints(true);
    canvas.calls.clear();
    object->Draw(view, nullptr, nullptr);
    // The switch is static and shared by every view. It is turned off before the fatal check
    // below, which could otherwise leave it on for later tests.
    gxViewCanvas::SetShowStartPoints(false);
    // One rectangle is the tab at (5,0), the other the marker at the contour's start.
    ASSERT_EQ(canvas.Count("rect"), 2);
    int fills = 0;
    for (const CanvasCall& c : canvas.calls) {
        if (c.what == "rect") {
            EXPECT_TRUE(c.colour == kGxTabFillColour || c.colour == kGxStartMarkerFill);
            ++fills;
        }
    }
    EXPECT_EQ(fills, 2);

    // An invalid tab draws nothing.
    canvas.calls.clear();
    // A tab made without arguments has span index -1, so it has no place on the contour to draw
    // at.
    gxToolpathTab invalid;
    invalid.Draw(object->GetContour(), view, false, true);
    EXPECT_TRUE(canvas.calls.empty());
    // In XOR mode only the outline.
    invalid = gxToolpathTab(0, 0.5);
    invalid.Draw(object->GetContour(), view, true, true);
    EXPECT_EQ(canvas.Count("rect"), 0);
    ASSERT_EQ(canvas.Count("polyline"), 1);
    EXPECT_EQ(canvas.calls.back().mode, gxRasterMode::Xor);
}

TEST(gxCadContour, DrawTransformedMovesTheDrawingNotTheObject) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    view.SetCanvas(&canvas);
    view.SetMapping({0, 0}, 1, 100);
    auto object = OpenL();
    object->DrawTransformed(view, TranslationMatrix2D({100, 0}), gxRGB(100, 100, 100));
    ASSERT_EQ(canvas.Count("polyline"), 1);
    // The start (0,0) is shifted by 100 units at one pixel each and lands on the bottom row, 100 -
    // 1 = 99. The colour comes from the call, not from the object.
    EXPECT_EQ(canvas.calls.back().points.front(), QPointF(100, 99));
    EXPECT_EQ(canvas.PenColours(), std::vector<COLORREF>{gxRGB(100, 100, 100)});
    ExpectNear(object->GetStartPoint().XY(), 0, 0);
}

} // namespace gxCadContourTest
