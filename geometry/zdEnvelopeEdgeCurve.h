#pragma once
// One side of an envelope sampled at equal steps along its length, evaluated by linear
// interpolation between the samples.
#include "geometry/gePoint2.h"

#include <memory>
#include <vector>

class zdContour;

struct zdEnvelopeEdgeCurve {
    int32_t segments = 0;         // n
    double step = 0.0;            // the edge's length / n
    std::vector<gePoint2> points; // n + 2: the samples, the last repeating the one before

    // The curve of spans first..last of the boundary (reversed when asked), smashed into lines at
    // the boundary's tolerance: one straight line keeps one segment, anything else `resolution`
    // equal steps.  Null when the spans are out of range, the boundary is empty or a single point,
    // the resolution lies outside 1..kZdMaxEdgeResolution, or the edge is shorter than 1e-8.
    static std::unique_ptr<zdEnvelopeEdgeCurve> Build(const zdContour* boundary, int first, int last,
                                                      bool reverse, int resolution);

    // The point at t, clamped to 0..1.
    gePoint2 Evaluate(double t) const;
};

// Samples per edge a stored distorter may ask for (the constructors allow 1..100).
inline constexpr int kZdMaxEdgeResolution = 1000000;
