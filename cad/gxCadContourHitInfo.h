#pragma once
// The hit record of a contour object: which contour object was hit (kept when an enclosing
// group takes the base record's object), where along which span.
#include "cad/gxCadContour.h"
#include "cad/zCursorHitInfo.h"
#include "geometry/zdContour.h"

class gxCadContourHitInfo : public zCursorHitInfo {
public:
    // parameter: 0 for a span's start node, 1 for the end node of the last span, else the span
    // parameter of the nearest point.
    gxCadContourHitInfo(zHitKind kind, const gxCadContour* object, const gePoint2& hitPoint,
                        const gePoint2& cursor, double distanceSq, double parameter, zdSpanPosition span)
        : zCursorHitInfo(kind, object, hitPoint, cursor, distanceSq), m_contourObject(object),
          m_parameter(parameter), m_span(span) {}

    const gxCadContour* ContourObject() const { return m_contourObject; }
    double Parameter() const { return m_parameter; }
    zdSpanPosition Span() const { return m_span; }
    // Forgets both objects.
    virtual void Reset() {
        ClearObject();
        m_contourObject = nullptr;
    }

private:
    const gxCadContour* m_contourObject;
    double m_parameter;
    zdSpanPosition m_span;
};
