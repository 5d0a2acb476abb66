/*
 * Generates the synthetic outlines that the Voronoi benchmarks run on, and hands them over in the
 * shapes their consumers take. One point formula yields the gears both as loose segments and as
 * closed contours, so different entry points can be timed on equal geometry. The feeding functions
 * turn a segment list back into kernel calls: a first point, then one call per further end point,
 * then a closing segment. Snapping maps the same world coordinates to integers for builders that
 * take grid input. Nothing is shared between calls, and equal arguments give equal output.
 */
#include "voronoi_bench_input.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/zdVoronoiKernel.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// Centres 12 apart with an outer radius of 5 leave a gap of 2 between neighbours, so gears never
// touch.
constexpr double kPitch = 12.0;
constexpr double kOuterRadius = 5.0;
constexpr double kInnerRadius = 4.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kGridScale = zdVoronoiKernel::kGridCellsPerUnit;

int GearsPerRow(int gears) {
    // The floor of 1 keeps GearPoint's modulo and division valid when there are no gears. 250
    // gears give 16 per row.
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(gears)))));
}

gePoint2 GearPoint(int gear, int perRow, int i) {
    const double cx = (gear % perRow) * kPitch, cy = (gear / perRow) * kPitch;
    const double r = i % 2 ? kInnerRadius : kOuterRadius;
    const double a = 2.0 * kPi * i / kBenchSegmentsPerGear;
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}
} // namespace

std::vector<BenchSegment> MakeGearSegments(int segmentCount) {
    // Integer division drops a remainder: 100 segments give 2 gears and 80 segments.
    const int gears = segmentCount / kBenchSegmentsPerGear;
    const int perRow = GearsPerRow(gears);
    std::vector<BenchSegment> out;
    out.reserve(static_cast<size_t>(gears) * kBenchSegmentsPerGear);
    for (int g = 0; g < gears; ++g)
        for (int i = 0; i < kBenchSegmentsPerGear; ++i)
            out.push_back({GearPoint(g, perRow, i), GearPoint(g, perRow, (i + 1) % kBenchSegmentsPerGear)});
    return out;
}

void FeedGears(zdVoronoiKernel& kernel, const std::vector<BenchSegment>& segments) {
    for (size_t g = 0; g + kBenchSegmentsPerGear <= segments.size(); g += kBenchSegmentsPerGear) {
        const int first = kernel.AddPoint(segments[g].a.x, segments[g].a.y);
        int last = first;
        // Stops one segment short, since the 40th ends on the first point and is added by index
        // rather than as a duplicate point.
        for (size_t i = g; i + 1 < g + kBenchSegmentsPerGear; ++i)
            last = kernel.AddSegmentTo(segments[i].b.x, segments[i].b.y);
        kernel.AddClosingSegment(last, first);
    }
}

std::unique_ptr<zdContourGroup> MakeGearGroup(int segmentCount) {
    const int gears = segmentCount / kBenchSegmentsPerGear;
    const int perRow = GearsPerRow(gears);
    auto group = std::make_unique<zdContourGroup>(true);
    for (int g = 0; g < gears; ++g) {
        auto c = std::make_unique<zdContour>(-1, 0.001);
        c->AppendPoint(GearPoint(g, perRow, 0));
        // Runs up to and including 40, where the modulo gives point 0 again, so the contour ends
        // exactly on its start.
        for (int i = 1; i <= kBenchSegmentsPerGear; ++i)
            c->LineTo(GearPoint(g, perRow, i % kBenchSegmentsPerGear));
        group->AddTail(std::move(c));
    }
    return group;
}

std::vector<BenchSegment> MakeStarSegments(int segmentCount) {
    std::mt19937 rng(static_cast<unsigned>(segmentCount));
    std::uniform_real_distribution<double> turn(0.0, 2.0 * kPi), inner(0.01, 1.0), outer(50.0, 60.0);
    std::vector<double> angles(static_cast<size_t>(segmentCount));
    for (double& a : angles)
        a = turn(rng);
    // Sorted angles make the chain go round the origin once instead of jumping back and forth.
    std::sort(angles.begin(), angles.end());
    std::vector<gePoint2> corners;
    corners.reserve(angles.size());
    for (size_t k = 0; k < angles.size(); ++k) {
        const double r = k % 2 ? outer(rng) : inner(rng);
        corners.push_back({r * std::cos(angles[k]), r * std::sin(angles[k])});
    }
    std::vector<BenchSegment> out;
    out.reserve(corners.size());
    for (size_t k = 0; k < corners.size(); ++k)
        out.push_back({corners[k], corners[(k + 1) % corners.size()]});
    return out;
}

void FeedClosedChain(zdVoronoiKernel& kernel, const std::vector<BenchSegment>& chain) {
    if (chain.empty())
        return;
    const int first = kernel.AddPoint(chain[0].a.x, chain[0].a.y);
    int last = first;
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        last = kernel.AddSegmentTo(chain[i].b.x, chain[i].b.y);
    kernel.AddClosingSegment(last, first);
}

std::vector<BenchGridSegment> SnapToKernelGrid(const std::vector<BenchSegment>& segments) {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const BenchSegment& s : segments)
        for (const gePoint2& p : {s.a, s.b}) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    // One scale for both axes keeps the proportions: the longer side fills the grid and the
    // shorter only part of it. The input must have some extent, as this divides by it.
    const double scale = 1.0 / std::max(maxX - minX, maxY - minY);
    // Equal coordinates round to equal cells, so segments that shared an end point still share it
    // on the grid.
    auto grid = [&](double v, double lo) {
        return static_cast<int32_t>(std::llround((v - lo) * scale * kGridScale));
    };
    std::vector<BenchGridSegment> out;
    out.reserve(segments.size());
    for (const BenchSegment& s : segments)
        out.push_back({grid(s.a.x, minX), grid(s.a.y, minY), grid(s.b.x, minX), grid(s.b.y, minY)});
    return out;
}
