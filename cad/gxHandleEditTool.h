#pragma once
// The node-edit tool: edits the nodes of the one selected object.  It asks the object for its
// handle list, draws the handles, selects them by click (Shift adds or removes) and by box,
// drags them with snapping (Alt: along one axis), nudges and aligns them from the keyboard,
// sends letter keys on handles and on the outline to the list's node and span commands, and
// commits every edit into the object as one undo step.  With nothing selected it picks like the
// select tool in single-pick mode, and a pick starts editing.
//
// The edited object is remembered with its id, and one routine (EndEditing) ends its editing:
// Esc, empty clicks, re-picks, selection changes and deactivation all go through it, and it
// calls EndNodeEdit only on an object still in the drawing.
#include "cad/gxCadViewCommands.h"
#include "cad/gxRubberBandBox.h"
#include "cad/gxSelectTool.h"
#include "cad/gxSelectionMonitor.h"
#include "platform/Guid.h"

#include <memory>

class gxHandle;
class gxHandleList;
class zCursorHitInfo;

// Its cursors: the node-edit arrow, over a handle, over the edited object's outline.
inline constexpr int kGxNodeEditCursor = 306;
inline constexpr int kGxOverHandleCursor = 313;
inline constexpr int kGxOverOutlineCursor = 314;
// Cursor codes of SetCursorForHandle.
inline constexpr int kGxHandleCodeOverHandle = 22;
inline constexpr int kGxHandleCodeOverOutline = 2;
inline constexpr int kGxKeyDeleteNodes = 'D';
inline constexpr int kGxKeyDeleteNodesAlt = 'L';
inline constexpr int kGxKeySmoothNodes = 'S';
inline constexpr int kGxKeyAlignX = 'X';
inline constexpr int kGxKeyAlignY = 'Y';
// Questions for a picked object node editing cannot edit (HTML Yes/No string ids).
inline constexpr unsigned kGxTextNotNodeEditableId = 373;
inline constexpr unsigned kGxGroupNotNodeEditableId = 382;
// Handle boxes and clicks on handles repaint this many pixels around the handles.
inline constexpr int kGxHandleRepaintMargin = 5;

class gxHandleEditTool : public gxSelectTool, public gxSelectionMonitor {
public:
    explicit gxHandleEditTool(gxCadDocument* document, utDiagnosticSink* diagnostics = nullptr);
    ~gxHandleEditTool() override;

    bool Activate(gxViewCanvas* view) override;
    void Deactivate(gxViewCanvas* view) override;
    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    void OnDocumentChanged(bool afterUndo) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;
    void OnLButtonDblClk(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                         const gePoint2& point) override;
    void SetCursorForHandle(gxViewCanvas& view, int code) override;

    // ---- gxSelectionMonitor ---------------------------------------------------------------------
    bool CanSelect(gxCadObject* object) override;
    void OnSelectionChanged() override;

    // Ends editing and, with exactly one editable object selected, starts editing it; more than
    // one (or an object that cannot be node-edited) clears the selection.
    void RebuildHandleList(gxViewCanvas& view);
    // The one way out of editing: EndNodeEdit on the edited object (when it is still in the
    // drawing), the list deleted.
    void EndEditing();
    gxHandle* FindHandle(const gePoint2& point, double tolerance) const;
    int NextSelectedIndex(int start) const;
    // With two or more handles selected: one undo step, the list's command, a new list.
    bool DeleteSelectedNodes(gxViewCanvas& view);
    bool SmoothSelectedNodes(gxViewCanvas& view);
    void ResetGrab();

    gxHandleList* GetHandleList() const { return m_handleList.get(); }
    gxCadObject* GetEditedObject() const { return m_editedObject; }
    int GetCurrentHandle() const { return m_currentHandle; }
    int GetCursorCode() const { return m_cursorCode; }

private:
    bool StartEditing(gxViewCanvas& view, gxCadObject* object);
    // A picked text block or group that cannot be edited: asks to convert it to curves or to
    // ungroup it, and does so on Yes.
    void OfferToMakeEditable(gxCadObject* object);
    // The edited object when it is still in the drawing and selected first.
    gxCadObject* EditedAndSelected() const;
    double PickTolerance(const gxViewCanvas& view) const;
    geVector2 DragOffset(const gePoint2& cursor) const;
    void EraseDragPicture(gxViewCanvas& view);
    void CommitDrag(gxViewCanvas& view);
    // Rebuilds after a command changed the object's nodes.
    void AfterNodesChanged(gxViewCanvas& view);
    void CommitHandleEdit(gxViewCanvas& view, int undoText);
    const zCursorHitInfo* QueryOutline(gxViewCanvas& view, const gePoint2& point,
                                       std::unique_ptr<zCursorHitInfo>& holder) const;

    std::unique_ptr<gxHandleList> m_handleList;
    gxCadObject* m_editedObject = nullptr;
    UUID m_editedId{};
    gxViewCanvas* m_lastView = nullptr;
    gePoint2 m_grabStart;
    bool m_dragDrawn = false;
    bool m_selectedByClick = false;
    gxRubberBandBox m_handleBox{true, kGxDragOutlineColour};
    geBox2 m_repaintBox;
    int m_currentHandle = -1;
    int m_cursorCode = 0;
};
