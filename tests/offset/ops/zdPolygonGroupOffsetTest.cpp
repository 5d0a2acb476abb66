// The polygon offset behind plain group offsets: never nearer the outline than the distance, at
// most half the tolerance further, and arcs where the offset follows a circle (a source arc's
// offset or the round corner about a convex vertex), as lines and arcs only.
#include "offset/ops/zdPolygonGroupOffset.h"

#include "OpsTestShapes.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/OffsetGeometryCheck.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zdPolygonGroupOffsetTest {

using namespace offsettest;

namespace {

std::unique_ptr<zdContourGroup> Circle(double r) {
    auto g = std::make_unique<zdContourGroup>(true);
    g->AddTail(zdContour::CreateCircle(0, 0, r, 0.001, 0.0).release());
    return g;
}

// A square of `size` with its lower left corner at `corner`.
std::unique_ptr<zdContourGroup> Square(double size, double corner = 0.0) {
    auto g = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    const double a = corner, b = corner + size;
    c->AddLine(gePoint2(a, a), gePoint2(b, a));
    c->AddLine(gePoint2(b, a), gePoint2(b, b));
    c->AddLine(gePoint2(b, b), gePoint2(a, b));
    c->AddLine(gePoint2(a, b), gePoint2(a, a));
    g->AddTail(c.release());
    return g;
}

// A square of `size` about the origin with a circular hole of `radius` (clockwise: the region on
// its left).
std::unique_ptr<zdContourGroup> SquareWithHole(double size, double radius) {
    auto g = Square(size, -size / 2);
    auto hole = zdContour::CreateCircle(0, 0, radius, 0.001, 0.0);
    hole->Reverse();
    g->AddTail(hole.release());
    return g;
}

// n x n islands, squares of 2 with a round hole, `gap` apart: the region on the left of each.
std::unique_ptr<zdContourGroup> Islands(int n, double gap) {
    auto g = std::make_unique<zdContourGroup>(true);
    const double pitch = 2.0 + gap;
    for (int i = 0; i < n * n; ++i) {
        const double x = (i % n) * pitch, y = (i / n) * pitch;
        auto c = std::make_unique<zdContour>(0, 0.001);
        c->AddLine(gePoint2(x, y), gePoint2(x + 2, y));
        c->AddLine(gePoint2(x + 2, y), gePoint2(x + 2, y + 2));
        c->AddLine(gePoint2(x + 2, y + 2), gePoint2(x, y + 2));
        c->AddLine(gePoint2(x, y + 2), gePoint2(x, y));
        g->AddTail(c.release());
        auto hole = zdContour::CreateCircle(x + 1, y + 1, 0.3 + 0.002 * i, 0.001, 0.0);
        hole->Reverse();
        g->AddTail(hole.release());
    }
    return g;
}

// The same rings in the same order, span by span, to the bit.
void ExpectSameRings(const zdContourGroup& a, const zdContourGroup& b) {
    ASSERT_EQ(a.Count(), b.Count());
    auto spansOf = [](const zdContour& c) {
        std::vector<std::array<double, 5>> spans;
        c.ForEachSpan([&](const zdSpan& s) {
            const double bulge = s.Type() == zdSpanType::Arc ? static_cast<const zdArcSpan&>(s).Bulge() : 0.0;
            spans.push_back(
                {s.StartPoint2D().x, s.StartPoint2D().y, s.EndPoint2D().x, s.EndPoint2D().y, bulge});
        });
        return spans;
    };
    auto i = a.Contours().begin();
    auto j = b.Contours().begin();
    for (int k = 0; i != a.Contours().end(); ++i, ++j, ++k) {
        EXPECT_EQ((*i)->Tag(), (*j)->Tag()) << "ring " << k;
        EXPECT_EQ(spansOf(**i), spansOf(**j)) << "ring " << k;
    }
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<zdContourGroup>()> outline; // oriented: region on the left
    double distance;                                          // signed, positive outwards
    double tolerance;
    int rings;
    int arcs; // at least this many arc spans
};

const Case kCases[] = {
    {"CircleOutwards", [] { return Circle(5.0); }, 1.5, 0.01, 1, 4},
    {"CircleInwards", [] { return Circle(5.0); }, -1.5, 0.01, 1, 4},
    {"CircleInwardsLooseTolerance", [] { return Circle(5.0); }, -1.5, 0.5, 1, 4},
    {"SquareOutwardsRoundsItsCorners", [] { return Square(10.0); }, 2.0, 0.01, 1, 4},
    {"SquareInwardsKeepsItsCorners", [] { return Square(10.0); }, -2.0, 0.01, 1, 0},
    {"LetterWithIslandInwards", [] { return opstest::letterWithIsland(); }, -0.5, 0.01, 2, 2},
    {"LetterWithIslandOutwards", [] { return opstest::letterWithIsland(); }, 0.5, 0.01, 1, 2},
    {"LetterWithIslandInches", [] { return opstest::letterWithIsland(); }, -0.5, 0.01 / 25.4, 2, 2},
    // Offsets of many facet lengths towards an arc's centre: the facets' offsets join directly.
    {"LargeCircleInwardsNearItsCentre", [] { return Circle(1000.0); }, -850.0, 0.01, 1, 4},
    {"HoleShrinksNearItsCentre", [] { return SquareWithHole(4000.0, 1000.0); }, 850.0, 0.01, 2, 8},
};

class PolygonOffset : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PolygonOffset, StaysOnTheFarSideWithinHalfTheTolerance) {
    const Case& c = GetParam();
    std::unique_ptr<zdContourGroup> outline = c.outline();
    if (c.rings == 2 && outline->GetTail()->IsAntiClockwise())
        outline->GetTail()->Reverse(); // the island turns clockwise: the region on its left
    zdPolygonGroupOffset offset(*outline, c.tolerance);
    ASSERT_TRUE(offset.IsReady());
    const zdPolygonGroupOffset::Result r = offset.Offset(c.distance);
    ASSERT_EQ(r.status, zdPolygonGroupOffset::Status::Done);
    ASSERT_TRUE(r.contours);
    EXPECT_EQ(r.contours->Count(), c.rings);
    int arcs = 0;
    for (const zdContour* ring : r.contours->Contours()) {
        EXPECT_TRUE(ring->IsClosed());
        ring->ForEachSpan([&](const zdSpan& s) {
            EXPECT_TRUE(s.Type() == zdSpanType::Arc || s.Type() == zdSpanType::NormalLine);
            arcs += s.Type() == zdSpanType::Arc;
        });
    }
    EXPECT_GE(arcs, c.arcs);
    const Departure d = DepartureOf(SidesOf(*outline), *r.contours, std::fabs(c.distance), 16);
    EXPECT_LE(d.nearer, 1e-6 + 0.01 * c.tolerance) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, 0.5 * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, PolygonOffset, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// An arc's 2,200 facets offset past its centre would send that many spikes crossing each other
// through Clipper's sweep: refused, for the diagrams to take; short of it, affordable.
TEST(zdPolygonGroupOffset, ArcOffsetPastItsCentreIsRefused) {
    auto circle = Circle(1000.0);
    zdPolygonGroupOffset offset(*circle, 0.01);
    EXPECT_TRUE(offset.Affords(-850.0, 1));
    EXPECT_TRUE(offset.Affords(850.0, 1)) << "outwards the facets' joins are round";
    EXPECT_FALSE(offset.Affords(-999.0, 1));
    EXPECT_EQ(offset.Offset(-999.0).status, zdPolygonGroupOffset::Status::TooLarge);
    EXPECT_FALSE(offset.Affords(-999.0, 0)) << "no count is below one";
}

// Cancel (here a worker's flag) stops the offset between its clusters and rings, on one thread
// or several; the same offset without it makes its rings.
TEST(zdPolygonGroupOffset, CancelStopsTheOffset) {
    auto square = Square(2.0);
    auto islands = Islands(6, 0.0);
    for (const int threads : {1, 4}) {
        for (const zdContourGroup* outline : {square.get(), islands.get()}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, " << outline->Count() << " contours");
            zdPolygonGroupOffset offset(*outline, 0.01);
            std::atomic<bool> cancel{true};
            std::thread worker([&] {
                const zdProgress::WorkerScope scope(cancel);
                const zdPolygonGroupOffset::Result r = offset.Offset(0.5, threads);
                EXPECT_EQ(r.status, zdPolygonGroupOffset::Status::Cancelled);
                EXPECT_EQ(r.contours, nullptr);
                cancel = false;
                EXPECT_EQ(offset.Offset(0.5, threads).status, zdPolygonGroupOffset::Status::Done);
            });
            worker.join();
        }
    }
}

// Clusters of islands run on as many threads as asked, each in a slot of its own: the rings, their
// order, their tags and every span's ends and bulge are the same on any number of threads, for a
// single offset (whose rings Affords keeps) and for offsets asked on their own.
TEST(zdPolygonGroupOffset, AnyThreadCountGivesTheSameRings) {
    // Islands 0.3 apart: outwards by 0.4 neighbours merge into clusters, inwards all stay apart.
    auto islands = Islands(12, 0.3);
    for (const double distance : {-0.2, 0.4}) {
        SCOPED_TRACE(distance);
        zdPolygonGroupOffset serial(*islands, 0.01);
        ASSERT_TRUE(serial.IsReady());
        const zdPolygonGroupOffset::Result one = serial.Offset(distance, 1);
        ASSERT_EQ(one.status, zdPolygonGroupOffset::Status::Done);
        ASSERT_GT(one.contours->Count(), distance < 0 ? 2 * 144 - 1 : 1);
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            zdPolygonGroupOffset parallel(*islands, 0.01);
            ASSERT_TRUE(parallel.Affords(distance, 1, threads));
            const zdPolygonGroupOffset::Result kept = parallel.Offset(distance, threads);
            ASSERT_EQ(kept.status, zdPolygonGroupOffset::Status::Done);
            ExpectSameRings(*one.contours, *kept.contours);
            const zdPolygonGroupOffset::Result fresh = parallel.Offset(distance, threads);
            ASSERT_EQ(fresh.status, zdPolygonGroupOffset::Status::Done);
            ExpectSameRings(*one.contours, *fresh.contours);
        }
    }
}

TEST(zdPolygonGroupOffset, NothingLeftAndBadInputSaySo) {
    auto square = Square(2.0);
    zdPolygonGroupOffset offset(*square, 0.01);
    EXPECT_EQ(offset.Offset(-1.5).status, zdPolygonGroupOffset::Status::Empty);
    EXPECT_EQ(offset.Offset(-1.5).contours, nullptr);
    zdPolygonGroupOffset bad(*square, 0.0);
    EXPECT_FALSE(bad.IsReady());
    EXPECT_EQ(bad.Offset(1.0).status, zdPolygonGroupOffset::Status::Failed);
    zdContourGroup open(true);
    auto line = std::make_unique<zdContour>(0, 0.001);
    line->AddLine(gePoint2(0, 0), gePoint2(1, 0));
    open.AddTail(line.release());
    EXPECT_FALSE(zdPolygonGroupOffset(open, 0.01).IsReady());
}

// A cluster of four vertices a hair apart at the tip of a V, its middle facet running back into the
// region: the tip turns the wrong way round, and the V's sides cross 1.5 mm up, closing a sliver
// a few square tolerances large.  Every outward offset goes round the tip at its distance; the
// rings used to run back into the cluster.
TEST(zdPolygonGroupOffset, ClusterWithABackwardFacetKeepsEveryOutwardDistance) {
    const double scale = 25.0;
    const gePoint2 cluster[] = {{1.0452352829654956, -9.2470910593162845},
                                {1.0452351858498676, -9.2470909765475042},
                                {1.0452220342121168, -9.2470785123156016},
                                {1.0452220327154187, -9.2470785074965871}};
    auto at = [&](double x, double y) { return gePoint2(x * scale, y * scale); };
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddArc(at(4.1208371471699463, 2.6514578737030736), at(4.5698239229533293, 6.247262376058826),
              0.033905268617513529);
    c->AddArc(at(4.5698239229533293, 6.247262376058826), at(-5.3148767295657322, 6.4796219168875329),
              -0.0025470163508555244);
    c->AddLine(at(-5.3148767295657322, 6.4796219168875329), at(-6.5816289377099455, 2.2992052262607667));
    c->AddArc(at(-6.5816289377099455, 2.2992052262607667), at(-1.4206816865432519, -2.3451201936136172),
              -0.22464380421729957);
    c->AddArc(at(-1.4206816865432519, -2.3451201936136172), at(cluster[0].x, cluster[0].y),
              -0.26542723207203661);
    for (int k = 0; k < 3; ++k)
        c->AddLine(at(cluster[k].x, cluster[k].y), at(cluster[k + 1].x, cluster[k + 1].y));
    c->AddLine(at(cluster[3].x, cluster[3].y), at(2.4282987439917263, -1.2233398017704769));
    c->AddLine(at(2.4282987439917263, -1.2233398017704769), at(4.1208371471699463, 2.6514578737030736));
    zdContourGroup outline(true);
    outline.AddTail(c.release());
    const double tolerance = 0.01;
    zdPolygonGroupOffset offset(outline, tolerance);
    ASSERT_TRUE(offset.IsReady());
    for (const double distance : {7.5, 15.0, 22.5, 30.0}) {
        SCOPED_TRACE(distance);
        const zdPolygonGroupOffset::Result r = offset.Offset(distance);
        ASSERT_EQ(r.status, zdPolygonGroupOffset::Status::Done);
        const Departure d = DepartureOf(SidesOf(outline), *r.contours, distance, 16);
        EXPECT_LE(d.nearer, 0.01 * tolerance) << "at " << d.worstNear.x << ", " << d.worstNear.y;
        EXPECT_LE(d.further, 0.5 * tolerance);
    }
}

// Loops a few tolerances across that an outline's facets close where they cross a hair from a
// corner: the self-crossing check lets them through, and the offset must keep its distance from
// their sides where it grows towards them.  A tip turned back past the side that led into it stands
// out of the region (outward offsets); a curl into the region holds a hole (inward ones).  Each
// loop was cut off at the crossing, and the offset came 3.3 to 3.7 tolerances nearer its sides.
namespace {

struct MicroLoopCase {
    const char* name;
    std::vector<gePoint2> corners; // anticlockwise
    double distance;               // signed, positive outwards
};

// The tip at the origin, its second corner 1.5 tolerances back: the sides cross 3.5 up.
const std::vector<gePoint2> kTipTurnedBack = {{-1, 20}, {0, 0}, {-0.012, 0.009}, {8, 20}};
// A curl 3 tolerances high into the region above the bottom side.
const std::vector<gePoint2> kCurl = {{-10, 0},        {0, 0},       {0.01, 0}, {0.01, 0.03}, {0.002, 0.03},
                                     {0.004, -0.004}, {10, -0.004}, {10, 10},  {-10, 10}};

const MicroLoopCase kMicroLoopCases[] = {
    {"TipTurnedBackOutwards", kTipTurnedBack, 0.5},
    {"TipTurnedBackFarOutwards", kTipTurnedBack, 3.0},
    {"CurlInwards", kCurl, -0.5},
    {"CurlFarInwards", kCurl, -3.0},
};

class MicroLoop : public ::testing::TestWithParam<MicroLoopCase> {};

} // namespace

// Within half the tolerance: where the lobe's round join meets the rest, the union's vertex lies on
// one of the join's chords.
TEST_P(MicroLoop, KeepsItsSidesAtTheDistance) {
    const MicroLoopCase& c = GetParam();
    zdContourGroup outline(true);
    auto contour = std::make_unique<zdContour>(0, 0.001);
    for (size_t k = 0; k < c.corners.size(); ++k)
        contour->AddLine(c.corners[k], c.corners[(k + 1) % c.corners.size()]);
    outline.AddTail(contour.release());
    const double tolerance = 0.01;
    zdPolygonGroupOffset offset(outline, tolerance);
    ASSERT_TRUE(offset.IsReady());
    const zdPolygonGroupOffset::Result r = offset.Offset(c.distance);
    ASSERT_EQ(r.status, zdPolygonGroupOffset::Status::Done);
    EXPECT_EQ(r.contours->Count(), 1);
    const Departure d = DepartureOf(SidesOf(outline), *r.contours, std::fabs(c.distance), 16);
    EXPECT_LE(d.nearer, 0.5 * tolerance) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, 0.5 * tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, MicroLoop, ::testing::ValuesIn(kMicroLoopCases),
                         [](const ::testing::TestParamInfo<MicroLoopCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace zdPolygonGroupOffsetTest
