// Degenerate outlines through the group offset, seeded: slivers (rectangles a ten-thousandth of a
// millimetre wide or less, at any angle) and needles whose tips are two vertices a hair apart,
// offset outwards through the polygon offset and (needles) the diagrams.  Every result point is checked here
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
#include <string>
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

// A square of side 10 about (cx, cy) with a needle of `length` out of its right side: base
// `base` wide, its tip two vertices `gap` apart; all turned by `angle` about the centre.
std::vector<gePoint2> Needle(double cx, double cy, double length, double base, double gap, double angle) {
    const std::vector<gePoint2> local = {
        {-5, -5},      {5, -5}, {5, -base / 2}, {5 + length, -gap / 2}, {5 + length, gap / 2},
        {5, base / 2}, {5, 5},  {-5, 5}};
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<gePoint2> out;
    for (const gePoint2& p : local)
        out.push_back({cx + c * p.x - s * p.y, cy + s * p.x + c * p.y});
    return out;
}

// Offsets the group outwards and checks it; true when right.
// With `diagrams` the polygon offset is passed by (one diagram for the whole group).
bool OffsetsAtTheDistance(const zdContourGroup& group, double distance, bool diagrams, std::string* why) {
    zdGroupOffsetOptions options;
    options.splitRegions = !diagrams;
    options.distance = distance;
    options.tolerance = kTolerance;
    options.threads = 1;
    const zdGroupOffsetResult r =
        zdContourGroupOffsetting(const_cast<zdContourGroup&>(group)).OffsetWithOptions(options);
    if (!r.contours || r.status != zdGroupOffsetStatus::Done) {
        *why = "status " + std::to_string(int(r.status));
        return false;
    }
    const Departure d = DepartureOf(SidesOf(group), *r.contours, distance);
    if (d.nearer > 1e-6 + 0.01 * kTolerance || d.further > kTolerance) {
        *why = "nearer " + std::to_string(d.nearer) + " at " + std::to_string(d.worstNear.x) + ", " +
               std::to_string(d.worstNear.y) + ", further " + std::to_string(d.further);
        return false;
    }
    return true;
}

} // namespace

TEST(zdContourGroupOffsettingDegenerate, NeedleTipsOffsetOutwardsAtTheDistance) {
    const int cases = 100 * PropertyRunFactor();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int failures = 0;
    for (int i = 0; i < cases; ++i) {
        const double length = 2.0 + 8.0 * unit(rng);
        const double base = std::pow(10.0, -5.0 + 5.0 * unit(rng));
        const double gap = std::pow(10.0, -7.0 + 3.0 * unit(rng));
        const double angle = i % 4 == 0 ? 0.0 : 2.0 * std::numbers::pi * unit(rng);
        const double distance = 0.1 + 1.9 * unit(rng);
        const auto group = Polygon(Needle(20.0 * unit(rng), 20.0 * unit(rng), length, base, gap, angle));
        std::string why;
        const bool diagrams = i % 2 == 1;
        if (!OffsetsAtTheDistance(*group, distance, diagrams, &why)) {
            ++failures;
            ADD_FAILURE() << "case " << i << (diagrams ? " (diagrams)" : "") << ": needle " << length
                          << " long, base " << base << ", tip " << gap << " at " << angle << ", offset "
                          << distance << ": " << why;
        }
    }
    RecordProperty("cases", cases);
    RecordProperty("failures", failures);
}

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
