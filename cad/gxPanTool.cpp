/*
 * Pans the view while the left button is held, working from a world point remembered as the
 * anchor. Pressing the button captures the mouse and sets the anchor, each move pans from it to
 * the cursor, and releasing the button ends the drag. A right click or Escape clears the drag and
 * asks the document's tool manager for the select tool.
 */
#include "cad/gxPanTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxCadViewHost.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxViewCanvas.h"

gxPanTool::gxPanTool(gxCadDocument* document) : gxCadTool(QStringLiteral("gxPanTool"), document) {}

bool gxPanTool::Activate(gxViewCanvas* view) {
    gxCadTool::Activate(view);
    m_dragging = false;
    m_anchor = gePoint2();
    return true;
}

void gxPanTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                              const gePoint2& point) {
    (void)flags, (void)pixel;
    // No drag starts while something else holds the mouse.
    if (gxCadViewHost* host = view.GetHost(); host && host->IsMouseCapturedElsewhere())
        return;
    CaptureMouse(view);
    m_dragging = true;
    m_anchor = point;
}

void gxPanTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    // A move pans only during a drag begun here, with the capture still held and the left button
    // reported down.
    if (!GetDocument() || !HasMouseCapture() || (flags & MK_LBUTTON) == 0 || !m_dragging)
        return;
    view.Pan(m_anchor, point);
    // `point` was worked out before the pan moved the view, so the anchor for the next move is
    // converted again from the pixel. Keeping `point` would measure the next step from an outdated
    // position.
    m_anchor = view.ScreenToWorld(pixel.x(), pixel.y());
}

void gxPanTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)view, (void)flags, (void)pixel, (void)point;
    if (!HasMouseCapture())
        return;
    ReleaseMouse();
    m_dragging = false;
    m_anchor = gePoint2();
}

void gxPanTool::BackToSelectTool(gxViewCanvas& view) {
    m_dragging = false;
    m_anchor = gePoint2();
    // Without a document or tool manager the drag is still cleared, but no tool change is
    // requested.
    if (gxCadToolManager* tools = GetDocument() ? GetDocument()->GetToolManager() : nullptr)
        tools->SetActiveTool(QStringLiteral("gxSelectTool"), &view);
}

void gxPanTool::OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)flags, (void)pixel, (void)point;
    // The capture is given up before the switch, as the left button may still be down in mid-drag.
    ReleaseMouse();
    BackToSelectTool(view);
}

void gxPanTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                          const gePoint2& point) {
    (void)repeatCount, (void)flags, (void)pixel, (void)point;
    if (key == gxKey::Escape)
        BackToSelectTool(view);
}
