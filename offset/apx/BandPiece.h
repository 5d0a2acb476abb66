#pragma once
// One piece of an upper or lower band boundary: a line, an arc, a polyline or a single point.
#include "offset/apx/ApxPredicates.h"
#include "offset/apx/Vec2.h"

#include <list>
#include <vector>

namespace apx {

struct ApxPoint;

struct BandPiece {
    static constexpr int Line = 1;
    static constexpr int Arc = 2;
    static constexpr int Polyline = 3;
    static constexpr int Point = 4;

    static BandPiece makeLine(ApxPoint* point, const Vec2& start, const Vec2& end);
    static BandPiece makeArc(ApxPoint* point, const Vec2& start, const Vec2& end, const Vec2& centre,
                             bool ccw);
    static BandPiece makePolyline(ApxPoint* point, const Vec2& start, const Vec2& end,
                                  std::vector<Vec2> inner);
    static BandPiece makePoint(ApxPoint* point, const Vec2& at);

    // The arc of an arc piece.
    ApxArc asArc() const { return {centre, start, end, ccw}; }
    // Every vertex of a polyline piece in order: start, the inner points, end.
    std::vector<Vec2> polylineVertices() const;

    ApxPoint* point = nullptr; // the input point the piece belongs to (not owned)
    Vec2 start;
    Vec2 end;
    int kind = Line;
    Vec2 centre;             // arcs only
    bool ccw = false;        // arcs only
    std::vector<Vec2> inner; // polylines only: the interior points
};

// A boundary is a list of pieces; a position in it is an iterator, the list's end included.
using BandList = std::list<BandPiece>;
using BandPos = BandList::iterator;

} // namespace apx
