/*
 * Turns mouse and key events into edits of the one selected text block. A press tries the arc
 * handles first, then the spacing gaps, and falls back to ordinary selection when neither is hit.
 * A handle drag takes its undo state at the press, changes the block live on each move and hands
 * the state to the view on release if the block changed; the drag members carry this from event to
 * event. The arc layout that the handles belong to is created on activation, at a press or after a
 * selecting click.
 */
#include "text/gxTxtKernTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxSelectionList.h"
#include "cad/gxToolCommand.h"
#include "cad/gxTransformHandles.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "text/txtBlock.h"
#include "util/utUiHooks.h"

namespace {

// SelectedBlock looks only at the head of the selection, so picks are kept single.
gxSelectToolOptions KernOptions() {
    gxSelectToolOptions options;
    options.singlePick = true;
    options.transformHandles = false;
    return options;
}

constexpr COLORREF kKernSelectionColour = gxRGB(255, 0, 255);
// Repaint margin in pixels around a block that changed.
constexpr int kKernRepaintMargin = 5;

bool KernFlagSet(unsigned flags, unsigned bit) {
    return (flags & bit) != 0;
}

// Move falls into the default as well, but Draw asks for that marker unfilled.
COLORREF ArcHandleFill(txtArcHandle kind) {
    switch (kind) {
    case txtArcHandle::Bend:
    case txtArcHandle::BendInside:
        return kTxtArcBendFill;
    case txtArcHandle::RotateStart:
    case txtArcHandle::RotateEnd:
        return kTxtArcRotateFill;
    default:
        return kTxtArcRadiusFill;
    }
}

} // namespace

gxTxtKernTool::gxTxtKernTool(gxCadDocument* document)
    : gxSelectTool(document, QStringLiteral("gxTextEditTool"), KernOptions()) {
    SetCursorResource(kTxtTextCursor);
}

// Each loosen cursor is numbered one above its tighten form: a word space shows 905, or 906 when
// loosening.
void gxTxtKernTool::SetCursorForSpacingHandle(bool loosen, int kind) {
    const int loosenStep = loosen ? 1 : 0;
    switch (txtEditHitKind(kind)) {
    case txtEditHitKind::LineGap:
        SetCursorResource(kTxtLineSpacingCursor + loosenStep);
        break;
    case txtEditHitKind::Character:
        SetCursorResource(kTxtCharSpacingCursor + loosenStep);
        break;
    case txtEditHitKind::Space:
        SetCursorResource(kTxtWordSpacingCursor + loosenStep);
        break;
    default:
        SetCursorResource(kTxtTextCursor);
        break;
    }
}

void gxTxtKernTool::SetCursorForArcHandle(txtArcHandle kind) {
    switch (kind) {
    case txtArcHandle::Bend:
    case txtArcHandle::BendInside:
        SetCursorResource(kTxtArcBendCursor);
        break;
    case txtArcHandle::RotateStart:
    case txtArcHandle::RotateEnd:
        SetCursorResource(kTxtArcRotateCursor);
        break;
    case txtArcHandle::RadiusStart:
    case txtArcHandle::RadiusEnd:
        SetCursorResource(kTxtArcRadiusCursor);
        break;
    case txtArcHandle::Move:
        SetCursorResource(kTxtArcMoveCursor);
        break;
    default:
        SetCursorResource(kTxtTextCursor);
        break;
    }
}

gxTxtKernTool::~gxTxtKernTool() = default;

// Null when nothing is selected or the head is not a text block, so callers must check the result.
txtBlock* gxTxtKernTool::SelectedBlock() const {
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty())
        return nullptr;
    return dynamic_cast<txtBlock*>(selection->GetHead());
}

// True only when a layout was created by this call, not when one was already there; OnLButtonUp
// uses this to decide whether to repaint.
bool gxTxtKernTool::EnsureArcLayout(txtBlock* block) {
    if (!block || block->HasArcText() || block->IsAlongVector())
        return false;
    return block->EnsureArcText();
}

bool gxTxtKernTool::CanPick(const gxCadObject& object) const {
    return dynamic_cast<const txtBlock*>(&object) != nullptr;
}

// A handle of None is what tells the mouse methods that no arc drag is running.
void gxTxtKernTool::ResetDrag() {
    m_arcHandle = txtArcHandle::None;
    m_arcStart = gePoint2();
    m_before.reset();
    m_arcMoved = false;
}

bool gxTxtKernTool::Activate(gxViewCanvas* view) {
    gxSelectTool::Activate(view);
    if (view) {
        // These pen settings belong to the view and outlast the tool, so Deactivate resets them.
        view->SetSelectionColour(kKernSelectionColour);
        view->SetSelectionPenDotted(false);
    }
    gxSelectionList* selection = GetSelection();
    if (!selection)
        return false;
    // Read before the selection may be cleared below, so that the view is also repainted when a
    // selection of another kind is dropped.
    const bool held = !selection->IsEmpty();
    if (selection->GetCount() == 1 && SelectedBlock())
        EnsureArcLayout(SelectedBlock());
    else if (held)
        selection->Clear();
    if (held && view)
        view->InvalidateView(false);
    ResetDrag();
    return true;
}

void gxTxtKernTool::Deactivate(gxViewCanvas* view) {
    ResetDrag();
    gxSelectionList* selection = GetSelection();
    if (selection && !selection->IsEmpty()) {
        selection->Clear();
        if (view)
            view->InvalidateView(false);
    }
    if (view)
        view->ResetSelectionPen();
    gxSelectTool::Deactivate(view);
}

// True means that the press is used up, even if ApplyEdit changed nothing; otherwise OnLButtonDown
// would go on and treat it as a selecting click.
bool gxTxtKernTool::KernAt(gxViewCanvas& view, txtBlock& block, unsigned flags, const gePoint2& point) {
    txtEditHit hit;
    if (!block.HitTestEdit(point, hit))
        return false;
    const double step = KernFlagSet(flags, MK_CONTROL) ? kTxtKernLargeStep : kTxtKernSmallStep;
    const bool tighten = !KernFlagSet(flags, MK_SHIFT);
    // The box before the edit is merged with the one after it, because a tightened block no longer
    // covers all its old pixels.
    geBox2 area = block.GetBoundingBox();
    // The undo state has to be taken before ApplyEdit changes the block. It is simply dropped if
    // the edit is refused.
    auto before = std::make_unique<umVectorModifyState>(kTxtUndoKernText, &block);
    if (!block.ApplyEdit(hit, tighten, step, step))
        return true;
    area.Merge(block.GetBoundingBox());
    view.InvalidateWorldRect(area, kKernRepaintMargin);
    view.AddUndoState(std::move(before));
    return true;
}

void gxTxtKernTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                  const gePoint2& point) {
    txtBlock* block = SelectedBlock();
    if (!block || point.IsInvalid()) {
        gxSelectTool::OnLButtonDown(view, flags, pixel, point);
        return;
    }
    EnsureArcLayout(block);
    // Handles come before gaps because they can lie on or close to the text, where a gap would
    // otherwise take the press.
    if (txtArcText* arc = block->GetArcText()) {
        gePoint2 position;
        const txtArcHandle kind = arc->HitTestHandles(point, view.GetDrawingTolerance(), &position);
        if (kind != txtArcHandle::None) {
            m_arcHandle = kind;
            // The drag starts from the handle's own position, not from the press, which may be a
            // few pixels off. Ctrl then aligns the move handle with exactly where it was.
            m_arcStart = position.IsInvalid() ? point : position;
            m_before = std::make_unique<umVectorModifyState>(kTxtUndoEditText, block);
            m_arcMoved = false;
            CaptureMouse(view);
            return;
        }
    }
    if (KernAt(view, *block, flags, point))
        return;
    gxSelectTool::OnLButtonDown(view, flags, pixel, point);
}

void gxTxtKernTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                const gePoint2& point) {
    txtBlock* block = SelectedBlock();
    if (!block) {
        // If the selection was emptied during a drag, the drag has no block left to work on.
        if (GetSelection() && GetSelection()->IsEmpty())
            ResetDrag();
        gxSelectTool::OnMouseMove(view, flags, pixel, point);
        SetCursorForSpacingHandle(false, int(txtEditHitKind::None));
        return;
    }
    if (HasMouseCapture()) {
        if (m_arcHandle == txtArcHandle::None || !block->GetArcText())
            return;
        const geBox2 before = block->GetBoundingBox();
        const gePoint2 moved =
            block->GetArcText()->ApplyHandle(m_arcHandle, point, KernFlagSet(flags, MK_CONTROL), m_arcStart);
        // An invalid result means that the handle is not offered in the block's present state, so
        // there is nothing to repaint or to record for undo.
        if (moved.IsInvalid())
            return;
        geBox2 area = before;
        area.Merge(block->GetBoundingBox());
        view.InvalidateWorldRect(area, kKernRepaintMargin);
        m_arcMoved = true;
        return;
    }
    // This calls the base of the select tool directly, so the select tool's own move handling is
    // skipped while a block is selected.
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    // Handles are tested before gaps, as at a press, so the cursor shows what a click here would
    // do.
    if (txtArcText* arc = block->GetArcText()) {
        const txtArcHandle kind = arc->HitTestHandles(point, view.GetDrawingTolerance());
        if (kind != txtArcHandle::None) {
            SetCursorForArcHandle(kind);
            return;
        }
    }
    txtEditHit hit;
    const bool overGap = block->HitTestEdit(point, hit);
    SetCursorForSpacingHandle(KernFlagSet(flags, MK_SHIFT), int(overGap ? hit.kind : txtEditHitKind::None));
}

void gxTxtKernTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                const gePoint2& point) {
    if (m_arcHandle != txtArcHandle::None) {
        // A press and release on a handle without a move in between leaves no undo step.
        if (m_arcMoved && m_before && SelectedBlock())
            view.AddUndoState(std::move(m_before));
        ResetDrag();
        ReleaseMouse();
        return;
    }
    gxSelectTool::OnLButtonUp(view, flags, pixel, point);
    gxSelectionList* selection = GetSelection();
    // The click may have selected a block without an arc layout; once it has one, a repaint is
    // needed to show its handles.
    if (selection && selection->GetCount() == 1 && EnsureArcLayout(SelectedBlock()))
        view.InvalidateView(false);
}

// Needs a selection that is not empty, which OnKeyDown has checked. A key that gives no offset
// adds no undo step.
void gxTxtKernTool::Nudge(gxViewCanvas& view, int key) {
    gxSelectionList* selection = GetSelection();
    const geVector2 offset =
        GetNudgeOffset(key, view, utIsKeyDown(gxKey::Shift), utIsKeyDown(gxKey::Control));
    if (offset.x == 0.0 && offset.y == 0.0)
        return;
    geBox2 area = selection->GetBoundingBox();
    const geMatrix3 matrix = TranslationMatrix2D(offset);
    view.AddUndoState(std::make_unique<umVectorTransformState>(kGxUndoNudge, selection, matrix));
    selection->Transform(matrix);
    area.Merge(selection->GetBoundingBox());
    view.InvalidateWorldRect(area, 1);
}

void gxTxtKernTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags,
                              const QPoint& pixel, const gePoint2& point) {
    gxSelectionList* selection = GetSelection();
    if (key == gxKey::Escape) {
        if (selection && !selection->IsEmpty())
            selection->Clear();
        ReleaseMouse();
        ResetDrag();
        if (gxCadDocument* document = GetDocument()) {
            gxToolCommand request;
            request.commandId = kGxCmdSelectTool;
            document->PostToolCommand(request);
        }
        view.InvalidateView(false);
        return;
    }
    // Without a selection the select tool gets the key. With one, keys other than Esc and the
    // arrows end here and are not passed on.
    if (!selection || selection->IsEmpty()) {
        gxSelectTool::OnKeyDown(view, key, repeatCount, flags, pixel, point);
        return;
    }
    if (key == gxKey::Left || key == gxKey::Right || key == gxKey::Up || key == gxKey::Down)
        Nudge(view, key);
}

void gxTxtKernTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    txtBlock* block = SelectedBlock();
    // The markers are drawn in the pass after the objects, so that the text does not cover them.
    if (beforeObjects || !block || !block->GetArcText() || block->GetLineCount() != 1)
        return;
    // The loop relies on the handle kinds being numbered without gaps from Bend to Move.
    for (int kind = int(txtArcHandle::Bend); kind <= int(txtArcHandle::Move); ++kind) {
        const auto handle = txtArcHandle(kind);
        const gePoint2 position = block->GetArcText()->GetHandlePosition(handle);
        if (position.IsInvalid())
            continue;
        const bool filled = handle != txtArcHandle::Move;
        view.DrawSquareMarker(position, kTxtArcHandleHalfSize, kGxBlack, false, filled,
                              ArcHandleFill(handle));
    }
}
