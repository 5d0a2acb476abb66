#pragma once
// Moves the drawing with the left button held; a right click or Escape hands back to the select
// tool.
#include "cad/gxCadTool.h"

class gxPanTool : public gxCadTool {
public:
    explicit gxPanTool(gxCadDocument* document);

    bool Activate(gxViewCanvas* view) override;
    void OnLButtonDown(gxViewCanvas& view, unsigned flags, const QPoint& pixel,
                       const gePoint2& point) override;
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnRButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnKeyDown(gxViewCanvas& view, int key, int repeatCount, unsigned flags, const QPoint& pixel,
                   const gePoint2& point) override;

    bool IsDragging() const { return m_dragging; }

private:
    void BackToSelectTool(gxViewCanvas& view);

    bool m_dragging = false;
    gePoint2 m_anchor;
};
