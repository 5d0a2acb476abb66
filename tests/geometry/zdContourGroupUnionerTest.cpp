/*
 * Checks the union of several contour groups against two independent references: point sampling of
 * the source regions and a tree of pairwise Booleans. Scene builds the shared input, Unite runs
 * the unioner, and the other helpers reduce a result to comparable values: mismatching grid
 * points, exact vertices, sorted areas and restored arcs. A group stands for its even-odd region,
 * so overlap within one group is a hole while overlap between groups merges. Unite leaves the
 * groups with the caller, but PairwiseTree consumes its list, so comparisons build the scene a
 * second time.
 */
#include "geometry/zdContourGroupUnioner.h"
#include "RegionTestSupport.h"
#include "geometry/gpcHeap.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContourBoolean.h"
#include "geometry/zdSpanEndIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace zdContourGroupUnionerTest {

namespace {
// One value serves circle creation, facetting, both unions and span restoring. The exact vertex
// comparison relies on the facets being taken at the same tolerance throughout.
constexpr double kTol = 0.01; // mm
// Grid points this close to a source boundary are not judged: the facets cut across it.
constexpr double kBoundaryMargin = 2.0 * kTol;

// The table of these is read by position: entries 0 to 5 become contours, while 6 and 7 describe
// the stadium's round ends and are used just to recognise arcs. Reordering it changes the scene.
struct Circle {
    double cx, cy, r;
};

// Every circle the scene's arcs lie on.
const std::vector<Circle> kSourceCircles = {{0, 0, 5},   {7, 0, 5},         {14, 1, 5}, {40, 0, 4},
                                            {40, 12, 4}, {44.3, 12.2, 3.7}, {8, -7, 3}, {0, -7, 3}};

std::unique_ptr<zdContour> CircleContour(const Circle& c) {
    return zdContour::CreateCircle(c.cx, c.cy, c.r, kTol, 0.0);
}

// A stadium: the rectangle (0, -10)-(8, -4) with half circles on its short sides.
std::unique_ptr<zdContour> Stadium() {
    auto c = std::make_unique<zdContour>(-1, kTol);
    EXPECT_TRUE(c->AppendPoint(0.0, -10.0));
    EXPECT_TRUE(c->LineTo(8.0, -10.0));
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 gives a half circle. The
    // chord from y = -10 to -4 is 6 long, hence radius 3 about (8, -7), entry 6 of the circle
    // table.
    EXPECT_TRUE(c->AddArc(gePoint3(8, -10, 0), gePoint3(8, -4, 0), 1.0, zdSpanType::Arc));
    EXPECT_TRUE(c->LineTo(0.0, -4.0));
    EXPECT_TRUE(c->AddArc(gePoint3(0, -4, 0), gePoint3(0, -10, 0), 1.0, zdSpanType::Arc));
    return c;
}

// A chain of overlapping circles, a disjoint circle, a ring overlapping the chain, a stadium
// overlapping the first circle, and a group of two overlapping circles whose lens is a hole.
std::vector<std::unique_ptr<zdContourGroup>> Scene() {
    std::vector<std::unique_ptr<zdContourGroup>> groups;
    // One group per circle, so the overlaps of the chain merge instead of cancelling out as they
    // would inside a single group.
    for (int i = 0; i < 4; ++i)
        groups.push_back(GroupOf({CircleContour(kSourceCircles[size_t(i)]).release()}));
    groups.push_back(
        GroupOf({RectContour(16, -14, 28, -2).release(), RectContour(19, -11, 25, -5).release()}));
    groups.push_back(GroupOf({Stadium().release()}));
    // Both circles go into one group on purpose: their centres are about 4.3 apart and the radii
    // sum to 7.7, so they overlap, and even-odd filling turns the lens into a hole.
    groups.push_back(
        GroupOf({CircleContour(kSourceCircles[4]).release(), CircleContour(kSourceCircles[5]).release()}));
    return groups;
}

bool InSourceUnion(const std::vector<std::unique_ptr<zdContourGroup>>& groups, const gePoint2& p) {
    return std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return InsideRegion(g.get(), p); });
}

// Grid points away from the sources' boundaries where the result's membership differs from the
// union of the sources' even-odd regions.
int MismatchesAgainstSources(const zdContourGroup* result,
                             const std::vector<std::unique_ptr<zdContourGroup>>& groups) {
    // The fractional offsets in the loops keep samples off the scene's whole-number edges: x runs
    // -5.815, -5.315 and so on, y runs -14.795, -14.295 and so on.
    constexpr double kStep = 0.5;
    int mismatches = 0;
    for (double x = -6.0 + kStep * 0.37; x < 50.0; x += kStep)
        for (double y = -15.0 + kStep * 0.41; y < 17.0; y += kStep) {
            const gePoint2 p(x, y);
            const bool expected = InSourceUnion(groups, p);
            bool nearBoundary = false;
            // Membership is probed 0.02 to each side along both axes. If one probe disagrees with
            // the point itself, a boundary runs between them and the point is skipped.
            for (const geVector2 d : {geVector2(kBoundaryMargin, 0), geVector2(-kBoundaryMargin, 0),
                                      geVector2(0, kBoundaryMargin), geVector2(0, -kBoundaryMargin)})
                nearBoundary = nearBoundary || InSourceUnion(groups, p + d) != expected;
            if (!nearBoundary && InsideRegion(result, p) != expected)
                ++mismatches;
        }
    return mismatches;
}

// The groups' union through the pairwise Boolean, level by level.
std::unique_ptr<zdContourGroup> PairwiseTree(std::vector<std::unique_ptr<zdContourGroup>> items) {
    gpcHeap arena(1000000, 0, 40, 1000);
    // Each level halves the list, rounding up: the scene's 7 groups become 4, then 2, then 1. The
    // list must not be empty, because the front item is returned.
    while (items.size() > 1) {
        std::vector<std::unique_ptr<zdContourGroup>> next;
        for (size_t i = 0; i + 1 < items.size(); i += 2)
            next.push_back(ContourGroupBooleanOp(items[i].get(), items[i + 1].get(), kZdBooleanUnion, kTol));
        // An odd last group has no partner and moves up to the next level unchanged.
        if (items.size() % 2)
            next.push_back(std::move(items.back()));
        items = std::move(next);
    }
    return std::move(items.front());
}

std::unique_ptr<zdContourGroup> Unite(const std::vector<std::unique_ptr<zdContourGroup>>& groups) {
    // The status is checked without stopping the test, so callers still have to assert that the
    // result is not null.
    zdContourGroupUnioner unioner(kTol);
    for (const auto& g : groups)
        unioner.Add(g.get());
    auto result = unioner.Execute();
    EXPECT_EQ(unioner.GetStatus(), zdContourGroupUnioner::Status::Ok)
        << zdContourGroupUnioner::StatusMessage(unioner.GetStatus());
    return result;
}

// The result's vertices that are exactly facet vertices of a source, sorted.
std::vector<std::pair<double, double>>
ExactSourceVertices(const zdContourGroup& result,
                    const std::vector<std::unique_ptr<zdContourGroup>>& groups) {
    // Coordinates are compared as exact doubles, with no tolerance. A vertex created at a crossing
    // is therefore left out unless it coincides with a facet vertex.
    std::set<std::pair<double, double>> facets;
    std::vector<gePoint2> points;
    for (const auto& g : groups)
        for (const zdContour* c : g->Contours()) {
            const int n = c->GetPolygon(points, kTol);
            for (int i = 0; i < n; ++i)
                facets.insert({points[size_t(i)].x, points[size_t(i)].y});
        }
    std::vector<std::pair<double, double>> exact;
    for (const zdContour* c : result.Contours())
        c->ForEachSpan([&](const zdSpan& s) {
            // Taking just the start of each span counts a vertex of a closed contour once, not
            // twice.
            const std::pair<double, double> p{s.StartPoint2D().x, s.StartPoint2D().y};
            if (facets.count(p))
                exact.push_back(p);
        });
    std::sort(exact.begin(), exact.end());
    return exact;
}

// Absolute values and sorting make the comparison independent of contour direction and order.
std::vector<double> SortedAreas(const zdContourGroup& group) {
    std::vector<double> areas;
    for (const zdContour* c : group.Contours())
        areas.push_back(std::fabs(c->Area()));
    std::sort(areas.begin(), areas.end());
    return areas;
}

// Within the facetting tolerance: an arc cut by the union ends where its facet was cut.
bool OnASourceCircle(const zdArcSpan& arc) {
    constexpr double kOnCircle = kTol;
    // Start, middle and end must all fit the same circle. The middle point rejects an arc that has
    // its ends on the circle but the wrong bulge.
    const gePoint2 points[] = {arc.StartPoint2D(), arc.EndPoint2D(), arc.ArcMidPoint().XY()};
    return std::any_of(kSourceCircles.begin(), kSourceCircles.end(), [&](const Circle& c) {
        return std::all_of(std::begin(points), std::end(points), [&](const gePoint2& p) {
            return std::fabs(std::hypot(p.x - c.cx, p.y - c.cy) - c.r) < kOnCircle;
        });
    });
}

// The arcs of the result's contours once the source spans are put back; every one on a source
// circle.
int RestoredArcs(const zdContourGroup& result, const std::vector<std::unique_ptr<zdContourGroup>>& groups) {
    // The index takes ownership of the group it is given, so it gets clones and the caller's
    // contours stay usable for the next call.
    auto sources = std::make_unique<zdContourGroup>(true);
    for (const auto& g : groups)
        for (const zdContour* c : g->Contours())
            sources->AddTail(c->Clone());
    const zdSpanEndIndex index(std::move(sources));
    int arcs = 0;
    for (const zdContour* c : result.Contours()) {
        auto restored = index.RestoreSpans(c, kTol);
        EXPECT_TRUE(restored);
        if (!restored)
            continue;
        restored->ForEachSpan([&](const zdSpan& s) {
            if (s.Type() != zdSpanType::Arc)
                return;
            ++arcs;
            EXPECT_TRUE(OnASourceCircle(static_cast<const zdArcSpan&>(s)));
        });
    }
    return arcs;
}
} // namespace

TEST(zdContourGroupUnioner, UnionCoversTheSourcesAndKeepsTheirExactVertices) {
    const auto groups = Scene();
    const auto united = Unite(groups);
    ASSERT_TRUE(united);
    for (const zdContour* c : united->Contours()) {
        EXPECT_TRUE(c->IsClosed());
        EXPECT_EQ(c->Tag(), -1);
        c->ForEachSpan([](const zdSpan& s) { EXPECT_EQ(s.Type(), zdSpanType::NormalLine); });
    }
    EXPECT_EQ(MismatchesAgainstSources(united.get(), groups), 0);

    // The same rings, vertex for vertex where they follow a source, as the pairwise Boolean.
    const auto pairwise = PairwiseTree(Scene());
    // The scene passed to the tree was a fresh one, since its groups are moved in and replaced
    // level by level.
    ASSERT_TRUE(pairwise);
    EXPECT_EQ(united->Count(), pairwise->Count());
    const std::vector<double> areas = SortedAreas(*united);
    const std::vector<double> pairwiseAreas = SortedAreas(*pairwise);
    ASSERT_EQ(areas.size(), pairwiseAreas.size());
    for (size_t i = 0; i < areas.size(); ++i)
        EXPECT_NEAR(areas[i], pairwiseAreas[i], 1e-6) << i;
    const auto exact = ExactSourceVertices(*united, groups);
    // Guards the next comparison, which two empty lists would also pass.
    EXPECT_GT(exact.size(), 200u);
    EXPECT_EQ(exact, ExactSourceVertices(*pairwise, groups));
}

TEST(zdContourGroupUnioner, SourceArcsComeBackAsAfterThePairwiseBoolean) {
    const auto groups = Scene();
    const auto united = Unite(groups);
    ASSERT_TRUE(united);
    const auto pairwise = PairwiseTree(Scene());
    ASSERT_TRUE(pairwise);
    const int arcs = RestoredArcs(*united, groups);
    // A lower bound, so that equal counts cannot come from both results having lost their arcs.
    EXPECT_GE(arcs, 10);
    EXPECT_EQ(arcs, RestoredArcs(*pairwise, groups));
}

TEST(zdContourGroupUnioner, OneGroupBecomesItsEvenOddRegion) {
    std::vector<std::unique_ptr<zdContourGroup>> lens;
    lens.push_back(
        GroupOf({CircleContour(kSourceCircles[4]).release(), CircleContour(kSourceCircles[5]).release()}));
    const auto united = Unite(lens);
    ASSERT_TRUE(united);
    // With the lens cut out, what remains of the two circles touches just at their two crossing
    // points, giving two separate contours.
    EXPECT_EQ(united->Count(), 2) << "two crescents around the lens";
    EXPECT_EQ(MismatchesAgainstSources(united.get(), lens), 0);
}

TEST(zdContourGroupUnioner, NullEmptyAndOpenGroupsAddNothing) {
    auto open = std::make_unique<zdContour>(-1, kTol);
    open->AppendPoint(0.0, 0.0);
    open->LineTo(10.0, 10.0);
    const auto openGroup = GroupOf({open.release()});
    const zdContourGroup empty(true);
    const auto square = RectGroup(2, 2, 4, 4);

    // The valid square is added last, so the test also shows that the null, empty and open inputs
    // before it do not spoil the run. Its sides are 2, hence the area of 4.
    zdContourGroupUnioner unioner(kTol);
    unioner.Add(nullptr);
    unioner.Add(&empty);
    unioner.Add(openGroup.get());
    unioner.Add(square.get());
    const auto united = unioner.Execute();
    ASSERT_TRUE(united);
    ASSERT_EQ(united->Count(), 1);
    EXPECT_NEAR(std::fabs(united->GetHead()->Area()), 4.0, 1e-12);
    // A second run without new groups returns null and reports Empty, so a unioner has to be
    // filled again before each Execute.
    EXPECT_FALSE(unioner.Execute()) << "the groups are consumed";
    EXPECT_EQ(unioner.GetStatus(), zdContourGroupUnioner::Status::Empty);
}

TEST(zdContourGroupUnioner, BadInputsReportAStatus) {
    // In the last case the corner lies 1e12 / 1e-4 = 1e16 tolerance steps from the origin, more
    // than 2^53 (about 9.0e15), up to which a double holds every integer exactly.
    struct Case {
        const char* name;
        double tol;
        double corner; // of a 10 mm square
        zdContourGroupUnioner::Status status;
    };
    for (const Case& c :
         {Case{"no groups", kTol, 0.0, zdContourGroupUnioner::Status::Empty},
          Case{"zero tolerance", 0.0, 0.0, zdContourGroupUnioner::Status::BadTolerance},
          Case{"too far out for the tolerance", 1e-4, 1e12, zdContourGroupUnioner::Status::TooLarge}}) {
        zdContourGroupUnioner unioner(c.tol);
        const auto square = RectGroup(c.corner, c.corner, c.corner + 10, c.corner + 10);
        // The Empty case is produced by adding nothing, so its square is built but not used.
        if (c.status != zdContourGroupUnioner::Status::Empty)
            unioner.Add(square.get());
        EXPECT_FALSE(unioner.Execute()) << c.name;
        EXPECT_EQ(unioner.GetStatus(), c.status) << c.name;
    }
}

} // namespace zdContourGroupUnionerTest
