/*
 * Turns an array description and the selection's box into one transform per copy, leaving out the
 * place of the selection itself. The rectangular form gives pure translations, the circular one
 * rotations or translations. Input that cannot be placed, an invalid box included, gives an empty
 * list.
 */
#include "calc/calcArrayCopy.h"

#include <cmath>

namespace {
constexpr double kSmallestAngle = 0.001; // degrees
} // namespace

bool calcCanCopy(const calcRectangularArray& a) {
    // The counts are tested before their product, so two negative counts cannot pass as a positive
    // number of cells.
    if (a.rows < 1 || a.columns < 1 || a.rows * a.columns < 2)
        return false;
    // Zero gaps are fine (the copies touch); zero pitches stack copies on one spot.
    if (!a.spacingIsGaps && ((a.rows > 1 && a.ySpacing == 0.0) || (a.columns > 1 && a.xSpacing == 0.0)))
        return false;
    return true;
}

bool calcCanCopy(const calcCircularArray& a) {
    return a.items >= 2 && a.angle != 0.0;
}

std::vector<geMatrix3> calcArrayPlacements(const calcRectangularArray& a, const geBox2& selection) {
    std::vector<geMatrix3> placements;
    if (!calcCanCopy(a) || selection.IsInvalid())
        return placements;
    double dx = a.xSpacing, dy = a.ySpacing;
    // Gaps become pitches by adding the box size: a selection 30 wide with a gap of 10 steps by
    // 40.
    if (a.spacingIsGaps) {
        dx += selection.XLength();
        dy += selection.YLength();
    }
    placements.reserve(size_t(a.rows) * size_t(a.columns) - 1);
    for (int r = 0; r < a.rows; ++r)
        for (int c = 0; c < a.columns; ++c) {
            if (r == 0 && c == 0)
                continue;
            // Odd rows run back, so each copy is made beside the one before.
            const int column = r % 2 == 0 ? c : a.columns - 1 - c;
            placements.push_back(TranslationMatrix2D(geVector2(column * dx, r * dy)));
        }
    return placements;
}

std::vector<geMatrix3> calcArrayPlacements(const calcCircularArray& a, const geBox2& selection) {
    std::vector<geMatrix3> placements;
    if (a.items < 2 || std::fabs(a.angle) < kSmallestAngle || selection.IsInvalid())
        return placements;
    // A total is divided by the items, not the intervals: 360 over 12 steps by 30, so the last
    // copy stops at 330 instead of landing on the selection.
    const double step = a.angleIsTotal ? a.angle / a.items : a.angle;
    const gePoint2 middle = selection.Centre();
    placements.reserve(size_t(a.items) - 1);
    for (int i = 1; i < a.items; ++i) {
        // Negative turns: a positive angle lays the copies clockwise.
        const geMatrix3 turn = RotationMatrix2D(a.centre, -i * step);
        if (a.rotateCopies) {
            placements.push_back(turn);
        } else {
            // Only the box centre is carried round; moving by its displacement keeps the copy's
            // orientation.
            const gePoint2 to = turn * middle;
            placements.push_back(TranslationMatrix2D(geVector2(to.x - middle.x, to.y - middle.y)));
        }
    }
    return placements;
}
