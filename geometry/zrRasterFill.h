#pragma once
// Raster machining paths over a region (a contour group of closed outlines): the region is cut
// into bands of the line spacing at an angle, and the cut edges of neighbouring bands are chained
// into zig-zag contours that run along one band boundary, follow the region's outline to the next
// boundary, run back along it, and so on; one contour per connected run of pieces.  Raster pocket
// clearing and the raster passes of 3D roughing use it.
//
// Cost: two polygon Booleans of the region with the bands (zdContourBoolean), then linear work in
// the pieces and their cut edges (neighbouring bands are linked pairwise).  The clipping runs in
// its own arena; its failures are reported in the program's message box and give no result.
#include "geometry/geBox2.h"
#include "geometry/zrRasterLineData.h"

#include <list>
#include <memory>

class utDiagnosticSink;
class zdContourGroup;

class zrRasterFill {
public:
    // A region held elsewhere, or one the fill owns.
    zrRasterFill(const zdContourGroup* region, double tol);
    zrRasterFill(std::unique_ptr<zdContourGroup> region, double tol);
    ~zrRasterFill();
    zrRasterFill(const zrRasterFill&) = delete;
    zrRasterFill& operator=(const zrRasterFill&) = delete;

    const geBox2& RegionBox() const { return m_box; }
    // The lines of the last call, with their pieces.
    const std::list<std::unique_ptr<zrRasterLineData>>& Lines() const { return m_lines; }

    // spacing in the region's units (> 0); angle in degrees, anticlockwise from the x axis.  A
    // new owning group of zig-zag contours, or null for an empty region or box, a spacing of 0 or
    // less, a region the bands never meet, or a clipping error (reported).
    // diagnostics: where a clipping error is reported; null: only logged.
    std::unique_ptr<zdContourGroup> CreateRasterContours(double spacing, double angleDegrees,
                                                         utDiagnosticSink* diagnostics = nullptr);

private:
    bool LayLines(double spacing, double angleDegrees);
    std::unique_ptr<zdContourGroup> Clip(double spacing);
    void GiveToLine(std::unique_ptr<zdContour> piece, double boundaryDistSq, double spacing);
    void LinkNeighbours();
    std::unique_ptr<zdContour> NextChain();

    std::unique_ptr<zdContourGroup> m_ownedRegion;
    const zdContourGroup* m_region;
    double m_tolerance;
    geBox2 m_box;
    std::list<std::unique_ptr<zrRasterLineData>> m_lines;
    std::vector<zrRasterLineData*> m_lineArray; // the same lines, for lookup by band
};

// Lays the raster lines over a box (shared with the texture): spacing > 0, angle in degrees.
// Empty when the box is empty or the spacing is not positive.
std::list<std::unique_ptr<zrRasterLineData>> zrLayRasterLines(const geBox2& box, double spacing,
                                                              double angleDegrees);
