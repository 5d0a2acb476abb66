/*
 * Keeps a place on a contour as a span index and parameter, and moves it either by snapping to the
 * nearest point or by walking a distance. Move picks a direction from the sign, and both
 * directions share Walk, which converts the parameter to a share of the span's length, spends the
 * distance span by span and converts back. The stored place means something only for the contour
 * it was set from, so callers must pass that same contour each time.
 */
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
    // A NaN parameter fails these comparisons as well and leaves the carriage invalid.
    if (spanIndex >= 0 && parameter >= 0.0 && parameter <= 1.0) {
        m_spanIndex = spanIndex;
        m_parameter = parameter;
    }
}

void zdContourCarriage::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // Loading reads the same order: version, index, parameter. A change to these fields has to
        // be made in both branches.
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
    // The search fills locals, so a failed search leaves the stored place untouched.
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
    // A NaN distance takes the backward branch and is refused by Walk.
    return distance > 0.0 ? MoveForward(contour, distance) : MoveBackward(contour, -distance);
}

bool zdContourCarriage::MoveForward(const zdContour* contour, double distance) {
    return Walk(contour, distance, true);
}

bool zdContourCarriage::MoveBackward(const zdContour* contour, double distance) {
    return Walk(contour, distance, false);
}

bool zdContourCarriage::Walk(const zdContour* contour, double distance, bool forward) {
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
    // The length left on the current span in the walk's direction, and (forward) the share of its
    // length the walk entered the span at.  Distances run along the length, the span's parameter
    // need not (an arc's).
    const double share = span->LengthShareAt(m_parameter);
    double available = forward ? length * (1.0 - share) : share * length;
    double entryShare = share;
    int steps = 0;
    // The comparison is strict, so a distance that ends exactly at a span's end stays on that span
    // and needs no next one.
    while (d > available) {
        zdSpanPosition next = forward ? contour->NextPosition(pos) : contour->PrevPosition(pos);
        // Past the last or first span, a closed contour carries on from its other end; an open one
        // has nowhere to go and stops below.
        if (!next && closed)
            next = forward ? contour->GetHeadPosition() : contour->GetTailPosition();
        if (!next) {
            m_spanIndex = forward ? n - 1 : 0;
            m_parameter = forward ? 1.0 : 0.0;
            // What is left beyond the end decides the result: at tolerance 0.01, an overshoot of
            // 0.05 succeeds and 0.2 fails, with the carriage at the end either way.
            return d - available < kRunOffTolerances * tol;
        }
        d -= available;
        // Bounds the loop when spans are too short to use up the distance. Unlike running off an
        // end, this failure leaves the carriage where it was.
        if (++steps > 2 * n)
            return false;
        pos = next;
        span = contour->GetAt(pos);
        length = span->GetLength(tol);
        available = length;
        // Further spans are entered at their start when going forward; the backward formula does
        // not use this value.
        entryShare = 0.0;
    }
    m_spanIndex = contour->GetSpanIndex(span);
    // Forward example: from share 0.25 of a span 8 long, 6 is left, so distance 10 carries 4 into
    // the next span; if that is 5 long, the share is 0.8. Backward from the same place, 2 is
    // available, so distance 5 carries 3 into the previous span; if that is 4 long, the share is
    // (4 - 3) / 4 = 0.25. The length tests avoid dividing by zero.
    if (forward)
        m_parameter = span->ParameterAtLengthShare(length > 0.0 ? entryShare + d / length : entryShare);
    else
        m_parameter = span->ParameterAtLengthShare(length > 0.0 ? (available - d) / length : 0.0);
    return true;
}
