#pragma once
// The drawing surface the 2D view hands to drawing objects, in client pixels (y down).  The
// models draw only through this interface, so they stay free of any window toolkit; the view
// implements it over its painter and tests implement it with a recorder.
//
// Colours are COLORREF words (0x00BBGGRR); the implementation converts them.  XOR drawing
// inverts what lies below, so drawing the same stroke twice restores the picture (rubber bands,
// dragged markers).
#include "cad/gxColour.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class gxPenStyle { Solid, Dotted };

// An 8-bit palette image to draw: `width` x `height` palette indices, rows top first; the palette
// holds 256 COLORREF words; pixels of the transparent index (-1: none) are not drawn.
struct gxCanvasImage {
    int width = 0;
    int height = 0;
    const uint8_t* indices = nullptr;
    const COLORREF* palette = nullptr;
    int transparentIndex = -1;
};
enum class gxRasterMode { Copy, Xor };

// Pixels copied off a canvas so that they can be put back (the screen under a label or tip):
// `rect` in client pixels, `pixels` row by row in the canvas's own format.
struct gxPixelPatch {
    QRect rect;
    std::vector<uint32_t> pixels;
};

// Where a label stands relative to its anchor point.
enum class gxTextAlignment { TopLeft, TopCentre, Centre, BottomCentre };

class gxCanvas {
public:
    virtual ~gxCanvas() = default;

    // One-pixel pen used by the line operations below.
    virtual void SetPen(COLORREF colour, gxPenStyle style) = 0;
    // Open polyline through `count` points (nothing for fewer than two).
    virtual void DrawPolyline(const QPointF* points, int count, gxRasterMode mode) = 0;
    // Circular arc about a centre, angles in degrees anticlockwise on the screen from +x.
    virtual void DrawArc(const QPointF& centre, double radius, double startDegrees, double sweepDegrees,
                         gxRasterMode mode) = 0;
    virtual void FillRect(const QRectF& rect, COLORREF fill, gxRasterMode mode) = 0;
    // Filled polygon without outline (closed implicitly).
    virtual void FillPolygon(const QPointF* points, int count, COLORREF fill) = 0;
    // The image stretched over `target` without smoothing.
    virtual void DrawImage(const QRectF& target, const gxCanvasImage& image) = 0;
    // Text, possibly several lines; `bounds` receives the rectangle it took when not null.
    virtual void DrawText(const QString& text, const QPointF& anchor, gxTextAlignment alignment,
                          COLORREF colour, QRectF* bounds) = 0;

    // The pixel size of one line of label text.  A canvas without fonts answers an estimate.
    virtual QSize TextExtent(const QString& line) {
        return {kGxEstimatedCharWidth * int(line.size()), kGxEstimatedLineHeight};
    }
    // A copy of the pixels under `rect` (clipped to the surface); null when the canvas keeps none.
    virtual std::unique_ptr<gxPixelPatch> SaveBackground(const QRect& rect) {
        (void)rect;
        return nullptr;
    }
    // Puts saved pixels back where they came from.
    virtual void RestoreBackground(const gxPixelPatch& patch) { (void)patch; }

    // Part of the picture that stays the same over many paints (the drawing's unselected
    // objects): `render` draws it onto the canvas it is given.  A canvas that keeps pictures
    // between paints draws the one kept under `key` instead, and records a new one when the key
    // differs; this one simply renders.  The picture must be drawn in Copy mode (it is laid over
    // what lies below it).
    virtual void DrawKeptPicture(uint64_t key, const std::function<void(gxCanvas&)>& render) {
        (void)key;
        render(*this);
    }

    // Text extent a canvas without fonts assumes, in pixels.
    static constexpr int kGxEstimatedCharWidth = 7;
    static constexpr int kGxEstimatedLineHeight = 15;
};
