#include "ApxTestCurves.h"

#include "offset/apx/OverlapEntry.h"
#include "offset/apx/OverlapGrid.h"
#include "offset/apx/TDisc.h"
#include "offset/apx/TPartPair.h"
#include "offset/apx/TTrapez.h"

#include <gtest/gtest.h>

#include <limits>

namespace OverlapGridTest {

using namespace apx;
using namespace apxtest;

namespace {

// A hairpin: down one leg, round a tight bottom, up the other, legs `gap` apart.
std::vector<Vec2> hairpin(int perLeg, double gap) {
    std::vector<Vec2> v;
    for (int i = 0; i < perLeg; ++i)
        v.push_back({0, 1.0 - static_cast<double>(i) / perLeg});
    v.push_back({0, 0});
    v.push_back({gap, 0});
    for (int i = 1; i <= perLeg; ++i)
        v.push_back({gap, static_cast<double>(i) / perLeg});
    return v;
}

// Makes every point straight along +x, so hand-made trapezia have plain corners.
void straighten(ApxCurve& c) {
    for (ApxPoint* p = c.points().first(); !p->isEnd(); p = p->next) {
        p->dir = {1, 0};
        p->vertexType = ApxPoint::Straight;
    }
}

Octagon box(double x0, double y0, double x1, double y1) {
    Octagon o;
    o.add({x0, y0});
    o.add({x1, y1});
    return o;
}

} // namespace

TEST(Octagon, AddUniteAndOverlap) {
    Octagon empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.values()[0], std::numeric_limits<double>::max());
    const Octagon a = box(0, 0, 1, 1);
    EXPECT_EQ(a.minX(), 0.0);
    EXPECT_EQ(a.maxY(), 1.0);
    EXPECT_TRUE(a.overlaps(box(1, 1, 2, 2)));    // touching counts
    EXPECT_FALSE(a.overlaps(box(1.1, 0, 2, 1))); // beside on x
    // Boxes overlapping on x and y but apart on the diagonal: the segments (0,1)-(1,0) and
    // (0.9,0.9)-(1.5,1.5) miss each other.
    Octagon diag1;
    diag1.add({0, 1});
    diag1.add({1, 0});
    Octagon diag2;
    diag2.add({0.9, 0.9});
    diag2.add({1.5, 1.5});
    EXPECT_FALSE(diag1.overlaps(diag2));
    Octagon u = a;
    u.unite(box(-1, 2, -0.5, 3));
    EXPECT_EQ(u.minX(), -1.0);
    EXPECT_EQ(u.maxY(), 3.0);
}

TEST(OverlapGrid, HairpinPartsNoLongerOverlapAfterResolution) {
    // The band (0.15 each side) is wider than half the gap between the legs.
    auto c = makeCurve(hairpin(30, 0.2), false, 0.15, -0.15);
    ASSERT_TRUE(c->buildToleranceParts());
    c->clipAtTriangles();
    std::vector<std::pair<int, TPart*>> parts;
    int index = 0;
    for (ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next, ++index)
        for (TPart* part : {p->vertexPart.get(), p->leftPart.get(), p->rightPart.get()})
            if (part != nullptr)
                parts.emplace_back(index, part);
    auto overlappingPairs = [&] {
        int n = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                if (std::abs(parts[i].first - parts[j].first) > 2 &&
                    (TPartPair::contain(*parts[i].second, *parts[j].second) ||
                     TPartPair::cross(*parts[i].second, *parts[j].second)))
                    ++n;
        return n;
    };
    ASSERT_GT(overlappingPairs(), 0);
    ASSERT_TRUE(OverlapGrid::resolveCurves({c.get()}));
    EXPECT_EQ(overlappingPairs(), 0);
    // The band can still be traced and holds every inner point.
    c->buildBoundaries(false);
    c->buildNodes(true);
    const BandOutline band(*c);
    for (ApxPoint* p = c->points().first()->next; p != c->points().last(); p = p->next)
        EXPECT_TRUE(band.inside(p->pos));
}

TEST(OverlapGrid, CellCountStaysProportionalToTheEntries) {
    struct Row {
        const char* name;
        double avgSegment, avgWidth;
    } rows[] = {
        {"ordinary", 0.01, 0.01},
        {"tiny spacing and band", 1e-300, 1e-300},
        {"no spacing nor band", 0.0, 0.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const OverlapGrid grid(10, r.avgSegment, r.avgWidth, box(0, 0, 1, 1), 10);
        EXPECT_GE(grid.columns(), 1);
        EXPECT_GE(grid.rows(), 1);
        EXPECT_LE(grid.cellCount(), 10 * OverlapGrid::kMaxCellsPerEntry);
    }
    // A flat area has one row.
    const OverlapGrid flat(10, 1e-9, 1e-9, box(0, 0, 1, 0), 10);
    EXPECT_EQ(flat.rows(), 1);
    EXPECT_LE(flat.cellCount(), 10 * OverlapGrid::kMaxCellsPerEntry);
}

TEST(OverlapGrid, LargePartsCoarsenTheGridInsteadOfFillingEveryCell) {
    // Many discs each spanning nearly the whole area, over a far finer spacing.
    ApxCurve curve(false);
    for (int i = 0; i <= 100; ++i)
        curve.addPoint({static_cast<double>(i) / 100.0, 0});
    std::vector<std::unique_ptr<OverlapEntry>> entries;
    std::vector<OverlapEntry*> refs;
    Octagon bounds;
    for (ApxPoint* p = curve.points().first(); !p->isEnd(); p = p->next) {
        p->vertexPart = std::make_unique<TDisc>(p, Vec2{0, 1}, Vec2{0, -1}, -1.0);
        entries.push_back(std::make_unique<OverlapEntry>(p->vertexPart.get()));
        refs.push_back(entries.back().get());
        bounds.unite(entries.back()->octagon());
    }
    OverlapGrid grid(101, 1e-6, 1e-6, bounds, refs.size());
    const std::size_t cellsBefore = grid.cellCount();
    EXPECT_LE(cellsBefore, refs.size() * OverlapGrid::kMaxCellsPerEntry);
    grid.fitTo(refs);
    EXPECT_LT(grid.cellCount(), cellsBefore);
    for (OverlapEntry* e : refs)
        grid.insert(e);
    EXPECT_LE(grid.referenceCount(), refs.size() * OverlapGrid::kMaxRefsPerEntry);
}

TEST(OverlapGrid, BorderEntriesLandInEveryCellTheyTouch) {
    ApxCurve curve(false);
    for (const Vec2& p : {Vec2{0, 0}, Vec2{0.5, 0}, Vec2{2, 0}, Vec2{3, 0}})
        curve.addPoint(p);
    straighten(curve);
    ApxPoint* p0 = curve.points().first();
    ApxPoint* p2 = p0->next->next;
    p0->leftPart = std::make_unique<TTrapez>(p0, p0->next, 0.5); // x 0..0.5: right on a column border
    p2->leftPart = std::make_unique<TTrapez>(p2, p2->next, 0.5); // x 2..3: beyond the covered area
    OverlapEntry onBorder(p0->leftPart.get());
    OverlapEntry outside(p2->leftPart.get());
    // Four columns of 0.5 over x 0..2, one row.
    OverlapGrid grid(4, 0.00995, 0.00995, box(0, 0, 2, 0.5), 1000);
    ASSERT_EQ(grid.columns(), 4);
    grid.insert(&onBorder);
    grid.insert(&outside);
    EXPECT_EQ(grid.cell(0, 0).size(), 1u);
    EXPECT_EQ(grid.cell(1, 0).size(), 1u); // the border at x = 0.5
    EXPECT_EQ(grid.cell(3, 0).size(), 1u); // clamped into the last column
}

TEST(OverlapGrid, SameSideOnlyNeverPairsLeftWithRight) {
    ApxCurve curve(false);
    for (const Vec2& p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{5, 0}, Vec2{0, 0.5}, Vec2{1, 0.5}})
        curve.addPoint(p);
    straighten(curve);
    ApxPoint* p0 = curve.points().first();
    ApxPoint* p3 = p0->next->next->next;
    p0->leftPart = std::make_unique<TTrapez>(p0, p0->next, 0.4);   // left of (0,0)->(1,0): up
    p3->rightPart = std::make_unique<TTrapez>(p3, p3->next, -0.4); // right of (0,.5)->(1,.5): down
    OverlapEntry left(p0->leftPart.get());
    OverlapEntry right(p3->rightPart.get());
    EXPECT_EQ(left.side(), 1);
    EXPECT_EQ(right.side(), -1);
    Octagon bounds = left.octagon();
    bounds.unite(right.octagon());
    const double before = p0->leftPart->extentSq(2, 0) + p3->rightPart->extentSq(2, 0);
    {
        OverlapGrid grid(5, 0.5, 0.4, bounds, 2);
        grid.insert(&left);
        grid.insert(&right);
        EXPECT_TRUE(grid.resolveAll(true));
        EXPECT_EQ(p0->leftPart->extentSq(2, 0) + p3->rightPart->extentSq(2, 0), before);
    }
    OverlapGrid grid(5, 0.5, 0.4, bounds, 2);
    grid.insert(&left);
    grid.insert(&right);
    EXPECT_TRUE(grid.resolveAll(false));
    EXPECT_LT(p0->leftPart->extentSq(2, 0) + p3->rightPart->extentSq(2, 0), before);
    EXPECT_FALSE(TPartPair::cross(*p0->leftPart, *p3->rightPart));
}

TEST(OverlapGrid, NoPartsResolveTrivially) {
    EXPECT_TRUE(OverlapGrid::resolveCurves({}));
    auto c = makeCurve({{0, 0}, {1, 0}}, false, 0.1, -0.1);
    EXPECT_TRUE(OverlapGrid::resolveCurves({c.get()})); // parts not built yet
}

TEST(OverlapGrid, SingleClosedCurveResolvesOnlyPartsOfOneSide) {
    // A long thin loop: the inner (left) parts reach across to the other leg's outer (right) parts.
    std::vector<Vec2> loop;
    for (int i = 0; i <= 20; ++i)
        loop.push_back({0.05 * i, 0.0});
    for (int i = 20; i >= 0; --i)
        loop.push_back({0.05 * i, 0.01});
    auto c = makeCurve(loop, true, 0.02, -0.02);
    ASSERT_TRUE(c->buildToleranceParts());
    c->clipAtTriangles();
    auto rightExtents = [&] {
        double sum = 0.0;
        for (ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next)
            if (p->rightPart)
                sum += p->rightPart->extentSq(2, 0);
        return sum;
    };
    const double before = rightExtents();
    ASSERT_TRUE(OverlapGrid::resolveCurves({c.get()}));
    EXPECT_EQ(rightExtents(), before);
    // The inner parts of the two legs were shrunk against each other.
    ApxPoint* mid = c->points().first();
    for (int i = 0; i < 10; ++i)
        mid = mid->next;
    EXPECT_LT(mid->leftPart->extentSq(2, 0), 0.02 * 0.02);
}

} // namespace OverlapGridTest
