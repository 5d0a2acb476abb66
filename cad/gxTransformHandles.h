#pragma once
// The transform handles around a selection and the transform a handle drag makes: positions,
// fixed points, the aspect constraint of corner scaling and the drag matrix itself.  Pure
// geometry in drawing units (y up); the select tool supplies the cursor and modifier keys.
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"

// Handle codes of the select tool.
enum gxHandleCode : int {
    kGxHandleNone = 0,
    kGxHandleObject = 2, // a selected object under the cursor: move
    kGxHandleCornerMinMin = 4,
    kGxHandleCornerMaxMin = 5,
    kGxHandleCornerMaxMax = 6,
    kGxHandleCornerMinMax = 7,
    kGxHandleEdgeLeft = 8,
    kGxHandleEdgeRight = 9,
    kGxHandleEdgeTop = 10,
    kGxHandleEdgeBottom = 11,
    kGxHandleRotateMinMin = 12,
    kGxHandleRotateMaxMin = 13,
    kGxHandleRotateMaxMax = 14,
    kGxHandleRotateMinMax = 15,
    kGxHandleCentre = 16,
    kGxHandleVerticalGuide = 25,
    kGxHandleHorizontalGuide = 26,
};

// Undo descriptions (string ids) of the transforms.
inline constexpr int kGxUndoTransform = 301;
inline constexpr int kGxUndoNudge = 302;
inline constexpr int kGxUndoMove = 303;
inline constexpr int kGxUndoRotate = 304;
inline constexpr int kGxUndoSize = 305;

// Rotate handles sit this far beyond the corners, and Shift rotates in these steps.
inline constexpr double kGxRotateHandleOffsetPixels = 9.0;
inline constexpr double kGxRotateSnapStepDeg = 15.0;
// A scale factor nearer zero than this (0.1 %) collapses the selection past undoing (its inverse is
// useless); such a frame is refused and the last valid one kept.
inline constexpr double kGxMinDragScale = 1e-3;
// A zero cursor offset from the fixed point of corner scaling counts as this (drawing units),
// so the aspect constraint keeps a sign.
inline constexpr double kGxAspectZeroOffset = 0.001;

struct gxDragInput {
    int handle = kGxHandleNone;
    gePoint2 cursor;          // drawing units, already corrected by any move snap
    gePoint2 anchor;          // the grabbed handle's position (object hit point for code 2)
    geBox2 startBox;          // the selection's bounds when the drag began
    bool shift = false;       // move: along the main axis; rotate: 15-degree steps; scale: about the centre
    bool alt = false;         // rotate and corner scale: about the opposite corner / free aspect
    bool moveSnapped = false; // the cursor was snapped, so Shift does not constrain the move
};

struct gxDragTransform {
    geMatrix3 matrix;
    int undoTextId = kGxUndoTransform;
    bool valid = false; // false: keep the previous frame
};

class gxTransformHandles {
public:
    static bool IsCornerHandle(int code) {
        return code >= kGxHandleCornerMinMin && code <= kGxHandleCornerMinMax;
    }
    static bool IsEdgeHandle(int code) { return code >= kGxHandleEdgeLeft && code <= kGxHandleEdgeBottom; }
    static bool IsRotateHandle(int code) {
        return code >= kGxHandleRotateMinMin && code <= kGxHandleRotateMinMax;
    }
    static bool IsScaleHandle(int code) { return IsCornerHandle(code) || IsEdgeHandle(code); }

    // Where the handle is drawn; `rotateOffset` is the rotate handles' distance beyond the
    // corners in drawing units.  An invalid point for codes without a position.
    static gePoint2 HandlePosition(int code, const geBox2& box, double rotateOffset);
    // The fixed point of a scale handle (the opposite corner or edge) and the centre of an Alt
    // rotation (the corner opposite the rotate handle's corner).
    static gePoint2 GetHandleAnchor(int code, const geBox2& box);
    // Moves the cursor so that, seen from the fixed point, it keeps the box's aspect ratio.
    static gePoint2 ConstrainToAspect(const gePoint2& anchor, const gePoint2& cursor, const gePoint2& fixed);
    // The angle (degrees) rounded to a 15-degree step: a remainder above 7.5 rounds up.
    static double SnapRotation(double degrees);
    static gxDragTransform ComputeDragTransform(const gxDragInput& input);
};
