#pragma once
// Moves the drawing with the left button held; a right click or Escape hands back to the select
// tool.
#include "cad/gxCadTool.h"

class gxPanTool : public gxCadTool {
public:
    explicit gxPanTool(gxCadDocument* document);

    bool Activate(gxCadView* view) override;
    void OnLButtonDown(gxCadView& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnMouseMove(gxCadView& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnLButtonUp(gxCadView& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonUp(gxCadView& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxCadView& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;

    bool IsDragging() const { return m_dragging; }

private:
    void BackToSelectTool(gxCadView& view);

    bool m_dragging = false;
    gePoint2 m_anchor;
};
