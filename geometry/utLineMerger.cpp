#include "geometry/utLineMerger.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSameEndTolerance = 1e-8;
} // namespace

utLineMerger::utLineMerger(double toleranceMm) : m_tolerance(toleranceMm), m_allowance(toleranceMm) {}

void utLineMerger::Reset() {
    m_start.SetInvalid();
    m_end.SetInvalid();
    m_count = 0;
    m_allowance = m_tolerance;
}

bool utLineMerger::AddPoint(const gePoint3& p) {
    if (p.IsInvalid())
        return false;
    if (m_count == 0) {
        m_start = p;
        m_count = 1;
        return true;
    }
    if (m_count == 1) {
        if (p.IsCoincident(m_start, m_tolerance))
            return true;
        m_end = p;
        m_count = 2;
        return true;
    }
    if (p.IsCoincident(m_end, kSameEndTolerance)) {
        m_end = p;
        return true;
    }
    const geVector3 fromStart = p - m_start;
    if (Dot(fromStart, p - m_end) < 0.0)
        return false; // between start and end: the path turns back
    const geVector3 line = m_end - m_start;
    const double lineLengthSquared = Dot(line, line);
    if (lineLengthSquared <= 0.0)
        return false;
    const double along = Dot(fromStart, line) / lineLengthSquared;
    const geVector3 offLine = fromStart - line * along; // from the foot of the perpendicular to p
    const double deviation = std::sqrt(Dot(offLine, offLine));
    const double length = std::sqrt(Dot(fromStart, fromStart));
    const double alongLength = std::abs(along) * std::sqrt(lineLengthSquared);
    // The point must stay inside the cone the allowance leaves: atan2(deviation, alongLength)
    // at most atan2(allowance, length), compared without the arc tangents (both legs of each
    // angle are non-negative, except a spent allowance, which leaves no cone).
    if (m_allowance < 0.0 || deviation * length > m_allowance * alongLength)
        return false;
    m_allowance = std::min(m_allowance / length * alongLength - deviation, m_tolerance);
    m_end = p;
    ++m_count;
    return true;
}

bool utLineMerger::TakeSegment(gePoint3* start, gePoint3* end) {
    if (m_count < 2) {
        start->SetInvalid();
        end->SetInvalid();
        return false;
    }
    *start = m_start;
    *end = m_end;
    const gePoint3 next = m_end;
    Reset();
    AddPoint(next);
    return true;
}
