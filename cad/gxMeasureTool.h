#pragma once
// Measures in the 2D view.  Point mode: a click takes a start point and a second click an end
// point (each snapping to a vector's node, a snap point of the drawing tools or a vector's line
// under the cursor), with
// a dotted line following the cursor in between.  Span mode: a click picks one span of a vector and keeps a
// copy of it with facts about its vector.  The tool computes no distances: the measure form watches it as a
// gxMeasureToolMonitor and reads its state after every change.
#include "cad/gxColour.h"
#include "cad/gxSelectTool.h"

#include <memory>

class gxMeasureTool;
class zdContour;
class zdSpan;

inline constexpr COLORREF kGxMeasureLineColour = gxRGB(0, 200, 200);
inline constexpr COLORREF kGxMeasureSpanColour = gxRGB(200, 0, 0);

// Told of every change of any measure tool; monitors are called newest first.
class gxMeasureToolMonitor {
public:
    gxMeasureToolMonitor();
    virtual ~gxMeasureToolMonitor();
    gxMeasureToolMonitor(const gxMeasureToolMonitor&) = delete;
    gxMeasureToolMonitor& operator=(const gxMeasureToolMonitor&) = delete;

    virtual void OnMeasureChanged(gxMeasureTool* tool);

private:
    friend class gxMeasureTool;
    gxMeasureToolMonitor* m_next = nullptr;
};

class gxMeasureTool : public gxSelectTool {
public:
    enum Mode { kWaitingForStart = 0, kWaitingForEnd = 1, kSpans = 2 };

    explicit gxMeasureTool(gxCadDocument* document);
    ~gxMeasureTool() override;

    bool Activate(gxViewCanvas* view) override;
    void Deactivate(gxViewCanvas* view) override;
    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;

    void SetPointMode(bool pointMode, gxViewCanvas& view);
    void Reset();
    void ClearSpan();
    // The node of a vector within the tolerance of the point.
    bool SnapToObject(const gePoint2& point, double tolerance, gePoint2& snapped);

    int GetMode() const { return m_mode; }
    const gePoint2& GetStartPoint() const { return m_start; }
    const gePoint2& GetEndPoint() const { return m_end; }
    const gePoint2& GetCursorPoint() const { return m_cursor; }
    const zdSpan* GetSpan() const { return m_span.get(); }
    const gePoint2& GetSpanCentre() const { return m_spanCentre; }
    bool HasContourInfo() const { return m_contourValid; }
    bool IsContourOpen() const { return m_contourOpen; }
    double GetContourArea() const { return m_contourArea; }
    double GetContourLength() const { return m_contourLength; }
    int GetContourSpanCount() const { return m_contourSpans; }

private:
    // The node under the point, else a snap point of the drawing tools' pipeline, else the
    // point of a vector's line under it (kept level with or upright above the start when the
    // end is); false when nothing snaps, snapping is off or Shift is held.
    bool SnapMeasurePoint(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped);
    // The nearest point of a span under the point; along a straight span, the one keeping the
    // coordinate that the snap `code` fixed.  False when no span is under the point.
    bool PointOnLine(const gePoint2& point, double tolerance, int code, gePoint2& onLine);
    void ClickPoint(gxViewCanvas& view, const gePoint2& point);
    void PickSpan(gxViewCanvas& view, const gePoint2& point);
    void SetContourInfo(const zdContour* contour);
    void DrawLineFeedback(gxViewCanvas& view);
    void DrawSpanFeedback(gxViewCanvas& view);
    void EraseFeedback(gxViewCanvas& view);
    void NotifyMonitors();
    void LeaveTool(gxViewCanvas& view);

    gePoint2 m_start;
    gePoint2 m_end;
    gePoint2 m_cursor;
    std::unique_ptr<zdSpan> m_span;
    bool m_contourValid = false;
    bool m_contourOpen = false;
    double m_contourArea = 0.0;
    double m_contourLength = 0.0;
    int m_contourSpans = 0;
    gePoint2 m_spanCentre;
    bool m_feedbackShown = false;
    int m_mode = kWaitingForStart;
};
