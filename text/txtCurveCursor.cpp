/*
 * Turns a distance along a polyline into a point and a normal. The position is held as total
 * distance, segment index and distance within that segment; these three must change together,
 * because Advance derives the segment's start from them. Moves start from the current segment
 * instead of searching the whole curve. The sideways offset affects only the returned point, not
 * the distances walked.
 */
#include "text/txtCurveCursor.h"

#include "text/txtBaseCurve.h"

#include <algorithm>
#include <cmath>

namespace {
// Segments shorter than this (model units) have no direction; their normal is straight up.
const double kNormalMinSegmentLength = std::sqrt(1e-15);
// A wrapping step over a curve shorter than this (model units) fails.
constexpr double kWrapMinCurveLength = 1e-6;
} // namespace

txtCurveCursor::txtCurveCursor(const txtBaseCurve& curve, double offset, txtCursorStart start)
    : m_curve(&curve), m_offset(offset) {
    Reset(0.0, start);
}

bool txtCurveCursor::Reset(double step, txtCursorStart start) {
    switch (start) {
    case txtCursorStart::Start:
        MoveToStart();
        break;
    case txtCursorStart::End:
        MoveToEnd();
        break;
    case txtCursorStart::Middle:
        MoveToStart();
        Advance(m_curve->TotalLength() / 2.0, false);
        break;
    default:
        return false;
    }
    // The result is dropped: Reset returns true for a known start even when the step runs off the
    // curve and the cursor stops at an end.
    Advance(step, false);
    return true;
}

void txtCurveCursor::MoveToStart() {
    m_segment = 0;
    m_distance = 0.0;
    m_distanceInSegment = 0.0;
}

void txtCurveCursor::MoveToEnd() {
    const auto& lengths = m_curve->SegmentLengths();
    m_segment = lengths.empty() ? 0 : int(lengths.size()) - 1;
    m_distance = m_curve->TotalLength();
    m_distanceInSegment = lengths.empty() ? 0.0 : lengths.back();
}

// With segments of 10 and 20, a step of 12 from distance 5 has target 17: it passes the first
// segment's end at 10 and stops 7 into the second. Without wrap, a target off the curve leaves the
// cursor at the nearer end and returns false.
bool txtCurveCursor::Advance(double step, bool wrap) {
    if (step == 0.0)
        return true;
    const double total = m_curve->TotalLength();
    if (total <= 0.0)
        return false;
    const auto& lengths = m_curve->SegmentLengths();
    const int count = int(lengths.size());
    const double target = m_distance + step;
    double segmentStart = m_distance - m_distanceInSegment;
    if (step > 0.0) {
        if (target > total) {
            if (!wrap) {
                MoveToEnd();
                return false;
            }
            if (total < kWrapMinCurveLength)
                return false;
            // On a curve of length 30, target 65 becomes 5. A target equal to the total does not
            // get here, so it stays at the end instead of jumping to the start.
            const double reduced = std::fmod(target, total);
            MoveToStart();
            return Advance(reduced, false);
        }
        while (m_segment < count) {
            const double segmentEnd = segmentStart + lengths[size_t(m_segment)];
            // The strict comparison puts a target on a joint at the start of the next segment, so
            // the normal there is the next segment's.
            if (target < segmentEnd) {
                m_distanceInSegment = target - segmentStart;
                m_distance = target;
                return true;
            }
            if (m_segment + 1 >= count)
                break;
            segmentStart = segmentEnd;
            ++m_segment;
            m_distanceInSegment = 0.0;
        }
        const double reachedEnd = segmentStart + lengths[size_t(count - 1)];
        MoveToEnd();
        return reachedEnd == target;
    }
    if (target < 0.0) {
        if (!wrap) {
            MoveToStart();
            return false;
        }
        // On a curve of length 30, target -5 becomes 25.
        double reduced = target;
        while (reduced < 0.0)
            reduced += total;
        MoveToStart();
        return Advance(reduced, false);
    }
    while (target < segmentStart) {
        --m_segment;
        // Repeated subtraction can leave segmentStart slightly above zero through rounding, so the
        // walk may pass the first segment.
        if (m_segment < 0) {
            MoveToStart();
            return false;
        }
        segmentStart -= lengths[size_t(m_segment)];
        m_distanceInSegment = 0.0;
    }
    m_distanceInSegment = target - segmentStart;
    m_distance = target;
    return true;
}

gePoint2 txtCurveCursor::GetPoint() const {
    const auto& points = m_curve->Points();
    const auto& lengths = m_curve->SegmentLengths();
    const size_t s = size_t(m_segment);
    const gePoint2& a = points[s];
    const gePoint2& b = points[s + 1];
    double t = m_distanceInSegment / lengths[s];
    // Keeps rounding in the distances from placing the point beyond the segment's ends.
    t = std::clamp(t, 0.0, 1.0);
    gePoint2 p = a + t * (b - a);
    if (m_offset != 0.0)
        p += m_offset * GetNormal();
    return p;
}

geVector2 txtCurveCursor::GetNormal() const {
    const auto& points = m_curve->Points();
    const size_t s = size_t(m_segment);
    // Points against the direction of travel, so the turn below gives the left side: a segment
    // from (0, 0) to (10, 0) has back (-1, 0) and normal (0, 1).
    geVector2 back = points[s] - points[s + 1];
    const double len = back.Length();
    if (len < kNormalMinSegmentLength)
        return {0.0, 1.0};
    back /= len;
    return {back.y, -back.x};
}
