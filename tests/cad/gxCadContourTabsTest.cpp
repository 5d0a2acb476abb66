// Tabs laid from a drawing object into a toolpath made from it: a flat tab keeps the toolpath's
// arcs, the lines of a ramped tab over them never come nearer the part than the arcs, and a tab
// that cannot be laid is reported.
#include "CadTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdTabLineSpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gxCadContourTabsTest {

using namespace cadtest;

namespace {

// The ends of every tab line.
std::vector<std::pair<gePoint2, gePoint2>> TabLines(const zdContour& c) {
    std::vector<std::pair<gePoint2, gePoint2>> v;
    c.ForEachSpan([&](const zdSpan& s) {
        if (s.Type() == zdSpanType::TabLine)
            v.emplace_back(s.StartPoint2D(), s.EndPoint2D());
    });
    return v;
}

// The nearest and farthest distances from the origin over the tab lines (exact for segments).
std::pair<double, double> RadialRange(const std::vector<std::pair<gePoint2, gePoint2>>& lines) {
    double nearest = HUGE_VAL, farthest = 0.0;
    for (const auto& [a, b] : lines) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0.0 ? std::clamp(-(a.x * dx + a.y * dy) / len2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(a.x + t * dx, a.y + t * dy));
        farthest = std::max({farthest, std::hypot(a.x, a.y), std::hypot(b.x, b.y)});
    }
    return {nearest, farthest};
}

struct TabOverArcCase {
    const char* name;
    double partRadius;
    double pathRadius; // outside the part: the path wraps round it; inside: a hole's pocket
    double tolerance;  // the toolpath contour's
};

const TabOverArcCase kCases[] = {
    {"OutsideAtFiveHundredths", 10.0, 13.0, 0.05},
    {"OutsideAtOneHundredth", 10.0, 13.0, 0.01},
    {"OutsideLargeArc", 500.0, 503.0, 0.05},
    {"InsideHole", 10.0, 7.0, 0.05},
};

class TabOverArc : public ::testing::TestWithParam<TabOverArcCase> {};

// The passes above a ramped tab's top follow its lines: they must not cut nearer the part than the
// arc they replace, and stray from it by no more than the toolpath's tolerance.
TEST_P(TabOverArc, KeepsOffThePart) {
    const TabOverArcCase& c = GetParam();
    auto object = ContourObject(zdContour::CreateCircle(0, 0, c.partRadius, 0.001, 0.0));
    ASSERT_NE(object->AddTabAt({0, -c.partRadius}), nullptr);
    auto path = zdContour::CreateCircle(0, 0, c.pathRadius, c.tolerance, 0.0);
    const double offset = std::fabs(c.pathRadius - c.partRadius);
    std::vector<size_t> refused;
    ASSERT_TRUE(object->ApplyTabsTo(path.get(), offset, 8.0, 2.0, 1, 0.0, &refused));
    EXPECT_TRUE(refused.empty());
    const auto lines = TabLines(*path);
    ASSERT_GT(lines.size(), 2u);
    const auto [nearest, farthest] = RadialRange(lines);
    if (c.pathRadius > c.partRadius) {
        EXPECT_GE(nearest, c.pathRadius - 1e-9) << "a tab line cuts into the part";
        EXPECT_LE(farthest, c.pathRadius + c.tolerance);
    } else {
        EXPECT_LE(farthest, c.pathRadius + 1e-9) << "a tab line cuts into the part";
        EXPECT_GE(nearest, c.pathRadius - c.tolerance);
    }
}

// A flat tab keeps the arc itself: every tab span on the path's circle is an arc of it.
TEST_P(TabOverArc, FlatTabKeepsTheArc) {
    const TabOverArcCase& c = GetParam();
    auto object = ContourObject(zdContour::CreateCircle(0, 0, c.partRadius, 0.001, 0.0));
    ASSERT_NE(object->AddTabAt({0, -c.partRadius}), nullptr);
    auto path = zdContour::CreateCircle(0, 0, c.pathRadius, c.tolerance, 0.0);
    std::vector<size_t> refused;
    ASSERT_TRUE(
        object->ApplyTabsTo(path.get(), std::fabs(c.pathRadius - c.partRadius), 8.0, 2.0, 0, 0.0, &refused));
    EXPECT_TRUE(refused.empty());
    int arcs = 0;
    path->ForEachSpan([&](const zdSpan& s) {
        if (s.Type() != zdSpanType::TabArc)
            return;
        ++arcs;
        gePoint3 centre;
        EXPECT_NEAR(static_cast<const zdArcSpan&>(s).RadiusAndCentre(&centre), c.pathRadius, 1e-6);
        EXPECT_NEAR(std::hypot(centre.x, centre.y), 0.0, 1e-6);
    });
    EXPECT_GE(arcs, 1);
    EXPECT_TRUE(TabLines(*path).size() == 2u) << "only the rise and the drop are lines";
}

INSTANTIATE_TEST_SUITE_P(Cases, TabOverArc, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A tab too far from the toolpath is refused and said so; the others are still laid.
TEST(gxCadContourTabs, RefusedTabIsReported) {
    auto object = ContourObject(Square(0, 0, 100));
    object->AddTabAt({50, 0});
    object->AddTabAt({100, 50});
    // A toolpath 3 outside the square's bottom only: the right-hand tab lies 30 from it.
    auto path = Polyline({{-3, -3}, {103, -3}, {103, 20}, {-3, 20}, {-3, -3}});
    std::vector<size_t> refused;
    EXPECT_FALSE(object->ApplyTabsTo(path.get(), 3.0, 10, 2, 0, 0.0, &refused));
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_FALSE(TabLines(*path).empty());
}

// A tab that would make the tabs cover a closed toolpath whole is refused, and said so: two 60 mm
// tabs on a path 81.7 mm round.
TEST(gxCadContourTabs, TabCoveringTheRestOfThePathIsReported) {
    auto object = ContourObject(zdContour::CreateCircle(0, 0, 10, 0.001, 0.0));
    object->AddTabAt({0, -10});
    object->AddTabAt({0, 10});
    auto path = zdContour::CreateCircle(0, 0, 13, 0.01, 0.0);
    std::vector<size_t> refused;
    EXPECT_FALSE(object->ApplyTabsTo(path.get(), 3.0, 60.0, 2.0, 0, 0.0, &refused));
    EXPECT_EQ(refused.size(), 1u);
    bool tabs = false;
    path->ForEachSpan([&](const zdSpan& s) { tabs = tabs || s.IsTabType(); });
    EXPECT_TRUE(tabs);
    bool cutSpan = false;
    path->ForEachSpan([&](const zdSpan& s) { cutSpan = cutSpan || !s.IsTabType(); });
    EXPECT_TRUE(cutSpan) << "the path is left with a stretch to cut through";
}

} // namespace

} // namespace gxCadContourTabsTest
