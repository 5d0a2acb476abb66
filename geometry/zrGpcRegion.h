#pragma once
// A clipping region: a contour group converted into a polygon once and applied to many groups,
// contours or straight segments (strip clipping) inside one clipping arena.  A region made
// outside an arena, from an empty group or at a tolerance of 0 or less is empty and clips
// nothing.  It must not outlive its arena: its polygon is freed only while that arena is active.
#include "geometry/gePoint2.h"
#include "geometry/gpcPolygon.h"

#include <memory>

class zdContour;
class zdContourGroup;

class zrGpcRegion {
public:
    zrGpcRegion(const zdContourGroup* group, double tol);
    ~zrGpcRegion() = default;
    zrGpcRegion(const zrGpcRegion&) = delete;
    zrGpcRegion& operator=(const zrGpcRegion&) = delete;

    bool IsEmpty() const { return !m_polygon; }
    double Tolerance() const { return m_tolerance; }

    // The Boolean (zdBooleanKind) with the group as subject and the region as clip.
    std::unique_ptr<zdContourGroup> Apply(const zdContourGroup* group, int kind) const;
    // Null for an empty region or a null or open contour.
    std::unique_ptr<zdContourGroup> ApplyToContour(zdContour* contour, int kind) const;
    // The pieces of the segment from-to that the Boolean of a thin strip around it with the region
    // keeps (intersection: the pieces inside), each a one-line contour directed from `from` to
    // `to`; null when none.
    std::unique_ptr<zdContourGroup> ClipLine(const gePoint2& from, const gePoint2& to, int kind) const;

private:
    gpcPolygonPtr m_polygon;
    double m_tolerance;
};
