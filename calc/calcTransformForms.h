#pragma once
// The arithmetic of the move, size and rotate forms, apart from their widgets: which point of
// the selection's box stays put or is placed, how far a move goes and by how much a size
// change scales.  All lengths in job units.
#include "geometry/geBox2.h"
#include "geometry/geVector2.h"

#include <optional>

// The point of the selection's box a form works from; the values are the radio order.
enum class calcAnchorPoint : int { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3, Centre = 4 };

// That point of the box; (0, 0) for a value outside the five.
gePoint2 calcAnchorOf(const geBox2& box, int anchor);

// Moves shorter than this on both axes are not made.
inline constexpr double kCalcSmallestMove = 0.0001;
// Size changes smaller than this on both boxes are not made.
inline constexpr double kCalcSmallestSizeChange = 0.001;
// Rotations smaller than this (degrees) are not made.
inline constexpr double kCalcSmallestRotation = 0.0001;

// The offset that takes the anchor to (x, y) (absolute) or by (x, y) (relative); empty when
// it is below the smallest move on both axes.
std::optional<geVector2> calcMoveOffset(const geBox2& box, int anchor, bool absolute, double x, double y);

struct calcSizeRequest {
    double width = 0.0, height = 0.0;           // typed
    double shownWidth = 0.0, shownHeight = 0.0; // the selection's when the boxes were filled
    bool linkXY = true;
    bool widthEditedLast = true;
};

// Scale factors along x and y; empty when nothing changes or no typed size is usable.  A box
// at 0 or below, or a side of zero extent, never divides: linked, the other side decides;
// unlinked, that axis keeps factor 1.
std::optional<geVector2> calcSizeFactors(const calcSizeRequest& request);

// The linked box's value when the other was typed: typed × (linked extent / typed extent).
// Empty when the typed side has no extent, so nothing infinite is ever shown.
std::optional<double> calcLinkedSize(double typed, double typedExtent, double linkedExtent);

// Whether a shape form's typed point q moved the selected shape's point p: p snapped to the
// nearest multiple of the comparison tolerance t, then more than 2t away on either axis.
bool calcShapePointMoved(const gePoint2& p, const gePoint2& q, double t);
// The comparison tolerance of the shape forms: 0.001 in a millimetre job, 0.0001 in an inch job.
inline double calcShapeCompareTolerance(bool inMM) {
    return inMM ? 0.001 : 0.0001;
}

// The rectangle and ellipse form's anchors, in its own radio order.
enum class calcShapeAnchor : int { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3, Centre = 4 };
// That point of the box.
gePoint2 calcShapeAnchorOf(const geBox2& box, int anchor);
// The lower-left corner of a w × h shape whose anchor lies at `at`.
gePoint2 calcShapeBottomLeft(int anchor, const gePoint2& at, double width, double height);
