#include "cad/gxCadView.h"

#include <algorithm>

namespace {
bool g_showStartPoints = false;
} // namespace

void gxCadView::SetCanvas(gxCanvas* canvas) {
    m_canvas = canvas;
    m_penValid = false;
}

void gxCadView::SetMapping(const gePoint2& origin, double scale, double clientHeight) {
    if (!(scale > 0.0) || origin.IsInvalid())
        return;
    m_origin = origin;
    m_scale = scale;
    m_clientHeight = clientHeight;
}

QPointF gxCadView::WorldToScreen(const gePoint2& p) const {
    return {(p.x - m_origin.x) * m_scale, m_clientHeight - (p.y - m_origin.y) * m_scale};
}

gePoint2 gxCadView::ScreenToWorld(const QPointF& p) const {
    return {m_origin.x + p.x() / m_scale, m_origin.y + (m_clientHeight - p.y()) / m_scale};
}

void gxCadView::SetPen(COLORREF colour, bool dotted, bool force) {
    if (!force && m_penValid && colour == m_penColour && dotted == m_penDotted)
        return;
    m_penColour = colour;
    m_penDotted = dotted;
    m_penValid = true;
    if (m_canvas)
        m_canvas->SetPen(colour, dotted ? gxPenStyle::Dotted : gxPenStyle::Solid);
}

void gxCadView::SetShowStartPoints(bool show) {
    g_showStartPoints = show;
}
bool gxCadView::IsShowingStartPoints() {
    return g_showStartPoints;
}

void gxCadView::DrawPointArray(int count, bool xorMode) {
    DrawPolyline(m_points.data(), std::min(count, int(m_points.size())), xorMode);
}

void gxCadView::DrawPolyline(const gePoint2* points, int count, bool xorMode) {
    if (!m_canvas || !points || count < 2)
        return;
    m_pixels.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_pixels[size_t(i)] = WorldToScreen(points[i]);
    m_canvas->DrawPolyline(m_pixels.data(), count, xorMode ? gxRasterMode::Xor : gxRasterMode::Copy);
}

void gxCadView::DrawPixelPolyline(const QPointF* points, int count, bool xorMode) {
    if (!m_canvas || !points || count < 2)
        return;
    m_canvas->DrawPolyline(points, count, xorMode ? gxRasterMode::Xor : gxRasterMode::Copy);
}

void gxCadView::DrawSquareMarker(const gePoint2& point, int halfSize, COLORREF penColour, bool xorMode,
                                 bool filled, COLORREF fillColour) {
    SetPen(penColour, false, false);
    if (!m_canvas || point.IsInvalid())
        return;
    const QPointF c = WorldToScreen(point);
    const double h = halfSize;
    const gxRasterMode mode = xorMode ? gxRasterMode::Xor : gxRasterMode::Copy;
    if (filled)
        m_canvas->FillRect(QRectF(c.x() - h, c.y() - h, 2 * h + 1, 2 * h + 1), fillColour, mode);
    const QPointF outline[5] = {{c.x() - h, c.y() - h},
                                {c.x() + h, c.y() - h},
                                {c.x() + h, c.y() + h},
                                {c.x() - h, c.y() + h},
                                {c.x() - h, c.y() - h}};
    m_canvas->DrawPolyline(outline, 5, mode);
}

void gxCadView::DrawLabel(const QString& text, const QPointF& pixel, gxTextAlignment alignment,
                          COLORREF colour, QRectF* bounds) {
    if (bounds)
        *bounds = QRectF();
    if (m_canvas)
        m_canvas->DrawText(text, pixel, alignment, colour, bounds);
}
