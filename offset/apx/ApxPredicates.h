#pragma once
// Plane predicates and intersection tests of the approximation library. Fixed tolerances in the
// library's normalised coordinates; nothing allocates or keeps state.
#include "offset/apx/Vec2.h"

namespace apx {

// Orientation tolerance that most callers pass to orient().
inline constexpr double kOrientTol = 1e-12;

// A circular arc from start to end around centre; its radius is |start - centre|.
struct ApxArc {
    Vec2 centre;
    Vec2 start;
    Vec2 end;
    bool ccw = true;
};

// An ellipse: centre, unit vector along its first axis, full width along that axis and full height
// across it.
struct ApxEllipse {
    Vec2 centre;
    Vec2 axis{1.0, 0.0};
    double width = 0.0;
    double height = 0.0;
};

// Solution of a 2 x 2 system or of two lines.
struct ApxSolve2 {
    int status = 0; // 1 unique, 2 singular but consistent (one of many), 0 no solution
    Vec2 x;
};

// 1 when c lies left of a->b, -1 right, 0 within e of the line (sign of (b - a) x (c - a)).
int orient(const Vec2& a, const Vec2& b, const Vec2& c, double e = kOrientTol);

// Row-major matrix m, right side r.
ApxSolve2 solve2x2(const double m[4], const Vec2& r);
// p + s d = q + u e; the point p + s d when the status is 1.
ApxSolve2 intersectLines(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e);

// c lies between the perpendiculars of ab through a and through b, both included.
bool projectsOntoSegment(const Vec2& a, const Vec2& b, const Vec2& c);
// The closed segments ab and cd share a point.
bool segmentsIntersect(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d);

enum class ArcSpan { Unknown, LessThanHalf };
// p lies in the arc's angular range seen from its centre, boundaries included.
bool inArcRange(const Vec2& p, const ApxArc& arc, ArcSpan span = ArcSpan::Unknown);
// Two arcs of one circle: an end of either lies in the range of the other.
bool arcsOverlapOnCircle(const ApxArc& a, const ApxArc& b);

// c lies ahead of a, within 0.0349 |b - a| of the line ab, and on the chosen side (left when
// leftSide) or on the line. True whenever b lies within 1e-12 of a.
bool nearlyAligned(const Vec2& a, const Vec2& b, const Vec2& c, bool leftSide);

struct ApxLineArcHits {
    int count = 0;
    double t[2] = {0.0, 0.0};
    Vec2 point[2];
};
// Crossings of the infinite line p + t d (d of unit length) with the arc.
ApxLineArcHits lineArcIntersections(const Vec2& p, const Vec2& d, const ApxArc& arc);

bool segmentCrossesArc(const Vec2& a, const Vec2& b, const ApxArc& arc);
bool arcsIntersect(const ApxArc& a, const ApxArc& b);

// The elliptic arc runs from arcStart to arcEnd, anticlockwise around the centre when ccw.
bool segmentCrossesEllipseArc(const Vec2& a, const Vec2& b, const ApxEllipse& ellipse, const Vec2& arcStart,
                              const Vec2& arcEnd, bool ccw);
// Distance from x to the elliptic arc, signed by the side of the arc x lies on (startDir and endDir
// are the arc's tangents at its ends).
double ellipseDistance(const Vec2& x, const ApxEllipse& ellipse, const Vec2& arcStart, const Vec2& startDir,
                       const Vec2& arcEnd, const Vec2& endDir, bool ccw);

} // namespace apx
