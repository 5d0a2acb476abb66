/*
 * Builds each kind of boundary piece from makeLine, so that the input point and both ends are set
 * for all of them, and lists a polyline's vertices on request.
 */
#include "offset/apx/BandPiece.h"

#include <utility>

namespace apx {

BandPiece BandPiece::makeLine(ApxPoint* point, const Vec2& start, const Vec2& end) {
    BandPiece b;
    b.point = point;
    b.start = start;
    b.end = end;
    b.kind = Line;
    return b;
}

BandPiece BandPiece::makeArc(ApxPoint* point, const Vec2& start, const Vec2& end, const Vec2& centre,
                             bool ccw) {
    BandPiece b = makeLine(point, start, end);
    // makeLine has already set the kind to Line, so it must be overwritten afterwards.
    b.kind = Arc;
    b.centre = centre;
    b.ccw = ccw;
    return b;
}

BandPiece BandPiece::makePolyline(ApxPoint* point, const Vec2& start, const Vec2& end,
                                  std::vector<Vec2> inner) {
    BandPiece b = makeLine(point, start, end);
    b.kind = Polyline;
    // inner was taken by value, so moving it avoids a second copy of the points.
    b.inner = std::move(inner);
    return b;
}

BandPiece BandPiece::makePoint(ApxPoint* point, const Vec2& at) {
    // Both ends are the same position, so code that reads only start and end still works on a
    // point.
    BandPiece b = makeLine(point, at, at);
    b.kind = Point;
    return b;
}

std::vector<Vec2> BandPiece::polylineVertices() const {
    std::vector<Vec2> v;
    v.reserve(inner.size() + 2);
    v.push_back(start);
    v.insert(v.end(), inner.begin(), inner.end());
    v.push_back(end);
    return v;
}

} // namespace apx
