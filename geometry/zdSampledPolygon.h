#pragma once
// A contour flattened into points for inside and crossing tests: the facet points at a
// tolerance, optionally densified so that neighbours lie at most a spacing apart (a crossing
// test between two outlines looks at points, so long straight spans need inner points).
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

#include <vector>

class zdContour;

// Densification never makes an outline longer than this many points: the spacing grows instead.
inline constexpr int kZdSampledPolygonMaxPoints = 1000000;

class zdSampledPolygon {
public:
    zdSampledPolygon() = default;

    // tol <= 0 takes the contour's own tolerance; spacing <= 0 inserts no points.  False (and
    // an empty outline) for a null contour or one whose points cannot be walked.
    bool Build(const zdContour* contour, double tol, double spacing);
    void Clear();

    bool IsEmpty() const { return m_points.empty(); }
    double Tolerance() const { return m_tolerance; }
    int Count() const { return int(m_points.size()); }
    const std::vector<gePoint2>& Points() const { return m_points; }
    const geBox2& Box() const { return m_box; }

    // Crossing-number test over the closed chain of points.  False for an empty outline, fewer
    // than 2 points, an unset point or a point outside the box.
    bool IsPointInside(const gePoint2& p) const;
    enum class Location { Outside, Inside, OnOutline };
    // OnOutline within `margin` (>= 0, the outline's units) of the chain of points, else as
    // IsPointInside tells.
    Location Locate(const gePoint2& p, double margin) const;
    // Some of this outline's points lie inside `other` and some outside; false when either has
    // 2 points or fewer.
    bool CrossesPolygon(const zdSampledPolygon& other) const;

private:
    double m_tolerance = 0.0;
    std::vector<gePoint2> m_points;
    geBox2 m_box;
};
