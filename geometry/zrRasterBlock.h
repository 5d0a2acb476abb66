#pragma once
// One piece of a raster region inside one band.  The piece runs clockwise on bands whose flag is
// set and anticlockwise on the others, so that neighbouring bands run along their shared boundary
// in the same direction; it starts at its lowest point; its spans on the band's boundaries are
// zrRasterSpans, the cut edges the zig-zag chains run along.
#include "geometry/zdContour.h"

#include <memory>

class zrRasterLineData;
class zrRasterSpan;

// A span end within this (squared, 2D) of a band boundary lies on it, unless the clipper's grid
// is coarser (zrRasterBlock's boundaryDistSq).
inline constexpr double kZrOnBoundaryDistSq = 1.0000000000000002e-10;

class zrRasterBlock {
public:
    // Orients the piece, starts it at its lowest point and marks its cut edges; a span end lies on
    // a boundary when its squared distance from it is below boundaryDistSq.
    zrRasterBlock(std::unique_ptr<zdContour> piece, zrRasterLineData* line, double boundaryDistSq);
    ~zrRasterBlock();
    zrRasterBlock(const zrRasterBlock&) = delete;
    zrRasterBlock& operator=(const zrRasterBlock&) = delete;

    const zdContour& Contour() const { return *m_contour; }
    zrRasterLineData* Line() const { return m_line; }

    // The next unvisited cut edge after `after` going round the piece (from the start when null);
    // null when there is none.
    zrRasterSpan* NextUnvisited(const zrRasterSpan* after) const;
    // Every cut edge of the piece in order.
    std::vector<zrRasterSpan*> RasterSpans() const;

private:
    std::unique_ptr<zdContour> m_contour;
    zrRasterLineData* m_line;
};
