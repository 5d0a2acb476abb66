#include "calc/calcTabCrossings.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

namespace calcTabCrossingsTest {

namespace {
constexpr double kTol = 0.001;
constexpr double kRadius = 3.0;
constexpr double kTabLength = 8.0;
constexpr double kThickness = 2.0;
// A profile lays its tabs a cutter's width longer than asked for.
constexpr double kLaidLength = 2.0 * kRadius + kTabLength;

// The path round a bar whose top side runs along y = 0, its tab's middle at the origin.
std::unique_ptr<zdContour> BarPath() {
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(-40.0, 0.0, 0.0);
    c->LineTo(-40.0, -20.0);
    c->LineTo(40.0, -20.0);
    c->LineTo(40.0, 0.0);
    c->LineTo(-40.0, 0.0);
    return c;
}

// The path round a disc of radius 20 whose lowest point is (x, gap).
std::unique_ptr<zdContour> DiscPath(double x, double gap) {
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(x, gap, 0.0);
    c->ArcTo(gePoint2(x, gap + 40.0), 1.0);
    c->ArcTo(gePoint2(x, gap), 1.0);
    return c;
}

struct DiscCase {
    const char* name;
    double x; // of the disc path's lowest point
    double gap;
};
} // namespace

// The path round a disc runs within a cutter's width of the path round a bar, which has a 3D tab.
// Where the disc path's cutter reaches across the bar path's cut at the tab's middle, it keeps to
// the tab's top: passing over the tab, and coming at a slant from beside it, where it reaches the
// middle soon after it first comes within reach of the tab.
TEST(calcTabCrossings, APathComingAtASlantKeepsToTheTopOfThe3dTabItCrosses) {
    for (const DiscCase& c :
         {DiscCase{"over the tab", 0.0, 1.0}, DiscCase{"beside the tab", 8.0, 1.0},
          DiscCase{"beside it the other way", -8.0, 1.0}, DiscCase{"farther beside it", 12.0, 1.0}}) {
        SCOPED_TRACE(c.name);
        zdContourGroup paths(true);
        paths.AddTail(BarPath().release());
        paths.AddTail(DiscPath(c.x, c.gap).release());
        const std::unique_ptr<zdContourGroup> laid = paths.Clone();
        ASSERT_TRUE(laid);
        zdContour* bar = laid->Contours().front();
        ASSERT_TRUE(bar->CreateTab(gePoint2(0.0, 0.0), kLaidLength, kThickness, kLaidLength));
        ASSERT_TRUE(bar->AddZMovesToTabs(false));
        ASSERT_GT(calcLayTabCrossings(paths, *laid, kRadius, kThickness, 0.5 * kLaidLength).laid, 0);
        zdContour* disc = paths.Contours().back();
        ASSERT_TRUE(disc->AddZMovesToTabs(true, kLaidLength, kRadius));
        // Every point of the disc path whose cutter reaches the line across the bar path's cut at
        // the tab's middle, (0, -3) to (0, 3), runs at the tab's top; its far side stays down.
        int reaching = 0;
        gePoint3 lowest(0.0, 0.0, kThickness);
        double farthestRaised = 0.0;
        disc->ForEachSpan([&](const zdSpan& span) {
            const gePoint3 a = span.StartPoint3D(), b = span.EndPoint3D();
            for (int i = 0; i <= 50; ++i) {
                const double t = i / 50.0;
                if (span.IsArcType() && i % 50 != 0)
                    continue; // untouched arcs run at the bottom, far from the tab
                const gePoint3 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
                if (p.z > 0.0)
                    farthestRaised = std::max(farthestRaised, p.y);
                if (std::hypot(p.x, std::max(0.0, std::fabs(p.y) - kRadius)) < kRadius) {
                    ++reaching;
                    if (p.z < lowest.z)
                        lowest = p;
                }
            }
        });
        EXPECT_GT(reaching, 0);
        EXPECT_LT(farthestRaised, 20.0);
        EXPECT_NEAR(lowest.z, kThickness, 1e-9)
            << "cut below the tab's top at " << lowest.x << ", " << lowest.y;
    }
}

namespace {
// The path round a square hole whose sides' middles lie `half` from the origin.
std::unique_ptr<zdContour> SquarePath(double half) {
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(-half, -half, 0.0);
    c->LineTo(half, -half);
    c->LineTo(half, half);
    c->LineTo(-half, half);
    c->LineTo(-half, -half);
    return c;
}

// A tab on the hole path: its middle, and the way across the hole path's cut there, outwards.
struct HoleTab {
    gePoint2 at;
    geVector2 across;
};

struct IslandCase {
    const char* name;
    double hole; // the hole path's radius, or the half width of a square one
    bool square;
    double island;                  // the island path's radius
    double x = 0.0, y = 0.0;        // its centre; the hole's is the origin
    bool corners = false;           // the square hole's tabs at its corners, not its sides' middles
    std::vector<HoleTab> tabs = {}; // else four, at the sides' middles or the corners
};
} // namespace

// The path round an island inside the path round a hole, a cutter of radius 3: the island path
// runs within reach of the hole path all round, and within reach of one of the hole path's four 3D
// tabs (at the sides' middles of a square hole, or its corners) or another all round too.  A
// crossing laid as found would take it whole and is refused.  The island path keeps the top of
// each tab it crosses all the same, and is still cut through between them.  Round a small island
// the crossings with their ramps run into each other all round: they ramp more steeply, between
// the tops, and keep each top whole however far off the crossing's middle the island path passes
// the tab's.  A tab at a corner keeps its top across the corner's bisector, which an island path
// reaches short of the lines square to the sides there.  Tabs off the sides' middles and at a
// corner leave the island path out of reach between two crossings: the one over the sides' tabs,
// ramping beyond their tops, would run into the other all round and is refused; laid as found,
// it ramped under a top instead of keeping each top with its own ramps.
TEST(calcTabCrossings, APathWithinReachOfTabsAllRoundKeepsTheTopsOfThe3dTabsItCrosses) {
    for (const IslandCase& c :
         {IslandCase{"round hole, wide island", 16.0, false, 15.0},
          IslandCase{"round hole, narrower island", 16.0, false, 14.0},
          IslandCase{"square hole, small island", 8.5, true, 6.0},
          IslandCase{"square hole, small island off centre", 8.5, true, 6.0, 1.2, 1.2},
          IslandCase{"square hole, smaller island off centre", 8.5, true, 5.0, 1.5, 0.9},
          IslandCase{"square hole, tabs at its corners", 8.8, true, 6.6, 0.0, 0.0, true},
          IslandCase{"square hole, tabs at its corners, island off centre", 8.8, true, 6.6, 0.4, -0.3, true},
          IslandCase{"square hole, tabs off its sides' middles and at a corner",
                     9.4,
                     true,
                     6.6,
                     0.0,
                     0.0,
                     false,
                     {{gePoint2(-9.4, 3.5), geVector2(-1.0, 0.0)},
                      {gePoint2(3.5, -9.4), geVector2(0.0, -1.0)},
                      {gePoint2(9.4, 9.4), geVector2(std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2)}}}}) {
        SCOPED_TRACE(c.name);
        std::vector<HoleTab> tabs = c.tabs;
        if (tabs.empty()) {
            // At these angles, this far from the origin.
            const double turn = c.corners ? 0.25 * std::numbers::pi : 0.0;
            const double middle = c.corners ? c.hole * std::numbers::sqrt2 : c.hole;
            for (int k = 0; k < 4; ++k) {
                const geVector2 way(std::cos(turn + 0.5 * k * std::numbers::pi),
                                    std::sin(turn + 0.5 * k * std::numbers::pi));
                tabs.push_back({gePoint2(0.0, 0.0) + way * middle, way});
            }
        }
        zdContourGroup paths(true);
        paths.AddTail(c.square ? SquarePath(c.hole).release()
                               : zdContour::CreateCircle(0.0, 0.0, c.hole, kTol, 0.0).release());
        paths.AddTail(zdContour::CreateCircle(c.x, c.y, c.island, kTol, 0.0).release());
        const std::unique_ptr<zdContourGroup> laid = paths.Clone();
        ASSERT_TRUE(laid);
        zdContour* holePath = laid->Contours().front();
        for (const HoleTab& tab : tabs)
            ASSERT_TRUE(holePath->CreateTab(tab.at, kLaidLength, kThickness, kLaidLength))
                << tab.at.x << ", " << tab.at.y;
        ASSERT_TRUE(holePath->AddZMovesToTabs(false));
        const calcTabCrossings crossings =
            calcLayTabCrossings(paths, *laid, kRadius, kThickness, 0.5 * kLaidLength);
        EXPECT_GT(crossings.laid, 0);
        EXPECT_TRUE(crossings.refused.empty());
        zdContour* islandPath = paths.Contours().back();
        ASSERT_TRUE(islandPath->AddZMovesToTabs(true, kLaidLength, kRadius));
        // Every point of the island path whose cutter reaches the line across the hole path's cut
        // at a tab's middle (radially, a cutter's radius each side of the hole path; at a corner,
        // along its bisector) runs at the tab's top.  Arcs left at the bottom are walked along
        // their facets, not their chords, which would keep off the hole path.
        int reaching = 0;
        bool cutThrough = false;
        std::vector<gePoint3> walk;
        islandPath->PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
                walk.push_back(p);
                return true;
            },
            false, kTol);
        for (size_t k = 1; k < walk.size(); ++k) {
            const gePoint3 a = walk[k - 1], b = walk[k];
            for (int i = 0; i <= 50; ++i) {
                const double t = i / 50.0;
                const gePoint3 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
                cutThrough = cutThrough || p.z < 1e-9;
                for (const HoleTab& tab : tabs) {
                    const geVector2 off = p.XY() - tab.at;
                    const double along =
                        std::clamp(off.x * tab.across.x + off.y * tab.across.y, -kRadius, kRadius);
                    if ((off - tab.across * along).Length() < kRadius) {
                        ++reaching;
                        EXPECT_NEAR(p.z, kThickness, 1e-9)
                            << "cut below the tab's top at " << p.x << ", " << p.y;
                    }
                }
            }
        }
        EXPECT_GT(reaching, 0);
        EXPECT_TRUE(cutThrough) << "the island path is tab all round";
    }
}

// The path round an island of radius 4 inside the path round a hole of radius 8 with four tabs
// 10 long, a cutter of radius 3: the island path's cutter reaches across one 3D tab's middle or
// another on all but 0.3 of every quarter of it, and runs within reach of the flat tabs all round.
// No crossing leaves it room to cut through: none is laid, and the middles of the tabs it cuts
// into are told, those four and not the tab of a path far off.
TEST(calcTabCrossings, APathTheTopsOfTabsCoverAlmostWholeIsLeftAndTheTabsItCutsIntoAreTold) {
    constexpr double kHoleTab = 10.0;
    for (const bool tabs3d : {true, false}) {
        SCOPED_TRACE(tabs3d ? "3D tabs" : "flat tabs");
        zdContourGroup paths(true);
        paths.AddTail(zdContour::CreateCircle(0.0, 0.0, 8.0, kTol, 0.0).release());
        paths.AddTail(zdContour::CreateCircle(0.0, 0.0, 4.0, kTol, 0.0).release());
        paths.AddTail(zdContour::CreateCircle(50.0, 0.0, 8.0, kTol, 0.0).release());
        const std::unique_ptr<zdContourGroup> laid = paths.Clone();
        ASSERT_TRUE(laid);
        std::vector<gePoint2> middles;
        for (const double a : {0.0, 0.5 * std::numbers::pi, std::numbers::pi, 1.5 * std::numbers::pi})
            middles.emplace_back(8.0 * std::cos(a), 8.0 * std::sin(a));
        zdContour* holePath = laid->Contours().front();
        for (const gePoint2& middle : middles)
            ASSERT_TRUE(holePath->CreateTab(middle, kHoleTab, kThickness, kHoleTab));
        ASSERT_TRUE(holePath->AddZMovesToTabs(false));
        zdContour* farPath = laid->Contours().back();
        ASSERT_TRUE(farPath->CreateTab(gePoint2(42.0, 0.0), kHoleTab, kThickness, kHoleTab));
        ASSERT_TRUE(farPath->AddZMovesToTabs(false));
        const calcTabCrossings crossings =
            calcLayTabCrossings(paths, *laid, kRadius, kThickness, tabs3d ? 0.5 * kHoleTab : 0.0);
        EXPECT_EQ(crossings.laid, 0);
        ASSERT_EQ(crossings.refused.size(), middles.size());
        for (const gePoint2& middle : middles)
            EXPECT_TRUE(std::any_of(crossings.refused.begin(), crossings.refused.end(),
                                    [&](const gePoint2& told) { return (told - middle).Length() < 0.01; }))
                << "the tab at " << middle.x << ", " << middle.y << " is not told";
        bool tabbed = false;
        (*std::next(paths.Contours().begin()))->ForEachSpan([&](const zdSpan& span) {
            tabbed = tabbed || span.IsTabType();
        });
        EXPECT_FALSE(tabbed);
    }
}

} // namespace calcTabCrossingsTest
