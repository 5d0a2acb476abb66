#pragma once
// The 2D view's canvas over a QImage: one-pixel pens without antialiasing, XOR through
// RasterOp_SourceXorDestination (drawing the same stroke twice restores the pixels), the label
// font and copies of pixels for saving and restoring the screen under labels.
//
// The painter is opened on first use and closed by End() or the destructor, so a canvas can
// stay attached to a window's image between paints without holding the image busy.
#include "cad/gxCanvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <functional>

QColor gxToQColor(COLORREF colour);

// A picture kept between paints by the window that shows it: transparent where nothing was drawn,
// valid for the key it was recorded under.  `recordings` counts how often it was drawn afresh.
struct gxKeptPicture {
    QImage image;
    uint64_t key = 0;
    bool valid = false;
    int recordings = 0;

    void Forget() { valid = false; }
};

class gxPainterCanvas : public gxCanvas {
public:
    // clip: client pixels drawing is confined to; empty: the whole image.
    explicit gxPainterCanvas(QImage& image, const QRect& clip = QRect());
    gxPainterCanvas(QImage& image, const QRegion& clip);
    ~gxPainterCanvas() override;
    gxPainterCanvas(const gxPainterCanvas&) = delete;
    gxPainterCanvas& operator=(const gxPainterCanvas&) = delete;

    // Closes the painter; the next drawing opens it again.
    void End();
    // Called after every drawing operation (the window schedules a repaint of its image).
    void SetChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    // Where DrawKeptPicture keeps its picture (not owned); null: it renders every time.
    void SetKeptPicture(gxKeptPicture* kept) { m_kept = kept; }

    void SetPen(COLORREF colour, gxPenStyle style) override;
    void DrawPolyline(const QPointF* points, int count, gxRasterMode mode) override;
    void DrawArc(const QPointF& centre, double radius, double startDegrees, double sweepDegrees,
                 gxRasterMode mode) override;
    void FillRect(const QRectF& rect, COLORREF fill, gxRasterMode mode) override;
    void FillPolygon(const QPointF* points, int count, COLORREF fill) override;
    void DrawImage(const QRectF& target, const gxCanvasImage& image) override;
    void DrawText(const QString& text, const QPointF& anchor, gxTextAlignment alignment, COLORREF colour,
                  QRectF* bounds) override;
    QSize TextExtent(const QString& line) override;
    std::unique_ptr<gxPixelPatch> SaveBackground(const QRect& rect) override;
    void RestoreBackground(const gxPixelPatch& patch) override;
    // Records the picture over the whole image when its key changed and the paint covers the whole
    // image; a paint of a part with a stale picture renders that part directly (a pan's strip).
    void DrawKeptPicture(uint64_t key, const std::function<void(gxCanvas&)>& render) override;

    // The label font: a serif face 12 pixels high.
    static QFont LabelFont();

private:
    QPainter& Painter();
    void SetMode(gxRasterMode mode);
    void Changed();

    QImage& m_image;
    QRegion m_clip;
    QPainter m_painter;
    QPen m_pen;
    QFont m_font;
    std::function<void()> m_changed;
    gxKeptPicture* m_kept = nullptr;
};
