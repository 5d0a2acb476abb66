/*
 * Works out where the handles of a selection box lie and which matrix a drag of one of them makes.
 * ComputeDragTransform picks move, rotate or scale from the handle code, takes the fixed point
 * from GetHandleAnchor or the box centre, and measures from the grabbed position to the cursor. No
 * state is kept: each matrix covers the whole drag since its start and is not added to the
 * previous frame's. A refused drag returns with valid still false.
 */
#include "cad/gxTransformHandles.h"

#include "geometry/geConstants.h"

#include <cmath>

gePoint2 gxTransformHandles::HandlePosition(int code, const geBox2& box, double d) {
    if (box.IsInvalid())
        return gePoint2();
    // Halving before adding keeps the sum from overflowing.
    const double midX = box.min.x * 0.5 + box.max.x * 0.5;
    const double midY = box.min.y * 0.5 + box.max.y * 0.5;
    switch (code) {
    case kGxHandleCornerMinMin:
        return {box.min.x, box.min.y};
    case kGxHandleCornerMaxMin:
        return {box.max.x, box.min.y};
    case kGxHandleCornerMaxMax:
        return {box.max.x, box.max.y};
    case kGxHandleCornerMinMax:
        return {box.min.x, box.max.y};
    case kGxHandleEdgeLeft:
        return {box.min.x, midY};
    case kGxHandleEdgeRight:
        return {box.max.x, midY};
    case kGxHandleEdgeTop:
        return {midX, box.max.y};
    case kGxHandleEdgeBottom:
        return {midX, box.min.y};
    case kGxHandleRotateMinMin:
        // The offset applies on both axes: for a box from (0, 0) to (100, 50) and d = 9, the
        // MaxMin rotate handle lies at (109, -9).
        return {box.min.x - d, box.min.y - d};
    case kGxHandleRotateMaxMin:
        return {box.max.x + d, box.min.y - d};
    case kGxHandleRotateMaxMax:
        return {box.max.x + d, box.max.y + d};
    case kGxHandleRotateMinMax:
        return {box.min.x - d, box.max.y + d};
    case kGxHandleCentre:
        return {midX, midY};
    default:
        return gePoint2();
    }
}

gePoint2 gxTransformHandles::GetHandleAnchor(int code, const geBox2& box) {
    // The box is not checked here; ComputeDragTransform rejects an invalid one first. For a box
    // from (0, 0) to (100, 50) the left edge is anchored at (100, 25).
    const double midX = box.min.x * 0.5 + box.max.x * 0.5;
    const double midY = box.min.y * 0.5 + box.max.y * 0.5;
    switch (code) {
    case kGxHandleCornerMinMin:
    case kGxHandleRotateMinMin:
        return {box.max.x, box.max.y};
    case kGxHandleCornerMaxMin:
    case kGxHandleRotateMaxMin:
        return {box.min.x, box.max.y};
    case kGxHandleCornerMaxMax:
    case kGxHandleRotateMaxMax:
        return {box.min.x, box.min.y};
    case kGxHandleCornerMinMax:
    case kGxHandleRotateMinMax:
        return {box.max.x, box.min.y};
    case kGxHandleEdgeLeft:
        return {box.max.x, midY};
    case kGxHandleEdgeRight:
        return {box.min.x, midY};
    case kGxHandleEdgeTop:
        return {midX, box.min.y};
    case kGxHandleEdgeBottom:
        return {midX, box.max.y};
    default:
        return box.Centre();
    }
}

gePoint2 gxTransformHandles::ConstrainToAspect(const gePoint2& anchor, const gePoint2& cursor,
                                               const gePoint2& fixed) {
    const double dx0 = anchor.x - fixed.x;
    const double dy0 = anchor.y - fixed.y;
    // A box without width or height has no usable ratio, so the cursor then keeps both of its
    // offsets.
    const bool degenerate = dx0 == 0.0 || dy0 == 0.0;
    const double ratio = degenerate ? 1.0 : std::fabs(dx0 / dy0);
    double f = cursor.x - fixed.x;
    double g = cursor.y - fixed.y;
    if (f == 0.0)
        f = kGxAspectZeroOffset;
    if (g == 0.0)
        g = kGxAspectZeroOffset;
    if (!degenerate) {
        // The smaller raw offset leads and the other follows; copysign keeps the cursor's side, so
        // crossing the fixed point mirrors. With ratio 2 and the fixed point at the origin, (60,
        // 80) becomes (60, 30) and (200, 20) becomes (40, 20).
        if (std::fabs(f) < std::fabs(g))
            g = std::copysign(std::fabs(f) / ratio, g);
        else
            f = std::copysign(std::fabs(g) * ratio, f);
    }
    return {fixed.x + f, fixed.y + g};
}

double gxTransformHandles::SnapRotation(double degrees) {
    // The caller passes angles in [0, 360), so the remainder is not negative. Exactly half a step
    // stays down: 22.5 gives 15, 23 gives 30, and 359 gives 360, a full turn.
    double n = std::trunc(degrees / kGxRotateSnapStepDeg);
    if (degrees - n * kGxRotateSnapStepDeg > kGxRotateSnapStepDeg / 2.0)
        n += 1.0;
    return n * kGxRotateSnapStepDeg;
}

namespace {
// Anticlockwise angle in degrees, in [0, 360), from direction a to direction b.
double HandleAngleCCWDegrees(const geVector2& a, const geVector2& b) {
    // A zero direction has no angle, so a cursor on the centre means no rotation.
    if ((a.x == 0.0 && a.y == 0.0) || (b.x == 0.0 && b.y == 0.0))
        return 0.0;
    // The difference can fall below zero where atan2 wraps: from 170 to -170 degrees it is -340,
    // which becomes 20.
    double angle = (std::atan2(b.y, b.x) - std::atan2(a.y, a.x)) * kGeDegreesPerRadian;
    if (angle < 0.0)
        angle += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which would break the half-open
    // range.
    return angle >= 360.0 ? 0.0 : angle;
}

// With fixed 0 and anchor 100, a target of 150 gives 1.5 and one of -50 gives -0.5, a mirror. An
// axis on which the anchor has no offset keeps factor 1.
double HandleScaleFactor(double target, double fixed, double anchor) {
    const double denominator = anchor - fixed;
    return denominator != 0.0 ? (target - fixed) / denominator : 1.0;
}
} // namespace

gxDragTransform gxTransformHandles::ComputeDragTransform(const gxDragInput& in) {
    gxDragTransform out;
    if (in.cursor.IsInvalid() || in.anchor.IsInvalid())
        return out;
    if (in.handle == kGxHandleObject || in.handle == kGxHandleCentre) {
        out.undoTextId = kGxUndoMove;
        geVector2 t = in.cursor - in.anchor;
        if (!in.moveSnapped && in.shift) {
            // Equal offsets keep the vertical part.
            if (std::fabs(t.y) < std::fabs(t.x))
                t.y = 0.0;
            else
                t.x = 0.0;
        }
        out.matrix = TranslationMatrix2D(t);
        out.valid = true;
        return out;
    }
    // Checked only now because a move does not need the box.
    if (in.startBox.IsInvalid())
        return out;
    if (IsRotateHandle(in.handle)) {
        out.undoTextId = kGxUndoRotate;
        const gePoint2 centre = in.alt ? GetHandleAnchor(in.handle, in.startBox) : in.startBox.Centre();
        double angle = HandleAngleCCWDegrees(in.anchor - centre, in.cursor - centre);
        if (in.shift)
            angle = SnapRotation(angle);
        out.matrix = RotationMatrix2D(centre, angle);
        out.valid = true;
        return out;
    }
    if (IsScaleHandle(in.handle)) {
        out.undoTextId = kGxUndoSize;
        const gePoint2 fixed = in.shift ? in.startBox.Centre() : GetHandleAnchor(in.handle, in.startBox);
        gePoint2 target = in.cursor;
        // Edge handles skip the constraint: their anchor is level with the fixed point on one
        // axis, where HandleScaleFactor gives 1.
        if (IsCornerHandle(in.handle) && !in.alt)
            target = ConstrainToAspect(in.anchor, in.cursor, fixed);
        const double sx = HandleScaleFactor(target.x, fixed.x, in.anchor.x);
        const double sy = HandleScaleFactor(target.y, fixed.y, in.anchor.y);
        // The test uses magnitudes, so mirroring by a negative factor passes while a collapse
        // towards zero does not.
        if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) < kGxMinDragScale ||
            std::fabs(sy) < kGxMinDragScale)
            return out;
        out.matrix = ScalingMatrix2D(fixed, geVector2(sx, sy));
        out.valid = true;
        return out;
    }
    return out;
}
