/*
 * Fits an elliptic element between two band nodes by comparing the end directions with the chord,
 * and settles the form in the constructor: the straight chord, one ellipse part or two parts
 * meeting at a joint. Later calls either use the chord directly or pass to the parts that exist.
 * Offset copies have to be set before segments are tested against them. Corner transitions are
 * made from the part of the neighbour that touches the segment.
 */
#include "offset/apx/ApxBiEll.h"

namespace apx {

namespace {

// Share of the chord by which the joint direction's reference points stand off the ends.
constexpr double kJointHandle = 1.0 / 2.5;

} // namespace

ApxBiEll::ApxBiEll(const ApxNode& start, const ApxNode& end, double x) : ApxElem(start, end, kKindBiEll) {
    const Vec2 p0 = startPos();
    const Vec2 t0 = startDir();
    const Vec2 p1 = endPos();
    const Vec2 t1 = endDir();
    const double d = length(p1 - p0);
    if (d < kOrientTol) {
        m_valid = false; // no chord to fit to
        return;
    }
    const Vec2 u = (1.0 / d) * (p1 - p0);
    // The two sides tell where the end directions point relative to the chord, with 0 meaning
    // within two degrees of its line.
    const int sideStart = orient(p0, p0 + u, p0 + t0, kTwoDegrees);
    const int sideEnd = orient(p0, p0 + u, p1 + t1, kTwoDegrees);
    // A start direction pointing straight back also counts as aligned, so the normal through p0 is
    // used to check on which side the end lies.
    if (sideStart == 0 && sideEnd == 0 && orient(p0, p0 + perp(t0), p1, kOrientTol) == -1) {
        m_straight = true;
        return;
    }
    // Leaving on one side of the chord and arriving towards the other is a plain C shape, which a
    // single ellipse part can follow.
    if (sideStart != 0 && sideEnd != 0 && sideStart != sideEnd) {
        m_first = std::make_unique<ApxEll>(start, end, x);
        return;
    }
    const Vec2 n = perp(u);
    const double h0 = dot(n, (d / 2.0) * t0);
    const double h1 = dot(n, (d / 2.0) * t1);
    ApxNode joint = start;
    // The joint slides along the bisector by half the difference of the two heights. With a chord
    // of 10, a start direction 30 degrees to its left and an end direction along it, h0 is 2.5 and
    // h1 is 0, so the joint stands 1.25 left of the midpoint.
    joint.pos = 0.5 * (p0 + p1) + ((h0 - h1) / 2.0) * n;
    // The joint direction runs between two points set 0.4 of the chord in from the ends, measured
    // along the end directions.
    joint.dir = unit((p1 - (d * kJointHandle) * t1) - (p0 + (d * kJointHandle) * t0));
    // The joint began as a copy of the start node, whose offsets must not carry over to it.
    joint.offset = 0.0;
    joint.refOffset = 0.0;
    m_first = std::make_unique<ApxEll>(start, joint, x);
    m_second = std::make_unique<ApxEll>(joint, end, x);
}

bool ApxBiEll::isValid(bool skipStartTest) const {
    // A chord that was too short leaves neither a part nor the straight flag, so the element is
    // reported invalid here.
    if (m_straight || !m_first)
        return m_valid && m_straight;
    return m_first->isValid(skipStartTest) && (!m_second || m_second->isValid(skipStartTest));
}

bool ApxBiEll::hitsPiece(const BandPiece& piece) const {
    if (m_straight) {
        if (piece.kind == BandPiece::Line)
            return segmentsIntersect(startPos(), endPos(), piece.start, piece.end);
        if (piece.kind != BandPiece::Polyline)
            return false;
        Vec2 from = piece.start;
        for (const Vec2& p : piece.inner) {
            if (segmentsIntersect(startPos(), endPos(), from, p))
                return true;
            from = p;
        }
        // The loop stops at the last inner point, so the closing leg to the piece's end is tested
        // separately.
        return segmentsIntersect(startPos(), endPos(), from, piece.end);
    }
    if (!m_first)
        return false;
    return m_first->hitsPiece(piece) || (m_second && m_second->hitsPiece(piece));
}

void ApxBiEll::setOffsets(double a, double b) {
    if (m_straight) {
        const Vec2 n = unit(perp(endPos() - startPos()));
        m_aStart = startPos() + a * n;
        m_aEnd = endPos() + a * n;
        m_bStart = startPos() + b * n;
        m_bEnd = endPos() + b * n;
        return;
    }
    if (m_first)
        m_first->setOffsets(a, b);
    if (m_second)
        m_second->setOffsets(a, b);
}

// Reads the copies stored by setOffsets, which must therefore run first, and again after an end
// node moves.
bool ApxBiEll::keepsSegment(const Vec2& p, const Vec2& q) {
    if (m_straight)
        return !segmentsIntersect(p, q, m_aStart, m_aEnd) && !segmentsIntersect(p, q, m_bStart, m_bEnd);
    if (!m_first)
        return false;
    return m_first->keepsSegment(p, q) && (!m_second || m_second->keepsSegment(p, q));
}

void ApxBiEll::setStartNode(const ApxNode& node) {
    ApxElem::setStartNode(node);
    if (m_first)
        m_first->setStartNode(node);
}

void ApxBiEll::setEndNode(const ApxNode& node) {
    ApxElem::setEndNode(node);
    if (m_second)
        m_second->setEndNode(node);
    else if (m_first)
        m_first->setEndNode(node);
}

std::unique_ptr<ApxElem> ApxBiEll::buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                   bool segmentFirst) {
    const auto* biEll = dynamic_cast<const ApxBiEll*>(&n);
    ApxNode from, to;
    if (n.kind() == kKindSeg || (biEll && biEll->straight())) {
        if (!segmentFirst || !straightCornerNodes(s, n, fraction, from, to))
            return nullptr;
        return std::make_unique<ApxBiEll>(from, to, 0.0);
    }
    if (!biEll || !biEll->m_first)
        return nullptr;
    // The corner lies at the neighbour's start when the segment comes first and at its end
    // otherwise, so the adjoining part is chosen.
    const ApxEll& part = (!segmentFirst && biEll->m_second) ? *biEll->m_second : *biEll->m_first;
    if (!ApxEll::cornerNodes(s, part, fraction, segmentFirst, from, to))
        return nullptr;
    return std::make_unique<ApxEll>(from, to, 0.0);
}

} // namespace apx
