/*
 * Maps command ids and mouse, wheel and key events to changes of the view or to calls on the
 * active tool. Panning and drag zoom, kept in m_panning and m_dragZooming, take mouse moves before
 * the tool sees them. The right button with Shift or Ctrl, or the middle button, starts such a
 * mode; moves continue it from a stored anchor, and releasing that button ends it and gives back
 * the mouse. Tool input goes through InputTool, which yields no tool while the application is
 * working, so the view can still be moved then.
 */
#include "cad/gxCadView.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadTool.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectTool.h"
#include "cad/gxSelectionList.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

#include <QStringList>
#include <cstdlib>

// The drawing view's commands and input: the select and node tools, zooms by command, and the
// mouse, wheel and keys handed to the active tool (or taken for panning and drag zoom).

namespace {
// A drag zoom steps once the cursor moved more than this many pixels vertically.
constexpr int kDragZoomThresholdPixels = 5;
} // namespace

// ---- Commands -----------------------------------------------------------------------------------

namespace {
// Both names are spelled out again in BeginGuideDrag, so a renamed tool has to be changed there
// too.
const QString kSelectToolName = QStringLiteral("gxSelectTool");
const QString kNodeEditToolName = QStringLiteral("gxHandleEditTool");
} // namespace

// Has to list the same ids as the switch in RunCommand, or an id is claimed but not run, or run
// without being claimed.
bool gxCadView::HandlesCommand(int id) {
    switch (id) {
    case kGxCmdZoomToDrawing:
    case kGxCmdZoomWorkpiece:
    case kGxCmdZoomMachineBed:
    case kGxCmdSelectTool:
    case kGxCmdNodeEditTool:
    case kGxCmdToggleNodeEditing:
        return true;
    default:
        return false;
    }
}

// True means that the id is known here, even when the action found no document or machine bed and
// changed nothing.
bool gxCadView::RunCommand(int id) {
    switch (id) {
    case kGxCmdZoomToDrawing:
        ZoomToDrawing(!utIsKeyDown(gxKey::Shift), kGxZoomCommandMargin);
        return true;
    case kGxCmdZoomWorkpiece:
        OnZoomToFit();
        return true;
    case kGxCmdZoomMachineBed:
        OnZoomToMachineBed();
        return true;
    case kGxCmdSelectTool:
        OnSelectTool();
        return true;
    case kGxCmdNodeEditTool:
        OnNodeEditTool();
        return true;
    case kGxCmdToggleNodeEditing:
        OnToggleNodeEditing();
        return true;
    default:
        return false;
    }
}

// When the select tool is already active, the command clears the selection instead of setting the
// tool again.
void gxCadView::OnSelectTool() {
    gxCadToolManager* tools = m_document ? m_document->GetToolManager() : nullptr;
    if (!tools)
        return;
    gxCadTool* active = tools->GetActiveTool();
    if (active && active->IsNamed(kSelectToolName)) {
        if (gxSelectionList* selection = m_document->GetSelectionList())
            selection->Clear();
        m_document->RedrawDrawingView(true);
        return;
    }
    tools->SetActiveTool(kSelectToolName, this);
}

void gxCadView::OnNodeEditTool() {
    if (gxCadToolManager* tools = m_document ? m_document->GetToolManager() : nullptr)
        tools->SetActiveTool(kNodeEditToolName, this);
}

// Having no active tool counts as not node editing, so it leads to the node tool as well.
void gxCadView::OnToggleNodeEditing() {
    gxCadToolManager* tools = m_document ? m_document->GetToolManager() : nullptr;
    if (!tools)
        return;
    const gxCadTool* active = tools->GetActiveTool();
    if (!active || !active->IsNamed(kNodeEditToolName))
        tools->SetActiveTool(kNodeEditToolName, this);
    else
        tools->SetActiveTool(kSelectToolName, this);
}

void gxCadView::OnZoomToFit() {
    ZoomToFit(!utIsKeyDown(gxKey::Shift), kGxZoomCommandMargin);
}

void gxCadView::OnZoomToMachineBed() {
    gxMachineBed machine;
    if (m_document && m_document->GetMachineBed(machine))
        ZoomToBox(machine.bed, kGxZoomCommandMargin);
}

// ---- Input --------------------------------------------------------------------------------------

gxCadTool* gxCadView::ActiveTool() const {
    return m_document ? m_document->GetActiveTool() : nullptr;
}

gxCadTool* gxCadView::InputTool() const {
    return IsAppWorking() ? nullptr : ActiveTool();
}

void gxCadView::OnLButtonDown(unsigned flags, int x, int y) {
    if (m_panning || m_dragZooming)
        return;
    if (gxCadTool* tool = InputTool())
        tool->OnLButtonDown(*this, flags, QPoint(x, y), ScreenToWorld(x, y));
}

void gxCadView::OnLButtonUp(unsigned flags, int x, int y) {
    if (m_panning || m_dragZooming)
        return;
    if (gxCadTool* tool = InputTool())
        tool->OnLButtonUp(*this, flags, QPoint(x, y), ScreenToWorld(x, y));
}

void gxCadView::OnLButtonDblClk(unsigned flags, int x, int y) {
    if (m_panning)
        return;
    if (gxCadTool* tool = InputTool())
        tool->OnLButtonDblClk(*this, flags, QPoint(x, y), ScreenToWorld(x, y));
}

void gxCadView::OnRButtonDown(unsigned flags, int x, int y) {
    if (m_panning || !m_document)
        return;
    // With both keys held the drag zoom wins. Either mode returns before the tool is asked, so the
    // tool doesn't see this press.
    if (flags & MK_SHIFT) { // tested before Ctrl
        CaptureMouse();
        m_dragZooming = true;
        m_lastDragZoomPixel = QPoint(x, y);
        return;
    }
    if (flags & MK_CONTROL) {
        CaptureMouse();
        m_panning = true;
        m_rightButtonPanning = true;
        m_panAnchor = ScreenToWorld(x, y);
        return;
    }
    if (gxCadTool* tool = InputTool())
        tool->OnRButtonDown(*this, flags, QPoint(x, y), ScreenToWorld(x, y));
}

void gxCadView::OnRButtonUp(unsigned flags, int x, int y) {
    if (m_panning) {
        if (!m_rightButtonPanning)
            return; // the middle button's pan
        ReleaseMouse();
        m_panning = false;
        m_rightButtonPanning = false;
        m_panAnchor.SetInvalid();
        return;
    }
    if (m_dragZooming) {
        m_dragZooming = false;
        ReleaseMouse();
        return;
    }
    if (gxCadTool* tool = InputTool())
        tool->OnRButtonUp(*this, flags, QPoint(x, y), ScreenToWorld(x, y));
}

void gxCadView::OnMButtonDown(unsigned flags, int x, int y) {
    (void)flags;
    // A pan does not start while the mouse is captured, here or in another window, so it can't
    // break into a drag in progress.
    if (!m_document || m_mouseCaptured || (m_host && m_host->IsMouseCapturedElsewhere()))
        return;
    CaptureMouse();
    m_panning = true;
    // Decides which release ends the pan: the middle button's when false, the right button's when
    // true.
    m_rightButtonPanning = false;
    m_panAnchor = ScreenToWorld(x, y);
}

void gxCadView::OnMButtonUp(unsigned flags, int x, int y) {
    (void)flags, (void)x, (void)y;
    if (!m_panning || m_rightButtonPanning || !m_document)
        return;
    ReleaseMouse();
    m_panning = false;
    m_panAnchor.SetInvalid();
}

void gxCadView::DragZoom(int x, int y) {
    // Measured from the last zoom step, not the last move, so slow moves add up. After a press at
    // y = 200 nothing happens at 205; at 206 the view zooms out one step, and the next step is
    // counted from 206.
    const int dy = y - m_lastDragZoomPixel.y();
    if (std::abs(dy) <= kDragZoomThresholdPixels)
        return;
    ZoomAboutPoint(x, y, dy <= 0 ? 1 : -1); // moving up zooms in
    m_lastDragZoomPixel = QPoint(x, y);
}

void gxCadView::OnMouseMove(unsigned flags, int x, int y) {
    // Uses ActiveTool and not InputTool, so a pan or drag zoom goes on while the application is
    // working; only the tool's own move below is held back.
    gxCadTool* tool = ActiveTool();
    if (!tool)
        return;
    if (m_panning) {
        Pan(m_panAnchor, ScreenToWorld(x, y));
        // Pan can change the mapping, so the same pixel is converted again; the point passed above
        // belongs to the mapping before it.
        m_panAnchor = ScreenToWorld(x, y);
        return;
    }
    if (m_dragZooming) {
        DragZoom(x, y);
        return;
    }
    if (InputTool())
        tool->OnMouseMove(*this, flags, QPoint(x, y), ScreenToWorld(x, y));
}

bool gxCadView::OnMouseWheel(unsigned flags, int delta, int x, int y) {
    // With a button down the wheel is swallowed, so the mapping doesn't shift under a drag.
    if (!m_document || (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        return true;
    // The wheel zooms about the cursor; with Shift it scrolls sideways, with Ctrl up and down
    // (a turn away from the user scrolls left or up), a line a notch as the scroll bars do.
    const int line = delta > 0 ? kGxScrollLineUp : kGxScrollLineDown;
    // Only the sign of delta counts: 120 and 240 both give one step.
    if (flags & MK_SHIFT)
        OnHScroll(line, 0);
    else if (flags & MK_CONTROL)
        OnVScroll(line, 0);
    else
        ZoomAboutPoint(x, y, delta > 0 ? 1 : -1);
    return true;
}

void gxCadView::OnKeyDown(int key, int repeatCount, unsigned flags) {
    gxCadTool* tool = InputTool();
    if (!tool)
        return;
    const QPoint pixel = m_host ? m_host->CursorClientPosition() : QPoint(-1, -1);
    gePoint2 point;
    // Outside the client area, or without a host, the tool still gets the key, but with a default
    // point instead of a converted one.
    if (ClientRect().contains(pixel))
        point = ScreenToWorld(pixel.x(), pixel.y());
    tool->OnKeyDown(*this, key, repeatCount, flags, pixel, point);
}

bool gxCadView::BeginGuideDrag(bool vertical, const QPoint& clientPixel) {
    gxCadTool* tool = InputTool();
    // The name limits guide dragging to these two tools; the cast below gives the type whose
    // BeginGuideDrag takes it.
    if (!tool ||
        !(tool->IsNamed(QStringLiteral("gxSelectTool")) || tool->IsNamed(QStringLiteral("gxHandleEditTool"))))
        return false;
    auto* select = dynamic_cast<gxSelectTool*>(tool);
    if (!select)
        return false;
    select->BeginGuideDrag(*this, clientPixel, ScreenToWorld(clientPixel.x(), clientPixel.y()), vertical);
    return true;
}

void gxCadView::OnRulerCornerClicked() {
    gxGuideLineManager* guides = m_document ? m_document->GetGuideLineManager() : nullptr;
    if (!guides || guides->GetCount() == 0)
        return;
    guides->SetGuidesOn(!guides->AreGuidesOn());
    InvalidateView(true);
}
