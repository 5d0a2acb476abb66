#pragma once
// The kerning tool: edits the spacing and arc layout of one text block in the drawing view.  A
// click in a line's gap or on a character tightens it (loosens with Shift) by a small step (a
// large one with Ctrl), one "Kern Text" undo step per click.  A block of one line shows the
// handles of its arc layout; dragging one bends, turns, sizes or moves the arc, one "Edit Text"
// undo step per drag.  Only text blocks are picked; arrow keys nudge the block, Esc goes back to
// the select tool.
#include "cad/gxSelectTool.h"
#include "text/txtArcText.h"

#include <memory>

class txtBlock;
class umVectorModifyState;

// Undo texts.
inline constexpr int kTxtUndoKernText = 883; // "Kern Text"
inline constexpr int kTxtUndoEditText = 365; // "Edit Text"
// A spacing click changes the gap by this many advances or line heights (Ctrl: the large step).
inline constexpr double kTxtKernSmallStep = 0.05;
inline constexpr double kTxtKernLargeStep = 0.2;
// Arc handles: half size in pixels and their fill colours (kind 7, the move handle, is unfilled).
inline constexpr int kTxtArcHandleHalfSize = 3;
inline constexpr COLORREF kTxtArcBendFill = gxRGB(0, 200, 0);
inline constexpr COLORREF kTxtArcRotateFill = gxRGB(200, 0, 0);
inline constexpr COLORREF kTxtArcRadiusFill = gxRGB(0, 0, 200);

// Its cursors: over text, over a spacing gap (tighten, or loosen with Shift held) and over the
// arc handles (the move handle shows the four-way cursor).
inline constexpr int kTxtTextCursor = 900;
inline constexpr int kTxtLineSpacingCursor = 901; // +1: the loosen form
inline constexpr int kTxtCharSpacingCursor = 903;
inline constexpr int kTxtWordSpacingCursor = 905;
inline constexpr int kTxtArcBendCursor = 907;
inline constexpr int kTxtArcRotateCursor = 908;
inline constexpr int kTxtArcRadiusCursor = 909;
inline constexpr int kTxtArcMoveCursor = 326;

class gxTxtKernTool : public gxSelectTool {
public:
    explicit gxTxtKernTool(gxCadDocument* document);
    ~gxTxtKernTool() override;

    bool Activate(gxViewCanvas* view) override;
    void Deactivate(gxViewCanvas* view) override;
    void Draw(gxViewCanvas& view, bool beforeObjects) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;
    bool CanPick(const gxCadObject& object) const override;

    // The cursor over a spacing gap of the kind (txtEditHitKind; None: the text cursor).
    void SetCursorForSpacingHandle(bool loosen, int kind);
    void SetCursorForArcHandle(txtArcHandle kind);

    // The arc handle being dragged (None when idle).
    txtArcHandle GetDraggedHandle() const { return m_arcHandle; }

private:
    txtBlock* SelectedBlock() const;
    // Gives the block an arc layout when it has none and does not follow a vector.
    static bool EnsureArcLayout(txtBlock* block);
    // A click on a spacing gap: true when it hit one (changed or not).
    bool KernAt(gxViewCanvas& view, txtBlock& block, unsigned flags, const gePoint2& point);
    void Nudge(gxViewCanvas& view, int key);
    void ResetDrag();

    txtArcHandle m_arcHandle = txtArcHandle::None;
    gePoint2 m_arcStart;                           // the handle's position when the drag began
    std::unique_ptr<umVectorModifyState> m_before; // the block as it was when the drag began
    bool m_arcMoved = false;
};
