/*
 * Turns a contour's point callbacks into kernel sites. Feed starts the walk, the static callback
 * passes each point to OnPoint, and OnPoint joins the last kernel point to the new one by a
 * segment or an arc. Every side is chained to m_last, so the walk's first point has to arrive
 * before any other. The last side of a closed contour is joined to m_first and adds no point.
 */
#include "offset/zdVoronoiSiteFeeder.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "offset/zdVoronoiKernel.h"

#include <cmath>

zdVoronoiSiteFeeder::zdVoronoiSiteFeeder(zdVoronoiKernel& kernel, const zdContour& contour)
    : m_kernel(kernel), m_closed(contour.IsClosed()), m_lastSpan(contour.GetLastSpan()), m_contour(contour) {}

bool zdVoronoiSiteFeeder::Feed(bool keepArcs, double tolerance) {
    m_minSide = kZdFeedMinSideFraction * tolerance;
    return m_contour.Polygonize(&zdVoronoiSiteFeeder::FeedPoint, this, keepArcs, tolerance);
}

bool zdVoronoiSiteFeeder::FeedPoint(const gePoint3& point, zdPointPosition position, const zdSpan* span,
                                    zdSpanType pieceCode, void* user) {
    return static_cast<zdVoronoiSiteFeeder*>(user)->OnPoint(point, position, span, pieceCode);
}

bool zdVoronoiSiteFeeder::OnPoint(const gePoint3& point, zdPointPosition position, const zdSpan* span,
                                  zdSpanType pieceCode) {
    if (position == zdPointPosition::First) {
        // Later spans start where the previous one ended: that point is in already.
        if (!m_started) {
            m_first = m_last = m_kernel.AddPoint(point.x, point.y);
            m_started = true;
            m_lastPoint = point;
        }
        return true;
    }
    if (!m_started)
        return false;

    // Only a plain arc reported by its ends is an arc; every other piece code is straight.
    const zdArcSpan* arc = pieceCode == zdSpanType::Arc ? dynamic_cast<const zdArcSpan*>(span) : nullptr;
    const bool straight = !arc || std::fabs(arc->Bulge()) < kZdFeedStraightBulge;
    gePoint3 centre;
    if (!straight)
        arc->RadiusAndCentre(&centre);
    // A positive bulge means anticlockwise, as in VArc::orientation. The value is used by the two
    // arc calls only.
    const int orientation = arc && arc->Bulge() > 0.0 ? 1 : -1;

    const bool closing = position == zdPointPosition::Last && m_closed && span == m_lastSpan;
    // m_lastPoint stays put when a side is skipped, so short sides add up: at tolerance 0.1 the
    // limit is 0.001, and of two sides of 0.0006 in one direction the first is skipped and the
    // second, now 0.0012 away, is fed. The closing side is exempt, since without it the chain
    // would stay open.
    if (straight && !closing && m_lastPoint.XY().IsCoincident(point.XY(), m_minSide))
        return true;
    if (closing) {
        if (straight)
            m_kernel.AddClosingSegment(m_last, m_first);
        else
            m_kernel.AddClosingArc(m_last, m_first, centre.x, centre.y, orientation);
    } else if (straight) {
        m_last = m_kernel.AddSegmentTo(point.x, point.y);
    } else {
        m_last = m_kernel.AddArcTo(point.x, point.y, centre.x, centre.y, orientation);
    }
    m_lastPoint = point;
    return true;
}
