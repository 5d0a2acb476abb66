/*
 * Turns a profile into points once, when it is set, and draws those points again at each repaint.
 * The points and their bounding box are filled together and cleared together, because painting
 * takes its scale from the box and its lines from the points.
 */
#include "forms/tools/mcDrawVectorButton.h"

#include "geometry/BulgePolyline.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace mcDrawVectorButtonParts {
// Sampling tolerances of the preview by the job's units (the profile is in the tool's units:
// the millimetre job's value is the finer one, so either reads well).
constexpr double kPreviewToleranceMMJob = 0.00039370078740000005;
constexpr double kPreviewToleranceInchJob = 0.01;

// Red sits in the lowest byte, so 0x0000FF is pure red.
QColor FromColorRef(unsigned bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
} // namespace mcDrawVectorButtonParts

using namespace mcDrawVectorButtonParts;

mcDrawVectorButton::mcDrawVectorButton(QWidget* parent) : QPushButton(parent) {
    m_box.SetInvalid();
}

void mcDrawVectorButton::Clear() {
    m_points.clear();
    m_box.SetInvalid();
    update();
}

void mcDrawVectorButton::SetProfile(const BulgePolyline& profile, bool jobInMM) {
    // The callback only appends points and grows the box, so both must start empty.
    Clear();
    const double tol = jobInMM ? kPreviewToleranceMMJob : kPreviewToleranceInchJob;
    profile.PolygonizeWith(
        [this](const gePoint2& p, zdPointPosition, int, int) {
            m_points.push_back(p);
            m_box.Merge(p);
            return true;
        },
        tol, false);
    update();
}

void mcDrawVectorButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (m_points.empty() || m_box.IsInvalid())
        return;
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const double boxWidth = m_box.max.x - m_box.min.x;
    const double boxHeight = m_box.max.y - m_box.min.y;
    const double extent = m_mirror ? 2.0 * boxWidth : boxWidth;
    // The tighter direction sets the scale. A 102 x 52 button leaves 100 x 50 pixels; a mirrored
    // profile 10 wide and 20 high needs 20 x 20, so the scale is min(50 / 20, 100 / 20) = 2.5. A
    // flat profile is scaled by its width alone.
    double scale = boxHeight > 0.0 ? r.height() / boxHeight : 0.0;
    if (extent > 0.0)
        scale = boxHeight > 0.0 ? std::min(scale, r.width() / extent) : r.width() / extent;
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    const double originX = m_mirror ? r.left() + r.width() / 2.0 : r.left();
    const double offsetY = m_centreVertically ? (r.height() - scale * boxHeight) / 2.0 : 0.0;
    // The box minimum is not subtracted, so the profile is expected to start at x = 0 (the axis)
    // and y = 0. Subtracting from the height turns y upwards.
    auto pixel = [&](double x, double y) {
        return QPoint(int(originX + scale * x + 0.5),
                      r.top() + int(r.height() - (offsetY + scale * y + 0.5) - 1));
    };
    QPainter painter(this);
    auto drawPolyline = [&](const QColor& colour, int dx, int dy) {
        painter.setPen(QPen(colour, 1, Qt::SolidLine));
        for (int side = 0; side < (m_mirror ? 2 : 1); ++side) {
            QPolygon polygon;
            for (const gePoint2& p : m_points)
                polygon << pixel(side ? -p.x : p.x, p.y) + QPoint(dx, dy);
            painter.drawPolyline(polygon);
        }
    };
    // Drawn first, one pixel right and down, so that the profile lies over it.
    if (m_shadow)
        drawPolyline(FromColorRef(m_shadowColour), 1, 1);
    drawPolyline(FromColorRef(m_colour), 0, 0);
}
