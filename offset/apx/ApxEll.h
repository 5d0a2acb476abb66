#pragma once
// Elliptic arc element (kind 3), tangent to both node directions; or the straight chord when both
// directions run along it.  A curved arc keeps its two offsets as limits and measures the signed
// distance of each input point from itself instead of building offset copies.
#include "offset/apx/ApxElem.h"

namespace apx {

class ApxEll : public ApxElem {
public:
    // x in [-1, 1] moves the centre between its construction point and the chord's midpoint.
    ApxEll(const ApxNode& start, const ApxNode& end, double x);

    bool isValid(bool skipStartTest) const override;
    bool hitsPiece(const BandPiece& piece) const override;
    void setOffsets(double a, double b) override;
    bool keepsSegment(const Vec2& p, const Vec2& q) override;

    // The transition between the segment s and its elliptic (or straight) neighbour n, or null.
    static std::unique_ptr<ApxElem> buildTransition(const ApxElem& s, const ApxElem& n, double fraction,
                                                    bool segmentFirst);
    // The split of the curved elliptic arc ell at the corner with the segment s: the nodes of the
    // transition, which runs from `from` to `to`.  False when there is no split.
    static bool cornerNodes(const ApxElem& s, const ApxEll& ell, double fraction, bool segmentFirst,
                            ApxNode& from, ApxNode& to);

    Vec2 centre() const { return m_centre; }
    Vec2 axis() const { return m_axis; }
    double firstDiameter() const { return m_d1; }
    double secondDiameter() const { return m_d2; }
    bool anticlockwise() const { return m_ccw; }
    bool straight() const { return m_straight; }
    ApxEllipse ellipse() const { return {m_centre, m_axis, m_d1, m_d2}; }
    double upperLimit() const { return m_upper; }
    double lowerLimit() const { return m_lower; }

private:
    void build(double x);
    void setAxesFromConjugates(Vec2 u, Vec2 v);
    // Signed distance of p from the arc, or true for a point beside the arc's angular range on its
    // inner side, which is not measured.
    bool exempt(Vec2 p, bool normalsMeet, Vec2 normalsCross) const;
    double distance(Vec2 p) const;

    Vec2 m_centre{};
    Vec2 m_axis{};
    double m_d1 = 0.0;
    double m_d2 = 0.0;
    bool m_ccw = false;
    bool m_straight = false;
    bool m_valid = false;
    double m_upper = 0.0;
    double m_lower = 0.0;
    Vec2 m_last{};
    bool m_hasLast = false;
    Vec2 m_aStart{}, m_aEnd{}, m_bStart{}, m_bEnd{};
};

} // namespace apx
