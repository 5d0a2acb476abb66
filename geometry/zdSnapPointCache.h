#pragma once
// The snap points of one contour (centre of gravity, span starts, span mid points, arc centres
// and, for an open contour, its end), built on demand and dropped whenever the contour's cached
// measures are cleared.
#include "geometry/gePoint2.h"
#include "geometry/zdSnapPoint.h"

#include <vector>

class zdContour;

// Which kinds FindSnapPoint may answer with.
struct zdSnapFilter {
    bool nodes = true;
    bool midPoints = true;
    bool centres = true;
    bool centreOfGravity = true;
};

class zdSnapPointCache {
public:
    explicit zdSnapPointCache(const zdContour& contour) : m_contour(contour) {}
    zdSnapPointCache(const zdSnapPointCache&) = delete;
    zdSnapPointCache& operator=(const zdSnapPointCache&) = delete;

    // Point 0 is the centre of gravity; then per span its start (node) and its own snap points,
    // and for an open contour its end.  A single-point contour has the centre of gravity only.
    bool Build();
    // The centre of gravity when asked for and closer than `distance`; otherwise the nearest
    // point of an allowed kind closer than `distance` (the first of equally near ones); null
    // when there is none.  Builds the cache first when it is not valid.
    const zdSnapPoint* FindSnapPoint(const gePoint2& point, double distance, const zdSnapFilter& filter);

    bool IsValid() const { return m_valid; }
    void Invalidate() { m_valid = false; }
    const std::vector<zdSnapPoint>& Points() const { return m_points; }

private:
    const zdContour& m_contour;
    bool m_valid = false;
    std::vector<zdSnapPoint> m_points;
};
