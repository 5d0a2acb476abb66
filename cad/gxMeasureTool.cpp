/*
 * Measures either the line between two clicked points or one picked contour span, with its
 * contour's area and length. In point mode clicks alternate between setting the start and the end,
 * and mouse moves drag the end along in between; in span mode a click picks the span under the
 * cursor. The picture on screen is removed by drawing it again, so the mode, points and span it
 * was drawn from must stay unchanged until EraseFeedback has run. Registered monitors are handed
 * the tool after clicks and after point-mode moves.
 */
#include "cad/gxMeasureTool.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxSnapManager.h"
#include "cad/gxViewCanvas.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "util/utUiHooks.h"

#include <cmath>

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
// A span whose run across the fixed direction is below this fraction of its length runs along it.
constexpr double kMeasureSlideLimit = 1e-6;

} // namespace

// ---- gxMeasureToolMonitor -----------------------------------------------------------------------

gxMeasureToolMonitor::gxMeasureToolMonitor() : m_next(g_measureMonitors) {
    g_measureMonitors = this;
}

gxMeasureToolMonitor::~gxMeasureToolMonitor() {
    // Walks the links rather than the monitors, so taking out the first one needs no special case:
    // link then points at g_measureMonitors itself.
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
    : gxSelectTool(document, QStringLiteral("gxMeasureTool"), MeasureOptions()) {
    SetSnappingEnabled(true);
}

gxMeasureTool::~gxMeasureTool() = default;

void gxMeasureTool::NotifyMonitors() {
    for (gxMeasureToolMonitor* monitor = g_measureMonitors; monitor;) {
        // Read before the call, because the monitor may destroy itself in it; the next one must
        // not be destroyed there.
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

bool gxMeasureTool::Activate(gxViewCanvas* view) {
    if (!view)
        return false;
    gxCadTool::Activate(view);
    // Reset keeps span mode, so the mode is set first; otherwise the tool would start by picking
    // spans if it was left that way.
    m_mode = kWaitingForStart;
    Reset();
    return true;
}

void gxMeasureTool::Deactivate(gxViewCanvas* view) {
    if (view)
        EraseFeedback(*view);
    Reset();
    gxSelectTool::Deactivate(view);
}

void gxMeasureTool::EraseFeedback(gxViewCanvas& view) {
    if (!m_feedbackShown)
        return;
    if (m_mode == kSpans)
        DrawSpanFeedback(view);
    else
        DrawLineFeedback(view);
    // The drawing calls above set the flag to true, so it is cleared after them.
    m_feedbackShown = false;
}

void gxMeasureTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    if (beforeObjects || !m_feedbackShown)
        return;
    if (m_mode == kSpans)
        DrawSpanFeedback(view);
    else
        DrawLineFeedback(view);
}

void gxMeasureTool::DrawLineFeedback(gxViewCanvas& view) {
    // After the first click the end is still unset, so nothing is drawn and the flag stays false
    // until the mouse moves.
    if (m_start.IsInvalid() || m_end.IsInvalid())
        return;
    gxCadViewMemDraw draw(view);
    view.SetPen(kGxMeasureLineColour, true, false);
    const QPointF line[2] = {view.WorldToScreen(m_start), view.WorldToScreen(m_end)};
    view.DrawPixelPolyline(line, 2, true);
    view.SetPen(kGxBlack, false, false);
    m_feedbackShown = true;
}

void gxMeasureTool::DrawSpanFeedback(gxViewCanvas& view) {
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
        // The cross is left out when its centre is outside 0 to 3999 pixels on either axis; the
        // span itself has been drawn already.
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
    // A picture under the point answers with the point itself: no node.
    if (!layers->HitTest(query) || !query.hit || query.hit->Kind() != zHitKind::Node)
        return false;
    snapped = query.hit->HitPoint();
    return !snapped.IsInvalid();
}

// Tries the sources by rank: object nodes, the snap manager's point codes, the outline, and last
// its other snaps. On false the callers use the raw point.
bool gxMeasureTool::SnapMeasurePoint(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped) {
    if (!IsSnappingEnabled() || utIsKeyDown(gxKey::Shift)) // Shift suppresses all snapping
        return false;
    const double tolerance = view.GetDrawingTolerance();
    if (SnapToObject(point, tolerance, snapped))
        return true;
    // The drawing tools' snap points (guides, grid, the vectors' end, mid and centre points) and
    // the end kept level with or upright above the start; a length is measured, never rounded.
    const gePoint2 reference = m_mode == kWaitingForEnd ? m_start : gePoint2();
    gePoint2 q = point;
    const int code = gxSnapManager::Instance().Snap(GetDocument(), point, q, tolerance, nullptr, reference);
    // Relies on the order of the snap codes: those in this range are taken as they are, without a
    // look at the outline.
    if (code >= kGxSnapIntersection && code <= kGxSnapObjectCentre) {
        snapped = q;
        return true;
    }
    // Tried even with kGxSnapNone, so a bare outline still catches the cursor. The search starts
    // from q, not from point, to keep a correction the snap manager made.
    if (PointOnLine(q, tolerance, code, snapped))
        return true;
    if (code == kGxSnapNone)
        return false;
    snapped = q;
    return true;
}

bool gxMeasureTool::PointOnLine(const gePoint2& point, double tolerance, int code, gePoint2& onLine) {
    gxCadLayerManager* layers = GetLayerManager();
    gxHitTestRequest query(point, tolerance, kGxHitSpans);
    if (!layers || !layers->HitTest(query) || !query.hit || query.hit->Kind() != zHitKind::Span)
        return false;
    onLine = query.hit->HitPoint();
    // Kept level or upright, the point slides along a straight span to the fixed coordinate.
    const bool levelFixed = code == kGxSnapHorizontalConstraint || code == kGxSnapHorizontalGuide;
    const bool uprightFixed = code == kGxSnapVerticalConstraint || code == kGxSnapVerticalGuide;
    const auto* hit = dynamic_cast<const gxCadContourHitInfo*>(query.hit.get());
    const zdContour* contour = hit && hit->ContourObject() ? hit->ContourObject()->GetContour() : nullptr;
    const zdSpan* span = contour && hit->Span() ? contour->GetAt(hit->Span()) : nullptr;
    // Arcs, objects other than contours and snaps that fix no coordinate keep the hit point set
    // above.
    if (!span || !span->IsStraight() || !(levelFixed || uprightFixed))
        return true;
    const gePoint2 a = span->StartPoint2D();
    const geVector2 d = span->EndPoint2D() - a;
    // With the level fixed, y is given and x is wanted, so the span must change in y to have one
    // crossing; a span 100 long needs a y run of at least 0.0001.
    const double along = levelFixed ? d.y : d.x;
    if (std::abs(along) < kMeasureSlideLimit * d.Length())
        return true; // (nearly) along the fixed direction: no single crossing
    // For a span from (0, 0) to (10, 5) and a level of y = 2, t is 0.4 and the crossing is (4, 2).
    const double t = levelFixed ? (point.y - a.y) / d.y : (point.x - a.x) / d.x;
    const gePoint2 crossing = a + d * t;
    // Outside 0 to 1 the crossing lies beyond the span's ends, and one too far from the point
    // would make it jump; both leave the hit point. A span of zero length also ends here, as its t
    // is infinite or not a number.
    if (t >= 0.0 && t <= 1.0 && (crossing - point).LengthSq() < tolerance * tolerance)
        onLine = crossing;
    return true;
}

void gxMeasureTool::ClickPoint(gxViewCanvas& view, const gePoint2& p) {
    m_cursor = p;
    gePoint2 snapped;
    // Done before the mode changes, because SnapMeasurePoint uses the start as reference only in
    // kWaitingForEnd.
    const bool snaps = SnapMeasurePoint(view, p, snapped);
    if (m_mode == kWaitingForEnd) {
        EraseFeedback(view);
        m_end = snaps ? snapped : p;
        DrawLineFeedback(view);
        // The finished line stays on screen; the next click erases it through the other branch and
        // starts anew.
        m_mode = kWaitingForStart;
    } else {
        EraseFeedback(view);
        m_start = snaps ? snapped : p;
        m_end = gePoint2();
        m_mode = kWaitingForEnd;
    }
    NotifyMonitors();
}

// Without a contour only the flags are reset; area, length and span count keep their old values
// and mean something only while m_contourValid is true.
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

void gxMeasureTool::PickSpan(gxViewCanvas& view, const gePoint2& p) {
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
        // The tool keeps its own copy, so later redraws and erases do not depend on the contour
        // still being there or unchanged.
        m_span = contour->GetAt(hit->Span())->Clone();
        if (m_span && m_span->IsArcType()) {
            gePoint3 centre;
            static_cast<const zdArcSpan&>(*m_span).RadiusAndCentre(&centre);
            m_spanCentre = centre.XY();
        }
        DrawSpanFeedback(view);
    }
    // Also sent when nothing was hit, so monitors learn that the old span is gone.
    NotifyMonitors();
}

void gxMeasureTool::SetPointMode(bool pointMode, gxViewCanvas& view) {
    // Both waiting modes count as point mode, so asking for it again with a start already set does
    // not lose that start.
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

void gxMeasureTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                  const gePoint2& point) {
    (void)flags, (void)pixel;
    // Captured so that the release reaches OnLButtonUp even if the cursor leaves the view; that
    // call must undo it.
    CaptureMouse(view);
    if (m_mode == kSpans)
        PickSpan(view, point);
    else
        ClickPoint(view, point);
}

void gxMeasureTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                const gePoint2& point) {
    (void)view, (void)flags, (void)pixel, (void)point;
    ReleaseMouse();
}

void gxMeasureTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                const gePoint2& point) {
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    m_cursor = point;
    if (m_mode == kSpans)
        return;
    gePoint2 snapped;
    const bool snaps = SnapMeasurePoint(view, point, snapped);
    if (m_mode == kWaitingForEnd) {
        EraseFeedback(view);
        m_end = snaps ? snapped : point;
        DrawLineFeedback(view);
    }
    // Sent even before a start is set; span mode has returned above without it.
    NotifyMonitors();
}

void gxMeasureTool::LeaveTool(gxViewCanvas& view) {
    CloseOpenForm();
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(QStringLiteral("gxSelectTool"), &view);
}

void gxMeasureTool::OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                  const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    LeaveTool(view);
}

void gxMeasureTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags,
                              const QPoint& pixel, const gePoint2& point) {
    (void)repeatCount, (void)flags, (void)pixel, (void)point;
    // Other keys are dropped and not passed on to gxSelectTool.
    if (key == gxKey::Escape)
        LeaveTool(view);
}
