#pragma once
// The point of a Voronoi edge at a given clearance.
#include "geometry/gePoint2.h"

class zdVoronoiKernel;

class zdVoronoiEdgeClearance {
public:
    // Kernel coordinates of the point of the edge at clearance r (kernel units); the edge's clearance must
    // run monotonically between its nodes and r lie between theirs.  Invalid when it does not.
    static gePoint2 PointAt(const zdVoronoiKernel& kernel, int edge, double r);
};
