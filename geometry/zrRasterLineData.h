#pragma once
// One scan line of a raster and its band, the strip of the line spacing centred on it: the two
// band boundaries and the pieces of the region that fall inside the band, ordered along the line.
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "geometry/geVector2.h"
#include "geometry/zrRasterBlock.h"

#include <list>
#include <memory>

class zdContour;
class zdLineSpan;

class zrRasterLineData {
public:
    // direction must be a unit vector; the band's boundaries lie spacing / 2 either side.
    zrRasterLineData(const gePoint2& origin, const geVector2& direction, double length, double spacing,
                     bool flag);
    ~zrRasterLineData();
    zrRasterLineData(const zrRasterLineData&) = delete;
    zrRasterLineData& operator=(const zrRasterLineData&) = delete;

    const gePoint2& Origin() const { return m_origin; }
    const gePoint2& LowerStart() const { return m_lowerStart; }
    const gePoint2& UpperStart() const { return m_upperStart; }
    const geVector2& Direction() const { return m_direction; }
    const geVector2& LeftNormal() const { return m_leftNormal; }
    double Length() const { return m_length; }
    double Spacing() const { return m_spacing; }
    bool Flag() const { return m_flag; }
    bool IsDone() const { return m_done; }
    void SetDone() { m_done = true; }
    const zdLineSpan& LowerBoundary() const { return *m_lowerBoundary; }
    const zdLineSpan& UpperBoundary() const { return *m_upperBoundary; }
    const std::list<std::unique_ptr<zrRasterBlock>>& Blocks() const { return m_blocks; }

    // The band as a closed contour (tag -1, tol): lower start, lower end, upper end, upper start.
    std::unique_ptr<zdContour> CreateBandContour(double tol) const;
    // The piece's centre of gravity is valid and lies right of exactly one of the two boundaries
    // (a centre on the lower boundary belongs to this band, one on the upper to the next).
    bool ContainsPiece(const zdContour& piece) const;
    // Makes a block of the piece, placed along the line by the distance of its centre of gravity
    // from the origin; boundaryDistSq as for zrRasterBlock.
    zrRasterBlock* AddPiece(std::unique_ptr<zdContour> piece, double boundaryDistSq);

private:
    gePoint2 m_origin;
    gePoint2 m_lowerStart;
    gePoint2 m_upperStart;
    geVector2 m_direction;
    geVector2 m_leftNormal;
    double m_length;
    double m_spacing;
    bool m_flag;
    bool m_done = false;
    std::unique_ptr<zdLineSpan> m_lowerBoundary;
    std::unique_ptr<zdLineSpan> m_upperBoundary;
    std::list<std::unique_ptr<zrRasterBlock>> m_blocks;
};

// The raster lines over a box, shared by the fill and the texture: lines of length 2R through the
// box centre's surroundings, R = 1.05 x half the box's diagonal, `spacing` apart along the left
// normal of the direction (angle in degrees, anticlockwise from x), flags alternating from false.
// Empty when the box is empty, the spacing is not positive or the lines would be absurdly many.
std::list<std::unique_ptr<zrRasterLineData>> zrLayRasterLines(const geBox2& box, double spacing,
                                                              double angleDegrees);
// How many lines zrLayRasterLines lays over a valid box at a positive spacing, before its limit.
double zrRasterLineCount(const geBox2& box, double spacing);
