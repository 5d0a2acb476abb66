#pragma once
// One input point of a curve, with its tolerance parts.
#include "offset/apx/Vec2.h"

#include <memory>

namespace apx {

class TPart;

struct ApxPoint {
    // Vertex types, from the unit vectors e (incoming) and f (outgoing).
    static constexpr int Degenerate = 0; // a neighbouring segment shorter than 1e-12
    static constexpr int Straight = 1;   // |e x f| below 2 degrees, e . f > 0
    static constexpr int Reversal = 2;   // |e x f| below 2 degrees, e . f <= 0
    static constexpr int LeftTurn = 3;
    static constexpr int RightTurn = 4;

    // End markers: ordinary points carry 0, the list's sentinel 1 (closed curve) or 2 (open).
    static constexpr int NotEnd = 0;
    static constexpr int ClosedEnd = 1;
    static constexpr int OpenEnd = 2;

    ApxPoint();
    explicit ApxPoint(const Vec2& p);
    ~ApxPoint();
    ApxPoint(const ApxPoint&) = delete;
    ApxPoint& operator=(const ApxPoint&) = delete;

    bool isEnd() const { return endMarker != NotEnd; }

    Vec2 pos;
    Vec2 dir; // unit tangent: normalised sum of the unit incoming and outgoing directions
    int vertexType = Degenerate;
    // The vertex part sits at the point on the outer side of its turn; the left and right parts
    // belong to the segment that starts here.
    std::unique_ptr<TPart> vertexPart;
    std::unique_ptr<TPart> leftPart;
    std::unique_ptr<TPart> rightPart;
    // Links of the curve's circular list, which owns the points.
    ApxPoint* prev = nullptr;
    ApxPoint* next = nullptr;
    int endMarker = NotEnd;
};

} // namespace apx
