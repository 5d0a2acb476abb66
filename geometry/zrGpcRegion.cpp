/*
 * Converts a contour group into a clip polygon once and then runs Booleans of other shapes against
 * it. Groups go straight to the polygon operation, a closed contour is wrapped in a group first,
 * and a segment is widened into a thin closed strip whose clipped pieces are reduced to lines
 * again. With no polygon, each of these returns null.
 */
#include "geometry/zrGpcRegion.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourBoolean.h"
#include "geometry/zdContourGroup.h"

namespace {
// Half width of the strip round a clipped segment, in tolerances.
constexpr double kStripHalfWidthTolerances = 5.0;
} // namespace

zrGpcRegion::zrGpcRegion(const zdContourGroup* group, double tol) : m_tolerance(tol) {
    // Written as a negation so that a NaN tolerance is refused as well.
    if (!gpcHeap::Active() || !group || group->IsEmpty() || !(tol > 0.0))
        return;
    m_polygon = ContourGroupToGpcPolygon(group, tol);
    // A polygon without contours is dropped, so a null pointer is the one sign of an empty region.
    if (m_polygon && m_polygon->num_contours == 0)
        m_polygon.reset();
}

std::unique_ptr<zdContourGroup> zrGpcRegion::Apply(const zdContourGroup* group, int kind) const {
    if (!m_polygon || !group || group->IsEmpty())
        return nullptr;
    const gpcPolygonPtr subject = ContourGroupToGpcPolygon(group, m_tolerance);
    if (!subject)
        return nullptr;
    return PolygonBooleanOp(*subject, *m_polygon, kind, m_tolerance);
}

std::unique_ptr<zdContourGroup> zrGpcRegion::ApplyToContour(zdContour* contour, int kind) const {
    if (!m_polygon || !contour || contour->IsOpen())
        return nullptr;
    // The group only borrows the contour, which stays the caller's; ClipLine passes a strip that
    // lives on its stack.
    zdContourGroup view(false);
    view.AddTail(contour);
    return Apply(&view, kind);
}

std::unique_ptr<zdContourGroup> zrGpcRegion::ClipLine(const gePoint2& from, const gePoint2& to,
                                                      int kind) const {
    // Coincident ends are refused first because they give no direction to build the strip's normal
    // from.
    if (!m_polygon || from.IsInvalid() || to.IsInvalid() || from.IsCoincident(to, m_tolerance))
        return nullptr;
    const geVector2 d = to - from;
    geVector2 n(d.y, -d.x);
    n.Normalize();
    // At a tolerance of 0.01 the strip reaches 0.05 to each side of the segment, 0.1 in all.
    const double w = kStripHalfWidthTolerances * m_tolerance;
    const gePoint2 p = from + n * w;
    const gePoint2 q = from - n * w;
    zdContour strip(-1, m_tolerance);
    if (!strip.AddLine(p, p + d) || !strip.AddLine(p + d, q + d) || !strip.AddLine(q + d, q) ||
        !strip.AddLine(q, p))
        return nullptr;
    const std::unique_ptr<zdContourGroup> pieces = ApplyToContour(&strip, kind);
    if (!pieces || pieces->IsEmpty())
        return nullptr;
    auto result = std::make_unique<zdContourGroup>(true);
    // The longest side of a piece stands for its extent along the segment, and its ends are
    // projected back onto the segment. For a segment from (0,0) to (10,0) and a region covering x
    // from 2 to 6, an intersection gives the line from (2,0) to (6,0).
    for (const zdContour* piece : pieces->Contours()) {
        const zdSpan* longest = nullptr;
        double longestSq = -1.0;
        piece->ForEachSpan([&](const zdSpan& span) {
            const double lengthSq = DistBetweenPointsSq(span.StartPoint2D(), span.EndPoint2D());
            if (lengthSq > longestSq) {
                longestSq = lengthSq;
                longest = &span;
            }
        });
        if (!longest)
            continue;
        const double a = ClosestParameterOnLine(longest->StartPoint2D(), from, to);
        const double b = ClosestParameterOnLine(longest->EndPoint2D(), from, to);
        // A side square to the segment projects to a single point and leaves no line.
        if (a == b)
            continue;
        auto line = std::make_unique<zdContour>(-1, piece->Tolerance());
        // The side may run either way round the piece; ordering the parameters makes the line
        // follow from-to.
        if (!line->AddLine(ParameterPoint(from, to, std::min(a, b)),
                           ParameterPoint(from, to, std::max(a, b))))
            return nullptr;
        result->AddTail(std::move(line));
    }
    if (result->IsEmpty())
        return nullptr;
    return result;
}
