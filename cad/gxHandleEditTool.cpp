/*
 * Edits the nodes of one selected object through a list of handles. StartEditing and EndEditing
 * bracket the work, and a null m_handleList means there are no handles to act on. A drag passes
 * from OnLButtonDown, which sets the grab point, through OnMouseMove, which moves the handles, to
 * OnLButtonUp, which commits or undoes the move. Moved handles are written to the object by
 * CommitHandleEdit; changes to the nodes themselves end in AfterNodesChanged, which builds a new
 * list. While nothing is selected, left clicks and mouse moves go to the select tool underneath.
 */
#include "cad/gxHandleEditTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxDrawTool.h"
#include "cad/gxEnvelopeDistorter.h"
#include "cad/gxHandleList.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxMouseKeys.h"
#include "cad/gxSelectionList.h"
#include "cad/gxSnapManager.h"
#include "cad/gxToolCommand.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <cmath>

namespace {

// One object at a time and no transform handles, because this tool draws and hits its own handle
// list instead.
gxSelectToolOptions NodeEditOptions(utDiagnosticSink* diagnostics) {
    gxSelectToolOptions options;
    options.singlePick = true;
    options.transformHandles = false;
    options.diagnostics = diagnostics;
    return options;
}

// Dragged outline of the edited object.
constexpr COLORREF kDragOutlineColour = gxRGB(120, 120, 20);
// The selection's old bounds are repainted this far around when it is dropped.
constexpr int kDroppedSelectionMargin = 10;

bool HandleEditFlagSet(unsigned flags, unsigned bit) {
    return (flags & bit) != 0;
}

} // namespace

gxHandleEditTool::gxHandleEditTool(gxCadDocument* document, utDiagnosticSink* diagnostics)
    : gxSelectTool(document, QStringLiteral("gxHandleEditTool"), NodeEditOptions(diagnostics)) {
    SetSnappingEnabled(true);
    SetCursorResource(kGxNodeEditCursor);
}

// Covers a tool destroyed while still attached to the selection; Deactivate detaches as well.
gxHandleEditTool::~gxHandleEditTool() {
    Detach();
}

// ---- Editing ------------------------------------------------------------------------------------

double gxHandleEditTool::PickTolerance(const gxViewCanvas& view) const {
    return view.GetDrawingTolerance();
}

// Only addresses are compared, so the edited object is not touched before it is known to be the
// selection's head. Callers use this as the check before committing an edit.
gxCadObject* gxHandleEditTool::EditedAndSelected() const {
    gxSelectionList* selection = GetSelection();
    if (!m_editedObject || !selection || selection->IsEmpty() || selection->GetHead() != m_editedObject)
        return nullptr;
    return m_editedObject;
}

// The members are cleared before the object is told, so a call back into the tool from EndNodeEdit
// would find no edit in progress. The lookup goes by the saved id and compares addresses, which
// avoids reading through a pointer whose object may be gone.
void gxHandleEditTool::EndEditing() {
    gxCadObject* object = m_editedObject;
    m_editedObject = nullptr;
    m_handleList.reset();
    m_currentHandle = -1;
    // The object may have left the drawing (undo replaces objects): only one still there is told.
    gxCadLayerManager* layers = GetLayerManager();
    if (object && layers && layers->FindObjectById(m_editedId) == object)
        object->EndNodeEdit();
    m_editedId = UUID{};
}

// Any earlier edit is ended first, even when the new object is then refused. The members are set
// only once a usable list exists, so after false the tool has no edited object, and the callers
// clear the selection.
bool gxHandleEditTool::StartEditing(gxViewCanvas& view, gxCadObject* object) {
    (void)view;
    EndEditing();
    if (!object || !object->CanEditNodes())
        return false;
    object->BeginNodeEdit();
    std::unique_ptr<gxHandleList> list = object->CreateHandleList();
    if (!list || list->IsInvalid())
        return false;
    m_handleList = std::move(list);
    m_editedObject = object;
    // Kept apart from the pointer because EndEditing needs the id when the object itself may no
    // longer exist.
    m_editedId = object->GetId();
    return true;
}

// Must run while the object is still selected: both conversions work on the selection, which
// OnLButtonUp clears afterwards. Objects that are neither text nor a group are refused without a
// question.
void gxHandleEditTool::OfferToMakeEditable(gxCadObject* object) {
    gxCadDocument* document = GetDocument();
    if (!document || !object)
        return;
    // Text blocks live in a library above this one: known by their class.
    const SerialClass* textClass = SerialClass::Find("txtBlock");
    // When the class is not registered the lookup gives null, and the object simply counts as not
    // being text.
    const bool text = textClass && object->IsKindOf(textClass);
    const bool group = dynamic_cast<const gxCadObjectGroup*>(object) != nullptr;
    if (!text && !group)
        return;
    // The question goes to the caller's sink; without one the answer is the default, No.
    utDiagnostic question;
    question.messageId = text ? "GxTextNotNodeEditable" : "GxGroupNotNodeEditable";
    question.text = LoadAppString(text ? kGxTextNotNodeEditableId : kGxGroupNotNodeEditableId);
    question.style = MB_YESNO | MB_ICONQUESTION;
    if (!m_options.diagnostics || m_options.diagnostics->Ask(question) != IDYES)
        return;
    // The conversion changes the document under the tool, so the mouse and any grab are let go
    // first.
    ReleaseMouse();
    ResetGrab();
    if (text)
        document->ConvertSelectionTextToCurves();
    else
        document->UngroupSelection(true, true);
}

// Brings the tool in line with the selection: one editable object goes into editing, while several
// objects, or one that refuses, are deselected. An already empty selection just ends editing,
// without a repaint.
void gxHandleEditTool::RebuildHandleList(gxViewCanvas& view) {
    m_lastView = &view;
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty()) {
        EndEditing();
        return;
    }
    if (selection->GetCount() == 1) {
        gxCadObject* object = selection->GetHead();
        if (!StartEditing(view, object))
            selection->Clear();
    } else {
        EndEditing();
        selection->Clear();
    }
    view.InvalidateView(false);
}

gxHandle* gxHandleEditTool::FindHandle(const gePoint2& point, double tolerance) const {
    if (point.IsInvalid() || !m_handleList || m_handleList->IsEmpty())
        return nullptr;
    return m_handleList->FindNearest(point, tolerance);
}

// Searches from start to the end and then wraps round to the handles before it. With five handles,
// start 3 and only handle 1 selected, it tries 3 and 4, then 0 and 1, and returns 1. The result is
// -1 when the list has handles but none is selected.
int gxHandleEditTool::NextSelectedIndex(int start) const {
    if (!m_handleList || m_handleList->IsEmpty())
        return 0;
    const int count = m_handleList->Count();
    for (int i = (start >= 0 && start < count) ? start : 0; i < count; ++i) {
        if (m_handleList->HandleAt(i)->IsSelected())
            return i;
    }
    if (start >= 0) {
        for (int i = 0; i < start && i < count; ++i) {
            if (m_handleList->HandleAt(i)->IsSelected())
                return i;
        }
    }
    return -1;
}

// An invalid grab point is the mark that no handle is held. OnMouseMove and OnLButtonUp test it to
// tell a selection box from a handle drag, so every path that ends a drag has to come through
// here.
void gxHandleEditTool::ResetGrab() {
    m_grabStart = gePoint2();
    m_dragDrawn = false;
    m_selectedByClick = false;
    if (GetDocument())
        GetDocument()->UpdateSelectionStatus();
}

// Call this after nodes were added, removed or changed in kind, when the old handles no longer
// match the object. Pointers to handles of the old list are dead once it returns.
void gxHandleEditTool::AfterNodesChanged(gxViewCanvas& view) {
    if (m_editedObject)
        m_editedObject->InvalidateBounds();
    m_handleList.reset();
    if (gxSelectionList* selection = GetSelection())
        selection->NotifySelectionEdited();
    if (GetDocument())
        GetDocument()->UpdateSelectionStatus();
    // The object stays in editing: the new list stands for it after the change.
    gxCadObject* object = m_editedObject;
    // The pointer is read after the notification, in case a listener ended the edit. It is set
    // again only if the new list is usable; otherwise RebuildHandleList starts afresh from the
    // selection.
    m_editedObject = nullptr;
    if (object) {
        std::unique_ptr<gxHandleList> list = object->CreateHandleList();
        if (list && !list->IsInvalid()) {
            m_handleList = std::move(list);
            m_editedObject = object;
        }
    }
    if (!m_editedObject)
        RebuildHandleList(view);
    // The index counted handles of the old list and means nothing in the new one.
    m_currentHandle = -1;
    view.InvalidateView(false);
}

// The undo state is made before the deletion, while the object still has its nodes. False means
// nothing was done, and OnKeyDown then offers the key to whatever is under the cursor.
bool gxHandleEditTool::DeleteSelectedNodes(gxViewCanvas& view) {
    if (!m_handleList || !m_editedObject || !m_handleList->HasSeveralSelected())
        return false;
    view.AddUndoState(std::make_unique<umVectorModifyState>(kGxUndoDeletePoint, m_editedObject));
    m_handleList->DeleteSelectedNodes();
    AfterNodesChanged(view);
    ResetGrab();
    return true;
}

bool gxHandleEditTool::SmoothSelectedNodes(gxViewCanvas& view) {
    if (!m_handleList || !m_editedObject || !m_handleList->HasSeveralSelected())
        return false;
    // The state has to be made before the nodes change but is handed to the view only on success,
    // so a refused smoothing leaves no empty step in the undo list.
    auto state = std::make_unique<umVectorModifyState>(kGxUndoSmoothPoint, m_editedObject);
    const bool done = m_handleList->SmoothSelectedNodes();
    if (!done)
        return false;
    view.AddUndoState(std::move(state));
    AfterNodesChanged(view);
    ResetGrab();
    return true;
}

// ---- Tool slots ---------------------------------------------------------------------------------

bool gxHandleEditTool::Activate(gxViewCanvas* view) {
    gxSelectTool::Activate(view);
    if (view) {
        view->SetSelectionColour(kGxSelectionUsesObjectColour);
        view->SetSelectionPenDotted(false);
    }
    // A selection made before the tool was chosen is taken up by the rebuild below, which needs a
    // view to work with.
    Attach(GetSelection());
    if (view)
        RebuildHandleList(*view);
    return true;
}

void gxHandleEditTool::Deactivate(gxViewCanvas* view) {
    ResetGrab();
    // Read before EndEditing drops the list, to know whether handles are on screen and need a
    // repaint.
    const bool editing = m_handleList != nullptr;
    EndEditing();
    if (view) {
        view->ResetSelectionPen();
        if (editing)
            view->InvalidateView(false);
    }
    Detach();
    gxSelectTool::Deactivate(view);
}

void gxHandleEditTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    gxSelectionList* selection = GetSelection();
    // Handles of an object that is no longer selected must not be drawn, so the edit is ended here
    // if the selection has become empty in the meantime.
    if (m_handleList && selection && selection->IsEmpty()) {
        ResetGrab();
        EndEditing();
    }
    // Drawn in the pass after the objects, so that the handles lie on top of them.
    if (!beforeObjects && m_handleList)
        m_handleList->DrawAll(view, m_dragDrawn);
}

void gxHandleEditTool::OnDocumentChanged(bool afterUndo) {
    (void)afterUndo;
    // Undo and redo replace the objects: the old pointer is never used again.
    m_editedObject = nullptr;
    // The pointer and list are dropped directly, not through EndEditing, so the rebuild finds no
    // old object to tell. The view last used stands in when the document offers no drawing view.
    m_handleList.reset();
    gxViewCanvas* view = GetDocument() ? GetDocument()->GetDrawingView() : nullptr;
    if (!view)
        view = m_lastView;
    if (view)
        RebuildHandleList(*view);
}

// Objects without editable nodes are accepted too; they are turned away in OnLButtonUp, which can
// first offer to convert text or a group.
bool gxHandleEditTool::CanSelect(gxCadObject* object) {
    (void)object;
    return true;
}

// The handles belong to the former selection. Editing of a newly picked object is started by
// OnLButtonUp, not here.
void gxHandleEditTool::OnSelectionChanged() {
    ResetGrab();
    EndEditing();
}

void gxHandleEditTool::SetCursorForHandle(gxViewCanvas& view, int code) {
    m_cursorCode = code;
    // Guide lines keep the select tool's sizing shapes.
    const bool overGuide = code == kGxHandleVerticalGuide || code == kGxHandleHorizontalGuide;
    SetCursorResource(code == kGxHandleCodeOverHandle    ? kGxOverHandleCursor
                      : code == kGxHandleCodeOverOutline ? kGxOverOutlineCursor
                      : overGuide                        ? 0
                                                         : kGxNodeEditCursor);
    gxSelectTool::SetCursorForHandle(view, code);
}

// ---- Mouse --------------------------------------------------------------------------------------

void gxHandleEditTool::OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                     const gePoint2& point) {
    // With nothing selected the press goes to the select tool. Otherwise empty space starts a
    // selection box, and a handle is selected and made ready to drag.
    m_lastView = &view;
    ResetGrab();
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty()) {
        gxSelectTool::OnLButtonDown(view, flags, pixel, point);
        return;
    }
    if (!m_handleList)
        return;
    CaptureMouse(view);
    m_repaintBox = m_handleList->GetBounds(false);
    gxHandle* handle = FindHandle(point, PickTolerance(view));
    if (!handle) {
        m_handleBox.Start(pixel, point);
        return;
    }
    const int index = m_handleList->IndexOf(handle);
    if (HandleEditFlagSet(flags, MK_SHIFT)) {
        if (handle->IsSelected()) {
            handle->SetSelected(false, m_handleList.get(), false);
            // A Shift click that deselects is complete on the press, so the capture is released
            // and no drag can follow. If the current handle was the one deselected, the next
            // selected one takes its place.
            ReleaseMouse();
            view.InvalidateWorldRect(m_handleList->GetBounds(false), kGxHandleRepaintMargin);
            if (m_currentHandle == index)
                m_currentHandle = NextSelectedIndex(index);
            return;
        }
        handle->SetSelected(true, m_handleList.get(), false);
        if (m_currentHandle < 0)
            m_currentHandle = index;
    } else if (!handle->IsSelected()) {
        // Pressing an unselected handle makes it the only selected one. One that is already
        // selected leaves the selection alone, so several handles can be dragged by any of them.
        m_handleList->DeselectAll();
        handle->SetSelected(true, m_handleList.get(), true);
        m_selectedByClick = true;
        m_currentHandle = index;
    }
    // The grab starts at the handle's own position, not at the click, so the handle lands exactly
    // on a snapped cursor: from (10, 10) to a snap at (15, 10) the offset is (5, 0).
    m_grabStart = handle->Position();
    // Changing the selection can change the bounds, so the area before and the area after are both
    // repainted.
    m_repaintBox.Merge(m_handleList->GetBounds(false));
    view.InvalidateWorldRect(m_repaintBox, kGxHandleRepaintMargin);
}

// With Alt held the move keeps to its longer axis: (5, 2) becomes (5, 0). Equal parts keep y, so
// (3, 3) becomes (0, 3).
geVector2 gxHandleEditTool::DragOffset(const gePoint2& cursor) const {
    geVector2 offset = cursor - m_grabStart;
    if (utIsKeyDown(kGxKeyAlt)) {
        if (std::fabs(offset.y) < std::fabs(offset.x))
            offset.y = 0.0;
        else
            offset.x = 0.0;
    }
    return offset;
}

// Repeats the calls that drew the picture, with the handles still where they were then. It must
// therefore run before the handles are moved or restored; without a picture on screen it does
// nothing.
void gxHandleEditTool::EraseDragPicture(gxViewCanvas& view) {
    if (!m_dragDrawn || !m_handleList || !m_editedObject)
        return;
    gxCadViewMemDraw draw(view);
    m_editedObject->DrawHandles(view, *m_handleList, kDragOutlineColour);
    m_handleList->DrawDragged(view);
    m_dragDrawn = false;
}

void gxHandleEditTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                   const gePoint2& point) {
    m_lastView = &view;
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty()) {
        gxSelectTool::OnMouseMove(view, flags, pixel, point);
        return;
    }
    gxCadTool::OnMouseMove(view, flags, pixel, point);
    if (selection->GetCount() > 1) {
        // The bounds are taken before Clear, since the empty selection can no longer tell what to
        // repaint.
        const geBox2 old = selection->GetBoundingBox();
        selection->Clear();
        view.InvalidateWorldRect(old, kDroppedSelectionMargin);
        ResetGrab();
        ReleaseMouse();
        return;
    }
    // Without the capture this is plain hovering and only the cursor shape changes. A handle wins
    // over the outline it lies on.
    if (!HasMouseCapture()) {
        int code = kGxHandleNone;
        std::unique_ptr<zCursorHitInfo> hit;
        if (FindHandle(point, PickTolerance(view)))
            code = kGxHandleCodeOverHandle;
        else if (QueryOutline(view, point, hit))
            code = kGxHandleCodeOverOutline;
        SetCursorForHandle(view, code);
        return;
    }
    // The edit ended while the button was down, so the drag is abandoned and the selection
    // dropped.
    if (!m_handleList) {
        const geBox2 old = selection->GetBoundingBox();
        selection->Clear();
        view.InvalidateWorldRect(old, kDroppedSelectionMargin);
        ResetGrab();
        ReleaseMouse();
        return;
    }
    if (m_grabStart.IsInvalid()) {
        m_handleBox.Update(view, pixel, point, false, false, true);
        return;
    }
    EraseDragPicture(view);
    // A lone control point snaps relative to its node.
    gePoint2 reference;
    if (m_handleList->CountSelected() == 1) {
        if (auto* list = dynamic_cast<gxContourHandleList*>(m_handleList.get())) {
            // The list being a gxContourHandleList is what allows this cast. A second control
            // point has its node next in the list, a first control point has it just before, and
            // that node's position becomes the reference.
            auto* handle = static_cast<gxContourHandle*>(m_handleList->FirstSelected());
            if (handle->Kind() == kGxSecondControl && list->NextHandle(handle))
                reference = list->NextHandle(handle)->Position();
            else if (handle->Kind() == kGxFirstControl && list->PreviousHandle(handle))
                reference = list->PreviousHandle(handle)->Position();
        }
    }
    gePoint2 cursor = point;
    gePoint2 snapped;
    int snapCursor = 0;
    if (SnapPoint(view, point, snapped, snapCursor, reference)) {
        cursor = snapped;
        SetCursorResource(gxSnapCursorResource(snapCursor));
    } else {
        SetCursorResource(kGxOverHandleCursor);
    }
    // The offset is the whole way from the grab point, not the step since the last mouse move, so
    // the handles are always placed from their start positions and rounding does not build up.
    const geVector2 offset = DragOffset(cursor);
    m_handleList->MoveSelectedBy(offset.x, offset.y);
    gxCadViewMemDraw draw(view);
    m_editedObject->DrawHandles(view, *m_handleList, kDragOutlineColour);
    m_handleList->DrawDragged(view);
    m_dragDrawn = true;
}

void gxHandleEditTool::OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                   const gePoint2& point) {
    m_lastView = &view;
    gxSelectionList* selection = GetSelection();
    if (!selection)
        return;
    if (selection->IsEmpty()) {
        gxSelectTool::OnLButtonUp(view, flags, pixel, point);
        // The select tool has just picked something. An object that cannot be edited is deselected
        // again, after the offer to convert it.
        if (!selection->IsEmpty()) {
            if (!StartEditing(view, selection->GetHead())) {
                OfferToMakeEditable(selection->GetHead());
                selection->Clear();
            }
            view.InvalidateView(false);
        }
        return;
    }
    // The press was not taken up as a drag or a box, for instance a Shift click that deselected a
    // handle.
    if (!HasMouseCapture())
        return;
    ReleaseMouse();
    if (!m_handleList) {
        ResetGrab();
        return;
    }
    const double tolerance = PickTolerance(view);
    if (m_grabStart.IsInvalid()) {
        m_handleBox.Erase(view, true);
        geBox2 box;
        const bool haveBox = m_handleBox.GetBox(box);
        // A missing or very small box counts as a click: a miss drops the selection, and a hit on
        // another object moves the editing to it.
        if (!haveBox || box.MaxLength() <= tolerance * kGxClickSlack) {
            const bool hit = PickAt(view, false, point, tolerance, nullptr);
            if (!hit) {
                selection->Clear();
                EndEditing();
                view.InvalidateView(false);
            } else if (!selection->IsEmpty() && selection->GetHead() != m_editedObject) {
                if (!StartEditing(view, selection->GetHead()))
                    selection->Clear();
                view.InvalidateView(false);
            } else if (!m_handleList && !selection->IsEmpty()) {
                if (!StartEditing(view, selection->GetHead()))
                    selection->Clear();
                view.InvalidateView(false);
            }
            ResetGrab();
            return;
        }
        if (m_handleList->SelectInBox(box, HandleEditFlagSet(flags, MK_SHIFT))) {
            // The current handle is kept only while it is still selected; otherwise the first
            // selected one takes over.
            gxHandle* current = m_handleList->HandleAt(m_currentHandle);
            if (!current || !current->IsSelected())
                m_currentHandle = -1;
            if (m_currentHandle < 0)
                m_currentHandle = NextSelectedIndex(0);
            view.InvalidateView(false);
        }
        ResetGrab();
        return;
    }
    EraseDragPicture(view);
    // The unsnapped release point only decides between click and drag. What gets committed is
    // where the last OnMouseMove left the handles, and a move within the slack is put back to the
    // start positions.
    const geVector2 offset = DragOffset(point);
    if (offset.Length() <= tolerance * kGxClickSlack) {
        m_handleList->RestoreStartPositions();
        const geBox2 bounds = m_handleList->GetBounds(false);
        ResetGrab();
        view.InvalidateWorldRect(bounds, kGxHandleRepaintMargin);
        return;
    }
    if (EditedAndSelected())
        CommitDrag(view);
    ResetGrab();
}

// Needs a current list and edited object, which OnLButtonUp checks. The repaint box gathers the
// bounds from before and after the commit, so the old shape is cleared as well as the new one
// drawn.
void gxHandleEditTool::CommitDrag(gxViewCanvas& view) {
    geBox2 box = m_repaintBox;
    box.Merge(m_editedObject->GetBoundingBox());
    CommitHandleEdit(view, kGxUndoNodeEditing);
    box.Merge(m_handleList->GetBounds(false));
    box.Merge(m_editedObject->GetBoundingBox());
    // A handle selected by this very press is let go after the drag; handles selected beforehand
    // stay selected.
    if (m_selectedByClick)
        m_handleList->DeselectAll();
    view.InvalidateWorldRect(box, kGxHandleRepaintMargin);
}

// Writes the moved handles to the object as one undo step. The list, the edited object and the
// selection must all exist, since none of them is checked here.
void gxHandleEditTool::CommitHandleEdit(gxViewCanvas& view, int undoText) {
    gxSelectionList* selection = GetSelection();
    // A component's envelope keeps its object: its undo swaps the envelope back, which bends the
    // component again.
    std::unique_ptr<umUndoRedoState> state;
    auto* envelope = dynamic_cast<gxComponentEnvelopeDistorter*>(m_editedObject);
    if (gxComponentHost* host = envelope ? gxComponentHost::Current() : nullptr)
        state = host->MakeEnvelopeEditState(*envelope);
    // Used for ordinary objects, and for an envelope when there is no host or it makes no state.
    // Either way the state is recorded before the handles are applied.
    if (!state)
        state = std::make_unique<umVectorModifyState>(undoText, selection);
    view.AddUndoState(std::move(state));
    m_editedObject->ApplyHandleEdits(*m_handleList);
    // The new positions become the start of the next move. Without this, a second nudge would be
    // measured from the old place and the first would be lost.
    m_handleList->StoreStartPositions();
    m_editedObject->InvalidateBounds();
    if (GetDocument())
        GetDocument()->UpdateSelectionStatus();
    selection->NotifySelectionEdited();
}

// The holder owns the hit, and the returned pointer is good only as long as the holder lives. Null
// means an invalid point or no outline within the tolerance.
const zCursorHitInfo* gxHandleEditTool::QueryOutline(gxViewCanvas& view, const gePoint2& point,
                                                     std::unique_ptr<zCursorHitInfo>& holder) const {
    gxSelectionList* selection = GetSelection();
    if (!selection || point.IsInvalid())
        return nullptr;
    gxHitTestRequest query(point, PickTolerance(view), kGxHitSpans);
    if (!selection->HitTest(query) || !query.hit)
        return nullptr;
    holder = std::move(query.hit);
    return holder.get();
}

void gxHandleEditTool::OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                     const gePoint2& point) {
    // The right button tries the handle under the cursor first, then the outline, and on neither
    // drops the selection. With nothing selected it asks the document for the select tool instead.
    m_lastView = &view;
    ResetGrab();
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty()) {
        if (GetDocument()) {
            gxToolCommand request;
            request.commandId = kGxCmdSelectTool;
            request.keyFlags = flags;
            GetDocument()->PostToolCommand(request);
        }
        return;
    }
    if (!m_handleList)
        return;
    if (gxHandle* handle = FindHandle(point, PickTolerance(view))) {
        // True from the handler means the nodes changed. AfterNodesChanged then replaces the list,
        // so the handle must not be used after it.
        if (handle->OnRButtonDown(*this, *m_handleList, view, flags, pixel, point))
            AfterNodesChanged(view);
        return;
    }
    std::unique_ptr<zCursorHitInfo> hit;
    if (const zCursorHitInfo* outline = QueryOutline(view, point, hit)) {
        if (m_handleList->OnSpanRButtonDown(*this, *outline, view, flags, pixel, point))
            AfterNodesChanged(view);
        return;
    }
    selection->Clear();
    EndEditing();
    view.InvalidateView(false);
}

// Does nothing, which keeps the select tool's own double-click handling from running during node
// editing.
void gxHandleEditTool::OnLButtonDblClk(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                       const gePoint2& point) {
    (void)view, (void)flags, (void)pixel, (void)point;
}

// ---- Keys ---------------------------------------------------------------------------------------

void gxHandleEditTool::OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags,
                                 const QPoint& pixel, const gePoint2& point) {
    // Keys are tried from the general to the local: Escape, nudging and deletion, then keys for
    // the selected handles, and last the handle or outline under the cursor.
    m_lastView = &view;
    gxSelectionList* selection = GetSelection();
    if (!selection || selection->IsEmpty()) {
        if (key == gxKey::Escape) {
            if (GetDocument()) {
                gxToolCommand request;
                request.commandId = kGxCmdSelectTool;
                GetDocument()->PostToolCommand(request);
            }
            return;
        }
        gxSelectTool::OnKeyDown(view, key, repeatCount, flags, pixel, point);
        return;
    }
    // Escape with an object selected leaves its editing; with nothing selected, above, it leaves
    // the tool.
    if (key == gxKey::Escape) {
        gxSelectTool::OnKeyDown(view, key, repeatCount, flags, pixel, point);
        ResetGrab();
        EndEditing();
        view.InvalidateView(false);
        return;
    }
    // Keys are ignored while the mouse is captured, because they could replace the list that the
    // drag is working on.
    if (HasMouseCapture() || !m_handleList || m_handleList->IsEmpty() || !EditedAndSelected()) {
        ResetGrab();
        return;
    }
    switch (key) {
    case gxKey::Left:
    case gxKey::Right:
    case gxKey::Up:
    case gxKey::Down: {
        const geVector2 step =
            GetNudgeOffset(key, view, utIsKeyDown(gxKey::Shift), utIsKeyDown(gxKey::Control));
        m_handleList->MoveSelectedBy(step.x, step.y);
        CommitHandleEdit(view, kGxUndoNudgeNode);
        view.InvalidateView(false);
        return;
    }
    // This key asks the document for its delete command. Nodes are removed by the separate keys
    // tested further down.
    case kGxKeyDelete: {
        gxToolCommand request;
        request.commandId = kGxCmdDelete;
        if (GetDocument())
            GetDocument()->PostToolCommand(request);
        ResetGrab();
        return;
    }
    default:
        break;
    }
    if ((key == kGxKeyAlignX || key == kGxKeyAlignY) && m_currentHandle >= 0) {
        gxHandle* current = m_handleList->HandleAt(m_currentHandle);
        if (!current || !current->IsSelected()) {
            m_currentHandle = -1;
        } else if (m_handleList->HasSeveralSelected()) {
            const bool alongX = key == kGxKeyAlignX;
            // The current handle supplies the coordinate for the others: at (4, 7) it passes 4 for
            // the X key and 7 for the Y key.
            m_handleList->AlignSelected(alongX, alongX ? current->Position().x : current->Position().y);
            CommitHandleEdit(view, alongX ? kGxUndoAlignNodesX : kGxUndoAlignNodesY);
            ResetGrab();
            view.InvalidateView(false);
        }
    }
    // The key is tested first because the call does the deleting. If it returns false the key goes
    // on to the handle or outline under the cursor.
    if ((key == kGxKeyDeleteNodes || key == kGxKeyDeleteNodesAlt) && DeleteSelectedNodes(view))
        return;
    if (key == kGxKeySmoothNodes && SmoothSelectedNodes(view))
        return;
    ResetGrab();
    if (point.IsInvalid())
        return;
    bool changed = false;
    if (gxHandle* handle = FindHandle(point, PickTolerance(view))) {
        changed = handle->OnKeyDown(*this, *m_handleList, view, key, flags);
    } else {
        std::unique_ptr<zCursorHitInfo> hit;
        if (const zCursorHitInfo* outline = QueryOutline(view, point, hit))
            changed = m_handleList->OnSpanKeyDown(*this, *outline, view, key, flags);
    }
    // A handler that reports a change needs the list rebuilt; otherwise the existing list still
    // fits and a repaint is enough.
    if (changed)
        AfterNodesChanged(view);
    else
        view.InvalidateView(false);
}
