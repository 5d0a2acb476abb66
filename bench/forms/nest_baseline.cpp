/*
 * Nests outlines with libnest2d on sheets of one size and reports sheets used, parts placed, their
 * area and the area by which they overlap. Coordinates are scaled to integers for the library, and
 * areas are scaled back to job units. The overlap is measured afterwards with Clipper on the
 * placed shapes, so a tight result can be told from one that merely stacks parts.
 */
#include "nest_baseline.h"

#include <libnest2d/libnest2d.hpp>

#include <cmath>

namespace {
constexpr double kUnits = 1e4; // per job unit, as the program's nesting library uses
}

nestBaselineResult nestBaselineNest(const std::vector<std::vector<double>>& outlines, double width,
                                    double height, double spacing) {
    using namespace libnest2d;
    std::vector<Item> items;
    // Parallel to items: areas[i] belongs to items[i].
    std::vector<double> areas;
    for (const auto& outline : outlines) {
        ClipperLib::Path path;
        // Coordinates are flat x, y pairs; an odd value at the end is ignored.
        for (size_t i = 0; i + 1 < outline.size(); i += 2)
            path.push_back({ClipperLib::cInt(std::llround(outline[i] * kUnits)),
                            ClipperLib::cInt(std::llround(outline[i + 1] * kUnits))});
        // libnest2d wants clockwise, closed outlines.
        if (ClipperLib::Orientation(path))
            std::reverse(path.begin(), path.end());
        // Reads the first point, so every outline needs at least one.
        path.push_back(path.front());
        // Clockwise paths have negative area, hence abs. A 10 × 20 part is 100,000 × 200,000
        // units, and 2e10 / 1e8 gives 200.
        areas.push_back(std::abs(ClipperLib::Area(path)) / (kUnits * kUnits));
        items.emplace_back(path);
    }
    const Box bin({0, 0}, {ClipperLib::cInt(width * kUnits), ClipperLib::cInt(height * kUnits)});
    const std::size_t bins = nest(items, bin, ClipperLib::cInt(spacing * kUnits));
    nestBaselineResult result;
    result.sheets = int(bins);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A negative bin id marks a part that was not placed.
        if (items[i].binId() >= 0) {
            ++result.placed;
            result.partArea += areas[i];
        }
    }
    // libnest2d's own no-fit polygons are exact for convex shapes only: measure what overlaps.
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each pair is tested once, and only when both parts share a sheet. Area common to three
        // parts therefore counts once for each of its three pairs.
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (items[i].binId() < 0 || items[i].binId() != items[j].binId())
                continue;
            ClipperLib::Clipper clipper;
            clipper.AddPath(items[i].transformedShape().Contour, ClipperLib::ptSubject, true);
            clipper.AddPath(items[j].transformedShape().Contour, ClipperLib::ptClip, true);
            ClipperLib::Paths overlap;
            clipper.Execute(ClipperLib::ctIntersection, overlap, ClipperLib::pftNonZero,
                            ClipperLib::pftNonZero);
            for (const auto& path : overlap)
                result.overlapArea += std::abs(ClipperLib::Area(path)) / (kUnits * kUnits);
        }
    }
    return result;
}
