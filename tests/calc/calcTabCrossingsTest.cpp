#include "calc/calcTabCrossings.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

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
        ASSERT_GT(calcLayTabCrossings(paths, *laid, kRadius, kThickness, 0.5 * kLaidLength), 0);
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

} // namespace calcTabCrossingsTest
