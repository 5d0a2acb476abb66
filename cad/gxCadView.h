#pragma once
// The document's 2D window without the window: the mapping between drawing units and client
// pixels, zoom, pan and scroll-bar arithmetic, the input routing to the document's active tool,
// the pick size, the pen cache, the selection pen, a reusable point buffer, the display switches
// and the drawing services built on a gxCanvas.  The widget that shows the drawing owns one of
// these, forwards its events with Windows-style key flags and supplies the canvas while it
// paints; without a canvas (and without a host surface) every drawing operation does nothing,
// so models and tools can be exercised headless.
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

class gxCadDocument;
class gxCadTool;
class umUndoRedoState;

// The selection colour that means "the object's own colour".
inline constexpr int32_t kGxSelectionUsesObjectColour = -2;
// Pick size in pixels of a new view.
inline constexpr int kGxDefaultPickSize = 4;
// Pixels per drawing unit of a new view, and the zoom limits.
inline constexpr double kGxDefaultViewScale = 10.0;
inline constexpr double kGxMaxViewScale = 100000.0;
inline constexpr double kGxMinViewScale = 0.00001;
// Pixel coordinates are clamped to this (in pixels) so the double -> int conversion never
// overflows; far beyond any window, well inside int and float precision.
inline constexpr int kGxMaxPixelCoordinate = 1 << 24;
// Scroll bars run over 0 ... kGxScrollRange.
inline constexpr int kGxScrollRange = 1000;

inline constexpr COLORREF kGxDefaultSelectionColour = 0x00FF00FF; // magenta
inline constexpr COLORREF kGxOutsideBedColour = 0x00DCDCDC;       // grey 220
inline constexpr COLORREF kGxOriginAxisColour = 0x00C8C8C8;       // grey 200
inline constexpr COLORREF kGxShadowColour = 0x00808080;           // grey 128
inline constexpr COLORREF kGxMaterialColour = 0x00FFFFFF;
inline constexpr COLORREF kGxWhite = 0x00FFFFFF;

// Windows-style key-state flags of mouse messages.
enum gxMouseKeyFlags : unsigned {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Scroll-bar message codes.
enum gxScrollCode : int {
    kGxScrollLineUp = 0,
    kGxScrollLineDown = 1,
    kGxScrollPageUp = 2,
    kGxScrollPageDown = 3,
    kGxScrollThumbPosition = 4,
    kGxScrollThumbTrack = 5,
};

// Commands the view handles.
enum gxCadViewCommand : int {
    kGxCmdZoomToDrawing = 32800,
    kGxCmdZoomWorkpiece = 33047,
    kGxCmdZoomMachineBed = 33048,
    kGxCmdSelectTool = 33049,
    kGxCmdNodeEditTool = 33050,
    kGxCmdToggleNodeEditing = 33076,
};
// Margin of the zoom commands, as a fraction of the box shown.
inline constexpr double kGxZoomCommandMargin = 0.05;

// The machine bed as the view draws it, in job units.
struct gxMachineBed {
    geBox2 bed;
    bool drawBedBox = true; // false: the material's extent stands for the bed
    bool drawShadow = true; // a grey drop shadow right of and below the bed and the material
    COLORREF colour = 0x00C8C8C8;
};

// What a ruler shows: the drawing range along its pixels and the label interval.
struct gxRulerScale {
    double pixelCount = 0.0;
    double firstCoordinate = 0.0; // at the first pixel
    double lastCoordinate = 0.0;  // at the last pixel
    double scale = 1.0;           // pixels per drawing unit
    double interval = 1.0;        // drawing units between labels
    int pixels = 0;
    int offset = 0; // ruler length minus client length, pixels
};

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

// Arguments of gxCadView::DrawTextLabel.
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

class gxCadView {
public:
    gxCadView() = default;
    virtual ~gxCadView() = default;
    gxCadView(const gxCadView&) = delete;
    gxCadView& operator=(const gxCadView&) = delete;

    // The document shown; null: the view draws nothing and ignores input.  Not owned.
    void SetDocument(gxCadDocument* document) { m_document = document; }
    gxCadDocument* GetDocument() const { return m_document; }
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

    // ---- Zoom, pan and scroll -------------------------------------------------------------------
    // Shows the box (grown by marginFraction of its size) centred; the scale stays within the
    // zoom limits.  Nothing for an empty box, a point or an empty client area.
    void ZoomToBox(const geBox2& box, double marginFraction);
    // Zooms to the material; with allSheets, to every sheet when other sheets hold objects.
    void ZoomToFit(bool allSheets, double marginFraction);
    // ZoomToFit's box together with everything drawn on the visible layers (what lies outside the
    // material too).
    void ZoomToDrawing(bool allSheets, double marginFraction);
    // One zoom step about a client pixel: +n multiplies the scale by 1.25 n, -n by 0.8 / n.
    void ZoomAboutPoint(int x, int y, int steps);
    // Moves the view so that `anchor` shows where `current` is now; false for invalid points or
    // points within one pixel.
    bool Pan(const gePoint2& anchor, const gePoint2& current);
    // The next size zooms to the material (set by the window-layout restore).
    void SetZoomToFitPending(bool pending) { m_zoomToFitPending = pending; }
    // A size message from the window; `accepted` false when the frame is being resized away.
    // `moved`: how far the client area's top left corner moved within the window (pixels, y
    // down).  The drawing stays where it was on the screen: a pane beside the view growing or
    // shrinking covers or uncovers an edge of the drawing, it does not push the drawing along.
    void OnSize(int width, int height, bool accepted = true, const QPoint& moved = QPoint());

    // Material merged with the machine bed; empty without a document or material.
    geBox2 GetJobBox() const;
    void UpdateScrollBars();
    // Sets one bar from a drawing range and the visible interval; page and position in
    // thousandths of the range.  False (bar untouched) for an empty range.
    bool UpdateScrollBar(gxScrollBar bar, double rangeMin, double rangeMax, double visibleMin,
                         double visibleMax, int& page, int* position = nullptr);
    // The drawing-space shift a scroll message asks for.
    static double ComputeScrollDelta(int code, unsigned thumbPosition, double visibleMin, double visibleSize,
                                     double rangeMin, double rangeMax, int page);
    void OnHScroll(int code, unsigned thumbPosition);
    void OnVScroll(int code, unsigned thumbPosition);
    int GetHorizontalPage() const { return m_horizontalPage; }
    int GetVerticalPage() const { return m_verticalPage; }

    // Ruler records for rulers of `rulerPixels` length.
    void GetHorzRulerScale(gxRulerScale& scale, int rulerPixels) const;
    void GetVertRulerScale(gxRulerScale& scale, int rulerPixels) const;
    // Drawing units between ruler labels for `unitsPer50Pixels`.
    static double RulerInterval(double unitsPer50Pixels);

    // ---- Commands -------------------------------------------------------------------------------
    // True for the ids above (the view's command map).
    static bool HandlesCommand(int id);
    // Runs one of them; false for other ids.
    bool RunCommand(int id);
    // Select tool: clears the selection when it is already active, else activates it.
    void OnSelectTool();
    void OnNodeEditTool();
    // Node editing on or off: the node-edit tool, or back to the select tool.
    void OnToggleNodeEditing();
    // The material, or every sheet with objects unless Shift is held.
    void OnZoomToFit();
    void OnZoomToMachineBed();

    // ---- Input (client pixels; flags are MK_* bits) ---------------------------------------------
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnLButtonDblClk(unsigned flags, int x, int y);
    void OnRButtonDown(unsigned flags, int x, int y);
    void OnRButtonUp(unsigned flags, int x, int y);
    void OnMButtonDown(unsigned flags, int x, int y);
    void OnMButtonUp(unsigned flags, int x, int y);
    void OnMouseMove(unsigned flags, int x, int y);
    // delta in wheel units (120 a notch); answers whether the message was handled.
    bool OnMouseWheel(unsigned flags, int delta, int x, int y);
    // key: virtual-key code.  The cursor position comes from the host.
    void OnKeyDown(int key, int repeatCount, unsigned flags);

    // A press on a ruler (client pixel, outside the client area across the ruler): the select
    // or node-edit tool drags a new guide out of it.  False when the active tool cannot.
    bool BeginGuideDrag(bool vertical, const QPoint& clientPixel);
    // A click on the square where the rulers meet shows or hides the guides, if there are any.
    void OnRulerCornerClicked();

    bool IsPanning() const { return m_panning; }
    bool IsDragZooming() const { return m_dragZooming; }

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
    // Hands the state to the document; false without one.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state);

    // ---- Painting -------------------------------------------------------------------------------
    // Draws what `draw` draws through the view as a picture the paint's canvas may keep between
    // paints: it is drawn afresh only when `contentStamp` (what the caller draws) or the view's
    // mapping, size and display switches changed.
    void DrawKeptPicture(uint64_t contentStamp, const std::function<void()>& draw);
    // Mixes a word into a running stamp (for the content stamps of kept pictures).
    static uint64_t MixStamp(uint64_t stamp, uint64_t word);
    // Background, machine bed, material, origin axes, then the document, onto `target`;
    // `clip` in client pixels (empty: the whole client area).
    void OnDraw(gxCanvas& target, const QRect& clip = QRect());
    void DrawMachineBed(const gxMachineBed* machine);
    // False when the material does not reach into `clip`.
    bool DrawMaterialBlock(const QRect& clip, COLORREF bedColour, const geBox2& material,
                           COLORREF materialColour, bool shadow);

private:
    gxCadTool* ActiveTool() const;
    // The tool that takes the mouse and keys: none while the application is working, when the
    // job must stay as the work reads it (zooming, panning and scrolling go on).
    gxCadTool* InputTool() const;
    QRect ClientRect() const { return QRect(0, 0, m_clientWidth, m_clientHeight); }
    void MappingChanged(); // size, scroll bars, rulers, repaint
    void DragZoom(int x, int y);

    gxCadDocument* m_document = nullptr;
    gxCadViewHost* m_host = nullptr;
    gxCanvas* m_canvas = nullptr;
    gePoint2 m_origin{0.0, 0.0};
    geBox2 m_visibleBox;
    double m_scale = kGxDefaultViewScale;
    int m_clientHeight = 0;
    int m_clientWidth = 0;
    int m_horizontalPage = 1;
    int m_verticalPage = 1;
    int m_pickSize = kGxDefaultPickSize;
    bool m_penValid = false;
    COLORREF m_penColour = kGxBlack;
    bool m_penDotted = false;
    int32_t m_selectionColour = int32_t(kGxDefaultSelectionColour);
    bool m_selectionDotted = true;
    bool m_panning = false;
    bool m_rightButtonPanning = false;
    gePoint2 m_panAnchor;
    bool m_dragZooming = false;
    QPoint m_lastDragZoomPixel;
    bool m_mouseCaptured = false;
    bool m_zoomToFitPending = false;
    bool m_showTabs = false;
    std::vector<gePoint2> m_points;
    std::vector<QPointF> m_pixels;
};

// Draws feedback between paints onto the window's surface: while open, the view's drawing
// services use that surface with the cached pen.  End (or the destructor) closes the scope.
class gxCadViewMemDraw {
public:
    explicit gxCadViewMemDraw(gxCadView& view);
    ~gxCadViewMemDraw();
    gxCadViewMemDraw(const gxCadViewMemDraw&) = delete;
    gxCadViewMemDraw& operator=(const gxCadViewMemDraw&) = delete;
    // False when already ended.
    bool End();

private:
    gxCadView& m_view;
    gxCanvas* m_previous = nullptr;
    bool m_ended = false;
};
