/*
 * Implements a guide line held as a point and an angle, with a kind and a unit direction that
 * SetAngle derives from the angle. Hit testing and drawing go by the kind and handle only vertical
 * and horizontal lines; an angled one is neither hit nor drawn. Serialize stores the derived
 * values too and takes them back as read, without calling SetAngle.
 */
#include "cad/gxGuideLine.h"

#include "cad/gxViewCanvas.h"
#include "geometry/geConstants.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <QPointF>
#include <cmath>

GX_IMPLEMENT_SERIAL(gxGuideLine, SerialObject, 1)

gxGuideLine::gxGuideLine() {
    utUuidCreate(&m_id);
}

gxGuideLine::gxGuideLine(double x, double y, double angleDeg) : m_point(x, y) {
    utUuidCreate(&m_id);
    SetAngle(angleDeg);
}

void gxGuideLine::SetAngle(double angleDeg) {
    if (!std::isfinite(angleDeg) || angleDeg > 360.0)
        angleDeg = 0.0;
    if (angleDeg < 0.0) {
        // fmod keeps the sign, so -450 becomes -90 and then 270, a vertical guide. The check below
        // catches results that land on 360, such as from -360 or from a tiny negative angle lost
        // in rounding.
        angleDeg = std::fmod(angleDeg, 360.0) + 360.0;
        if (angleDeg >= 360.0)
            angleDeg = 0.0;
    }
    m_angleDeg = angleDeg;
    // Horizontal needs an exact angle, while vertical accepts a small deviation. A nearly vertical
    // guide gets the exact direction (0, 1), but m_angleDeg keeps the angle as given.
    if (angleDeg == 0.0 || angleDeg == 180.0) {
        m_kind = kGxGuideHorizontal;
        m_direction = geVector2(1.0, 0.0);
    } else if (std::fabs(angleDeg - 90.0) < kGxGuideVerticalToleranceDeg ||
               std::fabs(angleDeg - 270.0) < kGxGuideVerticalToleranceDeg) {
        m_kind = kGxGuideVertical;
        m_direction = geVector2(0.0, 1.0);
    } else {
        m_kind = kGxGuideAngled;
        const double a = angleDeg * kGeRadiansPerDegree;
        m_direction = geVector2(std::cos(a), std::sin(a));
    }
}

int gxGuideLine::HitTest(const gePoint2& point, double tolerance, gePoint2* projected) const {
    // The tolerance is inclusive and in the units of the point: a guide at x 10 with tolerance 0.5
    // is hit at 10.5, and the projected point is (10, point.y). On a miss `projected` is left
    // untouched.
    if (m_kind == kGxGuideVertical && tolerance >= std::fabs(point.x - m_point.x)) {
        if (projected)
            *projected = gePoint2(m_point.x, point.y);
        return kGxGuideVertical;
    }
    if (m_kind == kGxGuideHorizontal && tolerance >= std::fabs(point.y - m_point.y)) {
        if (projected)
            *projected = gePoint2(point.x, m_point.y);
        return kGxGuideHorizontal;
    }
    return 0;
}

void gxGuideLine::Draw(gxViewCanvas& view) const {
    Draw(view, view.GetVisibleBox());
}

void gxGuideLine::Draw(gxViewCanvas& view, const geBox2& visibleBox) const {
    if (visibleBox.IsInvalid())
        return;
    gePoint2 a;
    gePoint2 b;
    if (m_kind == kGxGuideVertical) {
        if (m_point.x < visibleBox.min.x || m_point.x > visibleBox.max.x)
            return;
        a = gePoint2(m_point.x, visibleBox.min.y);
        b = gePoint2(m_point.x, visibleBox.max.y);
    } else if (m_kind == kGxGuideHorizontal) {
        if (m_point.y < visibleBox.min.y || m_point.y > visibleBox.max.y)
            return;
        a = gePoint2(visibleBox.min.x, m_point.y);
        b = gePoint2(visibleBox.max.x, m_point.y);
    } else {
        return;
    }
    const QPointF line[2] = {view.WorldToScreen(a), view.WorldToScreen(b)};
    view.DrawPixelPolyline(line, 2, false);
}

void gxGuideLine::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << int32_t(kVersion) << m_point.x << m_point.y << m_direction.x << m_direction.y << m_angleDeg
           << m_kind << m_locked << m_id;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "gxGuideLine::Serialize");
    m_point.x = ar.ReadFinite("gxGuideLine::point");
    m_point.y = ar.ReadFinite("gxGuideLine::point");
    m_direction.x = ar.ReadFinite("gxGuideLine::direction");
    m_direction.y = ar.ReadFinite("gxGuideLine::direction");
    m_angleDeg = ar.ReadFinite("gxGuideLine::angle");
    ar >> m_kind;
    if (m_kind < kGxGuideVertical || m_kind > kGxGuideAngled)
        throw ArchiveError("gxGuideLine::kind out of range");
    // Version 1 archives end before these two fields, so such a guide keeps the lock state and id
    // it had before reading.
    if (version >= 2)
        ar >> m_locked >> m_id;
}
