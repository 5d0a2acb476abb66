#pragma once
// A contour object that the polyline drawing tools build point by point.  It starts without a
// contour; the first point makes a contour (no tag, the job's default tolerance) holding only a
// point span, and each later point adds a span from the current end.
//
// Archive form (class "gxCadPolyline", schema 1): the gxCadContour record, then uint32 version 1.
#include "cad/gxCadContour.h"
#include "util/utJobContext.h"

class gxCadPolyline : public gxCadContour {
    GX_DECLARE_SERIAL(gxCadPolyline)
public:
    static constexpr int32_t kVersion = 1;

    // The first point's contour takes the job's default tolerance.
    explicit gxCadPolyline(const utJobContext& job) : m_job(job) {}

    void Serialize(Archive& ar) override;
    std::unique_ptr<gxCadObject> Clone() const override;

    // Each returns the contour's success.  Points are taken at z = 0.
    bool AddPoint(const gePoint2& point);
    // Control points at a third and two thirds of the way from the current end.
    bool AddBezierPoint(const gePoint2& point);
    bool AddArcPoint(const gePoint2& point, double bulge);

private:
    enum class SpanKind { Line, Bezier, Arc };
    bool Add(const gePoint2& point, SpanKind kind, double bulge);

    // For the archive's factory only: a loaded polyline takes the archive's job.
    gxCadPolyline() = default;

    utJobContext m_job = utJobContext::Millimetres();
};
