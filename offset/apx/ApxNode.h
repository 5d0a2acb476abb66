#pragma once
// One band node: a place along the middle of the band that elements run through.
#include "offset/apx/BandPiece.h"
#include "offset/apx/Vec2.h"

#include <list>

namespace apx {

struct ApxPoint;

struct ApxNode {
    Vec2 pos;
    Vec2 dir;                  // unit
    BandPos upper;             // the upper piece the node faces, or the upper list's end
    BandPos lower;             // likewise in the lower list
    ApxPoint* point = nullptr; // the input point the node belongs to (not owned)
    double offset = 0.0;       // signed distance from the input point along its left normal
    double refOffset = 0.0;    // offset of the band's inner edge here; 0 when the band holds the point
};

using ApxNodeList = std::list<ApxNode>;

} // namespace apx
