#include "ApxTestCurves.h"

#include "offset/apx/OverlapEntry.h"
#include "offset/apx/TDisc.h"
#include "offset/apx/TPartPair.h"
#include "offset/apx/TRing.h"
#include "offset/apx/TTrapez.h"

#include <gtest/gtest.h>

namespace TPartsTest {

using namespace apx;
using namespace apxtest;

namespace {

void expectNear(const Vec2& a, const Vec2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Points of an open curve used only as anchors of hand-made parts; all straight, heading +x.
struct Anchors {
    explicit Anchors(const std::vector<Vec2>& pts) : curve(false) {
        for (const Vec2& p : pts)
            curve.addPoint(p);
        for (ApxPoint* p = curve.points().first(); !p->isEnd(); p = p->next) {
            p->dir = {1, 0};
            p->vertexType = ApxPoint::Straight;
            at.push_back(p);
        }
    }
    ApxCurve curve;
    std::vector<ApxPoint*> at;
};

} // namespace

TEST(TParts, ShortSegmentBetweenInnerMitresBecomesATriangleAtTheSidesCrossing) {
    // Down, right by 0.01, up: two left turns; the left side lies inside the U.
    auto c = makeCurve({{0, 0.3}, {0, 0}, {0.01, 0}, {0.01, 0.3}}, false, 0.05, -0.05);
    ASSERT_TRUE(c->buildToleranceParts());
    ApxPoint* p = c->points().first()->next;
    ASSERT_EQ(p->vertexType, ApxPoint::LeftTurn);
    const auto& t = static_cast<const TTrapez&>(*p->leftPart);
    ASSERT_EQ(t.kind(), TPart::Triangle);
    expectNear(t.apex(), {0.005, 0.005});
    EXPECT_EQ(p->rightPart->kind(), TPart::Trapez); // the outer side is plain

    // Shrinking a triangle leaves a trapezium with its far side at 80% of the apex distance.
    auto& part = static_cast<TTrapez&>(*p->leftPart);
    EXPECT_TRUE(part.shrink());
    EXPECT_EQ(part.kind(), TPart::Trapez);
    expectNear(part.sFar(), {0.004, 0.004});
    expectNear(part.eFar(), {0.006, 0.004});
}

TEST(TParts, ClippingAtTrianglesCutsTheNeighboursBackToTheApex) {
    auto c = makeCurve({{0, 0.3}, {0, 0}, {0.01, 0}, {0.01, 0.3}}, false, 0.05, -0.05);
    ASSERT_TRUE(c->buildToleranceParts());
    c->clipAtTriangles();
    ApxPoint* p0 = c->points().first();
    ApxPoint* p2 = p0->next->next;
    const auto& before = static_cast<const TTrapez&>(*p0->leftPart);
    const auto& after = static_cast<const TTrapez&>(*p2->leftPart);
    EXPECT_TRUE(before.isClipped());
    expectNear(before.eFar(), {0.005, 0.005});
    EXPECT_TRUE(after.isClipped());
    expectNear(after.sFar(), {0.005, 0.005});
}

TEST(TParts, OneSidedTrapeziumWithItsInnerCornerBeyondTheApexFails) {
    // A one-sided band 0.04..0.05 on the inner side of a 0.01 wide U cannot be built.
    auto c = makeCurve({{0, 0.3}, {0, 0}, {0.01, 0}, {0.01, 0.3}}, false, 0.05, 0.04);
    EXPECT_FALSE(c->buildToleranceParts());
    // ...but on the outer side it can.
    auto outer = makeCurve({{0, 0.3}, {0, 0}, {0.01, 0}, {0.01, 0.3}}, false, -0.04, -0.05);
    EXPECT_TRUE(outer->buildToleranceParts());
}

TEST(TParts, DiscAndRingClipOnlyInsideTheirReach) {
    Anchors a({{0, 0}, {10, 0}});
    TDisc disc(a.at[0], {1, 0}, {0, 1}, -2.0);
    EXPECT_EQ(disc.radius(), 2.0);
    disc.clipTo({2.0 - 1e-11, 0}, 0); // farther than the radius less the margin: unchanged
    EXPECT_EQ(disc.radius(), 2.0);
    disc.clipTo({0, 1.5}, 0);
    EXPECT_NEAR(disc.radius(), 1.5, 1e-12);
    expectNear(disc.arcEnd(), {0, -1.5});

    TRing ring(a.at[0], {1, 0}, {0, 1}, -1.0, -3.0);
    EXPECT_NEAR(ring.innerRadius(), 1.0, 1e-12);
    EXPECT_NEAR(ring.outerRadius(), 3.0, 1e-12);
    ring.clipTo({0, 3.5}, 0);
    EXPECT_NEAR(ring.outerRadius(), 3.0, 1e-12);
    ring.clipTo({0, 2.0}, 0);
    EXPECT_NEAR(ring.outerRadius(), 2.0, 1e-12);
    EXPECT_TRUE(ring.shrink());  // 1.6 > 1
    EXPECT_TRUE(ring.shrink());  // 1.28 > 1
    EXPECT_TRUE(ring.shrink());  // 1.024 > 1
    EXPECT_FALSE(ring.shrink()); // 0.82 is inside the inner radius: no extent left
}

TEST(TParts, PointInPartTests) {
    Anchors a({{0, 0}, {4, 0}, {20, 0}});
    TDisc disc(a.at[0], {1, 0}, {0, 1}, -2.0); // third quadrant, radius 2
    EXPECT_TRUE(TPartPair::containsPoint(disc, {-1, -1}));
    EXPECT_FALSE(TPartPair::containsPoint(disc, {1, 1}));
    EXPECT_FALSE(TPartPair::containsPoint(disc, {-2, -2}));

    TRing ring(a.at[0], {1, 0}, {0, 1}, -1.0, -3.0);
    EXPECT_TRUE(TPartPair::containsPoint(ring, {-1.5, -1.5}));
    EXPECT_FALSE(TPartPair::containsPoint(ring, {-0.5, -0.5}));

    a.at[0]->leftPart = std::make_unique<TTrapez>(a.at[0], a.at[1], 1.0);
    const TPart& left = *a.at[0]->leftPart;
    EXPECT_TRUE(TPartPair::containsPoint(left, {2, 0.5}));
    EXPECT_TRUE(TPartPair::containsPoint(left, {2, 1})); // on the far side
    EXPECT_TRUE(TPartPair::containsPoint(left, {0, 0})); // its own corner
    EXPECT_FALSE(TPartPair::containsPoint(left, {2, -0.5}));
    TTrapez right(a.at[0], a.at[1], -1.0);
    EXPECT_TRUE(TPartPair::containsPoint(right, {2, -0.5}));
    EXPECT_FALSE(TPartPair::containsPoint(right, {2, 0.5}));
}

TEST(TParts, ResolutionShrinksTheLargerPartFirst) {
    // A disc of radius 2 against a trapezium whose far corners stand 1 and 3 above its base.
    Anchors a({{0, 0}, {50, 0}, {60, 0}, {-3, -1}, {1, -1}, {80, 0}});
    a.at[0]->vertexPart = std::make_unique<TDisc>(a.at[0], Vec2{1, 0}, Vec2{0, 1}, -2.0);
    a.at[3]->leftPart = std::make_unique<TTrapez>(a.at[3], a.at[4], 3.0);
    auto& trap = static_cast<TTrapez&>(*a.at[3]->leftPart);
    trap.clipTo({-3, 0}, 0);
    EXPECT_NEAR(trap.extentSq(2, 0), 9.0, 1e-12);
    EXPECT_NEAR(a.at[0]->vertexPart->extentSq(2, 0), 4.0, 1e-12);
    OverlapEntry disc(a.at[0]->vertexPart.get());
    OverlapEntry trapEntry(&trap);
    ASSERT_TRUE(TPartPair::contain(*disc.part(), trap) || TPartPair::cross(*disc.part(), trap));

    ASSERT_TRUE(TPartPair::resolvePair(disc, trapEntry));
    EXPECT_TRUE(trapEntry.isDirty());
    EXPECT_LT(trap.extentSq(2, 0), 4.0); // shrunk until it was no longer the larger one
    EXPECT_FALSE(TPartPair::contain(*disc.part(), trap));
    EXPECT_FALSE(TPartPair::cross(*disc.part(), trap));
}

TEST(TParts, PartsOfTheSameOrNeighbouringPointsAreNeverShrunk) {
    Anchors a({{0, 0}, {1, 0}, {2, 0}});
    a.at[0]->leftPart = std::make_unique<TTrapez>(a.at[0], a.at[1], 5.0);
    a.at[0]->rightPart = std::make_unique<TTrapez>(a.at[0], a.at[1], -5.0);
    a.at[1]->leftPart = std::make_unique<TTrapez>(a.at[1], a.at[2], 5.0);
    OverlapEntry l0(a.at[0]->leftPart.get()), r0(a.at[0]->rightPart.get()), l1(a.at[1]->leftPart.get());
    const double before = a.at[0]->leftPart->extentSq(2, 0);
    EXPECT_TRUE(TPartPair::resolvePair(l0, r0));
    EXPECT_TRUE(TPartPair::resolvePair(l0, l1));
    EXPECT_TRUE(TPartPair::resolvePair(l1, l0));
    EXPECT_EQ(a.at[0]->leftPart->extentSq(2, 0), before);
    EXPECT_FALSE(l0.isDirty());
}

TEST(TParts, InnerTrapeziaOfTwoConsecutiveLeftTurnsAreShrunkApart) {
    // A U 0.2 wide with a band of 0.15 inside: the legs' inner trapezia overlap across the U.
    auto c = makeCurve({{0, 1}, {0, 0}, {0.2, 0}, {0.2, 1}}, false, 0.15, -0.05);
    ASSERT_TRUE(c->buildToleranceParts());
    ApxPoint* p0 = c->points().first();
    ApxPoint* p2 = p0->next->next;
    auto& tp = static_cast<TTrapez&>(*p0->leftPart);
    auto& tr = static_cast<TTrapez&>(*p2->leftPart);
    auto overlapping = [&] {
        return orient(tr.sFar(), tr.eFar(), tp.sFar()) == -1 && orient(tp.sFar(), tp.eFar(), tr.eFar()) == -1;
    };
    ASSERT_TRUE(overlapping());
    OverlapEntry e0(&tp), e2(&tr);
    ASSERT_TRUE(TPartPair::resolvePair(e2, e0)); // either order
    EXPECT_FALSE(overlapping());
    EXPECT_TRUE(e0.isDirty() || e2.isDirty());
}

TEST(TParts, ResolutionGivesUpWhenAPartCannotShrinkFurther) {
    // Two one-sided rings on top of each other: shrinking the outer radius soon meets the inner one.
    Anchors a({{0, 0}, {1, 0}, {2, 0}, {0, 0.001}, {4, 0}});
    a.at[0]->vertexPart = std::make_unique<TRing>(a.at[0], Vec2{1, 0}, Vec2{0, 1}, -1.0, -1.5);
    a.at[3]->vertexPart = std::make_unique<TRing>(a.at[3], Vec2{1, 0}, Vec2{0, 1}, -1.0, -1.5);
    OverlapEntry r0(a.at[0]->vertexPart.get()), r3(a.at[3]->vertexPart.get());
    EXPECT_FALSE(TPartPair::resolvePair(r0, r3));
}

} // namespace TPartsTest
