/*
 * Answers the fitting tests of a straight element directly from its two node positions, and checks
 * input segments against two parallel copies of its chord. setOffsets has to run before
 * keepsSegment, which otherwise compares with the copies' initial values.
 */
#include "offset/apx/ApxSeg.h"

namespace apx {

ApxSeg::ApxSeg(const ApxNode& start, const ApxNode& end, double) : ApxElem(start, end, kKindSeg) {}

bool ApxSeg::isValid(bool skipStartTest) const {
    if (skipStartTest)
        return true;
    const Vec2 upper = m_start.upper->start;
    const Vec2 lower = m_start.lower->start;
    // The arc serves only as a sector: the start node is its centre and the two boundary points
    // give its rays.
    return inArcRange(endPos(), ApxArc{startPos(), upper, lower, false});
}

bool ApxSeg::hitsPiece(const BandPiece& piece) const {
    switch (piece.kind) {
    case BandPiece::Line:
        return segmentsIntersect(startPos(), endPos(), piece.start, piece.end);
    case BandPiece::Arc:
        return segmentCrossesArc(startPos(), endPos(), piece.asArc());
    default:
        return false;
    }
}

void ApxSeg::setOffsets(double a, double b) {
    const Vec2 d = endPos() - startPos();
    const double len = std::sqrt(dot(d, d));
    // A chord of no length has no normal; its copies collapse onto the start.
    const Vec2 n = len > 0.0 ? (1.0 / len) * perp(d) : Vec2{};
    // n has unit length, so a and b act as true distances: a chord of length 5 has its normal
    // scaled by 0.2.
    m_aStart = startPos() + a * n;
    m_aEnd = endPos() + a * n;
    m_bStart = startPos() + b * n;
    m_bEnd = endPos() + b * n;
}

bool ApxSeg::keepsSegment(const Vec2& p, const Vec2& q) {
    // Only meeting a copy rejects; a segment wholly outside both copies passes just like one
    // between them.
    return !segmentsIntersect(p, q, m_aStart, m_aEnd) && !segmentsIntersect(p, q, m_bStart, m_bEnd);
}

} // namespace apx
