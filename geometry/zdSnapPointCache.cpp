/*
 * Gathers a contour's snap points into one array and searches it for the best one near a position.
 * Build counts the slots in one pass over the spans and fills them in a second; FindSnapPoint runs
 * it when the cache is not valid. The pointer it returns points into that array, so it must not be
 * kept across a rebuild.
 */
#include "geometry/zdSnapPointCache.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"

#include <new>

namespace {
// Span snap points (mid points of curves) are taken at this multiple of the contour tolerance.
constexpr double kSnapToleranceFactor = 10.0;
} // namespace

bool zdSnapPointCache::Build() {
    const zdContour& c = m_contour;
    const bool single = c.IsSinglePoint();
    const bool open = c.IsOpen();
    size_t count = 1;
    if (!single) {
        count += size_t(c.Count()) + (open ? 1 : 0);
        // Snap points keep positions only: a packed contour's spans need not become objects.
        c.ForEachSpanTransient([&](const zdSpan& span) {
            // Must match the fill pass, which writes without a bounds check; a negative count adds
            // no slot there either. An open contour of 3 spans with one snap point each needs 1 +
            // 3 + 1 + 3 = 8.
            count += size_t(std::max(0, span.GetNumSnapPoints()));
            return true;
        });
    }
    try {
        m_points.assign(count, zdSnapPoint{});
    } catch (const std::bad_alloc&) {
        m_valid = false;
        m_points.clear();
        return false;
    }
    m_points[0] = {zdSnapCentreOfGravity, c.CentreOfGravity()};
    size_t k = 1;
    if (!single) {
        const double tol = kSnapToleranceFactor * c.Tolerance();
        c.ForEachSpanTransient([&](const zdSpan& span) {
            m_points[k++] = {zdSnapNode, span.StartPoint2D()};
            const int n = span.GetNumSnapPoints();
            for (int i = 0; i < n; ++i)
                span.GetSnapPoint(i, tol, m_points[k++]);
            return true;
        });
        // An open contour's end is no span's start, so it needs a node of its own.
        if (open)
            m_points[k++] = {zdSnapNode, c.EndPoint2D()};
    }
    m_valid = true;
    return true;
}

const zdSnapPoint* zdSnapPointCache::FindSnapPoint(const gePoint2& point, double distance,
                                                   const zdSnapFilter& filter) {
    if (!m_valid && !Build())
        return nullptr;
    if (m_points.empty())
        return nullptr;
    const double limit = distance * distance;
    // The centre wins even over a nearer point: at distance 5, a centre 4 away is returned before
    // a node 1 away.
    if (filter.centreOfGravity && !m_points[0].position.IsInvalid() &&
        DistBetweenPointsSq(m_points[0].position, point) < limit)
        return &m_points[0];
    const zdSnapPoint* best = nullptr;
    double bestDistance = limit;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const zdSnapPoint& p = m_points[i];
        const bool allowed = (p.kind == zdSnapNode && filter.nodes) ||
                             (p.kind == zdSnapMidPoint && filter.midPoints) ||
                             (p.kind == zdSnapArcCentre && filter.centres);
        if (!allowed || p.position.IsInvalid())
            continue;
        const double d = DistBetweenPointsSq(p.position, point);
        if (d < bestDistance) {
            bestDistance = d;
            best = &p;
        }
    }
    return best;
}
