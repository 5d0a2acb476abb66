#pragma once
// What drawing objects and tools draw on: a view's mapping between drawing units and client
// pixels, its pick size, pen cache, selection pen, display switches, a reusable point buffer and
// the drawing services built on the paint's gxCanvas.  It knows no document, tool or input, so
// the objects sit below the view that shows them (gxCadView adds those).  Without a canvas (and
// without a host surface) every drawing operation does nothing, so models and tools can be
// exercised headless.
//
// Drawing coordinates are y up; client pixels are y down.  The mapping puts the drawing point
// `origin` at the bottom-left pixel: column 0, row clientHeight - 1.  Pixels are whole numbers;
// a drawing point far outside the window saturates at +-kGxMaxPixelCoordinate instead of
// overflowing the integer conversion.
#include "cad/gxCadViewHost.h"
#include "cad/gxCanvas.h"
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class gxCadObject;
class umUndoRedoState;

// The selection colour that means "the object's own colour".
inline constexpr int32_t kGxSelectionUsesObjectColour = -2;
// Pick size in pixels of a new view.
inline constexpr int kGxDefaultPickSize = 4;
// Pixels per drawing unit of a new view.
inline constexpr double kGxDefaultViewScale = 10.0;
// Pixel coordinates are clamped to this (in pixels) so the double -> int conversion never
// overflows; far beyond any window, well inside int and float precision.
inline constexpr int kGxMaxPixelCoordinate = 1 << 24;

inline constexpr COLORREF kGxDefaultSelectionColour = 0x00FF00FF; // magenta
inline constexpr COLORREF kGxWhite = 0x00FFFFFF;

// Where a text label stands relative to its pixel (anchor codes of DrawTextLabel).
enum gxLabelAnchor : int {
    kGxLabelAboveStart = 0,
    kGxLabelAboveCentre = 1,
    kGxLabelAboveEnd = 2,
    kGxLabelCentred = 3,
    kGxLabelBelowEnd = 4,
    kGxLabelBelowCentre = 5,
    kGxLabelBelowStart = 6,
};

// Arguments of gxViewCanvas::DrawTextLabel.
struct gxTextLabel {
    QString text; // lines separated by "\n"; at most kMaxLines are drawn
    int x = 0;    // pixel the anchor refers to
    int y = 0;
    QRect* rect = nullptr;                               // receives the label's pixel rectangle
    std::unique_ptr<gxPixelPatch>* background = nullptr; // receives the pixels under it
    bool transparent = true;
    int anchor = kGxLabelBelowStart;
    COLORREF colour = kGxBlack;

    static constexpr int kMaxLines = 20;
};

class gxViewCanvas {
public:
    gxViewCanvas() = default;
    virtual ~gxViewCanvas() = default;
    gxViewCanvas(const gxViewCanvas&) = delete;
    gxViewCanvas& operator=(const gxViewCanvas&) = delete;

    // The window showing the view; null headless.  Not owned.
    void SetHost(gxCadViewHost* host) { m_host = host; }
    gxCadViewHost* GetHost() const { return m_host; }
    // A client pixel on the screen, through the host (the pixel itself without one).
    QPoint ClientToScreen(const QPoint& client) const {
        return m_host ? m_host->ClientToScreen(client) : client;
    }

    // The surface drawn on; null between paints.  Setting it forgets the pen cache.
    void SetCanvas(gxCanvas* canvas);
    gxCanvas* GetCanvas() const { return m_canvas; }

    // ---- Mapping --------------------------------------------------------------------------------
    // scale: pixels per drawing unit (> 0; other values are ignored).  Keeps the client width.
    void SetMapping(const gePoint2& origin, double scale, double clientHeight);
    double GetScale() const { return m_scale; }
    const gePoint2& GetOrigin() const { return m_origin; }
    // Whole pixels: x = trunc((p.x - origin.x) scale + 0.5), y = height - trunc(...) - 1.
    QPointF WorldToScreen(const gePoint2& p) const;
    QPoint WorldToPixel(const gePoint2& p) const;
    gePoint2 ScreenToWorld(const QPointF& p) const;
    gePoint2 ScreenToWorld(int x, int y) const { return ScreenToWorld(QPointF(x, y)); }

    // Stores the client size in pixels and recomputes the visible box.
    bool SetClientSize(int width, int height);
    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    // The drawing rectangle the client area covers; empty before the first size.
    const geBox2& GetVisibleBox() const { return m_visibleBox; }
    // What a paint has to draw: the visible box grown by the widest mark drawn beside a shape
    // (markers, arrows, tab symbols, thick pens); invalid before the first size, when nothing may
    // be left out.
    geBox2 GetCullBox() const {
        geBox2 box = m_visibleBox;
        if (!box.IsInvalid())
            box.Expand(kCullMarginPixels / m_scale);
        return box;
    }
    static constexpr double kCullMarginPixels = 32.0;

    int GetPickSize() const { return m_pickSize; }
    void SetPickSize(int pixels) { m_pickSize = pixels > 0 ? pixels : kGxDefaultPickSize; }
    // The pick size in drawing units: how closely drawings are flattened and hits are tested.
    double GetDrawingTolerance() const { return double(m_pickSize) / m_scale; }

    // ---- Navigation -----------------------------------------------------------------------------
    // Zooming and panning belong to the view above; a canvas alone stays where it is.
    virtual void ZoomToBox(const geBox2& box, double marginFraction) {
        (void)box;
        (void)marginFraction;
    }
    virtual void ZoomAboutPoint(int x, int y, int steps) {
        (void)x;
        (void)y;
        (void)steps;
    }
    virtual bool Pan(const gePoint2& anchor, const gePoint2& current) {
        (void)anchor;
        (void)current;
        return false;
    }

    // The view's own record of the mouse capture its window holds.
    void CaptureMouse();
    void ReleaseMouse();
    bool HasMouseCapture() const { return m_mouseCaptured; }

    // ---- Pens -----------------------------------------------------------------------------------
    // One-pixel pen; skipped when colour and style are unchanged unless forced.
    void SetPen(COLORREF colour, bool dotted, bool force);
    COLORREF GetPenColour() const { return m_penColour; }
    bool IsPenDotted() const { return m_penDotted; }
    // -2 (kGxSelectionUsesObjectColour): selected objects keep their own colour.
    void SetSelectionColour(int32_t colour) { m_selectionColour = colour; }
    int32_t GetSelectionColour() const { return m_selectionColour; }
    void SetSelectionPenDotted(bool dotted) { m_selectionDotted = dotted; }
    bool IsSelectionPenDotted() const { return m_selectionDotted; }
    // Magenta, dotted.
    void ResetSelectionPen();

    // ---- Display switches -----------------------------------------------------------------------
    // Tabs on contours are drawn while the tab tool or a tab page is open.
    void SetShowTabs(bool show) { m_showTabs = show; }
    bool IsShowingTabs() const { return m_showTabs; }
    // Program-wide: selected contours mark their start point while a form needs it.
    static void SetShowStartPoints(bool show);
    static bool IsShowingStartPoints();

    // ---- Drawing --------------------------------------------------------------------------------
    // The drawing services draw on the canvas set for a paint, or else on the host's window
    // surface (feedback drawn between paints).
    gxCanvas* DrawingCanvas() const;
    // The buffer objects flatten into before DrawPointArray; it only grows.
    std::vector<gePoint2>& PointBuffer() { return m_points; }
    // Polyline through the first `count` points of the buffer.
    void DrawPointArray(int count, bool xorMode);
    // Polyline through drawing points; nothing for fewer than two.
    void DrawPolyline(const gePoint2* points, int count, bool xorMode);
    void DrawPixelPolyline(const QPointF* points, int count, bool xorMode);
    // Square outline of 2 halfSize + 1 pixels around the point's pixel, optionally filled; leaves
    // a solid pen of penColour selected.
    void DrawSquareMarker(const gePoint2& point, int halfSize, COLORREF penColour, bool xorMode, bool filled,
                          COLORREF fillColour);
    // Rectangle outline between two pixel corners in XOR; the cached pen is selected again after.
    void DrawXorRectangle(const QPoint& a, const QPoint& b, bool dotted, COLORREF colour);
    // Text at a client pixel position; `bounds` receives the rectangle taken (empty without canvas).
    void DrawLabel(const QString& text, const QPointF& pixel, gxTextAlignment alignment, COLORREF colour,
                   QRectF* bounds);
    // A label of up to 20 lines placed by its anchor code.
    void DrawTextLabel(const gxTextLabel& label);
    std::unique_ptr<gxPixelPatch> SaveBackground(const QRect& pixels);
    void RestoreBackground(const gxPixelPatch& patch);
    void InvalidateView(bool erase);
    // The box's pixels grown by marginPixels, clipped to the client area.
    void InvalidateWorldRect(const geBox2& box, int marginPixels);
    // Hands the state to the shown document's undo list; false without one.
    virtual bool AddUndoState(std::unique_ptr<umUndoRedoState> state);
    // Hands the document's undo list the object as it is now, before a change named by
    // `descriptionId`; false without a document.
    virtual bool AddModifyUndoState(int32_t descriptionId, const gxCadObject* object);

    // Draws what `draw` draws through the view as a picture the paint's canvas may keep between
    // paints: it is drawn afresh only when `contentStamp` (what the caller draws) or the view's
    // mapping, size and display switches changed.
    void DrawKeptPicture(uint64_t contentStamp, const std::function<void()>& draw);
    // Mixes a word into a running stamp (for the content stamps of kept pictures).
    static uint64_t MixStamp(uint64_t stamp, uint64_t word);

protected:
    QRect ClientRect() const { return QRect(0, 0, m_clientWidth, m_clientHeight); }

    // The view above moves the mapping as it zooms and pans.
    gxCadViewHost* m_host = nullptr;
    gxCanvas* m_canvas = nullptr;
    gePoint2 m_origin{0.0, 0.0};
    geBox2 m_visibleBox;
    double m_scale = kGxDefaultViewScale;
    int m_clientHeight = 0;
    int m_clientWidth = 0;
    int m_pickSize = kGxDefaultPickSize;
    bool m_penValid = false;
    COLORREF m_penColour = kGxBlack;
    bool m_penDotted = false;
    int32_t m_selectionColour = int32_t(kGxDefaultSelectionColour);
    bool m_selectionDotted = true;
    bool m_mouseCaptured = false;
    bool m_showTabs = false;

private:
    std::vector<gePoint2> m_points;
    std::vector<QPointF> m_pixels;
};

// Draws feedback between paints onto the window's surface: while open, the view's drawing
// services use that surface with the cached pen.  End (or the destructor) closes the scope.
class gxCadViewMemDraw {
public:
    explicit gxCadViewMemDraw(gxViewCanvas& view);
    ~gxCadViewMemDraw();
    gxCadViewMemDraw(const gxCadViewMemDraw&) = delete;
    gxCadViewMemDraw& operator=(const gxCadViewMemDraw&) = delete;
    // False when already ended.
    bool End();

private:
    gxViewCanvas& m_view;
    gxCanvas* m_previous = nullptr;
    bool m_ended = false;
};
