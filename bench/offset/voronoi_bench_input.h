#pragma once
// The benchmark input: a square grid of closed "gears" (alternating radii 4 and 5 mm, 40 segments
// each, 12 mm apart), so n segments make n / 40 separate regions like a page of small parts.
#include "geometry/gePoint2.h"

#include <cstdint>
#include <memory>
#include <vector>

class zdContourGroup;
class zdVoronoiKernel;

struct BenchSegment {
    gePoint2 a, b;
};

inline constexpr int kBenchSegmentsPerGear = 40;

std::vector<BenchSegment> MakeGearSegments(int segmentCount);
// MakeGearSegments' gears as closed chains fed straight into a kernel.
void FeedGears(zdVoronoiKernel& kernel, const std::vector<BenchSegment>& segments);
// The same as a group of closed contours.
std::unique_ptr<zdContourGroup> MakeGearGroup(int segmentCount);

// One closed star of n sides about the origin: random angles, corners alternately near the centre
// (radius 0.01..1 mm) and far out (50..60 mm), so nearly every side is long and nearly radial.
// Seeded: the same n gives the same star.
std::vector<BenchSegment> MakeStarSegments(int segmentCount);
// A closed chain of segments (each starting where the last ended) fed into a kernel.
void FeedClosedChain(zdVoronoiKernel& kernel, const std::vector<BenchSegment>& chain);

// The segments on the kernel's integer grid (unit box, zdVoronoiKernel::kGridCellsPerUnit cells
// per unit) for the bare builder.
struct BenchGridSegment {
    int32_t x0, y0, x1, y1;
};
std::vector<BenchGridSegment> SnapToKernelGrid(const std::vector<BenchSegment>& segments);
