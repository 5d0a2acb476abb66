#pragma once
// One traced boundary: a closed chain of pixel corners (the last point is followed by the first),
// consecutive points one unit apart in x or y.  Corner (x, y) is the lower left corner of pixel
// (x, y).  With y up, outer boundaries run anticlockwise and holes clockwise.
#include <cstdint>
#include <memory>
#include <vector>

class zdContour;

// Tolerances of traced contours, by job units.
inline constexpr double kImgContourToleranceMM = 0.001;
inline constexpr double kImgContourToleranceInch = 0.00004;

struct imgBoundaryPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const imgBoundaryPoint&) const = default;
};

class imgBoundary {
public:
    explicit imgBoundary(bool hole) : m_hole(hole) {}
    imgBoundary(bool hole, std::vector<imgBoundaryPoint> points)
        : m_hole(hole), m_points(std::move(points)) {}

    bool IsHole() const { return m_hole; }
    const std::vector<imgBoundaryPoint>& Points() const { return m_points; }
    int Count() const { return int(m_points.size()); }
    // False when memory runs out (the point is not added).
    bool AddPoint(int32_t x, int32_t y);

    // The enclosed area in square pixels (the shoelace sum of the closed chain); 0 below three
    // points.
    double GetArea() const;
    // Straight lines through the points, closed, tag -1, tolerance in the units asked for; null
    // below three points.  The coordinates stay pixel corners: the caller scales and moves them.
    std::unique_ptr<zdContour> ToContour(bool inMM) const;

private:
    bool m_hole;
    std::vector<imgBoundaryPoint> m_points;
};

// The boundaries of one traced index, in the order they were started; owns them.
using ImageBoundaryList = std::vector<std::unique_ptr<imgBoundary>>;
