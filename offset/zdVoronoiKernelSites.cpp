/*
 * Attaches caller data to sites by running the plain input call first and then stamping what it
 * appended. The add calls write to the input arrays, the two setters to the result arrays, and
 * SetRecords replaces the results outright.
 */
#include "offset/zdVoronoiKernel.h"

int zdVoronoiKernel::AddPoint(double x, double y, const zdSiteData& data) {
    const int point = AddPoint(x, y);
    m_inPoints[point].data = data;
    return point;
}

int zdVoronoiKernel::AddSegmentTo(double x, double y, const zdSiteData& data) {
    // Marks where new segments begin, so with 5 already present stamping starts at index 5 and
    // earlier data stays untouched.
    const size_t first = m_inSegments.size();
    const int point = AddSegmentTo(x, y);
    m_inPoints[point].data = data;
    for (size_t i = first; i < m_inSegments.size(); ++i)
        m_inSegments[i].data = data;
    return point;
}

// The points from and to keep the data they already have.
void zdVoronoiKernel::AddClosingSegment(int from, int to, const zdSiteData& data) {
    const size_t first = m_inSegments.size();
    AddClosingSegment(from, to);
    for (size_t i = first; i < m_inSegments.size(); ++i)
        m_inSegments[i].data = data;
}

int zdVoronoiKernel::AddFreeSegment(double x0, double y0, double x1, double y1, const zdSiteData& data) {
    AddPoint(x0, y0, data);
    return AddSegmentTo(x1, y1, data);
}

// An index outside the result points is silently ignored.
void zdVoronoiKernel::SetPointData(int point, const zdSiteData& data) {
    if (InPointsList(point))
        m_points[point].data = data;
}

void zdVoronoiKernel::SetSegmentData(int segment, const zdSiteData& data) {
    if (InSegmentsList(segment))
        m_segments[segment].data = data;
}

void zdVoronoiKernel::SetRecords(std::vector<VPoint> points, std::vector<VSegment> segments,
                                 std::vector<VNode> nodes, std::vector<VEdge> edges) {
    // Must come first: it drops all results, so running it later would wipe the records moved in
    // below.
    ResetInput();
    m_points = std::move(points);
    m_segments = std::move(segments);
    m_nodes = std::move(nodes);
    m_edges = std::move(edges);
    m_upToDate = true;
}
