#pragma once
// A ruler beside the 2D view's drawing area: ticks every tenth of the view's label interval,
// long ticks on the interval, numbers on every second interval (every one on long rulers
// showing little), and an inverted line that follows the cursor.  The view supplies the range
// (gxCadView::GetHorzRulerScale / GetVertRulerScale).
//
// The ruler stands kGxRulerMarginPixels - kGxRulerSizePixels beyond the drawing's edge on its
// inner side: widget pixel (client pixel + that gap) lies beside client pixel.
#include "cad/gui/gxMouseKeyFlags.h"
#include "cad/gxCadView.h"

#include <QString>
#include <QWidget>
#include <vector>

// Thickness of a ruler and the margin it takes from the view, pixels.
inline constexpr int kGxRulerSizePixels = 25;
inline constexpr int kGxRulerMarginPixels = kGxRulerSizePixels + 2;

// One tick of a ruler.
struct gxRulerTick {
    double value = 0.0; // drawing coordinate
    double pixel = 0.0; // pixels from the ruler's first pixel
    bool major = false; // on the label interval: a long tick
    QString label;      // empty: no number
};

class gxRulerBar : public QWidget {
public:
    // client: the widget showing the view's client area (for mapping presses onto it).
    gxRulerBar(gxCadView& view, Qt::Orientation orientation, QWidget* client, QWidget* parent);

    Qt::Orientation GetOrientation() const { return m_orientation; }
    // The ticks for a ruler record; bounded by the pixel count.
    static std::vector<gxRulerTick> ComputeTicks(const gxRulerScale& scale);
    // The number format of the interval ("%1.0f" ... "%1.4f").
    static const char* LabelFormat(double interval);

    // Marks the client pixel `position` (-1: none) with an inverted line `width` pixels wide.
    void TrackCursor(int position, int width);
    int GetMarkerPosition() const { return m_marker; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A left press drags a new guide out of the ruler; the drag's moves and release go to the
    // view as its own (the ruler holds the mouse while the button is down).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Client pixels along the ruler.
    int ClientLength() const;
    QPoint ClientPixel(const QMouseEvent* event) const;

    gxCadView& m_view;
    QWidget* m_client;
    bool m_dragging = false;
    Qt::Orientation m_orientation;
    int m_marker = -1;
    int m_markerWidth = 1;
};
