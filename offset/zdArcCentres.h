#pragma once
// The deepest points of a region that no medial axis leads to: the centres of its arcs that bulge
// away from it and are nearer no other part of its outline (a circle's centre, a round lobe's).
// The diagram keeps such a centre as edges between the arc's own chords, which stand for that one
// point and are never walked: offset rings and their runs up the axis stop short of it, and a
// clearing pass must visit it on its own.
//
// Cost: every arc against every segment site of the diagram.
#include "geometry/gePoint2.h"

#include <vector>

class zdVoronoiDiagram;

struct zdArcCentre {
    gePoint2 at;            // document units
    double clearance = 0.0; // the distance to the outline there, document units
};

// The centres, each once; `tolerance` (document units) is how far the arcs' chords may stray from
// them.
std::vector<zdArcCentre> zdArcCentresInside(const zdVoronoiDiagram& diagram, double tolerance);
