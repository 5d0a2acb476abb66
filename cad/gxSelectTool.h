#pragma once
// The tool that is active whenever no other is: picks objects by clicking and by dragging a box
// (left to right: wholly inside; right to left: crossing), shows move, scale, stretch and rotate
// handles around the selection (transform mode) and applies a handle drag as one undo step,
// copies the selection with Ctrl held at the release, nudges and rotates it from the keyboard,
// and drags guide lines.  Deletion, grouping, mirroring, menus and dialogs go to the application
// as posted requests (gxToolCommand).
//
// Drawing units are y up, pixels y down.  The pick tolerance is the view's pick size (4 pixels)
// in drawing units; a box counts only when its larger side exceeds it.
//
// Faults this class keeps out: a scale drag onto the fixed point is refused (the last valid
// frame stays) instead of collapsing the selection past undoing; the Ctrl copy duplicates in
// memory and pushes nothing when it fails; deactivation in the middle of a drag erases the
// rubber box, puts back a dragged guide and gives back the mouse capture.
#include "cad/gxCadTool.h"
#include "cad/gxColour.h"
#include "cad/gxGuideDrag.h"
#include "cad/gxRubberBandBox.h"
#include "cad/gxTransformHandles.h"
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"

#include <cstdint>
#include <functional>
#include <memory>

class gxCadObject;
class gxSelectionList;
class utDiagnosticSink;
struct gxPixelPatch;

inline constexpr COLORREF kGxSelectBoxColour = gxRGB(120, 120, 20);
inline constexpr COLORREF kGxSelectionPenColour = gxRGB(255, 0, 255);
inline constexpr COLORREF kGxDragOutlineColour = gxRGB(20, 120, 120);
inline constexpr COLORREF kGxRotateHandleColour = gxRGB(0, 0, 180);
inline constexpr int kGxHandleHalfSizePixels = 3;
inline constexpr int kGxRotateHandleHalfSizePixels = 2;
// Ctrl at a release copies only when the cursor moved more than this from the press.
inline constexpr int kGxCopyMinPixels = 2;
// Virtual-key codes of the select tool's letter and number keys.
inline constexpr int kGxKeyDelete = 0x2E;
inline constexpr int kGxKeyAlt = 0x12;
inline constexpr int kGxKeyRotateLeft = '9';
inline constexpr int kGxKeyRotateRight = '0';
inline constexpr double kGxKeyRotationDeg = 45.0;
// "Only vectors can be rotated. Bitmap(s) have been deselected."
inline constexpr unsigned kGxMsgCannotRotate = 425;
inline constexpr const char* kGxMsgCannotRotateId = "CannotRotateBitmaps";

// The cursor the tool asks the window to show.
enum class gxToolCursor { Arrow, Transform, SizeAll, SizeNESW, SizeNWSE, SizeWE, SizeNS, Rotate };

struct gxSelectToolOptions {
    bool singlePick = false;      // every click replaces the selection; no box, no Shift-adding
    bool transformHandles = true; // transform mode may be entered
    // Where the tool's notes go (bitmaps that cannot be rotated); null: only logged.  Not owned.
    utDiagnosticSink* diagnostics = nullptr;
    bool clearOnEmptyClick = true; // a click on empty drawing clears the selection
    bool pickNeedsShift = false;   // only Shift-clicks pick (plain clicks belong to the tool)
    bool boxSelect = true;         // a drag beside the objects selects by box
};

class gxSelectTool : public gxCadTool {
public:
    explicit gxSelectTool(gxCadDocument* document, const QString& name = QStringLiteral("gxSelectTool"),
                          gxSelectToolOptions options = {});
    ~gxSelectTool() override;

    bool Activate(gxViewCanvas* view) override;
    // Ends any drag without applying it, then gives back the capture.
    void Deactivate(gxViewCanvas* view) override;
    void Draw(gxViewCanvas& view, bool beforeObjects) override;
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

    // ---- Operations subclasses narrow -----------------------------------------------------------
    virtual bool CanPick(const gxCadObject& object) const;
    // What a click's hit test looks for (gxHitTestFlags).
    virtual unsigned PickFlags() const;
    virtual void SetCursorForHandle(gxViewCanvas& view, int code);
    // The handle under the point (gxHandleCode), with its position in `handlePoint`.
    virtual int HitTestHandles(gxViewCanvas& view, const gePoint2& point, double tolerance,
                               gePoint2* handlePoint);
    // Every selected object allows every bit (1 move, 2 rotate, 8 scale, 16 stretch).
    virtual bool IsTransformAllowed(int bits);

    // ---- Plain operations -----------------------------------------------------------------------
    void SetTransformMode(bool mode, bool sticky);
    bool IsTransformMode() const { return m_transformMode; }
    bool IsTransformSticky() const { return m_transformSticky; }
    // A click on empty drawing (no object within the pick size, no box dragged, no Shift) goes
    // to this handler, with the drawing point, instead of clearing the selection: a form asking
    // for a point.  Empty: the usual click.
    // While the toolpath tiling form exists it picks the tile under a double click: the picker
    // answers true when it took the click (then the tool does nothing more).  Empty: no form.
    static void SetTilePicker(std::function<bool(const gePoint2&)> picker);
    void SetEmptyClickHandler(std::function<void(const gePoint2&)> handler) {
        m_onEmptyClick = std::move(handler);
    }
    void ResetDragState();
    // The first object the point hits: toggled with `add`, else made the selection.  True when
    // anything was hit; `alreadySelected` when a plain click hit a selected object.
    bool PickAt(gxViewCanvas& view, bool add, const gePoint2& point, double tolerance, bool* alreadySelected);
    bool SelectInBox(gxViewCanvas& view, bool add, const geBox2& box, bool crossing);
    // Rotates the selection about its centre (degrees, anticlockwise) as one undo step.
    bool RotateSelection(gxViewCanvas& view, double degrees);
    void BeginGuideDrag(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point, bool vertical);
    gxSelectionList* GetSelection() const;

    gxToolCursor GetCursor() const { return m_cursor; }
    int GetDragHandle() const { return m_dragHandle; }
    const geMatrix3& GetDragMatrix() const { return m_dragMatrix; }
    bool HasDragFrame() const { return m_dragMoved; }
    const gxRubberBandBox& GetRubberBox() const { return m_rubberBox; }
    const gxGuideDrag& GetGuideDrag() const { return m_guideDrag; }

protected:
    // The last press, for tools that tell clicks from drags.
    const QPoint& GetDownPixel() const { return m_downPixel; }
    const gePoint2& GetDownPoint() const { return m_downPoint; }

    const gxSelectToolOptions m_options;

private:
    // A selected object under the point (within the pick tolerance) that may be moved; the point
    // it was grabbed at.
    bool GrabSelectedObject(gxViewCanvas& view, const gePoint2& point, gePoint2& grabbed);
    bool SnapSelectionMove(gxViewCanvas& view, const gePoint2& cursor, geVector2& correction);
    void DrawTransformHandles(gxViewCanvas& view);
    void DrawDragFeedback(gxViewCanvas& view, bool restore);
    void RemoveDragFeedback(gxViewCanvas& view);
    // Applies the drag to the selection (one undo step) or, copying, to duplicates of it.
    void CommitDrag(gxViewCanvas& view, bool copy);
    bool CopySelectionTransformed(gxViewCanvas& view);
    void Nudge(gxViewCanvas& view, int key, unsigned flags);
    void PostCommand(int commandId, unsigned flags);
    void ClearDragFields();
    void EndRubberBox(gxViewCanvas& view);
    void Repaint(gxViewCanvas& view);
    double Tolerance(const gxViewCanvas& view) const;
    bool IsAltDown() const;

    QPoint m_downPixel;
    gePoint2 m_downPoint;
    gxRubberBandBox m_rubberBox{true, kGxSelectBoxColour};
    bool m_transformMode = false;
    bool m_transformSticky = false;
    geMatrix3 m_dragMatrix = IdentityMatrix2D();
    int32_t m_undoTextId = kGxUndoTransform;
    int32_t m_dragHandle = kGxHandleNone;
    geBox2 m_dragStartBox;
    gePoint2 m_dragAnchor;
    bool m_dragMoved = false;
    // The drag grabbed a selected object without the transform handles shown: a release that
    // did not move is an ordinary click on it.
    bool m_dragFromSelectMode = false;
    std::function<void(const gePoint2&)> m_onEmptyClick;
    int32_t m_allowedCounter = -1;
    uint32_t m_allowedBits = 0;
    bool m_nudging = false;
    gxGuideDrag m_guideDrag;
    std::unique_ptr<gxPixelPatch> m_backgroundSnapshot;
    gxToolCursor m_cursor = gxToolCursor::Arrow;
};
