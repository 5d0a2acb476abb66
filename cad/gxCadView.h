#pragma once
// The document's 2D window without the window: on top of the mapping and drawing services of
// gxViewCanvas, zoom, pan and scroll-bar arithmetic, the rulers, the view's commands, the input
// routing to the document's active tool and the painting of the machine bed, the material and
// the document.  The widget that shows the drawing owns one of these, forwards its events with
// Windows-style key flags and supplies the canvas while it paints.
#include "cad/gxCadViewCommands.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxViewCanvas.h"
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

// Zoom limits, pixels per drawing unit.
inline constexpr double kGxMaxViewScale = 100000.0;
inline constexpr double kGxMinViewScale = 0.00001;
// Scroll bars run over 0 ... kGxScrollRange.
inline constexpr int kGxScrollRange = 1000;

inline constexpr COLORREF kGxOutsideBedColour = 0x00DCDCDC; // grey 220
inline constexpr COLORREF kGxOriginAxisColour = 0x00C8C8C8; // grey 200
inline constexpr COLORREF kGxShadowColour = 0x00808080;     // grey 128
inline constexpr COLORREF kGxMaterialColour = 0x00FFFFFF;

// Scroll-bar message codes.
enum gxScrollCode : int {
    kGxScrollLineUp = 0,
    kGxScrollLineDown = 1,
    kGxScrollPageUp = 2,
    kGxScrollPageDown = 3,
    kGxScrollThumbPosition = 4,
    kGxScrollThumbTrack = 5,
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

class gxCadView : public gxViewCanvas {
public:
    gxCadView() = default;

    // The document shown; null: the view draws nothing and ignores input.  Not owned.
    void SetDocument(gxCadDocument* document) { m_document = document; }
    gxCadDocument* GetDocument() const { return m_document; }

    // ---- Zoom, pan and scroll -------------------------------------------------------------------
    // Shows the box (grown by marginFraction of its size) centred; the scale stays within the
    // zoom limits.  Nothing for an empty box, a point or an empty client area.
    void ZoomToBox(const geBox2& box, double marginFraction) override;
    // Zooms to the material; with allSheets, to every sheet when other sheets hold objects.
    void ZoomToFit(bool allSheets, double marginFraction);
    // ZoomToFit's box together with everything drawn on the visible layers (what lies outside the
    // material too).
    void ZoomToDrawing(bool allSheets, double marginFraction);
    // One zoom step about a client pixel: +n multiplies the scale by 1.25 n, -n by 0.8 / n.
    void ZoomAboutPoint(int x, int y, int steps) override;
    // Moves the view so that `anchor` shows where `current` is now; false for invalid points or
    // points within one pixel.
    bool Pan(const gePoint2& anchor, const gePoint2& current) override;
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

    // Hands the state to the document; false without one.
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override;
    bool AddModifyUndoState(int32_t descriptionId, const gxCadObject* object) override;

    // ---- Painting -------------------------------------------------------------------------------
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
    void MappingChanged(); // size, scroll bars, rulers, repaint
    void DragZoom(int x, int y);

    gxCadDocument* m_document = nullptr;
    int m_horizontalPage = 1;
    int m_verticalPage = 1;
    bool m_panning = false;
    bool m_rightButtonPanning = false;
    gePoint2 m_panAnchor;
    bool m_dragZooming = false;
    QPoint m_lastDragZoomPixel;
    bool m_zoomToFitPending = false;
};
