#pragma once
// What drawing objects see of the 2D view: the mapping between drawing units and client pixels,
// the pick size, the pen cache, the selection pen, a reusable point buffer and the display
// switches, with the drawing operations built on a gxCanvas.  The window that shows the drawing
// owns one of these and supplies the canvas while it paints; without a canvas every drawing
// operation does nothing, so models can be exercised headless.
//
// Drawing coordinates are y up; client pixels are y down.  The mapping puts the drawing point
// `origin` at the bottom-left pixel (0, clientHeight).
#include "cad/gxCanvas.h"
#include "cad/gxColour.h"
#include "geometry/gePoint2.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

// The selection colour that means "the object's own colour".
inline constexpr int32_t kGxSelectionUsesObjectColour = -2;
// Pick size in pixels of a new view.
inline constexpr int kGxDefaultPickSize = 4;

class gxCadView {
public:
    gxCadView() = default;
    virtual ~gxCadView() = default;
    gxCadView(const gxCadView&) = delete;
    gxCadView& operator=(const gxCadView&) = delete;

    // The surface drawn on; null between paints.  Setting it forgets the pen cache.
    void SetCanvas(gxCanvas* canvas);
    gxCanvas* GetCanvas() const { return m_canvas; }

    // ---- Mapping --------------------------------------------------------------------------------
    // scale: pixels per drawing unit (> 0; other values are ignored).
    void SetMapping(const gePoint2& origin, double scale, double clientHeight);
    double GetScale() const { return m_scale; }
    QPointF WorldToScreen(const gePoint2& p) const;
    gePoint2 ScreenToWorld(const QPointF& p) const;

    int GetPickSize() const { return m_pickSize; }
    void SetPickSize(int pixels) { m_pickSize = pixels > 0 ? pixels : kGxDefaultPickSize; }
    // The pick size in drawing units: how closely drawings are flattened and hits are tested.
    double GetDrawingTolerance() const { return double(m_pickSize) / m_scale; }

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

    // ---- Display switches -----------------------------------------------------------------------
    // Tabs on contours are drawn while the tab tool or a tab page is open.
    void SetShowTabs(bool show) { m_showTabs = show; }
    bool IsShowingTabs() const { return m_showTabs; }
    // Program-wide: selected contours mark their start point while a form needs it.
    static void SetShowStartPoints(bool show);
    static bool IsShowingStartPoints();

    // ---- Drawing --------------------------------------------------------------------------------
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
    // Text at a client pixel position; `bounds` receives the rectangle taken (empty without canvas).
    void DrawLabel(const QString& text, const QPointF& pixel, gxTextAlignment alignment, COLORREF colour,
                   QRectF* bounds);

private:
    gxCanvas* m_canvas = nullptr;
    gePoint2 m_origin{0.0, 0.0};
    double m_scale = 1.0;
    double m_clientHeight = 0.0;
    int m_pickSize = kGxDefaultPickSize;
    bool m_penValid = false;
    COLORREF m_penColour = kGxBlack;
    bool m_penDotted = false;
    int32_t m_selectionColour = kGxSelectionUsesObjectColour;
    bool m_selectionDotted = true;
    bool m_showTabs = false;
    std::vector<gePoint2> m_points;
    std::vector<QPointF> m_pixels;
};
