/*
 * Prepares one closed piece of a raster line's area so that its edges along the line's two
 * boundaries can be visited one by one. The constructor fixes the contour's direction and start
 * and then swaps those edges for raster spans; the lookups afterwards recognise them by their
 * class and pass over the rest.
 */
#include "geometry/zrRasterBlock.h"

#include "geometry/zrRasterLineData.h"
#include "geometry/zrRasterSpan.h"

namespace {
// The two ends of a cut edge are apart by more than this.
constexpr double kDistinctEnds = 1e-7;

// Both ends must be near the same boundary, so an edge that crosses from one to the other does not
// count. The limit is a squared distance: 0.01 is given as 0.0001.
bool OnBoundary(const zdLineSpan& boundary, const zdSpan& span, double boundaryDistSq) {
    return boundary.ClosestDistSq(span.StartPoint2D(), nullptr, nullptr, 0.0) < boundaryDistSq &&
           boundary.ClosestDistSq(span.EndPoint2D(), nullptr, nullptr, 0.0) < boundaryDistSq;
}

zrRasterSpan* AsRasterSpan(zdSpan* span) {
    return dynamic_cast<zrRasterSpan*>(span);
}
} // namespace

zrRasterBlock::zrRasterBlock(std::unique_ptr<zdContour> piece, zrRasterLineData* line, double boundaryDistSq)
    : m_contour(std::move(piece)), m_line(line) {
    // Reversing comes before the search for the start, because it changes which end of a span is
    // its start point.
    if (m_contour->IsClockwise() != m_line->Flag())
        m_contour->Reverse();
    const zdSpan* lowest = nullptr;
    m_contour->ForEachSpan([&](const zdSpan& span) {
        const gePoint2 p = span.StartPoint2D();
        // The lowest start point wins, and the leftmost of equally low ones: (0,0) goes before
        // (5,0).
        if (!lowest || p.y < lowest->StartPoint2D().y ||
            (p.y == lowest->StartPoint2D().y && p.x < lowest->StartPoint2D().x))
            lowest = &span;
    });
    if (lowest)
        m_contour->SetStartSpan(lowest);
    for (zdSpanPosition pos = m_contour->GetHeadPosition(); pos; pos = m_contour->NextPosition(pos)) {
        const zdSpan* span = m_contour->GetAt(pos);
        // A tiny span could have both ends near a boundary without running along it, so it stays
        // as it is.
        if (span->StartPoint3D().IsCoincident(span->EndPoint3D(), kDistinctEnds))
            continue;
        if (OnBoundary(m_line->LowerBoundary(), *span, boundaryDistSq) ||
            OnBoundary(m_line->UpperBoundary(), *span, boundaryDistSq))
            m_contour->SetNodeSpan(
                pos, std::make_unique<zrRasterSpan>(span->StartPoint3D(), span->EndPoint3D(), this));
    }
}

zrRasterBlock::~zrRasterBlock() = default;

// Walks once round the contour, wrapping from tail to head. With four spans and `after` the third,
// it tries the fourth, first and second, then returns null; `after` itself is never returned.
zrRasterSpan* zrRasterBlock::NextUnvisited(const zrRasterSpan* after) const {
    const zdSpanPosition start = after ? m_contour->Find(after) : m_contour->GetHeadPosition();
    if (!start)
        return nullptr;
    // The loop below stops on reaching its start without testing it, so the head needs its own
    // test here.
    if (!after) {
        zrRasterSpan* first = AsRasterSpan(m_contour->GetAt(start));
        if (first && !first->IsVisited())
            return first;
    }
    zdSpanPosition pos = start;
    for (;;) {
        pos = m_contour->NextPosition(pos);
        if (!pos)
            pos = m_contour->GetHeadPosition();
        if (pos == start)
            return nullptr;
        zrRasterSpan* span = AsRasterSpan(m_contour->GetAt(pos));
        if (span && !span->IsVisited())
            return span;
    }
}

std::vector<zrRasterSpan*> zrRasterBlock::RasterSpans() const {
    // Listed in contour order from the start span; the pointers refer to spans the contour still
    // holds.
    std::vector<zrRasterSpan*> spans;
    for (zdSpanPosition pos = m_contour->GetHeadPosition(); pos; pos = m_contour->NextPosition(pos))
        if (zrRasterSpan* span = AsRasterSpan(m_contour->GetAt(pos)))
            spans.push_back(span);
    return spans;
}
