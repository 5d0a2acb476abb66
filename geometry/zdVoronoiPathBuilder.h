#pragma once
// What the offset walk of the Voronoi diagram needs from whatever it builds paths into.  Points
// are 3D: the walk keeps offset distances or depths in z.
#include "geometry/gePoint3.h"

class zdVoronoiPathBuilder {
public:
    virtual ~zdVoronoiPathBuilder() = default;

    // A straight piece from `from` to `to`, joined to the current end.
    virtual bool AddLine(const gePoint3& from, const gePoint3& to) = 0;
    // An arc piece of the given bulge; `radius` is informative and may be ignored.
    virtual bool AddArc(const gePoint3& from, const gePoint3& to, double bulge, double radius) = 0;
    // Whether the next piece may continue at `point` (always for an empty path).
    virtual bool IsAtEndPoint(const gePoint3& point) const = 0;
    // Starts an empty path with a single point; on a started path, whether it ends at `point`.
    virtual bool StartAt(const gePoint3& point) = 0;
};
