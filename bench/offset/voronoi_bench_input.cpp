#include "voronoi_bench_input.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/zdVoronoiKernel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPitch = 12.0;
constexpr double kOuterRadius = 5.0;
constexpr double kInnerRadius = 4.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kGridScale = 67108864.0;

int GearsPerRow(int gears) {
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
        for (int i = 1; i <= kBenchSegmentsPerGear; ++i)
            c->LineTo(GearPoint(g, perRow, i % kBenchSegmentsPerGear));
        group->AddTail(std::move(c));
    }
    return group;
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
    const double scale = 1.0 / std::max(maxX - minX, maxY - minY);
    auto grid = [&](double v, double lo) {
        return static_cast<int32_t>(std::llround((v - lo) * scale * kGridScale));
    };
    std::vector<BenchGridSegment> out;
    out.reserve(segments.size());
    for (const BenchSegment& s : segments)
        out.push_back({grid(s.a.x, minX), grid(s.a.y, minY), grid(s.b.x, minX), grid(s.b.y, minY)});
    return out;
}
