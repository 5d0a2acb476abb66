#pragma once
// Raster machining paths over a region (a contour group of closed outlines): the region is cut
// into bands of the line spacing at an angle, and the cut edges of neighbouring bands are chained
// into zig-zag contours that run along one band boundary, follow the region's outline to the next
// boundary, run back along it, and so on; one contour per connected run of pieces.  Raster pocket
// clearing and the raster passes of 3D roughing use it.
//
// Cost: two polygon Booleans of the region with the bands (zdContourBoolean), then linear work in
// the pieces and their cut edges (neighbouring bands are linked pairwise).  The clipping runs in
// its own arena.  A fill that failed says why, apart from one that has nothing to cut: a caller
// that took a failure for an empty region would leave the region uncut without a word.
#include "geometry/geBox2.h"
#include "geometry/zrRasterLineData.h"

#include <list>
#include <memory>

class utDiagnosticSink;
class zdContourGroup;

enum class zrRasterFillStatus {
    Done,
    NoLines,      // an empty region, or one the bands meet nowhere: nothing to cut
    BadInput,     // a spacing, angle or tolerance no raster can be laid at
    TooManyLines, // the bands at this spacing take more points than the clipping does
    TooDetailed,  // the region takes more points than the clipping does
    ClipFailed,   // the clipping failed, or gave a piece that no band holds
};

// Message texts of the statuses: why the region has no raster ("" for Done and NoLines).
const char* zrRasterFillReason(zrRasterFillStatus status);

struct zrRasterFillResult {
    std::unique_ptr<zdContourGroup> contours; // non-null exactly for Done
    zrRasterFillStatus status = zrRasterFillStatus::NoLines;
    bool Failed() const {
        return status != zrRasterFillStatus::Done && status != zrRasterFillStatus::NoLines;
    }
    const char* Reason() const { return zrRasterFillReason(status); }
};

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

    // spacing in the region's units (> 0, finite); angle in degrees, anticlockwise from the x
    // axis.  A new owning group of zig-zag contours, or no contours and the status that says why.
    // diagnostics: where an error the clipping throws is reported; null: only logged.
    zrRasterFillResult CreateRasterContours(double spacing, double angleDegrees,
                                            utDiagnosticSink* diagnostics = nullptr);

private:
    zrRasterFillResult Clip(double spacing);
    // False when no band round the piece's centre holds it.
    bool GiveToLine(std::unique_ptr<zdContour> piece, double boundaryDistSq, double spacing);
    void LinkNeighbours();
    std::unique_ptr<zdContour> NextChain();

    std::unique_ptr<zdContourGroup> m_ownedRegion;
    const zdContourGroup* m_region;
    double m_tolerance;
    geBox2 m_box;
    std::list<std::unique_ptr<zrRasterLineData>> m_lines;
    std::vector<zrRasterLineData*> m_lineArray; // the same lines, for lookup by band
};
