/*
 * Sizes a grid of nearly square cells over the material's XY extent. Cell size follows from the
 * wanted count and the block's proportions; the optional margin then widens box and counts
 * together.
 */
#include "app/document/TolvaneJobModelGrid.h"

#include "machining/mcMaterialBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr int kResolutionCellCounts[] = {1000000, 2000000, 4000000};
// The draft a tapered cut may lean by, per side.
constexpr double kMarginAngleDegrees = 2.0;

int RoundHalfUp(double value) {
    return int(value + 0.5);
}
} // namespace

JobModelGrid GetJobModelGridSize(const mcMaterialBlock& block, const JobModelGridOptions& options) {
    JobModelGrid grid;
    if (block.IsEmpty())
        return grid;
    grid.box = block.GetBox();
    const double width = grid.box.max.x - grid.box.min.x;
    const double height = grid.box.max.y - grid.box.min.y;
    // Written as negated comparisons so that a NaN extent is rejected too, before the divisions
    // below.
    if (!(width > 0.0) || !(height > 0.0)) {
        grid.box.SetInvalid();
        return grid;
    }
    const int setting = std::clamp(options.resolution, 0, 2);
    const double count =
        options.cellCount >= kSmallestCellCountAsked ? options.cellCount : kResolutionCellCounts[setting];
    // For a 200 x 100 block and 1,000,000 cells: 200 / sqrt(1,000,000 / 0.5) is about 0.1414,
    // giving 1414 x 707 cells.
    const double cell = width / std::sqrt(count / (height / width));
    int margin = 0;
    if (options.withMargin) {
        const double depth = grid.box.max.z - grid.box.min.z;
        margin = RoundHalfUp(depth * std::tan(kMarginAngleDegrees * std::numbers::pi / 180.0) / cell) + 2;
        margin = std::min(margin, kMaxMarginCells);
        grid.box.min.x -= margin * cell;
        grid.box.min.y -= margin * cell;
        grid.box.max.x += margin * cell;
        grid.box.max.y += margin * cell;
    }
    // Width and height predate the margin, so it is counted once.
    grid.nx = 2 * margin + RoundHalfUp(width / cell);
    grid.ny = 2 * margin + RoundHalfUp(height / cell);
    return grid;
}
