#pragma once
// Circles touching lines, for the Voronoi builder's circle events of three segments and of a
// point and two segments.  Consecutive pieces of a flattened curve are a few degrees apart, so
// the centre is an ill-conditioned combination of the input and the builder's double-precision
// filter refuses nearly all of them, sending each to multi-precision arithmetic.  Here the
// integer parts are exact and the rest is carried in double-double arithmetic with a bound on its
// error, which settles all but truly degenerate cases at a fraction of the cost.
#include <cstdint>

namespace zdVoronoiExact {

// A segment as the builder's site holds it: start x, y, end x, y on the grid.
struct GridSegment {
    int32_t x0, y0, x1, y1;
};

struct GridPoint {
    int32_t x, y;
};

struct CircleEvent {
    double x = 0.0;
    double y = 0.0;
    double lowerX = 0.0; // the rightmost point of the circle (centre x + radius)
};

// Every coordinate must be within [0, this] for the exact parts to fit 128 bits.
inline constexpr int32_t kLineCircleCoordinateLimit = int32_t(1) << 30;

// The centre and rightmost point of the circle touching the three segments' lines on the sides
// the segments' directions give, each value within one unit in its last place.  False when the
// coordinates are out of range or the error bound cannot vouch for that accuracy: the caller then
// computes it exactly.
bool CircleOfThreeLines(const GridSegment& s1, const GridSegment& s2, const GridSegment& s3,
                        CircleEvent& out);

// The circle through the point touching the two segments' lines (the first segment as its site
// holds it reversed, start to end), positiveRoot choosing which of the two such circles, as the
// builder's point index 2 does.  Values and refusals as above; also refused when the lines are
// parallel, the point is on their crossing or not between them.
bool CircleOfPointAndTwoLines(const GridPoint& p, const GridSegment& s1, const GridSegment& s2,
                              bool positiveRoot, CircleEvent& out);

} // namespace zdVoronoiExact
