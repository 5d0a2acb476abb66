/*
 * Handles the mouse, keys and drawing of object selection. A press chooses between dragging a
 * handle or a selected object, moving a guide line, and a click or rubber band; the move and
 * release handlers then follow that choice. A drag keeps its handle, anchor, starting box and last
 * valid matrix in members, and the objects change only on release, when one undo state is added
 * and the matrix applied. Transform mode decides whether the handles are drawn and can be hit.
 * Rotation and nudging by key act at once, while menus, properties and other commands are posted
 * to the document.
 */
#include "cad/gxSelectTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxDuplicateObjects.h"
#include "cad/gxGuideLine.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxSelectionList.h"
#include "cad/gxToolCommand.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// One picker shared by all select tools. As a static inside the function it is constructed on
// first use, so SetTilePicker works whatever the start-up order. While it is empty, a double click
// skips it.
std::function<bool(const gePoint2&)>& TilePicker() {
    static std::function<bool(const gePoint2&)> picker;
    return picker;
}
// The transform kinds whose answers the tool caches per selection change.
constexpr int kCachedKinds[] = {kGxTransformMove, kGxTransformRotate, kGxTransformKind4, kGxTransformScale,
                                kGxTransformStretch};
// Handle squares outside the selection box: the rotate handles' distance, twice, bounds what a
// nudge repaints around the old box.
constexpr int kNudgeRepaintMarginPixels = 2 * int(kGxRotateHandleOffsetPixels);

bool SelectToolFlagSet(unsigned flags, unsigned bit) {
    return (flags & bit) != 0;
}
} // namespace

gxSelectTool::gxSelectTool(gxCadDocument* document, const QString& name, gxSelectToolOptions options)
    : gxCadTool(name, document), m_options(options), m_guideDrag(document) {}

gxSelectTool::~gxSelectTool() = default;

gxSelectionList* gxSelectTool::GetSelection() const {
    return GetDocument() ? GetDocument()->GetSelectionList() : nullptr;
}

double gxSelectTool::Tolerance(const gxViewCanvas& view) const {
    return view.GetDrawingTolerance();
}

bool gxSelectTool::IsAltDown() const {
    return utIsKeyDown(kGxKeyAlt);
}

void gxSelectTool::Repaint(gxViewCanvas& view) {
    view.InvalidateView(false);
}

bool gxSelectTool::Activate(gxViewCanvas* view) {
    if (view) {
        view->SetSelectionColour(int32_t(kGxSelectionPenColour));
        view->SetSelectionPenDotted(true);
    }
    // Deactivate leaves m_transformMode as it was, so a tool taken up again has to show the cursor
    // of the mode it was left in.
    m_cursor = m_transformMode ? gxToolCursor::Transform : gxToolCursor::Arrow;
    return true;
}

void gxSelectTool::Deactivate(gxViewCanvas* view) {
    if (view) {
        // The feedback is removed while the snapshot, the matrix and m_dragMoved still describe
        // what is on the screen; the resets further down would leave nothing to remove it with.
        // Without a view there is no screen to restore and just the state is dropped.
        EndRubberBox(*view);
        if (m_guideDrag.IsDragging())
            m_guideDrag.Cancel(*view);
        if (m_dragHandle != kGxHandleNone)
            RemoveDragFeedback(*view);
    }
    m_backgroundSnapshot.reset();
    ClearDragFields();
    if (view && m_transformMode)
        Repaint(*view);
    gxCadTool::Deactivate(view);
}

void gxSelectTool::EndRubberBox(gxViewCanvas& view) {
    if (m_rubberBox.IsShowing())
        m_rubberBox.Erase(view, true);
    // A fresh box also forgets the points of the old drag, so a later release cannot take them for
    // a new selection box.
    m_rubberBox = gxRubberBandBox(true, kGxSelectBoxColour);
}

// Ends a drag but leaves the transform mode alone, unlike ResetDragState. Any outline on the
// screen must be removed first, as RemoveDragFeedback depends on m_dragMoved and m_dragMatrix.
void gxSelectTool::ClearDragFields() {
    m_dragHandle = kGxHandleNone;
    m_dragAnchor.SetInvalid();
    m_dragStartBox.SetInvalid();
    m_dragMoved = false;
    m_dragMatrix = IdentityMatrix2D();
    m_dragFromSelectMode = false;
}

// ---- Picking and box selection -----------------------------------------------------------------

bool gxSelectTool::CanPick(const gxCadObject& object) const {
    (void)object;
    return true;
}

unsigned gxSelectTool::PickFlags() const {
    return kGxHitNodes | kGxHitSpans;
}

// Returns whether an object was hit, not whether the selection changed. alreadySelected becomes
// true in one case: a click without add on an object that was selected before, which leaves the
// selection untouched.
bool gxSelectTool::PickAt(gxViewCanvas& view, bool add, const gePoint2& point, double tolerance,
                          bool* alreadySelected) {
    (void)view;
    if (alreadySelected)
        *alreadySelected = false;
    gxCadLayerManager* layers = GetLayerManager();
    gxSelectionList* selection = GetSelection();
    if (!layers || !selection)
        return false;
    gxHitTestRequest query(point, tolerance, PickFlags());
    if (!layers->HitTest(query) || !query.hit || !query.hit->Object())
        return false;
    // The selection is given the layer manager's object for this id; an id it does not find counts
    // as a miss.
    gxCadObject* object = layers->FindObjectById(query.hit->Object()->GetId());
    if (!object)
        return false;
    if (CanPick(*object) && object->IsSelected()) {
        // With add the click toggles, so a selected object is taken out. alreadySelected stays
        // false then, and OnLButtonUp treats the click as a change.
        if (add)
            selection->Remove(object, false);
        else if (alreadySelected)
            *alreadySelected = true;
        return true;
    }
    if (!add)
        selection->Clear();
    // An object that CanPick refuses still counts as hit, so the caller does not handle the click
    // as one on an empty spot. Without add the old selection is already cleared by then.
    if (CanPick(*object))
        selection->Add(object, true, false);
    return true;
}

bool gxSelectTool::SelectInBox(gxViewCanvas& view, bool add, const geBox2& box, bool crossing) {
    gxCadLayerManager* layers = GetLayerManager();
    gxSelectionList* selection = GetSelection();
    if (!layers || !selection)
        return false;
    bool changed = false;
    // Clearing alone counts as a change, so a box drawn around nothing still reports true when it
    // emptied a selection.
    if (!add && !selection->IsEmpty()) {
        selection->Clear();
        changed = true;
    }
    const int activeSheet = int(layers->GetActiveSheet());
    for (const auto& layer : layers->Layers()) {
        if (!layer->IsVisible() || layer->IsLocked() || layer->IsSystemLayer())
            continue;
        for (gxCadObject* object : layer->Objects()) {
            if (object->IsKindOf(&gxCadToolpathPreview::classInfo) || object->GetSheetIndex() != activeSheet)
                continue;
            if (!object->IsInBox(box, crossing, &view))
                continue;
            // With add the box toggles what it covers: if A is selected and the box takes in A and
            // B, A leaves the selection and B joins it. Without add the selection was cleared
            // above, so covered objects are simply added.
            if (!object->IsSelected()) {
                changed |= selection->Add(object, true, true);
            } else if (add) {
                changed |= selection->Remove(object, true);
            }
        }
    }
    // Ends the batch once for the whole box. The calls above pass true as their last argument for
    // this, as CopySelectionTransformed does; PickAt passes false and makes no such closing call.
    if (changed)
        selection->GroupSelectionFinished();
    return changed;
}

// ---- Handles ------------------------------------------------------------------------------------

bool gxSelectTool::IsTransformAllowed(int bits) {
    gxSelectionList* selection = GetSelection();
    if (!m_transformMode || !m_options.transformHandles || !selection || selection->IsEmpty())
        return false;
    if (bits == 0)
        return false;
    // Asking the whole selection on each mouse move would be wasteful, so the answers are kept
    // until its change count differs. Whatever alters what the objects allow must therefore also
    // alter that count, or stale handles remain on offer.
    if (m_allowedCounter != selection->GetChangeCount()) {
        m_allowedBits = 0;
        for (int kind : kCachedKinds) {
            if (selection->CanTransform(kind))
                m_allowedBits |= uint32_t(kind);
        }
        m_allowedCounter = selection->GetChangeCount();
    }
    // All the requested bits must be allowed, not just one of them: asking for binary 101 when 001
    // is allowed leaves 001, which differs from the request, so the answer is false.
    return (uint32_t(bits) & m_allowedBits) == uint32_t(bits);
}

// Outside transform mode this finds guide lines alone; in transform mode it finds handles and
// selected objects but no guides. Handles are tried by kind in a fixed order, so on a small box,
// where several lie within the tolerance, corners win over the centre, then come edges, rotate
// handles and finally the objects themselves.
int gxSelectTool::HitTestHandles(gxViewCanvas& view, const gePoint2& point, double tolerance,
                                 gePoint2* handlePoint) {
    gxCadDocument* document = GetDocument();
    if (!document)
        return kGxHandleNone;
    if (!m_transformMode) {
        const gxGuideLine* guide = document->HitTestGuide(view, point);
        if (!guide)
            return kGxHandleNone;
        return guide->IsVertical() ? kGxHandleVerticalGuide : kGxHandleHorizontalGuide;
    }
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty())
        return kGxHandleNone;
    const geBox2 box = selection->GetBoundingBox();
    if (box.IsInvalid())
        return kGxHandleNone;
    // The offset is fixed in pixels, so it is divided by the scale to get world units: 12 pixels
    // at a scale of 4 are 3 units. DrawTransformHandles does the same sum, which keeps the hit
    // spots under the drawn squares.
    const double rotateOffset = kGxRotateHandleOffsetPixels / view.GetScale();
    const double tolSq = tolerance * tolerance;
    auto tryCodes = [&](std::initializer_list<int> codes) {
        for (int code : codes) {
            const gePoint2 p = gxTransformHandles::HandlePosition(code, box, rotateOffset);
            const geVector2 d = p - point;
            // Comparing squares saves the root. The limit itself is outside: a handle off by (3,
            // 4) with a tolerance of 5 gives 25 < 25 and is missed.
            if (d.x * d.x + d.y * d.y < tolSq) {
                if (handlePoint)
                    *handlePoint = p;
                return code;
            }
        }
        return int(kGxHandleNone);
    };
    int code = kGxHandleNone;
    // The result of tryCodes is used as a condition here and in the tests below, which works only
    // while kGxHandleNone is 0.
    if (IsTransformAllowed(kGxTransformScale) &&
        (code = tryCodes(
             {kGxHandleCornerMinMin, kGxHandleCornerMaxMin, kGxHandleCornerMaxMax, kGxHandleCornerMinMax})))
        return code;
    if (IsTransformAllowed(kGxTransformMove) && (code = tryCodes({kGxHandleCentre})))
        return code;
    if (IsTransformAllowed(kGxTransformStretch) &&
        (code = tryCodes({kGxHandleEdgeBottom, kGxHandleEdgeTop, kGxHandleEdgeLeft, kGxHandleEdgeRight})))
        return code;
    if (IsTransformAllowed(kGxTransformRotate) &&
        (code = tryCodes(
             {kGxHandleRotateMinMin, kGxHandleRotateMaxMax, kGxHandleRotateMaxMin, kGxHandleRotateMinMax})))
        return code;
    // Tried last, so that a handle lying over an object can still be grabbed. The point found on
    // the object is returned as the handle point and becomes the anchor of the drag.
    if (IsTransformAllowed(kGxTransformMove)) {
        gxHitTestRequest query(point, tolerance, kGxHitSpans);
        if (selection->HitTest(query) && query.hit) {
            if (handlePoint)
                *handlePoint = query.hit->HitPoint();
            return kGxHandleObject;
        }
    }
    return kGxHandleNone;
}

void gxSelectTool::SetCursorForHandle(gxViewCanvas& view, int code) {
    (void)view;
    switch (code) {
    case kGxHandleObject:
    case kGxHandleCentre:
        m_cursor = gxToolCursor::SizeAll;
        break;
    // These are the lower left and upper right corners, as y grows upwards in the drawing, so the
    // box is resized along the rising diagonal.
    case kGxHandleCornerMinMin:
    case kGxHandleCornerMaxMax:
        m_cursor = gxToolCursor::SizeNESW;
        break;
    case kGxHandleCornerMaxMin:
    case kGxHandleCornerMinMax:
        m_cursor = gxToolCursor::SizeNWSE;
        break;
    case kGxHandleEdgeLeft:
    case kGxHandleEdgeRight:
    case kGxHandleVerticalGuide:
        m_cursor = gxToolCursor::SizeWE;
        break;
    case kGxHandleEdgeTop:
    case kGxHandleEdgeBottom:
    case kGxHandleHorizontalGuide:
        m_cursor = gxToolCursor::SizeNS;
        break;
    case kGxHandleRotateMinMin:
    case kGxHandleRotateMaxMin:
    case kGxHandleRotateMaxMax:
    case kGxHandleRotateMinMax:
        m_cursor = gxToolCursor::Rotate;
        break;
    default:
        m_cursor = m_transformMode ? gxToolCursor::Transform : gxToolCursor::Arrow;
        break;
    }
}

// A tool without transform handles stays out of the mode whatever is asked, and its sticky flag is
// then left unchanged.
void gxSelectTool::SetTransformMode(bool mode, bool sticky) {
    if (m_options.transformHandles) {
        m_transformMode = mode;
        m_transformSticky = sticky;
    } else {
        m_transformMode = false;
    }
}

// Leaves transform mode unless it is sticky, and forgets the held handle. The start box, the
// matrix and m_dragFromSelectMode are not reset here; ClearDragFields does that.
void gxSelectTool::ResetDragState() {
    if (!m_transformSticky)
        m_transformMode = false;
    m_dragHandle = kGxHandleNone;
    m_dragMoved = false;
    m_dragAnchor.SetInvalid();
}

// ---- Mouse ----------------------------------------------------------------------------------------

bool gxSelectTool::GrabSelectedObject(gxViewCanvas& view, const gePoint2& point, gePoint2& grabbed) {
    // Asks the selection directly whether it can move, because IsTransformAllowed refuses
    // everything outside transform mode, which is where this grab is used. The point found on the
    // object becomes the drag's anchor.
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty() || !m_options.transformHandles ||
        !selection->CanTransform(kGxTransformMove))
        return false;
    gxHitTestRequest query(point, Tolerance(view), kGxHitSpans);
    if (!selection->HitTest(query) || !query.hit)
        return false;
    grabbed = query.hit->HitPoint();
    return true;
}

void gxSelectTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                 const gePoint2& point) {
    if (IsAppWorking())
        return;
    // The move and release handlers treat a drag as theirs only while the mouse is captured. A
    // press refused above takes no capture, so its release is ignored as well.
    CaptureMouse(view);
    m_downPixel = pixel;
    m_downPoint = point;
    gxCadDocument* document = GetDocument();
    if (!document)
        return;
    gxSelectionList* selection = GetSelection();
    const bool selectionEmpty = !selection || selection->IsEmpty();
    gePoint2 handlePoint;
    const int code = HitTestHandles(view, point, Tolerance(view), &handlePoint);
    if (m_transformMode && code != kGxHandleNone && code != kGxHandleVerticalGuide &&
        code != kGxHandleHorizontalGuide && !selectionEmpty) {
        // The anchor and the box are fixed at the press. Later frames are computed from them and
        // the current pointer, not from the frame before, so rounding does not build up during a
        // long drag.
        m_dragHandle = code;
        m_dragAnchor = handlePoint;
        m_dragStartBox = selection->GetBoundingBox();
        m_dragMoved = false;
        m_dragMatrix = IdentityMatrix2D();
        m_backgroundSnapshot.reset();
        // Draw leaves the handles out once m_dragHandle is set, so this repaint takes them off the
        // screen before the outline follows the pointer.
        if (code != kGxHandleObject)
            Repaint(view);
    } else if (gePoint2 grabbed; !m_transformMode && !selectionEmpty && !SelectToolFlagSet(flags, MK_SHIFT) &&
                                 !document->HitTestGuide(view, point) &&
                                 GrabSelectedObject(view, point, grabbed)) {
        // A selected object dragged without the handles shown moves too.
        m_dragHandle = kGxHandleObject;
        // Shift and guide lines are ruled out in the condition above: a Shift click has to stay
        // free to deselect the object, and a guide lying over a selected object gets the press.
        m_dragAnchor = grabbed;
        m_dragStartBox = selection->GetBoundingBox();
        m_dragMoved = false;
        m_dragMatrix = IdentityMatrix2D();
        // Marks a drag that may still turn out to be a click. OnMouseMove holds it back until the
        // pointer has left the pick size, so with a pick size of 5 a shift of (5, 3) does nothing
        // and (6, 0) moves; OnLButtonUp treats an unmoved one as a click.
        m_dragFromSelectMode = true;
        m_backgroundSnapshot.reset();
    } else {
        bool keep = false;
        // A Shift press on an object, selected or not, is about changing the selection, so the
        // handles stay. A Shift press on an empty spot, like a press without Shift, goes through
        // ResetDragState.
        if (m_transformMode && !selectionEmpty && SelectToolFlagSet(flags, MK_SHIFT)) {
            gxHitTestRequest query(point, Tolerance(view), kGxHitSpans);
            keep = GetLayerManager() && GetLayerManager()->HitTest(query);
        }
        if (!keep)
            ResetDragState();
        // An unlocked guide takes the whole press, and the return keeps a rubber band from
        // starting beside it. A locked guide does not, so the press goes on as a click or box.
        if (gxGuideLine* guide = document->HitTestGuide(view, point)) {
            if (!guide->IsLocked()) {
                m_guideDrag.BeginMove(view, *guide, point, pixel);
                return;
            }
            SetCursorForHandle(view, kGxHandleNone);
        }
    }
    // This also runs when a handle was grabbed, which does no harm: OnMouseMove then returns
    // before the box is updated, its current point stays unset and GetBox fails on release.
    if (!m_options.singlePick && m_options.boxSelect)
        m_rubberBox.Start(pixel, point);
}

// Tries to snap the pointer first, then the centre and the corners of the starting box at their
// moved positions. The result is a correction to add to the pointer. With the anchor at (0, 0),
// the pointer at (10, 0) and a centre of (5, 5), the centre is tried at (15, 5); if that snaps to
// (16, 5), the correction is (1, 0) and the selection moves by 11.
bool gxSelectTool::SnapSelectionMove(gxViewCanvas& view, const gePoint2& cursor, geVector2& correction) {
    gePoint2 snapped;
    int snapCursor = 0;
    if (SnapPoint(view, cursor, snapped, snapCursor, gePoint2())) {
        correction = snapped - cursor;
        return true;
    }
    if (m_dragStartBox.IsInvalid() || m_dragAnchor.IsInvalid())
        return false;
    const geVector2 t = cursor - m_dragAnchor;
    const gePoint2 tries[] = {m_dragStartBox.Centre() + t, m_dragStartBox.BLC() + t,
                              gePoint2(m_dragStartBox.min.x, m_dragStartBox.max.y) + t,
                              gePoint2(m_dragStartBox.max.x, m_dragStartBox.max.y) + t,
                              m_dragStartBox.BRC() + t};
    // The first point that snaps wins, not the nearest, so the order of the list is the order of
    // preference.
    for (const gePoint2& tried : tries) {
        if (SnapPoint(view, tried, snapped, snapCursor, gePoint2())) {
            correction = snapped - tried;
            return true;
        }
    }
    m_cursor = m_transformMode ? gxToolCursor::Transform : gxToolCursor::Arrow;
    return false;
}

void gxSelectTool::DrawDragFeedback(gxViewCanvas& view, bool restore) {
    gxSelectionList* selection = GetSelection();
    // The first frame saves the whole client area and returns without drawing; the outlines appear
    // from the next move on. If saving fails, the outlines are drawn at once and
    // RemoveDragFeedback relies on drawing them a second time.
    if (!m_backgroundSnapshot && !restore) {
        m_backgroundSnapshot =
            view.SaveBackground(QRect(0, 0, view.GetClientWidth(), view.GetClientHeight()));
        if (m_backgroundSnapshot)
            return;
    }
    if (m_backgroundSnapshot && restore) {
        view.RestoreBackground(*m_backgroundSnapshot);
        return;
    }
    if (!selection)
        return;
    for (gxCadObject* object : *selection)
        object->DrawTransformed(view, m_dragMatrix, kGxDragOutlineColour);
}

// Must run before m_dragMatrix or the snapshot changes. Without a snapshot the old outlines are
// removed by drawing them again at the same place, and a different matrix would miss them. Before
// the first valid frame nothing has been drawn, hence the test of m_dragMoved.
void gxSelectTool::RemoveDragFeedback(gxViewCanvas& view) {
    if (!m_dragMoved)
        return;
    if (m_backgroundSnapshot) {
        view.RestoreBackground(*m_backgroundSnapshot);
    } else if (gxSelectionList* selection = GetSelection()) {
        for (gxCadObject* object : *selection)
            object->DrawTransformed(view, m_dragMatrix, kGxDragOutlineColour);
    }
}

void gxSelectTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point) {
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    if (!HasMouseCapture()) {
        // BeginGuideDrag starts a guide without capturing the mouse. The first move that arrives
        // with the left button held takes the capture; if the button is already up, the guide is
        // cancelled and the move is treated as plain hovering.
        if (m_guideDrag.IsDragging()) {
            if (SelectToolFlagSet(flags, MK_LBUTTON)) {
                CaptureMouse(view);
                m_guideDrag.MouseMove(view, point, pixel);
                return;
            }
            m_guideDrag.Cancel(view);
        }
        SetCursorForHandle(view, HitTestHandles(view, point, Tolerance(view), nullptr));
        return;
    }
    if (m_guideDrag.IsDragging()) {
        m_guideDrag.MouseMove(view, point, pixel);
        return;
    }
    if (m_dragHandle != kGxHandleNone) {
        gxSelectionList* selection = GetSelection();
        if (!selection)
            return;
        // A grab without the handles moves only beyond the pick size, as a box starts only there.
        if (m_dragFromSelectMode && !m_dragMoved &&
            std::max(std::abs(pixel.x() - m_downPixel.x()), std::abs(pixel.y() - m_downPixel.y())) <=
                view.GetPickSize())
            return;
        gxDragInput input;
        input.handle = m_dragHandle;
        input.cursor = point;
        input.anchor = m_dragAnchor;
        input.startBox = m_dragStartBox;
        input.shift = SelectToolFlagSet(flags, MK_SHIFT);
        input.alt = IsAltDown();
        // Only moves snap here. For the scale, stretch and rotate handles the pointer goes into
        // the calculation as it is.
        if ((m_dragHandle == kGxHandleObject || m_dragHandle == kGxHandleCentre) && IsSnappingEnabled()) {
            geVector2 correction;
            if (SnapSelectionMove(view, point, correction)) {
                input.cursor = point + correction;
                input.moveSnapped = true;
            }
        }
        const gxDragTransform frame = gxTransformHandles::ComputeDragTransform(input);
        if (!frame.valid)
            return; // keep the last valid frame on screen and for the release
        // Lives until the return below, so removing the old outline and drawing the new one both
        // happen within it.
        gxCadViewMemDraw scope(view);
        // Later frames first take away the outline drawn with the old matrix, which is why
        // m_dragMatrix is replaced only after this. The first valid frame has nothing to remove
        // and prepares the objects for drawing instead, once per drag.
        if (m_dragMoved) {
            RemoveDragFeedback(view);
        } else {
            for (gxCadObject* object : *selection)
                object->PrepareDraw(view);
        }
        m_dragMatrix = frame.matrix;
        m_undoTextId = frame.undoTextId;
        DrawDragFeedback(view, false);
        m_dragMoved = true;
        return;
    }
    if (!m_options.singlePick && m_options.boxSelect)
        m_rubberBox.Update(view, pixel, point, false, false, true);
}

bool gxSelectTool::CopySelectionTransformed(gxViewCanvas& view) {
    gxSelectionList* selection = GetSelection();
    gxCadLayerManager* layers = GetLayerManager();
    if (!selection || !layers || selection->IsEmpty())
        return false;
    gxCadObjectList added(false);
    // If no copies can be made this returns before the selection is cleared, so the selection
    // stays as it was and no undo state is added.
    if (!gxDuplicateObjects(*layers, *selection, {m_dragMatrix}, nullptr, added))
        return false;
    // The copies take the place of the originals in the selection, so a following drag or key acts
    // on the copies.
    selection->Clear();
    for (gxCadObject* copy : added)
        selection->Add(copy, true, true);
    selection->GroupSelectionFinished();
    view.AddUndoState(std::make_unique<umVectorCreateState>(m_undoTextId, &added));
    return true;
}

void gxSelectTool::CommitDrag(gxViewCanvas& view, bool copy) {
    gxSelectionList* selection = GetSelection();
    if (!selection)
        return;
    for (gxCadObject* object : *selection)
        object->ReleaseDrawCache(view);
    m_backgroundSnapshot.reset();
    if (copy) {
        CopySelectionTransformed(view);
        return;
    }
    // The undo state is created while the objects are still in their old place and is given the
    // same matrix that is then applied. Nudge and RotateSelection keep this order too.
    view.AddUndoState(std::make_unique<umVectorTransformState>(m_undoTextId, selection, m_dragMatrix));
    selection->Transform(m_dragMatrix);
}

void gxSelectTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                               const gePoint2& point) {
    if (!HasMouseCapture())
        return;
    if (m_guideDrag.IsDragging()) {
        // Asked before End, which finishes the drag. A guide that was pressed but not moved falls
        // through, and the release is handled as an ordinary click.
        const bool moved = m_guideDrag.HasMoved(pixel);
        m_guideDrag.End(view, point, pixel);
        if (moved) {
            ReleaseMouse();
            m_rubberBox = gxRubberBandBox(true, kGxSelectBoxColour);
            return;
        }
    }
    const bool boxPossible = !m_options.singlePick && m_options.boxSelect;
    geBox2 box;
    bool boxValid = false;
    bool crossing = false;
    if (boxPossible) {
        // A box no larger than the tolerance is a shaky click and is picked as a point. Size and
        // direction are read here because the box is replaced just below, whichever way the
        // release ends.
        boxValid = m_rubberBox.GetBox(box) && box.MaxLength() > Tolerance(view);
        crossing = m_rubberBox.IsReversed();
        if (m_rubberBox.IsShowing())
            m_rubberBox.Erase(view, true);
    }
    m_rubberBox = gxRubberBandBox(true, kGxSelectBoxColour);
    // Given back before the checks that follow, so none of their early returns can leave the mouse
    // captured.
    ReleaseMouse();

    gxCadDocument* document = GetDocument();
    if (!document || !document->IsDocumentEditable()) {
        // In a document that cannot be edited the drag is dropped: the outline goes and the
        // objects stay where they were.
        RemoveDragFeedback(view);
        m_backgroundSnapshot.reset();
        ClearDragFields();
        return;
    }
    gxSelectionList* selection = GetSelection();
    if (!selection)
        return;

    if (m_dragHandle != kGxHandleNone && m_dragFromSelectMode && !m_dragMoved)
        ClearDragFields(); // not moved: the click below picks as any other
    if (m_dragHandle != kGxHandleNone) {
        if (m_dragMoved) {
            // Ctrl is read at the release, so it can be pressed in the middle of a drag. A
            // distance above the limit along one axis is enough; below that a Ctrl drag moves the
            // objects instead of copying them.
            const bool copy = SelectToolFlagSet(flags, MK_CONTROL) &&
                              (std::abs(pixel.x() - m_downPixel.x()) > kGxCopyMinPixels ||
                               std::abs(pixel.y() - m_downPixel.y()) > kGxCopyMinPixels);
            CommitDrag(view, copy);
        } else if (m_dragHandle == kGxHandleObject && m_transformMode) {
            // A click without movement on a selected object puts the handles away again, unless
            // the mode is sticky.
            ResetDragState();
        }
        m_backgroundSnapshot.reset();
        ClearDragFields();
        Repaint(view);
        document->UpdateSelectionStatus();
        return;
    }

    const bool shift = SelectToolFlagSet(flags, MK_SHIFT);
    const bool add = m_options.singlePick ? false : shift;
    // A click or box that replaces the selection repaints even when the same objects end up
    // selected. A Shift click waits for a real change.
    bool repaint = !selection->IsEmpty() && (m_options.singlePick || !shift);
    bool changed = false;
    bool alreadySelected = false;
    if (boxValid) {
        changed = SelectInBox(view, add, box, crossing);
    } else if (!m_options.pickNeedsShift || shift) {
        const bool hit = PickAt(view, add, point, Tolerance(view), &alreadySelected);
        // With a handler set, a plain click on an empty spot belongs to it alone: the selection
        // stays and nothing is repainted here.
        if (!hit && !shift && m_onEmptyClick) {
            m_onEmptyClick(point);
            return;
        }
        changed = hit && !alreadySelected;
        // PickAt leaves the selection alone on a miss, so clearing it is decided here. With Shift
        // held, or with clearOnEmptyClick off, a miss changes nothing.
        if (!hit && !selection->IsEmpty()) {
            if (!m_options.clearOnEmptyClick || add)
                return;
            selection->Clear();
            changed = true;
        }
    }
    // Without a selection there is nothing to put handles on, so a mode that is not sticky ends.
    // The repaint is needed if it was on, as its handles may still be on the screen.
    if (selection->IsEmpty()) {
        const bool wasOn = m_transformMode;
        ResetDragState();
        repaint |= wasOn;
    } else if (alreadySelected) {
        // A first click selects an object and a second one on it brings up the handles. An unmoved
        // grab from OnLButtonDown also arrives here, since its drag fields were cleared above.
        if (m_transformMode)
            ResetDragState();
        else if (m_options.transformHandles)
            SetTransformMode(true, m_transformSticky);
        repaint = true;
    }
    if (changed || repaint) {
        Repaint(view);
        document->UpdateSelectionStatus();
    }
}

void gxSelectTool::OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                 const gePoint2& point) {
    gxCadDocument* document = GetDocument();
    if (!document || IsAppWorking())
        return;
    gxToolCommand request;
    request.keyFlags = flags;
    request.pixel = pixel;
    // During a drag the guides are not tested and the request is for the selection menu, even with
    // the pointer over a guide.
    if (!HasMouseCapture()) {
        if (const gxGuideLine* guide = document->HitTestGuide(view, point)) {
            request.kind = gxToolRequest::GuideProperties;
            request.id = guide->GetId();
            document->PostToolCommand(request);
            return;
        }
    }
    request.kind = gxToolRequest::SelectionMenu;
    document->PostToolCommand(request);
}

void gxSelectTool::SetTilePicker(std::function<bool(const gePoint2&)> picker) {
    TilePicker() = std::move(picker);
}

void gxSelectTool::OnLButtonDblClk(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                   const gePoint2& point) {
    (void)pixel;
    // The picker is asked first, and when it returns true the double click is used up and neither
    // objects nor sheets are looked at.
    if (TilePicker() && !point.IsInvalid() && TilePicker()(point))
        return;
    gxCadDocument* document = GetDocument();
    gxCadLayerManager* layers = GetLayerManager();
    if (!document || !layers)
        return;
    // Toolpath previews are asked for here on top of the spans, because a double click on one
    // opens its toolpath.
    gxHitTestRequest query(point, Tolerance(view), kGxHitSpans | kGxHitToolpathPreviews);
    if (layers->HitTest(query) && query.hit && query.hit->Object()) {
        const gxCadObject* object = query.hit->Object();
        gxToolCommand request;
        request.keyFlags = flags;
        if (const auto* preview = dynamic_cast<const gxCadToolpathPreview*>(object)) {
            request.kind = gxToolRequest::EditToolpath;
            request.id = preview->GetToolpathId();
            document->PostToolCommand(request);
        } else if (SelectToolFlagSet(flags, MK_CONTROL)) {
            request.commandId = kGxCmdObjectProperties;
            document->PostToolCommand(request);
        }
        // Any object hit ends the double click, even without Ctrl when nothing is posted, so the
        // active sheet changes only from an empty spot.
        return;
    }
    // A double click on an empty spot of another sheet makes that sheet the one worked on.
    if (layers->GetNumSheets() > 1) {
        const int sheet = layers->SheetAtPoint(point, true);
        // A negative sheet means that none lies under the point. It has to be ruled out before the
        // conversion, which would turn -1 into 4294967295.
        if (sheet >= 0 && uint32_t(sheet) != layers->GetActiveSheet() &&
            layers->SetActiveSheet(uint32_t(sheet)))
            view.InvalidateView(false);
    }
}

// ---- Keys -----------------------------------------------------------------------------------------

void gxSelectTool::PostCommand(int commandId, unsigned flags) {
    if (!GetDocument())
        return;
    gxToolCommand request;
    request.commandId = commandId;
    request.keyFlags = flags;
    GetDocument()->PostToolCommand(request);
}

void gxSelectTool::Nudge(gxViewCanvas& view, int key, unsigned flags) {
    gxSelectionList* selection = GetSelection();
    // m_nudging turns away a nested call that arrives while the undo state or the transform below
    // is still being worked on.
    if (!selection || selection->IsEmpty() || !m_options.transformHandles || m_nudging)
        return;
    const geVector2 offset =
        GetNudgeOffset(key, view, SelectToolFlagSet(flags, MK_SHIFT), SelectToolFlagSet(flags, MK_CONTROL));
    // A zero offset would leave an undo step that changes nothing.
    if (offset.x == 0.0 && offset.y == 0.0)
        return;
    m_nudging = true;
    // The old box has to be read before the transform, since the repaint covers both places: a box
    // from 0 to 10 nudged by 1 repaints 0 to 11. With the handles shown a margin is added for the
    // squares outside the box.
    const geBox2 before = selection->GetBoundingBox();
    const geMatrix3 matrix = TranslationMatrix2D(offset);
    view.AddUndoState(std::make_unique<umVectorTransformState>(kGxUndoNudge, selection, matrix));
    selection->Transform(matrix);
    geBox2 area = selection->GetBoundingBox();
    area.Merge(before);
    view.InvalidateWorldRect(area, m_transformMode ? kNudgeRepaintMarginPixels : 0);
    m_nudging = false;
}

void gxSelectTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags,
                             const QPoint& pixel, const gePoint2& point) {
    (void)repeatCount, (void)pixel, (void)point;
    // Flags of key messages carry no modifier bits: read them from the keyboard.
    unsigned keyFlags = flags;
    if (utIsKeyDown(gxKey::Shift))
        keyFlags |= MK_SHIFT;
    if (utIsKeyDown(gxKey::Control))
        keyFlags |= MK_CONTROL;
    gxSelectionList* selection = GetSelection();
    switch (key) {
    case gxKey::Escape: {
        // A drag in progress ends here too: the box is erased and the capture given back.
        EndRubberBox(view);
        if (m_guideDrag.IsDragging())
            m_guideDrag.Cancel(view);
        // The outline is removed first, because resetting the snapshot and clearing the drag
        // fields take away what is needed to do it.
        if (m_dragHandle != kGxHandleNone)
            RemoveDragFeedback(view);
        m_backgroundSnapshot.reset();
        ReleaseMouse();
        // Remembered before clearing, as the repaint and the status update further down depend on
        // whether anything was selected.
        const bool held = selection && !selection->IsEmpty();
        if (held)
            selection->Clear();
        m_transformSticky = false;
        m_transformMode = false;
        ClearDragFields();
        if (held) {
            Repaint(view);
            if (gxCadDocument* document = GetDocument())
                document->UpdateSelectionStatus();
        }
        return;
    }
    case gxKey::Left:
    case gxKey::Up:
    case gxKey::Right:
    case gxKey::Down:
        Nudge(view, key, keyFlags);
        return;
    default:
        break;
    }
    // While the mouse is captured, Escape and the arrow keys are the ones that still act. The keys
    // below would delete, regroup, turn or mirror objects in the middle of a drag.
    if (HasMouseCapture())
        return;
    switch (key) {
    case kGxKeyDelete:
        PostCommand(kGxCmdDelete, keyFlags);
        break;
    case kGxKeyRotateLeft:
        RotateSelection(view, kGxKeyRotationDeg);
        break;
    case kGxKeyRotateRight:
        RotateSelection(view, -kGxKeyRotationDeg);
        break;
    case 'G':
        PostCommand(kGxCmdGroup, keyFlags);
        break;
    case 'U':
        // Ctrl chooses which layer the freed objects go to, through two separate commands.
        PostCommand(SelectToolFlagSet(keyFlags, MK_CONTROL) ? kGxCmdUngroupToGroupLayer
                                                            : kGxCmdUngroupToOriginalLayers,
                    keyFlags);
        break;
    case 'H':
    case 'V': {
        // Ctrl+V is Paste's key: with nothing of ours to paste it reaches the view, where it
        // must not mirror a copy of the selection.
        if (key == 'V' && SelectToolFlagSet(keyFlags, MK_CONTROL))
            break;
        gxToolCommand request;
        request.commandId = kGxCmdMirror;
        request.keyFlags = keyFlags;
        request.mirror = key == 'H' ? gxMirrorKind::FlipHorizontal : gxMirrorKind::FlipVertical;
        if (GetDocument())
            GetDocument()->PostToolCommand(request);
        break;
    }
    default:
        break;
    }
}

bool gxSelectTool::RotateSelection(gxViewCanvas& view, double degrees) {
    gxSelectionList* selection = GetSelection();
    if (degrees == 0.0 || !selection)
        return false;
    // Objects that cannot rotate are dropped from the selection with a message, and the rest still
    // turn: of five objects with two fixed ones, three stay selected and rotate. If none is left
    // the result is false, although the selection has changed.
    if (selection->CountUntransformable(kGxTransformRotate) > 0) {
        selection->RemoveUntransformable(kGxTransformRotate);
        const QString text = LoadAppString(kGxMsgCannotRotate);
        utSinkOrLog(m_options.diagnostics)
            .Report({kGxMsgCannotRotateId,
                     {},
                     text.isNull() ? QString::fromLatin1(kUnknownStringText) : text,
                     0});
        Repaint(view);
    }
    if (selection->IsEmpty())
        return false;
    const geBox2 box = selection->GetBoundingBox();
    if (box.IsInvalid())
        return false;
    // The whole selection turns about the centre of its common box, so the objects keep their
    // positions relative to one another.
    const geMatrix3 matrix = RotationMatrix2D(box.Centre(), degrees);
    view.AddUndoState(std::make_unique<umVectorTransformState>(kGxUndoRotate, selection, matrix));
    selection->Transform(matrix);
    Repaint(view);
    if (GetDocument())
        GetDocument()->UpdateSelectionStatus();
    return true;
}

void gxSelectTool::BeginGuideDrag(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point,
                                  bool vertical) {
    // A guide already being dragged is kept and the new request ignored. No capture is taken here;
    // OnMouseMove does that on the first move with the left button down.
    if (m_guideDrag.IsDragging())
        return;
    m_downPixel = pixel;
    m_downPoint = point;
    m_guideDrag.BeginNew(view, point, pixel, vertical);
}

// ---- Drawing --------------------------------------------------------------------------------------

void gxSelectTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    // Drawn after the objects so that the band lies on top. A repaint has wiped the old band while
    // IsShowing stays true, and drawing it again keeps the screen in step, so that the next Erase
    // removes it rather than painting a new one.
    if (!beforeObjects && HasMouseCapture() && !m_options.singlePick && m_options.boxSelect &&
        m_rubberBox.IsShowing())
        m_rubberBox.Draw(view);
    gxSelectionList* selection = GetSelection();
    if (!selection)
        return;
    // The selection can also become empty outside the mouse and key handlers, for instance through
    // a posted delete, so transform mode is ended here too unless it is sticky.
    if (selection->IsEmpty()) {
        if (!m_transformSticky)
            m_transformMode = false;
        m_dragMoved = false;
        return;
    }
    // The handles are left out during a drag, since they would mark the old box while the outline
    // is already elsewhere.
    if (m_transformMode && m_dragHandle == kGxHandleNone && !beforeObjects)
        DrawTransformHandles(view);
}

void gxSelectTool::DrawTransformHandles(gxViewCanvas& view) {
    gxSelectionList* selection = GetSelection();
    const geBox2 box = selection ? selection->GetBoundingBox() : geBox2();
    // An invalid box gives the handles no position, and HitTestHandles stops at the same test, so
    // nothing is drawn or hit.
    if (box.IsInvalid())
        return;
    const double rotateOffset = kGxRotateHandleOffsetPixels / view.GetScale();
    auto square = [&](int code) {
        view.DrawSquareMarker(gxTransformHandles::HandlePosition(code, box, rotateOffset),
                              kGxHandleHalfSizePixels, kGxBlack, false, false, kGxBlack);
    };
    // Each group is drawn under the same IsTransformAllowed test that HitTestHandles uses, so a
    // handle that is shown can also be grabbed. A new kind of handle has to be added in both
    // places.
    if (IsTransformAllowed(kGxTransformScale)) {
        for (int code :
             {kGxHandleCornerMinMin, kGxHandleCornerMaxMin, kGxHandleCornerMaxMax, kGxHandleCornerMinMax})
            square(code);
    }
    if (IsTransformAllowed(kGxTransformStretch)) {
        for (int code : {kGxHandleEdgeLeft, kGxHandleEdgeRight, kGxHandleEdgeTop, kGxHandleEdgeBottom})
            square(code);
    }
    if (IsTransformAllowed(kGxTransformMove))
        square(kGxHandleCentre);
    if (IsTransformAllowed(kGxTransformRotate)) {
        for (int code :
             {kGxHandleRotateMinMin, kGxHandleRotateMaxMin, kGxHandleRotateMaxMax, kGxHandleRotateMinMax})
            view.DrawSquareMarker(gxTransformHandles::HandlePosition(code, box, rotateOffset),
                                  kGxRotateHandleHalfSizePixels, kGxRotateHandleColour, false, true,
                                  kGxBlack);
    }
}
