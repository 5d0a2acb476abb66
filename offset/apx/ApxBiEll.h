#pragma once
// Bi-ellipse element (kind 5): one elliptic arc for a C-shaped end condition, two joined at a point on
// the chord's perpendicular bisector otherwise, or the straight chord.
#include "offset/apx/ApxEll.h"

namespace apx {

class ApxBiEll : public ApxElem {
public:
    ApxBiEll(const ApxNode& start, const ApxNode& end, double x);

    bool isValid(bool skipStartTest) const override;
    bool hitsPiece(const BandPiece& piece) const override;
    void setOffsets(double a, double b) override;
    bool keepsSegment(const Vec2& p, const Vec2& q) override;
    // The node moves onto the part at that end as well.
    void setStartNode(const ApxNode& node) override;
    void setEndNode(const ApxNode& node) override;

    // The transition between the segment s and its neighbour n: an elliptic arc, or null.
    static std::unique_ptr<ApxElem> buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                    bool segmentFirst);

    bool straight() const { return m_straight; }
    const ApxEll* firstPart() const { return m_first.get(); }
    const ApxEll* secondPart() const { return m_second.get(); }

private:
    bool m_straight = false;
    std::unique_ptr<ApxEll> m_first;
    std::unique_ptr<ApxEll> m_second;
    bool m_valid = true;
    Vec2 m_aStart{}, m_aEnd{}, m_bStart{}, m_bEnd{};
};

} // namespace apx
