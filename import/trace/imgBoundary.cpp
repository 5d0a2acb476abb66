/*
 * Grows the chain of one traced boundary point by point, measures the area it encloses and turns
 * it into a contour. The chain leaves out its closing edge, so both readers supply the step from
 * the last point back to the first.
 */
#include "import/trace/imgBoundary.h"

#include <algorithm>

#include "geometry/zdContour.h"

#include <cmath>
#include <new>

bool imgBoundary::AddPoint(int32_t x, int32_t y) {
    try {
        // Room grows by half each time, never by a fixed step: a boundary of millions of corners
        // would otherwise be copied thousands of times over.
        if (m_points.size() == m_points.capacity())
            m_points.reserve(std::max<size_t>(1024, m_points.size() + m_points.size() / 2));
        m_points.push_back({x, y});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

double imgBoundary::GetArea() const {
    if (m_points.size() < 3)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const imgBoundaryPoint& a = m_points[i];
        const imgBoundaryPoint& b = m_points[i + 1 < m_points.size() ? i + 1 : 0];
        // The signed area under each edge: for the square (0,0), (1,0), (1,1), (0,1) only the top
        // edge counts, (1 + 1) * (1 - 0) / 2 = 1.
        sum += double(a.y + b.y) * double(a.x - b.x) / 2.0;
    }
    // Clockwise holes sum to a negative value, so the sign goes.
    return std::abs(sum);
}

std::unique_ptr<zdContour> imgBoundary::ToContour(bool inMM) const {
    if (m_points.size() < 3)
        return nullptr;
    auto contour = std::make_unique<zdContour>(inMM ? kImgContourToleranceMM : kImgContourToleranceInch);
    contour->SetTag(-1);
    if (!contour->AppendPoint(gePoint2(m_points.front().x, m_points.front().y)))
        return nullptr;
    for (size_t i = 1; i < m_points.size(); ++i)
        if (!contour->LineTo(gePoint2(m_points[i].x, m_points[i].y)))
            return nullptr;
    if (!contour->IsClosed() && !contour->LineTo(gePoint2(m_points.front().x, m_points.front().y)))
        return nullptr;
    return contour;
}
