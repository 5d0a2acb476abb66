/*
 * Tests the sorter that nests contours, links inner ones to their parents, orders the resulting
 * chains and can bridge nested rings into single contours. The pocket rings have a known spacing,
 * and some tests shuffle them so that a correct result cannot come from the input order. SortGroup
 * reorders the group and marks links that CanJoinToParent reports, while JoinNestedContours
 * replaces the rings by joined contours. A failed or cancelled run must leave the contours in the
 * group and the sorter fit for another run.
 */
#include "geometry/zdContourGroupSorter.h"
#include "ContourTreeTestSupport.h"
#include "geometry/mcSequencingData.h"
#include "util/utProgressBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zdContourGroupSorterTest {

using namespace treetest;

namespace {

// Distance between neighbouring rings of a pocket, and the step-over handed to the sorter.
constexpr double kStep = 5.0;

std::vector<const zdContour*> Members(const zdContourGroup& g) {
    return {g.Contours().begin(), g.Contours().end()};
}

// The offset rings of a square pocket: ring k lies k step-overs inside the boundary.
std::vector<zdContour*> PocketRings(zdContourGroup& group, double x, int rings) {
    // Ring k is a square of side 100 - 10k, so six rings run from 100 down to 50. The result lists
    // them outermost first; the group owns them, and the pointers hold only as long as it keeps
    // them.
    std::vector<zdContour*> made;
    for (int k = 0; k < rings; ++k) {
        made.push_back(Rect(x + k * kStep, k * kStep, x + 100 - k * kStep, 100 - k * kStep).release());
        group.AddTail(made.back());
    }
    return made;
}

// RemoveHead hands each contour over without deleting it. The seed is fixed, but std::shuffle may
// give another order with another standard library, so tests must not count on a certain one.
void Shuffle(zdContourGroup& group, unsigned seed) {
    std::vector<zdContour*> all;
    while (!group.IsEmpty())
        all.push_back(group.RemoveHead());
    std::mt19937 random(seed);
    std::shuffle(all.begin(), all.end(), random);
    for (zdContour* c : all)
        group.AddTail(c);
}

double StartGap(const zdContour* a, const zdContour* b) {
    return (a->StartPoint2D() - b->StartPoint2D()).Length();
}

TEST(zdContourGroupSorter, PocketRingsLinkIntoOneChainFromTheInside) {
    for (bool collect : {true, false}) {
        zdContourGroup group(true);
        std::vector<zdContour*> rings = PocketRings(group, 0, 6);
        Shuffle(group, 3);
        zdContourGroupSorter sorter;
        ASSERT_TRUE(sorter.SortGroup(&group, collect, nullptr, kTol, kStep, nullptr)) << collect;
        std::vector<const zdContour*> innermostFirst(rings.rbegin(), rings.rend());
        EXPECT_EQ(Members(group), innermostFirst) << collect;
        for (size_t k = 1; k < rings.size(); ++k) {
            EXPECT_TRUE(rings[k]->CanJoinToParent()) << "ring " << k;
            // Neighbouring starts are 5 * sqrt(2) = 7.07 apart when they sit at matching corners,
            // inside the limit of 1.99 * 5 = 9.95.
            EXPECT_LT(StartGap(rings[k], rings[k - 1]), kZdLinkFactor * kStep) << "ring " << k;
        }
        // The outermost ring has no parent to join.
        EXPECT_FALSE(rings[0]->CanJoinToParent());
    }
}

TEST(zdContourGroupSorter, RingsLinkOnlyWithinTheLinkDistance) {
    zdContourGroup group(true);
    std::vector<zdContour*> rings = PocketRings(group, 0, 3);
    // Here the limit is 1.99 * 2.5 = 4.975, and the same gap of 7.07 is too wide. The sort still
    // succeeds; it only leaves the rings unlinked.
    zdContourGroupSorter sorter;
    // Ring starts lie a step-over apart diagonally: sqrt(2) step-overs, beyond 1.99 halves.
    ASSERT_TRUE(sorter.SortGroup(&group, true, nullptr, kTol, kStep / 2, nullptr));
    for (const zdContour* ring : rings)
        EXPECT_FALSE(ring->CanJoinToParent());
}

// A straight link from a ring to its parent's start must keep within the parent, which is as near
// the wall as the tool may come: a thin crescent bends away from the chord to its tip, a circular
// segment holds it.  The starts lie within one link distance either way.
TEST(zdContourGroupSorter, RingsLinkOnlyWhereTheLinkKeepsWithinTheParent) {
    struct Case {
        const char* parent;
        double lowerBulge; // of the lower side, tip to tip: 0 a line, negative bending up
        bool joins;
    };
    for (const Case& c : {Case{"crescent", -0.31596, false}, Case{"circular segment", 0.0, true}}) {
        zdContourGroup group(true);
        // Both parents share the upper arc, a quarter circle of radius 10 that rises to y = 10.
        // The height of an arc is its bulge times half the chord, so the crescent's lower side
        // rises 0.31596 * 7.0711 = 2.23 to y = 9.3, and the child at 9.5 still fits. A straight
        // line from there to a tip passes below that side: halfway, at x = 3.5, it is near 8.3 and
        // the arc near 8.8.
        zdContour* parent = Loop({{7.0711, 7.0711, 0.41421}, {-7.0711, 7.0711, c.lowerBulge}}).release();
        zdContour* child = Rect(-0.1, 9.5, 0.1, 9.7).release();
        group.AddTail(child);
        group.AddTail(parent);
        zdContourGroupSorter sorter;
        ASSERT_TRUE(sorter.SortGroup(&group, true, nullptr, kTol, 7.5, nullptr)) << c.parent;
        // Rules out distance as the reason for a refused link: the gap is below one step-over and
        // the limit is almost two.
        ASSERT_LT(StartGap(child, parent), 7.5) << c.parent;
        EXPECT_EQ(child->CanJoinToParent(), c.joins) << c.parent;
    }
}

TEST(zdContourGroupSorter, TheShallowestChildLinksAndChainsAreOrdered) {
    zdContourGroup group(true);
    zdContour* outer = Rect(0, 0, 100, 50).release();
    zdContour* deep = Rect(5, 5, 45, 45).release();
    zdContour* deepInner = Rect(10, 10, 40, 40).release();
    zdContour* shallow = Rect(55, 5, 95, 45).release();
    // Two children compete for the outer contour. Deep holds a contour of its own and shallow
    // holds none, so shallow links and deep ends a separate chain.
    for (zdContour* c : {shallow, outer, deepInner, deep})
        group.AddTail(c);
    zdContourGroupSorter sorter;
    mcSequencingData data;
    data.AddSequenceType(kSequenceShortestPath);
    ASSERT_TRUE(sorter.SortGroup(&group, false, &data, kTol, kStep, nullptr));
    EXPECT_TRUE(deepInner->CanJoinToParent());
    EXPECT_TRUE(shallow->CanJoinToParent());
    EXPECT_FALSE(deep->CanJoinToParent());
    EXPECT_LT(StartGap(shallow, outer), kZdLinkFactor * kStep);
    // Chains {shallow, outer} and {deepInner, deep}: the shortest-path ordering keeps two
    // elements in their order, which here is also the shorter round trip from the origin.
    EXPECT_EQ(Members(group), (std::vector<const zdContour*>{shallow, outer, deepInner, deep}));
}

TEST(zdContourGroupSorter, OrderForMachiningGoesLetterByLetterHolesFirst) {
    zdContourGroup group(true);
    std::vector<const zdContour*> expected;
    std::vector<std::vector<std::unique_ptr<zdContour>>> letters;
    for (double x : {40.0, 0.0, 20.0})
        letters.push_back(LetterO(x, 0));
    // The letters stand at x = 40, 0 and 20, so from a start at -5 they come as 1, 2, 0. Pointers
    // are taken before the letters move into the group.
    for (size_t i : {1u, 2u, 0u}) {
        expected.push_back(letters[i][1].get());
        expected.push_back(letters[i][0].get());
    }
    for (auto& letter : letters)
        Add(group, std::move(letter));
    zdContourGroupSorter sorter;
    ASSERT_TRUE(sorter.OrderForMachining(&group, kTol, gePoint3(-5, 0, 0), nullptr, nullptr));
    EXPECT_EQ(Members(group), expected);
    for (const zdContour* c : group.Contours())
        EXPECT_FALSE(c->CanJoinToParent());
    EXPECT_TRUE(sorter.LinkToParent());
}

// Answers each call as a cancelled run would, so it makes no difference whether the sorter looks
// at a return value or asks IsCancelled.
class CancellingProgress : public utProgressBar {
public:
    bool SetPercent(int) override { return false; }
    bool Step() override { return false; }
    bool IsCancelled() override { return true; }
    bool SetText(const QString&, bool) override { return false; }
};

TEST(zdContourGroupSorter, FailuresLeaveTheGroupAndTheSorterUsable) {
    zdContourGroupSorter sorter;
    EXPECT_FALSE(sorter.SortGroup(nullptr, true, nullptr, kTol, kStep, nullptr));
    EXPECT_FALSE(sorter.OrderForMachining(nullptr, kTol, gePoint3(0, 0, 0), nullptr, nullptr));
    EXPECT_FALSE(sorter.JoinNestedContours(nullptr, kTol, kStep, true, nullptr));
    zdContourGroup empty(true);
    EXPECT_FALSE(sorter.SortGroup(&empty, true, nullptr, kTol, kStep, nullptr));

    zdContourGroup group(true);
    std::vector<zdContour*> rings = PocketRings(group, 0, 3);
    const std::vector<const zdContour*> before = Members(group);
    CancellingProgress cancel;
    EXPECT_FALSE(sorter.SortGroup(&group, true, nullptr, kTol, kStep, &cancel));
    EXPECT_FALSE(sorter.OrderForMachining(&group, kTol, gePoint3(0, 0, 0), nullptr, &cancel));
    EXPECT_EQ(Members(group), before);
    // A failed sort does not spoil the next one.
    EXPECT_TRUE(sorter.SortGroup(&group, true, nullptr, kTol, kStep, nullptr));
    // The innermost ring leads, so the same sorter object worked normally after two cancelled
    // runs.
    EXPECT_EQ(group.GetHead(), rings.back());
}

int CountBridges(const zdContour& c) {
    int n = 0;
    c.ForEachSpan([&](const zdSpan& s) {
        n += s.Type() == zdSpanType::BridgeInLine || s.Type() == zdSpanType::BridgeOutLine;
    });
    return n;
}

TEST(zdContourGroupSorter, NestedRingsOfEachDirectionAreBridgedIntoOneContour) {
    for (bool keepDirection : {true, false}) {
        zdContourGroup group(true);
        // Clockwise rings (an allowance offset around a hole) and anticlockwise ones beside them.
        std::vector<zdContour*> cw = PocketRings(group, 0, 3);
        for (zdContour* c : cw)
            c->Reverse();
        std::vector<zdContour*> ccw = PocketRings(group, 200, 3);
        // Taken before joining, which merges the rings and may leave the pointers without a
        // contour.
        const geBox2 innermost[] = {cw.back()->BoundingBox2D(), ccw.back()->BoundingBox2D()};
        Shuffle(group, 11);
        double length = 0.0;
        int spans = 0;
        for (const zdContour* c : group.Contours()) {
            length += c->Length();
            spans += c->Count();
        }
        zdContourGroupSorter sorter;
        EXPECT_TRUE(sorter.JoinNestedContours(&group, kTol, kStep, keepDirection, nullptr));
        ASSERT_EQ(group.Count(), 2) << keepDirection;
        const zdContour* first = group.GetHead();
        const zdContour* second = group.GetTail();
        // The clockwise class comes first; directions kept or all reversed.
        EXPECT_LT(first->BoundingBox2D().max.x, 150.0);
        EXPECT_EQ(first->IsClockwise(), keepDirection);
        EXPECT_EQ(second->IsClockwise(), !keepDirection);
        int spansAfter = 0;
        double lengthAfter = 0.0;
        int k = 0;
        // Three rings make two links, so a contour first has four bridges; trimming the two
        // leading ones in leaves two.
        for (const zdContour* c : group.Contours()) {
            // Each ring was bridged in and out; the leading bridges in are taken off, so the
            // path runs from the innermost ring out through the bridges out.
            EXPECT_EQ(CountBridges(*c), 2);
            EXPECT_NE(c->GetFirstSpan()->Type(), zdSpanType::BridgeInLine);
            // The clockwise class is reversed after joining: it ends on its innermost ring.
            const gePoint2 onInnermost = k == 0 ? c->EndPoint2D() : c->StartPoint2D();
            EXPECT_TRUE(innermost[k++].IsInsideOrOn(onInnermost, 1e-9));
            spansAfter += c->Count() - CountBridges(*c);
            lengthAfter += c->Length();
        }
        // Bridges aside, joining must not change the number of spans.
        EXPECT_EQ(spansAfter, spans);
        EXPECT_GE(lengthAfter, length - 1e-6);
        // Two contours keep two bridges each, and a bridge is shorter than two step-overs, so the
        // added length stays under 4 * 2 * 5 = 40.
        EXPECT_LT(lengthAfter, length + 4 * 2 * kStep);
    }
}

TEST(zdContourGroupSorter, UnnestedContoursComeBackReversedWithoutKeepDirection) {
    for (bool keepDirection : {true, false}) {
        zdContourGroup group(true);
        zdContour* a = Rect(0, 0, 10, 10).release();
        zdContour* b = Rect(20, 0, 30, 10).release();
        b->Reverse();
        group.AddTail(a);
        group.AddTail(b);
        zdContourGroupSorter sorter;
        EXPECT_TRUE(sorter.JoinNestedContours(&group, kTol, kStep, keepDirection, nullptr));
        // Nothing nests here, so there is nothing to bridge, but the clockwise square b still
        // moves to the front.
        EXPECT_EQ(Members(group), (std::vector<const zdContour*>{b, a}));
        EXPECT_EQ(a->IsClockwise(), !keepDirection);
        EXPECT_EQ(b->IsClockwise(), keepDirection);
    }
}

TEST(zdContourGroupSorter, JoiningRefusesAViewingGroupAndLosesNothingWhenCancelled) {
    auto owner = Group(NestedRings());
    zdContourGroup viewing(false);
    for (zdContour* c : owner->Contours())
        viewing.AddTail(c);
    zdContourGroupSorter sorter;
    EXPECT_FALSE(sorter.JoinNestedContours(&viewing, kTol, 1.0, true, nullptr));
    EXPECT_EQ(viewing.Count(), 6);

    CancellingProgress cancel;
    EXPECT_FALSE(sorter.JoinNestedContours(owner.get(), kTol, 1.0, true, &cancel));
    EXPECT_EQ(owner->Count(), 6);
}

TEST(zdContourGroupSorter, RemoveBridgeEndsTrimsOnlyBridgeKinds) {
    zdContourGroup group(true);
    auto c = std::make_unique<zdContour>(-1, kTol);
    ASSERT_TRUE(c->AddLine(gePoint3(0, 0, 0), gePoint3(1, 0, 0), zdSpanType::BridgeInLine));
    ASSERT_TRUE(c->AddLine(gePoint3(1, 0, 0), gePoint3(2, 0, 0), zdSpanType::BridgeOutLine));
    ASSERT_TRUE(c->AddLine(gePoint3(2, 0, 0), gePoint3(3, 0, 0), zdSpanType::NormalLine));
    ASSERT_TRUE(c->AddLine(gePoint3(3, 0, 0), gePoint3(4, 0, 0), zdSpanType::BridgeOutLine));
    zdContour* kept = c.get();
    group.AddTail(c.release());
    // The leading call takes the whole run of bridges, in and out alike, and stops at the normal
    // line: 4 - 2 = 2. The trailing call then takes the last one.
    zdContourGroupSorter::RemoveBridgeEnds(&group, true);
    EXPECT_EQ(kept->Count(), 2);
    zdContourGroupSorter::RemoveBridgeEnds(&group, false);
    EXPECT_EQ(kept->Count(), 1);
    EXPECT_EQ(kept->GetFirstSpan()->Type(), zdSpanType::NormalLine);
}

} // namespace

} // namespace zdContourGroupSorterTest
