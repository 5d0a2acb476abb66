#include "offset/ops/zdArcFittedContourGroupBuilder.h"

#include <cmath>
#include <numbers>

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

// An arc past a half circle goes in as two halves: one span sweeps a half circle at most, and
// ArcTo about a centre always takes the shorter way.
void zdArcFittedContourGroupBuilder::CircularArc(double x1, double y1, double x2, double y2, double cx,
                                                 double cy, int orientation) {
    StartAt(x1, y1);
    const bool anticlockwise = orientation != 0;
    const gePoint3 from = m_current->EndPoint3D();
    const double startAngle = std::atan2(from.y - cy, from.x - cx);
    double sweep = std::atan2(y2 - cy, x2 - cx) - startAngle;
    if (anticlockwise && sweep < 0.0)
        sweep += 2.0 * std::numbers::pi;
    else if (!anticlockwise && sweep > 0.0)
        sweep -= 2.0 * std::numbers::pi;
    // A direction that disagrees only by rounding on a vanishing arc is no full circle.
    constexpr double kVanishingSweep = 1e-9;
    if (std::fabs(sweep) > std::numbers::pi && 2.0 * std::numbers::pi - std::fabs(sweep) > kVanishingSweep) {
        const double radius = std::hypot(from.x - cx, from.y - cy);
        const double middle = startAngle + sweep / 2.0;
        m_current->ArcTo(gePoint2(cx + radius * std::cos(middle), cy + radius * std::sin(middle)),
                         gePoint2(cx, cy), anticlockwise);
    }
    m_current->ArcTo(gePoint2(x2, y2), gePoint2(cx, cy), anticlockwise);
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
