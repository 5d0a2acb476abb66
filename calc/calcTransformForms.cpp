/*
 * Turns values typed into forms, together with a selection's box, into offsets, scale factors and
 * corner points. The functions keep no state and change nothing in the drawing; applying a result
 * is left to the caller. An empty optional means there is nothing to do or no usable value, so it
 * must be tested before it is read.
 */
#include "calc/calcTransformForms.h"

#include <cmath>

gePoint2 calcAnchorOf(const geBox2& box, int anchor) {
    switch (calcAnchorPoint(anchor)) {
    case calcAnchorPoint::TopLeft:
        return {box.min.x, box.max.y};
    case calcAnchorPoint::TopRight:
        return {box.max.x, box.max.y};
    case calcAnchorPoint::BottomLeft:
        return {box.min.x, box.min.y};
    case calcAnchorPoint::BottomRight:
        return {box.max.x, box.min.y};
    case calcAnchorPoint::Centre:
        return box.Centre();
    }
    // The cast accepts integers outside the enumeration, and such a value falls past the switch to
    // here.
    return {0.0, 0.0};
}

std::optional<geVector2> calcMoveOffset(const geBox2& box, int anchor, bool absolute, double x, double y) {
    geVector2 offset(x, y);
    if (absolute) {
        const gePoint2 from = calcAnchorOf(box, anchor);
        offset = geVector2(x - from.x, y - from.y);
    }
    // Both axes must be tiny to cancel the move: 0.00005 in x with 5 in y still returns both
    // components.
    if (std::fabs(offset.x) < kCalcSmallestMove && std::fabs(offset.y) < kCalcSmallestMove)
        return std::nullopt;
    return offset;
}

std::optional<geVector2> calcSizeFactors(const calcSizeRequest& r) {
    if (std::fabs(r.width - r.shownWidth) < kCalcSmallestSizeChange &&
        std::fabs(r.height - r.shownHeight) < kCalcSmallestSizeChange)
        return std::nullopt;
    const bool widthUsable = r.width > 0.0 && r.shownWidth > 0.0;
    const bool heightUsable = r.height > 0.0 && r.shownHeight > 0.0;
    // Linked, one ratio serves both axes: a 100 by 50 selection with 200 typed last as the width
    // gives 2 and 2, whatever the height box holds.
    if (r.linkXY) {
        double factor = 0.0;
        if (r.widthEditedLast && widthUsable)
            factor = r.width / r.shownWidth;
        else if (heightUsable)
            factor = r.height / r.shownHeight;
        else if (widthUsable)
            factor = r.width / r.shownWidth;
        else
            return std::nullopt;
        return geVector2(factor, factor);
    }
    return geVector2(widthUsable ? r.width / r.shownWidth : 1.0,
                     heightUsable ? r.height / r.shownHeight : 1.0);
}

std::optional<double> calcLinkedSize(double typed, double typedExtent, double linkedExtent) {
    if (!(typedExtent != 0.0) || !std::isfinite(typed))
        return std::nullopt;
    // Typing 50 for an extent of 100 beside a linked extent of 40 gives 20. The result is checked
    // too, because a tiny extent can overflow the quotient.
    const double linked = typed * (linkedExtent / typedExtent);
    if (!std::isfinite(linked))
        return std::nullopt;
    return linked;
}

// With t at 0.001, a p of 1.2344 snaps to 1.234, so a q of 1.2355 counts as unmoved and 1.237 as
// moved.
bool calcShapePointMoved(const gePoint2& p, const gePoint2& q, double t) {
    const auto snapped = [t](double v) { return double(static_cast<long long>(v / t + 0.5)) * t; };
    return std::fabs(snapped(p.x) - q.x) > 2.0 * t || std::fabs(snapped(p.y) - q.y) > 2.0 * t;
}

// Values 2 and 3 mean the opposite bottom corners from calcAnchorOf, so an anchor number must not
// pass between the two.
gePoint2 calcShapeAnchorOf(const geBox2& box, int anchor) {
    switch (calcShapeAnchor(anchor)) {
    case calcShapeAnchor::TopLeft:
        return {box.min.x, box.max.y};
    case calcShapeAnchor::TopRight:
        return {box.max.x, box.max.y};
    case calcShapeAnchor::BottomRight:
        return {box.max.x, box.min.y};
    case calcShapeAnchor::BottomLeft:
        return {box.min.x, box.min.y};
    case calcShapeAnchor::Centre:
        break;
    }
    return box.Centre();
}

// Reverses calcShapeAnchorOf: a 4 by 3 shape held by its top right at (10, 8) starts at (6, 5).
gePoint2 calcShapeBottomLeft(int anchor, const gePoint2& at, double width, double height) {
    switch (calcShapeAnchor(anchor)) {
    case calcShapeAnchor::TopLeft:
        return {at.x, at.y - height};
    case calcShapeAnchor::TopRight:
        return {at.x - width, at.y - height};
    case calcShapeAnchor::BottomRight:
        return {at.x - width, at.y};
    case calcShapeAnchor::BottomLeft:
        return at;
    case calcShapeAnchor::Centre:
        break;
    }
    return {at.x - width / 2.0, at.y - height / 2.0};
}
