/*
 * Tests a box against another box by looking for a gap on either axis, and against a segment by
 * narrowing the range t0 to t1 one axis at a time.
 */
#include "geometry/geBox2.h"

#include "geometry/geSlabClip.h"

namespace {
// Ends closer than this make no segment.
constexpr double kSegmentPointTolerance = 1e-10;
} // namespace

bool geBox2::Intersects(const geBox2& other, bool touching, double tol) const {
    if (touching) {
        if (other.max.x + tol < min.x || other.min.x - tol > max.x)
            return false;
        if (other.max.y + tol < min.y || other.min.y - tol > max.y)
            return false;
    } else {
        // Boxes spanning 0 to 10 and 10 to 20 with tol 0 are rejected here, since 10 <= 10; the
        // strict comparison above lets them meet.
        if (other.max.x + tol <= min.x || other.min.x - tol >= max.x)
            return false;
        if (other.max.y + tol <= min.y || other.min.y - tol >= max.y)
            return false;
    }
    return true;
}

bool geBox2::Intersects(const gePoint2& p, const geVector2& dir, gePoint2& first, gePoint2& last) const {
    double t0 = 0.0;
    double t1 = 1.0;
    bool clipped = false;
    if (!geClipSlab(p.x, dir.x, min.x, max.x, t0, t1, clipped))
        return false;
    if (!geClipSlab(p.y, dir.y, min.y, max.y, t0, t1, clipped))
        return false;
    // Nothing was cut off, so the segment lies wholly inside; first and last stay unwritten.
    if (!clipped)
        return false;
    first = p + dir * t0;
    last = p + dir * t1;
    return true;
}

bool geBox2::Intersects(const gePoint2& p1, const gePoint2& p2, gePoint2& first, gePoint2& last) const {
    if (p1.IsCoincident(p2, kSegmentPointTolerance))
        return false;
    return Intersects(p1, p2 - p1, first, last);
}
