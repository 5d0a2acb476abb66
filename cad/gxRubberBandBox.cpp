/*
 * Turns a drag between two world points into a rectangle and shows it in XOR, so the same Draw
 * call paints the box and takes it away. Start fixes the first point, Update replaces the second
 * point and the shape, and GetBox derives the rectangle from them for the screen and for the
 * caller. Since erasing redraws from the stored points and shape, these may change only once the
 * old box is off the screen.
 */
#include "cad/gxRubberBandBox.h"

#include "cad/gxViewCanvas.h"

#include <algorithm>
#include <cmath>

void gxRubberBandBox::Start(const QPoint& pixel, const gePoint2& point) {
    m_startPixel = pixel;
    m_currentPixel = pixel;
    m_startPoint = point;
    m_currentPoint.SetInvalid();
    m_showing = false;
}

void gxRubberBandBox::Update(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point,
                             gxRubberBandShape shape, bool draw) {
    if (draw)
        Erase(view, true);
    m_currentPixel = pixel;
    m_currentPoint = point;
    m_shape = shape;
    if (draw && !m_currentPoint.IsInvalid()) {
        Draw(view);
        m_showing = true;
    }
}

void gxRubberBandBox::Erase(gxViewCanvas& view, bool draw) {
    if (!draw || !m_showing || m_currentPoint.IsInvalid())
        return;
    Draw(view);
    m_showing = false;
}

void gxRubberBandBox::Draw(gxViewCanvas& view) const {
    geBox2 box;
    if (m_currentPoint.IsInvalid() || !GetBox(box))
        return;
    view.DrawXorRectangle(view.WorldToPixel(box.min), view.WorldToPixel(box.max), m_dotted, m_colour);
}

bool gxRubberBandBox::GetBox(geBox2& box) const {
    if (m_startPoint.IsInvalid() || m_currentPoint.IsInvalid())
        return false;
    const geVector2 v = m_currentPoint - m_startPoint;
    if (m_shape.fromCentre && m_shape.square) {
        const double m = std::max(std::abs(v.x), std::abs(v.y));
        box = geBox2(m_startPoint - geVector2(m, m), m_startPoint + geVector2(m, m));
    } else if (m_shape.fromCentre) {
        box = geBox2(m_startPoint - v, m_startPoint + v);
    } else if (m_shape.square) {
        const double e = std::max(std::abs(v.x), std::abs(v.y));
        // A drag of (-3, 2) gives e = 3 and the offset (-3, 3), so the square opens towards the
        // pointer.
        const geVector2 corner(v.x < 0 ? -e : e, v.y < 0 ? -e : e); // a zero component counts as positive
        box = geBox2(m_startPoint, m_startPoint + corner);
    } else {
        box = geBox2(m_startPoint, m_currentPoint);
    }
    return true;
}

bool gxRubberBandBox::IsReversed() const {
    return !m_currentPoint.IsInvalid() && m_currentPoint.x < m_startPoint.x;
}
