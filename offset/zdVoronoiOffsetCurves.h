#pragma once
// Offset curves of a computed diagram at one clearance: closed chains of elements, each the part of the
// offset inside one site's cell.  An element starts where the offset crosses a Voronoi edge and ends
// where its successor starts; the offset of a point site is an arc around it, of a segment site a line
// beside it.  Curves run with their sites on the right (they keep the orientation of the input).
//
// Only the part of the diagram on the requested side of the oriented segments is offset (the kernel's
// one-side listing).  Cost: linear in the edges plus a sort per cell.
#include "offset/zdVoronoiRecords.h"

#include <vector>

class zdVoronoiKernel;

struct zdOffsetElement {
    double x = 0.0; // start, kernel coordinates
    double y = 0.0;
    int edge = -1; // the Voronoi edge the element starts on
    int site = -1;
    zdSiteType siteType = zdSiteType::Point;
};

class zdVoronoiOffsetCurves {
public:
    using Curve = std::vector<zdOffsetElement>;

    // Offsets at clearance distance (kernel units, > 0) on the left (leftSide) or right of the oriented
    // segments.  Splits the kernel's bisectors at their apex first, so that clearance runs monotonically
    // along every edge.  Throws zdVoronoiFatal when the kernel holds no up-to-date diagram.
    void Compute(zdVoronoiKernel& kernel, double distance, bool leftSide);
    const std::vector<Curve>& Curves() const { return m_curves; }
    void Release() { m_curves.clear(); }

private:
    std::vector<Curve> m_curves;
};
