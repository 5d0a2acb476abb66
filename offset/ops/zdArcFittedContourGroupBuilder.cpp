#include "offset/ops/zdArcFittedContourGroupBuilder.h"

zdArcFittedContourGroupBuilder::zdArcFittedContourGroupBuilder(double tolerance)
    : m_result(std::make_unique<zdContourGroup>(true)), m_tolerance(tolerance) {}

void zdArcFittedContourGroupBuilder::BeginCurve(int, double, double) {
    m_current = std::make_unique<zdContour>(m_tolerance);
}

// Only the first element of a curve places its start; later ones continue from the contour's end.
void zdArcFittedContourGroupBuilder::StartAt(double x, double y) {
    if (!m_current)
        m_current = std::make_unique<zdContour>(m_tolerance);
    if (m_current->IsEmpty())
        m_current->AppendPoint(x, y);
}

void zdArcFittedContourGroupBuilder::Line(double x1, double y1, double x2, double y2) {
    StartAt(x1, y1);
    m_current->LineTo(x2, y2);
}

void zdArcFittedContourGroupBuilder::CircularArc(double x1, double y1, double x2, double y2, double cx,
                                                 double cy, int orientation) {
    StartAt(x1, y1);
    m_current->ArcTo(gePoint2(x2, y2), gePoint2(cx, cy), orientation != 0);
}

void zdArcFittedContourGroupBuilder::Cubic(double x1, double y1, double c1x, double c1y, double c2x,
                                           double c2y, double x2, double y2) {
    StartAt(x1, y1);
    m_current->BezierTo(gePoint2(x2, y2), gePoint2(c1x, c1y), gePoint2(c2x, c2y));
}

bool zdArcFittedContourGroupBuilder::EndCurve() {
    if (!m_current || !m_result) {
        m_current.reset();
        return false;
    }
    return m_result->AddTail(std::move(m_current));
}
