/*
 * Holds what an element does unless it overrides it, and the corner geometry for two straight
 * neighbours.
 */
#include "offset/apx/ApxElem.h"

namespace apx {

void ApxElem::setOffsets(double, double) {}

bool ApxElem::keepsSegment(const Vec2&, const Vec2&) {
    return false;
}

bool ApxElem::straightCornerNodes(const ApxElem& s, const ApxElem& n, double x, ApxNode& from, ApxNode& to) {
    const Vec2 d1 = s.endPos() - s.startPos();
    const Vec2 d2 = n.endPos() - n.startPos();
    const double l1 = std::sqrt(dot(d1, d1));
    const double l2 = std::sqrt(dot(d2, d2));
    if (l1 < kLengthTol || l2 < kLengthTol)
        return false;
    const Vec2 u1 = (1.0 / l1) * d1;
    const Vec2 u2 = (1.0 / l2) * d2;
    // Both sides use the shorter chord: with x = 0.25 and chords of 4 and 1, each node lies 0.25
    // from the corner.
    const double reach = x * std::min(l1, l2);
    from = s.startNode();
    from.pos = s.endPos() - reach * u1;
    from.dir = u1;
    to = n.endNode();
    to.pos = n.startPos() + reach * u2;
    to.dir = u2;
    return true;
}

} // namespace apx
