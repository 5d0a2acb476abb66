#pragma once
// Flicker-free painting of a region: drawing goes into an off-screen image covering the target
// painter's clip box, drawn with the target's own coordinates, pen, brush, font and hints, and
// is composed onto the target in one step when the object goes out of scope.  The image starts
// transparent, so what the caller leaves undrawn shows the target's present contents.
//
// Printers and PDF writers are drawn on directly (a page has no flicker and no pixels to read):
// the clip box is filled with the target's background brush and the target painter is used.
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <optional>

class utMemDC {
public:
    explicit utMemDC(QPainter& target);
    ~utMemDC();
    utMemDC(const utMemDC&) = delete;
    utMemDC& operator=(const utMemDC&) = delete;

    // The painter to draw with: the off-screen one, or the target's for a printer.
    QPainter& Painter() { return m_offScreen ? *m_offScreen : m_target; }
    bool IsOffScreen() const { return m_offScreen.has_value(); }
    // The region covered, in the target's logical coordinates.
    QRectF Rect() const { return m_rect; }

private:
    QPainter& m_target;
    QRectF m_rect;
    QRect m_deviceRect; // the same region in device pixels
    QImage m_image;
    std::optional<QPainter> m_offScreen;
};
