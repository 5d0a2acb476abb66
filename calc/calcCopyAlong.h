#pragma once
// Where the copy-along form puts its copies: at regular distances along a path, each copy's
// reference point on the path and, when aligned, its +Y axis along the path's direction there.
// Lengths in job units.
#include "geometry/geMatrix3.h"

#include <vector>

class zdContour;

struct calcCopyAlongSpacing {
    bool useDistance = true; // a distance between copies, else a number of copies
    double distance = 25.0;
    bool evenSpacing = true; // the distance adjusted so the copies fill the path evenly
    int copies = 6;
};

// The distances along a path of that length at which copies go, the first at 0.  A closed path
// gets no copy on its end, which is its start.
std::vector<double> calcCopyAlongPositions(double length, bool closed, const calcCopyAlongSpacing& spacing);

// The placement of each copy of an object whose reference point is `reference`, walking the
// path's facets (ten times its tolerance) as text walks its baseline.  Empty for an empty path or a spacing
// that gives none.
std::vector<geMatrix3> calcCopyAlongPlacements(const zdContour& path, const gePoint2& reference,
                                               const calcCopyAlongSpacing& spacing, bool align);
