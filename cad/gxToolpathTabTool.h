#pragma once
// Places, slides and removes holding tabs on the selected vectors: a click on a selected vector
// adds a tab at the nearest point of its outline, a click on a tab removes it, a drag slides it
// along the vector.  Shift-clicks select and deselect vectors as the select tool does.  Every tab
// edit is one undo step and marks the document modified.  Tabs are shown while the tool is active.
#include "cad/gxSelectTool.h"

#include <memory>

class gxCadContour;
class gxToolpathTab;
class umUndoRedoState;

inline constexpr int kGxUndoEditTabs = 881;
// Handle codes of the tab tool.
inline constexpr int kGxHandleCodeTab = 23;
inline constexpr int kGxHandleCodeTabOutline = 2;
// A release this close to the press, in pixels each way, is a click.
inline constexpr int kGxTabClickPixels = 4;

class gxToolpathTabTool : public gxSelectTool {
public:
    explicit gxToolpathTabTool(gxCadDocument* document);
    ~gxToolpathTabTool() override;

    bool Activate(gxViewCanvas* view) override;
    void Deactivate(gxViewCanvas* view) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    int HitTestHandles(gxViewCanvas& view, const gePoint2& point, double tolerance,
                       gePoint2* handlePoint) override;

    const gxToolpathTab* GetDragTab() const { return m_dragTab; }

private:
    // The selected contour under the point (a group's member contour too), or null.
    gxCadContour* SelectedContourAt(gxViewCanvas& view, const gePoint2& point) const;
    void DrawDragMarker(gxViewCanvas& view);
    void ClearDrag();

    gxToolpathTab* m_dragTab = nullptr;
    gxCadContour* m_dragObject = nullptr;
    std::unique_ptr<umUndoRedoState> m_dragUndo; // the vector before the drag
    bool m_tabMoved = false;
    QPoint m_pressPixel;
};
