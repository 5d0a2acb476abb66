/*
 * Turns mouse input into tab edits on selected contours, which SelectedContourAt finds under the
 * cursor. A press on a tab starts a drag, moves slide that tab along its contour, and the release
 * records the undo state taken at the press. Other presses go to gxSelectTool, and a short release
 * without Shift then adds or removes a tab. The drag members are set together at the press and
 * dropped together by ClearDrag; the tab and contour pointers are not owned.
 */
#include "cad/gxToolpathTabTool.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxSelectionList.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"

#include <cstdlib>

namespace {

// Plain clicks edit tabs, so picking is left to Shift; an empty click must not lose the selection
// that the tabs are placed on.
gxSelectToolOptions TabToolOptions() {
    gxSelectToolOptions options;
    options.singlePick = false;
    options.transformHandles = false;
    options.clearOnEmptyClick = false;
    options.pickNeedsShift = true;
    options.boxSelect = false;
    return options;
}

// The limit holds per axis and includes its end: an offset of (4, 4) is still a click, (5, 0) is
// not.
bool TabClick(const QPoint& a, const QPoint& b) {
    return std::abs(a.x() - b.x()) <= kGxTabClickPixels && std::abs(a.y() - b.y()) <= kGxTabClickPixels;
}

} // namespace

gxToolpathTabTool::gxToolpathTabTool(gxCadDocument* document)
    : gxSelectTool(document, QStringLiteral("gxToolpathTabTool"), TabToolOptions()) {}

gxToolpathTabTool::~gxToolpathTabTool() = default;

// On a finished drag this runs after m_dragUndo has been moved to the view, so the reset then has
// nothing to destroy.
void gxToolpathTabTool::ClearDrag() {
    m_dragTab = nullptr;
    m_dragObject = nullptr;
    m_dragUndo.reset();
    m_tabMoved = false;
}

bool gxToolpathTabTool::Activate(gxViewCanvas* view) {
    gxSelectTool::Activate(view);
    ClearDrag();
    if (view) {
        view->SetShowTabs(true);
        view->InvalidateView(true);
    }
    return true;
}

void gxToolpathTabTool::Deactivate(gxViewCanvas* view) {
    ClearDrag();
    if (view) {
        view->SetShowTabs(false);
        view->InvalidateView(true);
    }
    gxSelectTool::Deactivate(view);
}

gxCadContour* gxToolpathTabTool::SelectedContourAt(gxViewCanvas& view, const gePoint2& point) const {
    gxSelectionList* selection = GetSelection();
    if (!selection || point.IsInvalid())
        return nullptr;
    gxHitTestRequest query(point, view.GetDrawingTolerance(), kGxHitSpans);
    // Selection is tested on the hit's Object(), while the contour returned is its
    // ContourObject(), which for a group is the member that was hit.
    if (!selection->HitTest(query) || !query.hit || !query.hit->Object() ||
        !query.hit->Object()->IsSelected())
        return nullptr;
    const auto* hit = dynamic_cast<const gxCadContourHitInfo*>(query.hit.get());
    return hit ? const_cast<gxCadContour*>(hit->ContourObject()) : nullptr;
}

int gxToolpathTabTool::HitTestHandles(gxViewCanvas& view, const gePoint2& point, double tolerance,
                                      gePoint2* handlePoint) {
    gxCadContour* contour = SelectedContourAt(view, point);
    if (!contour)
        return kGxHandleNone;
    // A tab wins over the outline it sits on. handlePoint is written only when a handle code is
    // returned.
    if (const gxToolpathTab* tab = contour->FindTabNear(point, tolerance)) {
        if (handlePoint)
            *handlePoint = tab->Position(contour->GetContour());
        return kGxHandleCodeTab;
    }
    if (handlePoint)
        *handlePoint = point;
    return kGxHandleCodeTabOutline;
}

void gxToolpathTabTool::DrawDragMarker(gxViewCanvas& view) {
    if (!m_dragTab || !m_dragObject)
        return;
    gxCadViewMemDraw draw(view);
    // XOR drawing at the same position a second time erases the marker, so each UpdatePosition
    // during a drag needs a call before it and one after it.
    m_dragTab->Draw(m_dragObject->GetContour(), view, true, true);
}

void gxToolpathTabTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                      const gePoint2& point) {
    ClearDrag();
    if (!GetDocument())
        return;
    gxCadContour* contour = SelectedContourAt(view, point);
    if (contour) {
        if (gxToolpathTab* tab = contour->FindTabNear(point, view.GetDrawingTolerance())) {
            CaptureMouse(view);
            m_dragTab = tab;
            m_dragObject = contour;
            // The state has to be taken before the first move changes the tab. The early return
            // keeps gxSelectTool from starting a drag of its own.
            m_dragUndo = std::make_unique<umVectorModifyState>(kGxUndoEditTabs, contour);
            m_pressPixel = pixel;
            return;
        }
    }
    gxSelectTool::OnLButtonDown(view, flags, pixel, point);
}

void gxToolpathTabTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                    const gePoint2& point) {
    if (HasMouseCapture() && m_dragTab) {
        // On the first move no marker has been drawn yet, so there is none to erase.
        if (m_tabMoved)
            DrawDragMarker(view);
        m_tabMoved = true;
        m_dragTab->UpdatePosition(m_dragObject->GetContour(), point);
        DrawDragMarker(view);
        return;
    }
    // The mouse capture was lost during the drag, so the drag ends here.
    if (m_dragTab)
        ClearDrag();
    gxSelectTool::OnMouseMove(view, flags, pixel, point);
}

void gxToolpathTabTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                    const gePoint2& point) {
    if (m_dragTab) {
        if (m_tabMoved)
            DrawDragMarker(view);
        m_dragTab->UpdatePosition(m_dragObject->GetContour(), point);
        // Nearness to the press decides, not whether the tab moved in between: a drag that returns
        // to within 4 pixels removes the tab. The tab pointer is not used after RemoveTab.
        if (TabClick(pixel, m_pressPixel))
            m_dragObject->RemoveTab(m_dragTab);
        m_dragObject->IncrementModificationCount();
        view.AddUndoState(std::move(m_dragUndo));
        ClearDrag();
        view.InvalidateView(true);
        ReleaseMouse();
        return;
    }
    ClearDrag();
    const bool shift = (flags & MK_SHIFT) != 0;
    // With Shift held the release is left to gxSelectTool as a pick.
    if (HasMouseCapture() && GetDocument() && !shift && TabClick(pixel, GetDownPixel())) {
        if (gxCadContour* contour = SelectedContourAt(view, point)) {
            // Taken before the edit and simply dropped when nothing changed, so a failed edit
            // leaves no empty undo step.
            auto before = std::make_unique<umVectorModifyState>(kGxUndoEditTabs, contour);
            bool changed = false;
            if (gxToolpathTab* tab = contour->FindTabNear(point, view.GetDrawingTolerance()))
                changed = contour->RemoveTab(tab);
            else
                changed = contour->AddTabAt(point) != nullptr;
            if (changed) {
                contour->IncrementModificationCount();
                view.AddUndoState(std::move(before));
                view.InvalidateView(true);
            }
        }
    }
    // The select tool saw this press, so it also gets the release, whether or not a tab was
    // edited.
    gxSelectTool::OnLButtonUp(view, flags, pixel, point);
}
