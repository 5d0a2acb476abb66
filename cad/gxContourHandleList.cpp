#include "cad/gxContourHandleList.h"

#include "cad/gxCadView.h"
#include "geometry/zdContour.h"

gxContourHandleList::gxContourHandleList(gxCadContour* object, const zdContour* contour) : m_object(object) {
    if (!contour || contour->IsEmpty())
        return;
    m_working = contour->Clone();
    m_closed = contour->IsClosed() && !contour->IsSinglePoint();
    contour->ForEachSpan([this](const zdSpan& span) { m_handles.push_back(span.StartPoint2D()); });
    if (!m_closed && !contour->IsSinglePoint())
        m_handles.push_back(contour->EndPoint2D());
}

gxContourHandleList::~gxContourHandleList() = default;

gePoint2 gxContourHandleList::GetHandle(int index) const {
    if (index < 0 || index >= GetCount())
        return {};
    return m_handles[size_t(index)];
}

bool gxContourHandleList::MoveHandle(int index, const gePoint2& position) {
    if (index < 0 || index >= GetCount() || position.IsInvalid())
        return false;
    m_handles[size_t(index)] = position;
    return true;
}

void gxContourHandleList::DrawHandles(gxCadView& view, COLORREF colour) const {
    for (const gePoint2& p : m_handles)
        view.DrawSquareMarker(p, kGxNodeHandleHalfSize, colour, false, false, colour);
}

bool gxContourHandleList::WritePositionsTo(zdContour* contour) const {
    if (!contour || contour->IsEmpty())
        return false;
    const int spans = contour->Count();
    const int expected = contour->IsSinglePoint() ? 1 : (m_closed ? spans : spans + 1);
    if (expected != GetCount())
        return false;
    int i = 0;
    for (zdSpanPosition pos = contour->GetHeadPosition(); pos; ++i) {
        zdSpan* span = contour->GetNext(pos);
        const gePoint2& start = m_handles[size_t(i)];
        if (span->IsPointType()) {
            span->SetStartPoint2D(start);
            span->SetEndPoint2D(start);
            continue;
        }
        span->SetStartPoint2D(start);
        const size_t endIndex = m_closed && i + 1 == spans ? 0 : size_t(i + 1);
        span->SetEndPoint2D(m_handles[endIndex]);
    }
    contour->InvalidateBoundingBox();
    return true;
}
