#pragma once
// The XOR rectangle dragged by the select, zoom and shape tools.  Drawn in XOR, so drawing it a
// second time removes it; Update erases the old box before drawing the new one.
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

#include <QPoint>

class gxViewCanvas;

// How Update shapes the box from the drag.
struct gxRubberBandShape {
    bool fromCentre = false; // the start point is the box's centre
    bool square = false;
};

class gxRubberBandBox {
public:
    gxRubberBandBox(bool dotted, COLORREF colour) : m_dotted(dotted), m_colour(colour) {}

    // Nothing is drawn until the first Update.
    void Start(const QPoint& pixel, const gePoint2& point);
    // With draw, erases a showing box and draws the new one.
    void Update(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point, gxRubberBandShape shape,
                bool draw);
    void Update(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point, bool fromCentre, bool square,
                bool draw) {
        Update(view, pixel, point, gxRubberBandShape{fromCentre, square}, draw);
    }
    // With draw and a box showing, draws it once more (removing it).  The points stay, so the
    // box can still be read after it was erased.
    void Erase(gxViewCanvas& view, bool draw);
    void Draw(gxViewCanvas& view) const;
    // False while either point is unset.
    bool GetBox(geBox2& box) const;
    // Dragged right to left (crossing selection).
    bool IsReversed() const;
    bool IsShowing() const { return m_showing; }

    const gePoint2& GetStartPoint() const { return m_startPoint; }
    const gePoint2& GetCurrentPoint() const { return m_currentPoint; }
    const QPoint& GetStartPixel() const { return m_startPixel; }
    const QPoint& GetCurrentPixel() const { return m_currentPixel; }

private:
    QPoint m_startPixel;
    gePoint2 m_startPoint;
    QPoint m_currentPixel;
    gePoint2 m_currentPoint;
    gxRubberBandShape m_shape;
    bool m_showing = false; // drawn on the screen and not yet erased
    bool m_dotted;
    COLORREF m_colour;
};
