// Degenerate outlines through the group offset, seeded: slivers (rectangles a ten-thousandth of a
// millimetre wide or less, at any angle) offset outwards.  Every result point is checked here
// against the exact distance to the outline's sides: never nearer than the distance, at most the
// tolerance further, and the offset never empty.
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace zdContourGroupOffsettingDegenerateTest {

using namespace offsettest;

namespace {

constexpr double kTolerance = 0.01;

std::unique_ptr<zdContourGroup> Polygon(const std::vector<gePoint2>& corners) {
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t k = 0; k < corners.size(); ++k)
        c->AddLine(corners[k], corners[(k + 1) % corners.size()]);
    group->AddTail(std::move(c));
    return group;
}

// A rectangle `length` by `width` about (cx, cy), turned by `angle`, anticlockwise.
std::vector<gePoint2> Sliver(double cx, double cy, double length, double width, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<gePoint2> out;
    for (const auto& [u, v] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}) {
        const double x = u * length, y = v * width;
        out.push_back({cx + c * x - s * y, cy + s * x + c * y});
    }
    return out;
}

} // namespace

TEST(zdContourGroupOffsettingDegenerate, SliversOffsetOutwardsAtTheDistance) {
    const int cases = 100 * PropertyRunFactor();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int failures = 0;
    for (int i = 0; i < cases; ++i) {
        const double length = 1.0 + 19.0 * unit(rng);
        const double width = std::pow(10.0, -7.0 + 3.0 * unit(rng));
        const double angle = i % 4 == 0 ? 0.0 : 2.0 * std::numbers::pi * unit(rng);
        const double distance = 0.1 + 1.9 * unit(rng);
        const auto group = Polygon(Sliver(20.0 * unit(rng), 20.0 * unit(rng), length, width, angle));
        zdGroupOffsetOptions options;
        options.distance = distance;
        options.tolerance = kTolerance;
        options.threads = 1;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        bool wrong = !r.contours || r.status != zdGroupOffsetStatus::Done;
        Departure d;
        if (r.contours) {
            d = DepartureOf(SidesOf(*group), *r.contours, distance);
            wrong = wrong || d.nearer > 1e-6 + 0.01 * kTolerance || d.further > kTolerance;
        }
        if (wrong) {
            ++failures;
            ADD_FAILURE() << "case " << i << ": sliver " << length << " by " << width << " at " << angle
                          << ", offset " << distance << ": status " << int(r.status) << ", nearer "
                          << d.nearer << ", further " << d.further;
        }
    }
    RecordProperty("cases", cases);
    RecordProperty("failures", failures);
}

} // namespace zdContourGroupOffsettingDegenerateTest
