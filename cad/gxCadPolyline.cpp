#include "cad/gxCadPolyline.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(gxCadPolyline, gxCadContour, 1)

namespace {
// Control points of a Bezier point lie at these fractions of the chord.
constexpr double kFirstControlFraction = 0.333;
constexpr double kSecondControlFraction = 0.666;
} // namespace

void gxCadPolyline::Serialize(Archive& ar) {
    gxCadContour::Serialize(ar);
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion);
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxCadPolyline::Serialize");
    m_job = utJobContext::InUnits(ar.JobInMM());
}

std::unique_ptr<gxCadObject> gxCadPolyline::Clone() const {
    auto copy = std::make_unique<gxCadPolyline>(m_job);
    if (!CloneInto(*copy))
        return nullptr;
    return copy;
}

bool gxCadPolyline::AddPoint(const gePoint2& point) {
    return Add(point, SpanKind::Line, 0.0);
}
bool gxCadPolyline::AddBezierPoint(const gePoint2& point) {
    return Add(point, SpanKind::Bezier, 0.0);
}
bool gxCadPolyline::AddArcPoint(const gePoint2& point, double bulge) {
    return Add(point, SpanKind::Arc, bulge);
}

bool gxCadPolyline::Add(const gePoint2& point, SpanKind kind, double bulge) {
    zdContour* contour = GetContour();
    if (!contour || contour->IsEmpty()) {
        if (!contour) {
            SetContour(std::make_unique<zdContour>(
                -1, m_job.ByUnits(kZdContourMinToleranceMM, kZdContourMinToleranceInch)));
            contour = GetContour();
        }
        const bool added = contour->AppendPoint(gePoint3(point, 0.0));
        InvalidateBounds();
        return added;
    }
    gePoint3 end = contour->EndPoint3D();
    const bool replacesPoint = contour->IsSinglePoint();
    if (replacesPoint) {
        end = contour->GetFirstSpan()->StartPoint3D();
        contour->RemoveHead();
    }
    const gePoint3 to(point, 0.0);
    bool added = false;
    switch (kind) {
    case SpanKind::Line:
        added = contour->AddLine(end, to, zdSpanType::NormalLine);
        break;
    case SpanKind::Bezier: {
        const geVector2 chord = point - end.XY();
        added = contour->AddBezier(end, to, end.XY() + chord * kFirstControlFraction,
                                   end.XY() + chord * kSecondControlFraction);
        break;
    }
    case SpanKind::Arc:
        added = contour->AddArc(end, to, bulge, zdSpanType::Arc);
        break;
    }
    // A refused span must not cost the polyline its first point.
    if (!added && replacesPoint && contour->IsEmpty())
        contour->AppendPoint(end);
    InvalidateBounds();
    return added;
}
