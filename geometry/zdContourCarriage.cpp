#include "geometry/zdContourCarriage.h"

#include "geometry/zdContour.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdContourCarriage, SerialObject, 1)

namespace {
constexpr int32_t kCarriageVersion = 1;
// Running off an open contour by less than this many tolerances still counts as reaching its end.
constexpr double kRunOffTolerances = 10.0;
} // namespace

zdContourCarriage::zdContourCarriage(const zdContour* contour, const gePoint2& point) {
    if (contour && !contour->IsEmpty())
        UpdatePosition(contour, point);
}

zdContourCarriage::zdContourCarriage(int spanIndex, double parameter) {
    if (spanIndex >= 0 && parameter >= 0.0 && parameter <= 1.0) {
        m_spanIndex = spanIndex;
        m_parameter = parameter;
    }
}

void zdContourCarriage::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kCarriageVersion << m_spanIndex << m_parameter;
        return;
    }
    ar.ReadVersion(kCarriageVersion, "zdContourCarriage::Serialize");
    ar >> m_spanIndex >> m_parameter;
}

gePoint2 zdContourCarriage::Position(const zdContour* contour) const {
    if (!contour || contour->IsEmpty() || IsInvalid())
        return {};
    const zdSpan* span = contour->GetSpanByIndex(m_spanIndex);
    if (!span)
        return {};
    return span->PointAtParameter(m_parameter, contour->Tolerance());
}

gePoint2 zdContourCarriage::UpdatePosition(const zdContour* contour, const gePoint2& point) {
    if (!contour || contour->IsEmpty() || point.IsInvalid())
        return {};
    gePoint2 closest;
    int index = -1;
    double parameter = 0.0;
    contour->FindClosestPoint(closest, point, &index, &parameter, contour->Tolerance());
    if (closest.IsInvalid() || index < 0)
        return {};
    m_spanIndex = index;
    m_parameter = parameter;
    return closest;
}

bool zdContourCarriage::Move(const zdContour* contour, double distance) {
    if (!contour || contour->IsEmpty() || IsInvalid())
        return false;
    if (distance == 0.0)
        return true;
    return distance > 0.0 ? MoveForward(contour, distance) : MoveBackward(contour, -distance);
}

bool zdContourCarriage::MoveForward(const zdContour* contour, double distance) {
    if (!contour || contour->IsEmpty() || IsInvalid() || !(distance >= 0.0))
        return false;
    if (distance == 0.0)
        return true;
    const zdSpan* span = contour->GetSpanByIndex(m_spanIndex);
    zdSpanPosition pos = contour->Find(span);
    if (!pos)
        return false;
    const double tol = contour->Tolerance();
    const int n = contour->Count();
    const bool closed = contour->IsClosed();
    double d = distance;
    double length = span->GetLength(tol);
    double left = length * (1.0 - m_parameter);
    double startParameter = m_parameter;
    int steps = 0;
    while (d > left) {
        d -= left;
        zdSpanPosition next = contour->NextPosition(pos);
        if (!next && closed)
            next = contour->GetHeadPosition();
        if (!next) {
            m_spanIndex = n - 1;
            m_parameter = 1.0;
            return d < kRunOffTolerances * tol;
        }
        if (++steps > 2 * n)
            return false;
        pos = next;
        span = contour->GetAt(pos);
        length = span->GetLength(tol);
        left = length;
        startParameter = 0.0;
    }
    m_spanIndex = contour->GetSpanIndex(span);
    m_parameter = length > 0.0 ? startParameter + d / length : startParameter;
    return true;
}

bool zdContourCarriage::MoveBackward(const zdContour* contour, double distance) {
    if (!contour || contour->IsEmpty() || IsInvalid() || !(distance >= 0.0))
        return false;
    if (distance == 0.0)
        return true;
    const zdSpan* span = contour->GetSpanByIndex(m_spanIndex);
    zdSpanPosition pos = contour->Find(span);
    if (!pos)
        return false;
    const double tol = contour->Tolerance();
    const int n = contour->Count();
    const bool closed = contour->IsClosed();
    double d = distance;
    double length = span->GetLength(tol);
    double available = m_parameter * length;
    int steps = 0;
    while (d > available) {
        zdSpanPosition previous = contour->PrevPosition(pos);
        if (!previous && closed)
            previous = contour->GetTailPosition();
        if (!previous) {
            m_spanIndex = 0;
            m_parameter = 0.0;
            return d - available < kRunOffTolerances * tol;
        }
        d -= available;
        if (++steps > 2 * n)
            return false;
        pos = previous;
        span = contour->GetAt(pos);
        length = span->GetLength(tol);
        available = length;
    }
    m_spanIndex = contour->GetSpanIndex(span);
    m_parameter = length > 0.0 ? (available - d) / length : 0.0;
    return true;
}
