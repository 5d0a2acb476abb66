#pragma once
// Straight segment element (kind 1): the chord from the start node to the end node.
#include "offset/apx/ApxElem.h"

namespace apx {

class ApxSeg : public ApxElem {
public:
    // x has no effect on a segment.
    ApxSeg(const ApxNode& start, const ApxNode& end, double x = 0.0);

    // Without skip, the end must lie in the clockwise sector at the start from the ray towards the
    // upper boundary to the ray towards the lower boundary (rays included).
    bool isValid(bool skipStartTest) const override;
    bool hitsPiece(const BandPiece& piece) const override;
    void setOffsets(double a, double b) override;
    bool keepsSegment(const Vec2& p, const Vec2& q) override;

    // Start and end of the offset copy at a (upper) and at b (lower).
    Vec2 upperStart() const { return m_aStart; }
    Vec2 upperEnd() const { return m_aEnd; }
    Vec2 lowerStart() const { return m_bStart; }
    Vec2 lowerEnd() const { return m_bEnd; }

private:
    Vec2 m_aStart{}, m_aEnd{}, m_bStart{}, m_bEnd{};
};

} // namespace apx
