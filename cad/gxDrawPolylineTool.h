#pragma once
// Draws a vector point by point: each click adds a point (a click on the start closes and
// commits the vector), a rubber line follows the cursor with a tip of its length and angle, Space
// (or Return) commits and goes on, Escape and the right button commit and leave.  The straight instance
// joins the points with lines; the smooth one with Bezier spans whose joints are smoothed after
// every point.  A vector of fewer than two points is never committed.
#include "cad/gxCadTool.h"
#include "cad/gxColour.h"

#include <memory>

class gxCadPolyline;

inline constexpr COLORREF kGxRubberLineColour = gxRGB(128, 128, 128);
inline constexpr int kGxUndoCreatePolyline = 360;
// Cursors: drawing, and over the start point (a click there closes the polyline).
inline constexpr int kGxPolylineCursor = 257;
inline constexpr int kGxPolylineCloseCursor = 327;
inline constexpr int kGxSmoothPolylineCursor = 256;
inline constexpr int kGxSmoothPolylineCloseCursor = 328;
inline constexpr int kGxKeySpace = 0x20;

class gxDrawPolylineTool : public gxCadTool {
public:
    // smooth: Bezier spans instead of lines.
    gxDrawPolylineTool(const QString& name, gxCadDocument* document, bool smooth);
    ~gxDrawPolylineTool() override;

    bool Activate(gxViewCanvas* view) override;
    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;
    bool SnapAlignHorizontal(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped) override;
    bool SnapAlignVertical(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped) override;
    // The start point within the pick size of the point (a polyline of at least one span), else
    // the usual snapping from the polyline's end.
    virtual bool SnapWithClose(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped, int& cursor);

    void AddPoint(gxViewCanvas& view, const gePoint2& point);
    void UndoLastPoint(gxViewCanvas& view);
    // Commits the polyline (one undo step) or drops one of fewer than two points; with
    // endCommand the form closes (or the select tool takes over).
    bool Finish(gxViewCanvas& view, bool endCommand);
    void EraseRubberLine(gxViewCanvas& view);

    const gxCadPolyline* GetPolyline() const { return m_polyline.get(); }
    // The tip last shown ("L:...\nA:..." or "X:...\nY:..."), and whether it stood left of the cursor.
    const QString& GetTipText() const { return m_tipText; }
    bool IsTipLeftOfCursor() const { return m_tipLeft; }
    bool IsCloseCursorShown() const { return m_closeCursorShown; }

    // The angle shown for a segment at `degrees` (-180, 180]: folded to 0..90 from the X axis.
    static double FoldedAngle(double degrees);

private:
    bool HasSpans() const;
    bool SnapsToStart(const gxViewCanvas& view, const gePoint2& point) const;
    void ToggleDrawing(gxViewCanvas& view);
    void Append(const gePoint2& point);
    void ActivateSelectTool(gxViewCanvas& view);

    bool m_smooth;
    std::unique_ptr<gxCadPolyline> m_polyline;
    gePoint2 m_rubberEnd;
    QPoint m_lastPixel{-1, -1};
    bool m_rubberShown = false;
    QString m_tipText;
    bool m_tipLeft = false;
    bool m_closeCursorShown = false;
};
