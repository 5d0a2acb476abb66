/*
 * Carries out what the user asks of a node or span by menu or key, as undoable edits of the
 * contour. Menu choices are mostly passed on to the key handlers, so both routes share one
 * implementation, while closing the contour and leaving node editing are posted to the document.
 * Edits that split, merge or reorder spans follow one order: capture the undo state, note the tab
 * positions, change the spans, put the tabs back and drop m_workingCopy. Where an edit splits off
 * a second object, its creation and the change of the first form one composite undo step.
 */
#include "cad/gxContourHandleList.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxSelectionList.h"
#include "cad/gxToolCommand.h"
#include "cad/gxViewCanvas.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/zdContour.h"
#include "geometry/zdLineSpan.h"
#include "util/utMenuModel.h"
#include "util/utUiHooks.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Node editing's commands on a contour: the node and span menus and keys, typed node positions,
// and what they do to the object's contour (delete, cut, start point, insert, convert), with its
// tabs kept in place.

namespace {

gxNodePositionEditor& NodePositionEditor() {
    static gxNodePositionEditor editor;
    return editor;
}

// The state is built from the object as it stands, so this has to be called before the edit.
void PushModify(gxViewCanvas& view, int text, const gxCadObject* object) {
    view.AddUndoState(std::make_unique<umVectorModifyState>(text, object));
}

// Hands a command to the application, which runs it through its update handler.
void PostNodeMenuCommand(gxHandleEditTool& tool, int commandId) {
    gxCadDocument* document = tool.GetDocument();
    if (!document)
        return;
    gxToolCommand request;
    request.commandId = commandId;
    document->PostToolCommand(request);
}

int RunNodeMenu(gxViewCanvas& view, utMenuModel& menu, const QPoint& pixel) {
    const QPoint offset(kGxNodeMenuOffset, kGxNodeMenuOffset);
    return utGetUiHooks().TrackPopupMenu(&menu, view.ClientToScreen(pixel) + offset);
}

// "Close Vector ..." and, after a separator, leaving node editing: the end of both menus.
void AddCloseAndExitItems(utMenuModel& menu, bool canClose) {
    menu.AddSeparator();
    utMenuItem& close = menu.AddPopup(QStringLiteral("Close Vector ..."));
    menu.Add(kGxCmdCloseWithLine, QStringLiteral("With a &Line"), &close).enabled = canClose;
    menu.Add(kGxCmdCloseWithCurve, QStringLiteral("With a Smooth &Curve"), &close).enabled = canClose;
    menu.Add(kGxCmdCloseMoveEnds, QStringLiteral("&Move End Points"), &close).enabled = canClose;
    menu.AddSeparator();
    menu.Add(kGxCmdExitNodeEditing, QStringLiteral("Exit Node Edit Mode\tN"));
}

// Closing and leaving node editing go to the application: closing replaces the object, and the
// application ends node editing of the old one and starts it on the closed one.
bool PostedNodeMenuCommand(gxHandleEditTool& tool, int chosen) {
    switch (chosen) {
    case kGxCmdCloseWithLine:
    case kGxCmdCloseWithCurve:
    case kGxCmdCloseMoveEnds:
        PostNodeMenuCommand(tool, chosen);
        return true;
    case kGxCmdExitNodeEditing:
        // The toggle serves as the exit: with the node tool active, gxCadView::OnToggleNodeEditing
        // goes to the select tool.
        PostNodeMenuCommand(tool, kGxCmdToggleNodeEditing);
        return true;
    default:
        return false;
    }
}

} // namespace

// Replaces the one editor that all handles share; with an empty one EditPosition returns at once.
void gxSetNodePositionEditor(gxNodePositionEditor editor) {
    NodePositionEditor() = std::move(editor);
}

// ---- gxContourHandle ----------------------------------------------------------------------------

bool gxContourHandle::EditPosition(gxViewCanvas& view, gxContourHandleList& list) {
    gxCadContour* object = list.ContourObject();
    if (!object || !NodePositionEditor())
        return false;
    // The editor gets the current position and changes it in place. If it returns false, or the
    // point moved less than kGxHandleMovedEpsilon, the method ends before an undo step is made.
    gePoint2 typed = Position();
    if (!NodePositionEditor()(typed) || (typed - Position()).Length() < kGxHandleMovedEpsilon)
        return false;
    PushModify(view, kGxUndoEditNodePosition, object);
    SetPosition(typed);
    list.ApplyToContour(true);
    list.ApplyToContour(false);
    list.StoreStartPositions();
    object->IncrementModificationCount();
    object->InvalidateBounds();
    view.InvalidateView(false);
    return true;
}

bool gxContourHandle::OnRButtonDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view,
                                    unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)point;
    auto* contourList = dynamic_cast<gxContourHandleList*>(&list);
    gxCadContour* object = contourList ? contourList->ContourObject() : nullptr;
    if (!object || !IsNode())
        return false;
    utMenuModel menu;
    menu.Add(kGxCmdDeletePoint, QStringLiteral("Delete Point\tD"));
    utMenuItem& smooth = menu.Add(kGxCmdSmoothPoint, QStringLiteral("Smooth Point\tS"));
    smooth.checked = m_smooth;
    smooth.enabled = CanSmooth(*contourList);
    menu.Add(kGxCmdCutAtPoint, QStringLiteral("Cut Vector\tC"));
    // The P key has the same condition. An open contour can only be started from its other end,
    // because MakeStartPoint reverses it.
    menu.Add(kGxCmdMakeStartPoint, QStringLiteral("Make Start Point\tP")).enabled =
        contourList->IsClosed() || m_kind == kGxEndNode;
    AddCloseAndExitItems(menu, contourList->CanCloseSelection(tool));
    menu.Add(kGxCmdNodeProperties, QStringLiteral("Properties ...\tX"));
    const int chosen = RunNodeMenu(view, menu, pixel);
    if (PostedNodeMenuCommand(tool, chosen))
        return false;
    switch (chosen) {
    case kGxCmdDeletePoint:
        PushModify(view, kGxUndoNodeEditing, object);
        contourList->DeleteNode(this);
        return true;
    // The key handler adds the undo state and reads Ctrl itself, so Ctrl held as the item is
    // chosen counts too.
    case kGxCmdSmoothPoint:
        OnKeyDown(tool, list, view, 'S', flags);
        return false;
    case kGxCmdCutAtPoint:
        return OnKeyDown(tool, list, view, 'C', flags);
    case kGxCmdMakeStartPoint:
        return OnKeyDown(tool, list, view, 'P', flags);
    case kGxCmdNodeProperties:
        return EditPosition(view, *contourList);
    default:
        return false;
    }
}

bool gxContourHandle::OnKeyDown(gxHandleEditTool& tool, gxHandleList& list, gxViewCanvas& view, int key,
                                unsigned flags) {
    (void)flags;
    auto* contourList = dynamic_cast<gxContourHandleList*>(&list);
    gxCadContour* object = contourList ? contourList->ContourObject() : nullptr;
    if (!object || !IsNode())
        return false;
    switch (key) {
    case 'C': {
        // The state has to be taken before the cut, but the step can be added only afterwards,
        // when it is known whether there is a new piece. One composite holds both, so a single
        // undo takes back the whole cut; a closed contour yields no piece and leaves only the
        // modify state in it.
        auto modify = std::make_unique<umVectorModifyState>(kGxUndoCutVector, object);
        gxCadContour* piece = contourList->CutAtNode(this, tool.GetLayerManager());
        std::vector<std::unique_ptr<umUndoRedoState>> members;
        members.push_back(std::move(modify));
        if (piece)
            members.push_back(std::make_unique<umVectorCreateState>(kGxUndoCreateVectors, piece));
        view.AddUndoState(std::make_unique<umCompositeUndoRedoState>(kGxUndoCutVector, std::move(members)));
        return true;
    }
    case 'D':
        PushModify(view, kGxUndoDeletePoint, object);
        return contourList->DeleteNode(this);
    case 'P':
        if (!contourList->IsClosed() && m_kind != kGxEndNode)
            return false;
        PushModify(view, kGxUndoMakeStartPoint, object);
        contourList->MakeStartPoint(this);
        return true;
    case 'X':
        EditPosition(view, *contourList);
        return false;
    case 'S': {
        auto modify = std::make_unique<umVectorModifyState>(kGxUndoSmoothPoint, object);
        SmoothNode(view, *contourList, utIsKeyDown(gxKey::Control));
        view.AddUndoState(std::move(modify));
        return false;
    }
    default:
        return false;
    }
}

// ---- Node commands ------------------------------------------------------------------------------

bool gxContourHandleList::DeleteNode(const gxContourHandle* node) {
    // p is the span before the node and n the one after it; at an end of an open contour one of
    // them is null.
    zdSpan* p = nullptr;
    zdSpan* n = nullptr;
    if (!m_object || !GetNodeSpans(node, p, n, true))
        return false;
    gxTabsInPlace tabs(m_object);
    bool done = false;
    // An inner node goes by merging its two spans, an end node by deleting the one span beside it:
    // three open spans become two either way. A contour's only span is not deleted, so there the
    // result is false.
    if (p && n && p != n)
        done = m_objectContour->MergeSpans(p, n);
    else if (m_objectContour->Count() > 1 && (p || n))
        done = n ? m_objectContour->DeleteFirstSpan() : m_objectContour->DeleteLastSpan();
    // On this path the destructor of tabs puts the tabs back.
    if (!done)
        return false;
    m_object->InvalidateBounds();
    tabs.Restore();
    m_workingCopy.reset();
    return true;
}

gxCadContour* gxContourHandleList::CutAtNode(const gxContourHandle* node, gxCadLayerManager* layers) {
    zdSpan* p = nullptr;
    zdSpan* n = nullptr;
    // Both neighbours are required, so an open contour can't be cut at its ends.
    if (!m_object || !GetNodeSpans(node, p, n, true) || !p || !n)
        return nullptr;
    gxTabsInPlace tabs(m_object);
    // A closed contour is cut without making a second object: it is made to start at the node and
    // marked open there. Null is therefore returned both for this cut and when nothing could be
    // cut.
    if (m_closed) {
        m_objectContour->SetStartSpan(n);
        m_objectContour->SetForcedOpen(true);
        m_object->InvalidateBounds();
        tabs.Restore();
        m_workingCopy.reset();
        return nullptr;
    }
    gxCadContour* piece = m_object->SplitAtSpan(n, false, layers);
    tabs.Restore(piece);
    m_workingCopy.reset();
    return piece;
}

bool gxContourHandleList::MakeStartPoint(const gxContourHandle* node) {
    if (!m_object || !node || !node->IsNode())
        return false;
    gxTabsInPlace tabs(m_object);
    // Reverse doesn't look at the node, so for an open contour the caller must have checked that
    // it is the end node, as gxContourHandle::OnKeyDown does.
    if (m_closed)
        m_objectContour->ReorderStartPoint(node->Position());
    else
        m_objectContour->Reverse();
    m_object->InvalidateBounds();
    tabs.Restore();
    m_workingCopy.reset();
    return true;
}

// ---- Span commands ------------------------------------------------------------------------------

zdSpan* gxContourHandleList::SpanOfHit(const zCursorHitInfo& hit, double* parameter) const {
    // A hit counts only if it lies on a span of this list's own contour; for any other the result
    // is null and *parameter stays untouched.
    const auto* contourHit = dynamic_cast<const gxCadContourHitInfo*>(&hit);
    if (!contourHit || !m_object || contourHit->ContourObject() != m_object || !contourHit->Span())
        return nullptr;
    if (parameter)
        *parameter = contourHit->Parameter();
    return m_objectContour->GetAt(contourHit->Span());
}

bool gxContourHandleList::InsertNode(const zCursorHitInfo& hit, bool makeStart, zdSpan** secondSpan) {
    // Cleared first, so a failed insert doesn't leave the caller with an old pointer.
    if (secondSpan)
        *secondSpan = nullptr;
    double t = 0.0;
    zdSpan* span = SpanOfHit(hit, &t);
    if (!span)
        return false;
    gxTabsInPlace tabs(m_object);
    zdSpan* second = nullptr;
    // second receives the part after the new node. makeStart has an effect only on a closed
    // contour, so on an open one the P key inserts a plain node.
    if (!m_objectContour->SplitSpanAtParameter(span, t, makeStart && m_closed, nullptr, &second))
        return false;
    if (secondSpan)
        *secondSpan = second;
    m_object->InvalidateBounds();
    tabs.Restore();
    m_workingCopy.reset();
    return true;
}

// The undo text also chooses the conversion: any value other than the Bezier and line ones
// converts to an arc, so a new caller has to pass one of the three.
bool gxContourHandleList::ConvertSpanAt(gxViewCanvas& view, const zCursorHitInfo& hit, int undoText) {
    zdSpan* span = SpanOfHit(hit, nullptr);
    if (!span)
        return false;
    PushModify(view, undoText, m_object);
    const zdSpanPosition pos = m_objectContour->Find(span);
    bool done = false;
    if (undoText == kGxUndoSpanToBezier)
        done = m_object->ConvertSpanToBezier(pos) != nullptr;
    else if (undoText == kGxUndoSpanToLine)
        done = m_object->ConvertSpanToLine(pos);
    else
        done = m_object->ConvertSpanToArc(pos);
    if (done)
        m_workingCopy.reset();
    return done;
}

bool gxContourHandleList::CanCloseSelection(gxHandleEditTool& tool) const {
    // Closing needs this object to be open and the only one selected. A single straight span is
    // refused, since a line back would only cover it; one arc or two lines are enough.
    gxSelectionList* selection = tool.GetSelection();
    if (!m_object || !selection || selection->GetCount() != 1 || selection->GetHead() != m_object ||
        m_object->IsClosed() || m_objectContour->Count() < 1)
        return false;
    const zdSpan* first = m_objectContour->GetFirstSpan();
    return !(m_objectContour->Count() == 1 && first && first->IsStraight());
}

bool gxContourHandleList::OnSpanRButtonDown(gxHandleEditTool& tool, const zCursorHitInfo& hit,
                                            gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                                            const gePoint2& point) {
    (void)point;
    const zdSpan* span = SpanOfHit(hit, nullptr);
    if (!span)
        return false;
    // One conversion is greyed: the one that would give the span's own kind.
    const int greyed = span->IsStraight()     ? kGxCmdSpanToLine
                       : span->IsArcType()    ? kGxCmdSpanToArc
                       : span->IsBezierType() ? kGxCmdSpanToBezier
                                              : 0;
    utMenuModel menu;
    utMenuItem& convert = menu.AddPopup(QStringLiteral("Convert Span"));
    // For a span of none of the three kinds greyed is 0, and all three conversions stay enabled.
    menu.Add(kGxCmdSpanToLine, QStringLiteral("to &Line\tL"), &convert).enabled = greyed != kGxCmdSpanToLine;
    menu.Add(kGxCmdSpanToBezier, QStringLiteral("to &Bezier\tB"), &convert).enabled =
        greyed != kGxCmdSpanToBezier;
    menu.Add(kGxCmdSpanToArc, QStringLiteral("to &Arc\tA"), &convert).enabled = greyed != kGxCmdSpanToArc;
    menu.Add(kGxCmdInsertPoint, QStringLiteral("Insert a &Point\tI"));
    menu.Add(kGxCmdCutVector, QStringLiteral("&Cut Vector\tC"));
    menu.Add(kGxCmdDeleteSpan, QStringLiteral("&Delete Span\tD"));
    AddCloseAndExitItems(menu, CanCloseSelection(tool));
    const int chosen = RunNodeMenu(view, menu, pixel);
    if (PostedNodeMenuCommand(tool, chosen))
        return false;
    // The items do what their letter keys do.
    const struct {
        int command;
        int key;
    } kSpanKeys[] = {{kGxCmdSpanToLine, 'L'},  {kGxCmdSpanToBezier, 'B'}, {kGxCmdSpanToArc, 'A'},
                     {kGxCmdInsertPoint, 'I'}, {kGxCmdCutVector, 'C'},    {kGxCmdDeleteSpan, 'D'}};
    // Any menu result that is not in the table ends in the false below.
    for (const auto& entry : kSpanKeys) {
        if (entry.command == chosen)
            return OnSpanKeyDown(tool, hit, view, entry.key, flags);
    }
    return false;
}

bool gxContourHandleList::OnSpanKeyDown(gxHandleEditTool& tool, const zCursorHitInfo& hit, gxViewCanvas& view,
                                        int key, unsigned flags) {
    (void)flags;
    double t = 0.0;
    zdSpan* span = SpanOfHit(hit, &t);
    if (!span)
        return false;
    switch (key) {
    case 'A':
        return ConvertSpanAt(view, hit, kGxUndoSpanToArc);
    case 'B':
        return ConvertSpanAt(view, hit, kGxUndoSpanToBezier);
    case 'L':
        return ConvertSpanAt(view, hit, kGxUndoSpanToLine);
    case 'I':
        PushModify(view, kGxUndoInsertPoint, m_object);
        return InsertNode(hit, false, nullptr);
    case 'P':
        PushModify(view, kGxUndoMakeStartPoint, m_object);
        return InsertNode(hit, true, nullptr);
    case 'C': {
        const bool closed = m_closed;
        auto modify = std::make_unique<umVectorModifyState>(kGxUndoCutVector, m_object);
        zdSpan* second = nullptr;
        // InsertNode puts the tabs back on the object while it is still whole. These positions,
        // noted before it runs, let the Restore below deal the tabs out again once the split is
        // done.
        gxTabsInPlace tabs(m_object);
        // On a closed contour the new node becomes the start, so forcing the contour open
        // afterwards opens it just there; an open one is split at the span after the node. On
        // failure the undo state is discarded without being added.
        if (!InsertNode(hit, closed, &second))
            return false;
        gxCadContour* piece = nullptr;
        if (closed)
            m_objectContour->SetForcedOpen(true);
        else
            piece = m_object->SplitAtSpan(second, false, tool.GetLayerManager());
        tabs.Restore(piece);
        std::vector<std::unique_ptr<umUndoRedoState>> members;
        members.push_back(std::move(modify));
        if (piece)
            members.push_back(std::make_unique<umVectorCreateState>(kGxUndoCreateVectors, piece));
        view.AddUndoState(std::make_unique<umCompositeUndoRedoState>(kGxUndoCutVector, std::move(members)));
        m_workingCopy.reset();
        return true;
    }
    case 'D': {
        // Deleting the only span would leave an empty contour.
        if (m_objectContour->Count() < 2)
            return false;
        auto modify = std::make_unique<umVectorModifyState>(kGxUndoRemoveSpan, m_object);
        gxTabsInPlace tabs(m_object);
        // Passing true drops the span itself, where the cuts pass false and keep both sides. The
        // result is null when no second object comes of it.
        gxCadContour* piece = m_object->SplitAtSpan(span, true, tool.GetLayerManager());
        tabs.Restore(piece);
        std::vector<std::unique_ptr<umUndoRedoState>> members;
        members.push_back(std::move(modify));
        if (piece)
            members.push_back(std::make_unique<umVectorCreateState>(kGxUndoCreateVectors, piece));
        view.AddUndoState(std::make_unique<umCompositeUndoRedoState>(kGxUndoRemoveSpan, std::move(members)));
        m_workingCopy.reset();
        return true;
    }
    default:
        return false;
    }
}

// ---- gxTabsInPlace ------------------------------------------------------------------------------

gxTabsInPlace::gxTabsInPlace(gxCadContour* object) : m_object(object) {
    // Notes each tab as a point, because the edits split, merge and reorder the spans, while a
    // point means the same before and after.
    if (!m_object || !m_object->GetContour())
        return;
    for (const auto& tab : m_object->Tabs())
        m_positions.push_back(tab->Position(m_object->GetContour()));
}

// Covers the early returns of an edit; after an explicit Restore it does nothing.
gxTabsInPlace::~gxTabsInPlace() {
    Restore();
}

void gxTabsInPlace::Restore(gxCadContour* splitOff) {
    // Only the first call has an effect. An edit that splits off a piece must call Restore with it
    // before this object goes out of scope, or the destructor offers every tab to the original
    // alone.
    if (m_restored || !m_object)
        return;
    m_restored = true;
    if (m_positions.empty())
        return;
    // Both parts are cleared first, so a tab that already sits on either of them is not doubled.
    m_object->DeleteAllTabs();
    if (splitOff)
        splitOff->DeleteAllTabs();
    for (const gePoint2& p : m_positions) {
        gxCadContour* target = m_object;
        if (splitOff && splitOff->GetContour() && m_object->GetContour()) {
            gePoint2 onObject, onPiece;
            m_object->GetContour()->FindClosestPoint(onObject, p, nullptr, nullptr,
                                                     m_object->GetContour()->Tolerance());
            splitOff->GetContour()->FindClosestPoint(onPiece, p, nullptr, nullptr,
                                                     splitOff->GetContour()->Tolerance());
            // The tab goes to the part it lies nearer to, and a tie stays with the object. At
            // distance 0 from the piece and 4 from the object, 0 < 16 picks the piece.
            if ((onPiece - p).LengthSq() < (onObject - p).LengthSq())
                target = splitOff;
        }
        target->AddTabAt(p);
    }
}
