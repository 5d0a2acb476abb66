#pragma once
// Merges a stream of 3D points into straight segments: one segment grows from a fixed start for
// as long as every point taken stays within the tolerance of a straight line.  The tolerance is
// spent gradually (each accepted point's deviation shrinks the allowance left for later ones),
// so all the points of a segment together stay within it.  When a point no longer fits, the
// caller takes the segment out and the next one starts at its end.
#include "geometry/gePoint3.h"

class utLineMerger {
public:
    explicit utLineMerger(double toleranceMm);

    // True when the point was taken into (or ignored by) the current segment; false when it
    // does not fit and the segment must be taken out first.  An unset point is refused.
    bool AddPoint(const gePoint3& p);
    // Hands out the segment and starts the next one at its end.  With fewer than two points
    // both ends are set invalid and the answer is false.
    bool TakeSegment(gePoint3* start, gePoint3* end);

    int PointCount() const { return m_count; }

private:
    void Reset();

    double m_tolerance;
    gePoint3 m_start;
    gePoint3 m_end;
    int m_count = 0;
    double m_allowance;
};
