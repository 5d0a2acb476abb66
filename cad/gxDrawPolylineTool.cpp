/*
 * Draws a vector interactively, holding the unfinished contour in m_polyline until Finish gives it
 * to the active layer or drops it. Presses and releases go through SnapWithClose to AddPoint,
 * which grows the contour with Append; mouse moves shift m_rubberEnd, the far end of the rubber
 * line. The picture is toggled: ToggleDrawing paints the same figure a second time to remove it,
 * and m_rubberShown holds the current state. The usual order is therefore to toggle a shown
 * picture off, change the data, then toggle it on again.
 */
#include "cad/gxDrawPolylineTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxShapeFormLinks.h"
#include "cad/gxSnapManager.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/utNumberText.h"

#include <QObject>

#include <cmath>
#include <numbers>

namespace {

const QString kPolylineSelectToolName = QStringLiteral("gxSelectTool");

// Null when no form is open or the open one is of another kind; callers then use the select tool
// or skip the form.
gxPolylineFormLink* OpenPolylineForm() {
    return dynamic_cast<gxPolylineFormLink*>(gxCadTool::GetOpenForm());
}

} // namespace

gxDrawPolylineTool::gxDrawPolylineTool(const QString& name, gxCadDocument* document, bool smooth)
    : gxCadTool(name, document), m_smooth(smooth) {
    SetSnappingEnabled(true);
    SetCursorResource(smooth ? kGxSmoothPolylineCursor : kGxPolylineCursor);
}

// Defaulted here because the header only forward-declares gxCadPolyline, and unique_ptr needs the
// complete type to delete it.
gxDrawPolylineTool::~gxDrawPolylineTool() = default;

// Folds about the Y axis, then drops the sign: 135 gives 45, -135 gives 45, -30 gives 30, and both
// 90 and -90 give 90. The last negative test relies on angles below -90 having been taken already.
double gxDrawPolylineTool::FoldedAngle(double a) {
    if (a > 90.0)
        return 180.0 - a;
    if (a < -90.0)
        return a + 180.0;
    if (a < 0.0)
        return -a;
    return a;
}

// The gate for closing and committing: a lone start point has nothing to close or save.
bool gxDrawPolylineTool::HasSpans() const {
    return m_polyline && !m_polyline->IsEmpty() && !m_polyline->IsPoint();
}

bool gxDrawPolylineTool::SnapsToStart(const gxViewCanvas& view, const gePoint2& point) const {
    if (!HasSpans())
        return false;
    const gePoint2 start = m_polyline->GetStartPoint().XY();
    return (point - start).Length() < view.GetDrawingTolerance();
}

bool gxDrawPolylineTool::SnapWithClose(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped,
                                       int& cursor) {
    // Flag and cursor are reset on each call, so moving off the start point brings the plain
    // drawing cursor back.
    m_closeCursorShown = false;
    SetCursorResource(m_smooth ? kGxSmoothPolylineCursor : kGxPolylineCursor);
    // The closing test comes before ordinary snapping, which could otherwise pull the point to
    // something else near the start.
    if (SnapsToStart(view, point)) {
        snapped = m_polyline->GetStartPoint().XY();
        m_closeCursorShown = true;
        SetCursorResource(m_smooth ? kGxSmoothPolylineCloseCursor : kGxPolylineCloseCursor);
        return true;
    }
    const gePoint2 reference =
        m_polyline && !m_polyline->IsEmpty() ? m_polyline->GetEndPoint().XY() : gePoint2();
    return SnapPoint(view, point, snapped, cursor, reference);
}

// Keeps x and takes y from the start point. With the start at y = 10 and a tolerance of 0.5, (40,
// 10.3) becomes (40, 10), while (40, 10.5) is refused. A single point is enough here; no span is
// needed.
bool gxDrawPolylineTool::SnapAlignHorizontal(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped) {
    if (!m_polyline || m_polyline->IsEmpty())
        return false;
    const gePoint2 start = m_polyline->GetStartPoint().XY();
    if (std::fabs(point.y - start.y) >= view.GetDrawingTolerance())
        return false;
    snapped = gePoint2(point.x, start.y);
    return true;
}

bool gxDrawPolylineTool::SnapAlignVertical(gxViewCanvas& view, const gePoint2& point, gePoint2& snapped) {
    if (!m_polyline || m_polyline->IsEmpty())
        return false;
    const gePoint2 start = m_polyline->GetStartPoint().XY();
    if (std::fabs(point.x - start.x) >= view.GetDrawingTolerance())
        return false;
    snapped = gePoint2(start.x, point.y);
    return true;
}

// The flag flips even when there was nothing to paint, which does no harm as long as the matching
// call paints nothing either. Two calls cancel out only if m_polyline and m_rubberEnd are the same
// in both.
void gxDrawPolylineTool::ToggleDrawing(gxViewCanvas& view) {
    gxCadViewMemDraw draw(view);
    if (m_polyline && !m_polyline->IsEmpty() && !m_rubberEnd.IsInvalid()) {
        const gePoint2 line[2] = {m_polyline->GetEndPoint().XY(), m_rubberEnd};
        view.SetPen(kGxRubberLineColour, false, false);
        view.DrawPolyline(line, 2, true);
    }
    if (HasSpans()) {
        view.SetPen(kGxRubberLineColour, false, false);
        // Curves are flattened to a fraction of the drawing tolerance; the points land in the
        // view's own buffer, and count says how many of them to draw.
        const int count =
            m_polyline->GetPolyline(view.PointBuffer(), view.GetDrawingTolerance() * kGxFineFlattenFraction);
        view.DrawPointArray(count, true);
    }
    m_rubberShown = !m_rubberShown;
}

// Takes the finished spans off the screen as well, since ToggleDrawing paints both; the points
// themselves stay in m_polyline.
void gxDrawPolylineTool::EraseRubberLine(gxViewCanvas& view) {
    if (m_rubberShown)
        ToggleDrawing(view);
    m_rubberEnd = gePoint2();
    m_rubberShown = false;
}

void gxDrawPolylineTool::Append(const gePoint2& point) {
    if (!m_smooth) {
        m_polyline->AddPoint(point);
        return;
    }
    // A Bezier span needs a point to start from, so the first point is added plainly.
    if (m_polyline->IsEmpty())
        m_polyline->AddPoint(point);
    else
        m_polyline->AddBezierPoint(point);
    // A joint exists only from two spans on. Smoothing works on the contour directly and may
    // reshape earlier spans, so the polyline's bounds are invalidated afterwards.
    if (HasSpans() && m_polyline->GetSpanCount() > 1) {
        m_polyline->GetContour()->SmoothBezierJoins();
        m_polyline->InvalidateBounds();
    }
}

void gxDrawPolylineTool::AddPoint(gxViewCanvas& view, const gePoint2& point) {
    if (point.IsInvalid())
        return;
    // The first point only creates the polyline, with nothing to draw yet. Without a document the
    // units are chosen as for a job in millimetres.
    if (!m_polyline) {
        m_polyline = std::make_unique<gxCadPolyline>(
            utJobContext::InUnits(!GetDocument() || GetDocument()->IsJobInMM()));
        m_polyline->AddPoint(point);
        m_rubberEnd = gePoint2();
        return;
    }
    // Drops a point too close to the current end. This absorbs the release of a plain click: press
    // and release both call AddPoint at the same place, so the second has distance 0.
    if ((point - m_polyline->GetEndPoint().XY()).Length() < view.GetDrawingTolerance())
        return;
    if (m_rubberShown)
        ToggleDrawing(view);
    // The exact start point is appended, not the clicked one, so the ends meet without a gap.
    // Finish leaves m_polyline null, so it must not be used after this.
    if (SnapsToStart(view, point)) {
        Append(m_polyline->GetStartPoint().XY());
        Finish(view, false);
        return;
    }
    Append(point);
    m_rubberEnd = gePoint2();
    ToggleDrawing(view);
}

void gxDrawPolylineTool::UndoLastPoint(gxViewCanvas& view) {
    if (!m_polyline || m_polyline->IsEmpty())
        return;
    if (m_rubberShown)
        ToggleDrawing(view);
    if (m_polyline->IsPoint()) {
        m_polyline.reset();
    } else if (m_polyline->GetSpanCount() == 1) {
        // The start is copied before the reset destroys it; AddPoint then finds no polyline and
        // begins a new one there.
        const gePoint2 start = m_polyline->GetStartPoint().XY();
        m_polyline.reset();
        AddPoint(view, start);
    } else {
        m_polyline->RemoveLastSpan();
        ToggleDrawing(view);
    }
    view.InvalidateView(false);
}

void gxDrawPolylineTool::ActivateSelectTool(gxViewCanvas& view) {
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(kPolylineSelectToolName, &view);
}

// On return m_polyline is null on each path, so the next click starts a new vector. The result is
// always true.
bool gxDrawPolylineTool::Finish(gxViewCanvas& view, bool endCommand) {
    if (m_rubberShown)
        ToggleDrawing(view);
    m_rubberShown = false;
    m_rubberEnd = gePoint2();
    gxCadLayerManager* layers = GetLayerManager();
    gxCadLayer* layer = layers ? layers->GetActiveLayer() : nullptr;
    // A vector is also dropped when there is no active layer to take it.
    if (!HasSpans() || !layer) {
        m_polyline.reset();
        if (endCommand) {
            if (gxPolylineFormLink* form = OpenPolylineForm())
                form->Close();
            else
                ActivateSelectTool(view);
        }
        return true;
    }
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyChanged();
    }
    gxCadPolyline* added = m_polyline.get();
    // Ownership is released only once the layer has accepted the object; on refusal the unique_ptr
    // still holds it and deletes it.
    if (layer->AddObject(added, true)) {
        m_polyline.release();
        view.AddUndoState(std::make_unique<umVectorCreateState>(kGxUndoCreatePolyline, added));
    } else {
        m_polyline.reset();
    }
    if (endCommand) {
        if (gxPolylineFormLink* form = OpenPolylineForm()) {
            view.InvalidateView(true);
            form->Close();
            return true;
        }
        ActivateSelectTool(view);
    }
    view.InvalidateView(true);
    return true;
}

// Drops a vector left half drawn instead of committing it, and clears the flag without toggling.
bool gxDrawPolylineTool::Activate(gxViewCanvas* view) {
    gxCadTool::Activate(view);
    m_rubberShown = false;
    m_polyline.reset();
    m_rubberEnd = gePoint2();
    return true;
}

void gxDrawPolylineTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    if (beforeObjects)
        return;
    // A paint laid the image afresh: the picture is drawn once more, not toggled off.
    m_rubberShown = false;
    ToggleDrawing(view);
}

void gxDrawPolylineTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                       const gePoint2& point) {
    (void)flags;
    if (gxCadViewHost* host = view.GetHost(); host && host->IsMouseCapturedElsewhere())
        return;
    CaptureMouse(view);
    gePoint2 p = point;
    gePoint2 snapped;
    int cursor = 0;
    if (SnapWithClose(view, point, snapped, cursor))
        p = snapped;
    // The press already adds its point, so a vector can grow by clicks or by drags.
    AddPoint(view, p);
    m_lastPixel = pixel;
    m_lastPoint = p;
}

void gxDrawPolylineTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                     const gePoint2& point) {
    (void)flags;
    if (HasMouseCapture())
        ReleaseMouse();
    // Null when the press has just closed and committed the vector; the release must not start
    // another.
    if (m_polyline) {
        // Press and move both leave their snapped point here. A drag from (0, 0) to (50, 0) thus
        // adds its second point on release.
        gePoint2 p = m_lastPoint;
        if (p.IsInvalid()) {
            p = point;
            gePoint2 snapped;
            int cursor = 0;
            if (SnapWithClose(view, point, snapped, cursor))
                p = snapped;
        }
        AddPoint(view, p);
        m_lastPixel = pixel;
    }
    m_lastPoint = gePoint2();
}

void gxDrawPolylineTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                     const gePoint2& point) {
    (void)flags;
    // Ignores a move that reports the same pixel again, which saves a needless redraw.
    if (pixel == m_lastPixel)
        return;
    m_lastPixel = pixel;
    if (!GetDocument())
        return;
    gePoint2 p = point;
    gePoint2 snapped;
    int cursor = 0;
    if (SnapWithClose(view, point, snapped, cursor))
        p = snapped;
    ShowPosition(p);
    EraseCoordinateTip(&view);
    const gxSnapSettings& settings = gxSnapManager::Instance().Settings();
    const bool jobInMM = GetDocument()->IsJobInMM();
    (void)jobInMM;
    if (m_polyline && !m_polyline->IsEmpty()) {
        // The old picture must go before m_rubberEnd changes, or the second painting would not
        // cover the first.
        if (m_rubberShown)
            ToggleDrawing(view);
        const gePoint2 end = m_polyline->GetEndPoint().XY();
        const geVector2 d = p - end;
        const double length = d.Length();
        // From an end at (0, 0), a cursor at (-10, 10) gives 135 degrees, shown as 45 when folding
        // is on. The tip's side uses the unfolded angle, so here it stands on the left.
        const double angle = length > 0.0 ? std::atan2(d.y, d.x) * 180.0 / std::numbers::pi : 0.0;
        m_rubberEnd = p;
        ToggleDrawing(view);
        const double shown = settings.show0And90Angles ? FoldedAngle(angle) : angle;
        m_tipText = QStringLiteral("L:%1\nA:%2").arg(utLengthToText(length), utDoubleToText(shown, 0, 1, 1));
        m_tipLeft = std::fabs(angle) > 90.0;
        if (settings.cursorText) {
            const QPoint at = m_tipLeft ? QPoint(pixel.x() - TipOffsetX(), pixel.y() + TipOffsetY())
                                        : QPoint(pixel.x() + TipOffsetX(), pixel.y() + TipOffsetY());
            DrawTipText(view, m_tipText, at, m_tipLeft ? kGxLabelBelowEnd : kGxLabelBelowStart);
        }
    } else {
        m_tipText = QStringLiteral("X:%1\nY:%2").arg(utLengthToText(p.x), utLengthToText(p.y));
        m_tipLeft = false;
        if (settings.cursorText)
            DrawTipText(view, m_tipText, pixel + QPoint(TipOffsetX(), TipOffsetY()), kGxLabelBelowStart);
    }
    m_lastPoint = p;
    if (gxPolylineFormLink* form = OpenPolylineForm())
        form->OnCursorMoved(p);
}

void gxDrawPolylineTool::OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                     const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    ReleaseMouse();
    // A vector with spans is committed here, not discarded; the lines below then leave the tool
    // whether or not a form was open.
    Finish(view, true);
    m_polyline.reset();
    m_rubberEnd = gePoint2();
    ActivateSelectTool(view);
}

void gxDrawPolylineTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags,
                                   const QPoint& pixel, const gePoint2& point) {
    (void)repeatCount, (void)flags, (void)pixel, (void)point;
    if (key == gxKey::Escape) {
        ReleaseMouse();
        Finish(view, true);
    } else if ((key == kGxKeySpace || key == gxKey::Return) && HasSpans()) {
        Finish(view, false);
    }
}
