#include "cad/gxMeasureTool.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadContourHitInfo.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxCadView.h"
#include "cad/gxHitTestRequest.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"

namespace {

gxMeasureToolMonitor* g_measureMonitors = nullptr;

gxSelectToolOptions MeasureOptions() {
    gxSelectToolOptions options;
    options.singlePick = true;
    options.transformHandles = false;
    return options;
}

constexpr int kMeasureCrossArm = 3;
constexpr int kMeasureCrossLimit = 3999;

} // namespace

// ---- gxMeasureToolMonitor -----------------------------------------------------------------------

gxMeasureToolMonitor::gxMeasureToolMonitor() : m_next(g_measureMonitors) {
    g_measureMonitors = this;
}

gxMeasureToolMonitor::~gxMeasureToolMonitor() {
    for (gxMeasureToolMonitor** link = &g_measureMonitors; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

void gxMeasureToolMonitor::OnMeasureChanged(gxMeasureTool* tool) {
    (void)tool;
}

// ---- gxMeasureTool ------------------------------------------------------------------------------

gxMeasureTool::gxMeasureTool(gxCadDocument* document)
    : gxSelectTool(document, QStringLiteral("gxMeasureTool"), MeasureOptions()) {}

gxMeasureTool::~gxMeasureTool() = default;

void gxMeasureTool::NotifyMonitors() {
    for (gxMeasureToolMonitor* monitor = g_measureMonitors; monitor;) {
        gxMeasureToolMonitor* next = monitor->m_next;
        monitor->OnMeasureChanged(this);
        monitor = next;
    }
}

void gxMeasureTool::Reset() {
    m_start = gePoint2();
    m_end = gePoint2();
    m_feedbackShown = false;
    ClearSpan();
    if (m_mode != kSpans)
        m_mode = kWaitingForStart;
}

void gxMeasureTool::ClearSpan() {
    m_span.reset();
    m_contourValid = false;
    m_spanCentre = gePoint2();
}

bool gxMeasureTool::Activate(gxCadView* view) {
    if (!view)
        return false;
    gxCadTool::Activate(view);
    m_mode = kWaitingForStart;
    Reset();
    return true;
}

void gxMeasureTool::Deactivate(gxCadView* view) {
    if (view)
        EraseFeedback(*view);
    Reset();
    gxSelectTool::Deactivate(view);
}

void gxMeasureTool::EraseFeedback(gxCadView& view) {
    if (!m_feedbackShown)
        return;
    if (m_mode == kSpans)
        DrawSpanFeedback(view);
    else
        DrawLineFeedback(view);
    m_feedbackShown = false;
}

void gxMeasureTool::Draw(gxCadView& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    if (beforeObjects || !m_feedbackShown)
        return;
    if (m_mode == kSpans)
        DrawSpanFeedback(view);
    else
        DrawLineFeedback(view);
}

void gxMeasureTool::DrawLineFeedback(gxCadView& view) {
    if (m_start.IsInvalid() || m_end.IsInvalid())
        return;
    gxCadViewMemDraw draw(view);
    view.SetPen(kGxMeasureLineColour, true, false);
    const QPointF line[2] = {view.WorldToScreen(m_start), view.WorldToScreen(m_end)};
    view.DrawPixelPolyline(line, 2, true);
    view.SetPen(kGxBlack, false, false);
    m_feedbackShown = true;
}

void gxMeasureTool::DrawSpanFeedback(gxCadView& view) {
    if (!m_span)
        return;
    gxCadViewMemDraw draw(view);
    std::vector<gePoint2>& points = view.PointBuffer();
    points.clear();
    const int count = m_span->GetPolygonPoints2D(points, view.GetDrawingTolerance() / 3.0, true);
    view.SetPen(kGxMeasureSpanColour, false, false);
    view.DrawPointArray(count, true);
    if (!m_spanCentre.IsInvalid()) {
        const QPoint c = view.WorldToPixel(m_spanCentre);
        if (c.x() >= 0 && c.x() <= kMeasureCrossLimit && c.y() >= 0 && c.y() <= kMeasureCrossLimit) {
            view.SetPen(kGxMeasureLineColour, false, false);
            const QPointF across[2] = {QPointF(c.x() - kMeasureCrossArm, c.y()),
                                       QPointF(c.x() + kMeasureCrossArm + 1, c.y())};
            const QPointF down[2] = {QPointF(c.x(), c.y() - kMeasureCrossArm),
                                     QPointF(c.x(), c.y() + kMeasureCrossArm + 1)};
            view.DrawPixelPolyline(across, 2, true);
            view.DrawPixelPolyline(down, 2, true);
        }
    }
    view.SetPen(kGxBlack, false, false);
    m_feedbackShown = true;
}

bool gxMeasureTool::SnapToObject(const gePoint2& point, double tolerance, gePoint2& snapped) {
    snapped = gePoint2();
    gxCadLayerManager* layers = GetLayerManager();
    if (!layers)
        return false;
    gxHitTestRequest query(point, tolerance, kGxHitNodes);
    if (!layers->HitTest(query) || !query.hit)
        return false;
    snapped = query.hit->HitPoint();
    return !snapped.IsInvalid();
}

void gxMeasureTool::ClickPoint(gxCadView& view, const gePoint2& p) {
    m_cursor = p;
    gePoint2 snapped;
    const bool snaps = m_snapToObjects && SnapToObject(p, view.GetDrawingTolerance(), snapped);
    if (m_mode == kWaitingForEnd) {
        EraseFeedback(view);
        m_end = snaps ? snapped : p;
        DrawLineFeedback(view);
        m_mode = kWaitingForStart;
    } else {
        EraseFeedback(view);
        m_start = snaps ? snapped : p;
        m_end = gePoint2();
        m_mode = kWaitingForEnd;
    }
    NotifyMonitors();
}

void gxMeasureTool::SetContourInfo(const zdContour* contour) {
    m_contourValid = false;
    m_contourOpen = false;
    if (!contour)
        return;
    m_contourValid = true;
    m_contourOpen = !contour->IsClosed();
    m_contourArea = contour->Area();
    m_contourLength = contour->Length();
    m_contourSpans = contour->Count();
}

void gxMeasureTool::PickSpan(gxCadView& view, const gePoint2& p) {
    EraseFeedback(view);
    ClearSpan();
    gxCadLayerManager* layers = GetLayerManager();
    gxHitTestRequest query(p, view.GetDrawingTolerance(), kGxHitSpans);
    const gxCadContourHitInfo* hit = nullptr;
    if (layers && layers->HitTest(query))
        hit = dynamic_cast<const gxCadContourHitInfo*>(query.hit.get());
    const zdContour* contour = hit && hit->ContourObject() ? hit->ContourObject()->GetContour() : nullptr;
    if (contour && hit->Span()) {
        SetContourInfo(contour);
        m_span = contour->GetAt(hit->Span())->Clone();
        if (m_span && m_span->IsArcType()) {
            gePoint3 centre;
            static_cast<const zdArcSpan&>(*m_span).RadiusAndCentre(&centre);
            m_spanCentre = centre.XY();
        }
        DrawSpanFeedback(view);
    }
    NotifyMonitors();
}

void gxMeasureTool::SetPointMode(bool pointMode, gxCadView& view) {
    if (pointMode == (m_mode != kSpans))
        return;
    EraseFeedback(view);
    if (pointMode) {
        ClearSpan();
        m_mode = kWaitingForStart;
    } else {
        m_start = gePoint2();
        m_end = gePoint2();
        m_mode = kSpans;
    }
}

void gxMeasureTool::OnLButtonDown(gxCadView& view, unsigned flags, const QPoint& pixel,
                                  const gePoint2& point) {
    (void)flags, (void)pixel;
    CaptureMouse(view);
    if (m_mode == kSpans)
        PickSpan(view, point);
    else
        ClickPoint(view, point);
}

void gxMeasureTool::OnLButtonUp(gxCadView& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)view, (void)flags, (void)pixel, (void)point;
    ReleaseMouse();
}

void gxMeasureTool::OnMouseMove(gxCadView& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    m_cursor = point;
    if (m_mode == kSpans)
        return;
    gePoint2 snapped;
    const bool snaps = m_snapToObjects && SnapToObject(point, view.GetDrawingTolerance(), snapped);
    if (m_mode == kWaitingForEnd) {
        EraseFeedback(view);
        m_end = snaps ? snapped : point;
        DrawLineFeedback(view);
    }
    NotifyMonitors();
}

void gxMeasureTool::LeaveTool(gxCadView& view) {
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(QStringLiteral("gxSelectTool"), &view);
}

void gxMeasureTool::OnRButtonDown(gxCadView& view, unsigned flags, const QPoint& pixel,
                                  const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    LeaveTool(view);
}

void gxMeasureTool::OnKeyDown(gxCadView& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                              const gePoint2& point) {
    (void)repeatCount, (void)flags, (void)pixel, (void)point;
    if (key == gxKey::Escape)
        LeaveTool(view);
}
