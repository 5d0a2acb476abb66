#pragma once
// Cubic spline element (kind 4): the cubic Bezier from the start node through two control points to
// the end node, tangent to both node directions.  It is measured through its flattened polyline, whose
// flatness is the run's fitting tolerance.
#include "offset/apx/ApxElem.h"

#include <vector>

namespace apx {

class ApxSpline : public ApxElem {
public:
    // Deepest halving of the control polygon while flattening; guards against a zero tolerance.
    static constexpr int kMaxFlattenDepth = 16;

    // x in [-1, 1] moves handle length from the second control point to the first.  tolerance is the
    // run's fitting tolerance (2% of the band width).
    ApxSpline(const ApxNode& start, const ApxNode& end, double x, double tolerance);

    bool isValid(bool skipStartTest) const override;
    bool hitsPiece(const BandPiece& piece) const override;
    void setOffsets(double a, double b) override;
    bool keepsSegment(const Vec2& p, const Vec2& q) override;

    // The transition between the segment s and its neighbour n.  For a curved spline neighbour the
    // neighbour's remaining control points are returned in c1 and c2 (hasControls set).
    struct Transition {
        std::unique_ptr<ApxElem> element;
        bool hasControls = false;
        Vec2 c1{}, c2{};
    };
    static Transition buildTransition(const ApxElem& s, const ApxElem& n, double fraction, bool segmentFirst,
                                      double tolerance);

    Vec2 firstControl() const { return m_c1; }
    Vec2 secondControl() const { return m_c2; }
    // New control points after a split; the polyline is rebuilt.
    void setControls(Vec2 c1, Vec2 c2);
    const std::vector<Vec2>& polyline() const { return m_polyline; }
    double upperLimit() const { return m_upper; }
    double lowerLimit() const { return m_lower; }
    // Signed distance of p from the flattened spline (left positive); records p as the last point.
    double signedDistance(Vec2 p);

private:
    void flatten();
    void flattenPart(Vec2 p0, Vec2 b1, Vec2 b2, Vec2 p1, int depth);
    bool passes(Vec2 p);

    Vec2 m_c1{}, m_c2{};
    std::vector<Vec2> m_polyline;
    bool m_valid = false;
    double m_upper = 0.0;
    double m_lower = 0.0;
    Vec2 m_last{};
    bool m_hasLast = false;
    double m_tol;
    double m_tolSq;
};

} // namespace apx
