#pragma once
// Base of the tolerance parts: the small pieces a curve's band is assembled from (a disc or ring
// sector at a corner, a trapezium or triangle beside a segment).
#include "offset/apx/Vec2.h"

namespace apx {

struct ApxPoint;

class TPart {
public:
    static constexpr int Disc = 1;
    static constexpr int Ring = 2;
    static constexpr int Triangle = 3; // a trapezium whose offset sides cross
    static constexpr int Trapez = 4;

    // Fraction of its extent a part keeps when it is shrunk.
    static constexpr double kShrinkFactor = 0.8;

    virtual ~TPart() = default;
    TPart(const TPart&) = delete;
    TPart& operator=(const TPart&) = delete;

    // Pulls the part 20% towards its point; false when it has no extent left.
    virtual bool shrink() = 0;
    // Cuts the part back so that it reaches no farther than x (end 0 the start side, 1 the end side
    // of a trapezium).
    virtual void clipTo(const Vec2& x, int end) = 0;
    // Squared extent of the part away from its point (mode 1: a trapezium's reach).
    virtual double extentSq(int end, int mode) const = 0;
    // Squared length of the part's side at one end.
    virtual double reachSq(int end) const = 0;

    int kind() const { return m_kind; }
    // The corner for a sector, the segment's start for a trapezium.
    ApxPoint* point() const { return m_point; }
    const Vec2& pointPos() const;
    // This part is the left part of its point.
    bool isLeftPart() const;

protected:
    TPart(int kind, ApxPoint* point) : m_kind(kind), m_point(point) {}

    int m_kind;
    ApxPoint* m_point; // not owned: the point owns its parts
};

} // namespace apx
