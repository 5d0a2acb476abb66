#pragma once
// The shape drawing tools: rectangle, ellipse, circle, polygon and star.  A drag builds the
// shape from the rubber box (one undo step, the new shape selected); the ellipse family shows a
// live preview and keeps its open form's fields in step with the box; a click with the form open
// asks the form to create its shape there.  The rectangle and circle tools work without a form;
// ellipse, polygon and star need theirs.
#include "cad/gxDrawTool.h"
#include "cad/gxShapeFormLinks.h"

// Undo texts.
inline constexpr int kGxUndoCreateRectangle = 329;
inline constexpr int kGxUndoCreateEllipse = 343;
inline constexpr int kGxUndoCreateCircle = 344;
inline constexpr int kGxUndoCreatePolygon = 514;
inline constexpr int kGxUndoCreateStar = 515;
inline constexpr COLORREF kGxShapePreviewColour = gxRGB(120, 120, 20);

class gxDrawRectangleTool : public gxDrawTool {
public:
    explicit gxDrawRectangleTool(gxCadDocument* document);
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    bool CanEditObject(const gxCadObject* object) const override;
};

// Base of the centred shapes: preview while dragging, click to create through the form.
class gxDrawEllipseTool : public gxDrawTool {
public:
    explicit gxDrawEllipseTool(gxCadDocument* document,
                               const QString& name = QStringLiteral("gxDrawEllipseTool"));
    void OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void OnLButtonUp(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    void CreateShape(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) override;
    bool CanEditObject(const gxCadObject* object) const override;

    // The shape of the box, in no layer; null when it cannot be made (or the form is needed and
    // closed).
    virtual std::unique_ptr<gxCadObject> BuildShape(const geBox2& box);

protected:
    virtual int UndoText() const { return kGxUndoCreateEllipse; }
    // Keeps the open form's fields in step with the dragged box.
    virtual void UpdateForm(gxViewCanvas& view, const geBox2& box);
    // A click with the form open: the form creates its shape at the point.
    virtual void CreateAtClick(gxViewCanvas& view, const gePoint2& point);
    void DrawPreview(gxViewCanvas& view, const geBox2& box);
};

class gxDrawCircleTool : public gxDrawEllipseTool {
public:
    explicit gxDrawCircleTool(gxCadDocument* document);
    std::unique_ptr<gxCadObject> BuildShape(const geBox2& box) override;
    bool CanEditObject(const gxCadObject* object) const override;

protected:
    int UndoText() const override { return kGxUndoCreateCircle; }
    void UpdateForm(gxViewCanvas& view, const geBox2& box) override;
    void CreateAtClick(gxViewCanvas& view, const gePoint2& point) override;
};

class gxDrawPolygonTool : public gxDrawEllipseTool {
public:
    explicit gxDrawPolygonTool(gxCadDocument* document);
    std::unique_ptr<gxCadObject> BuildShape(const geBox2& box) override;
    bool CanEditObject(const gxCadObject* object) const override;

protected:
    int UndoText() const override { return kGxUndoCreatePolygon; }
    void UpdateForm(gxViewCanvas& view, const geBox2& box) override;
    void CreateAtClick(gxViewCanvas& view, const gePoint2& point) override;
};

class gxDrawStarTool : public gxDrawEllipseTool {
public:
    explicit gxDrawStarTool(gxCadDocument* document);
    std::unique_ptr<gxCadObject> BuildShape(const geBox2& box) override;
    bool CanEditObject(const gxCadObject* object) const override;

protected:
    int UndoText() const override { return kGxUndoCreateStar; }
    void UpdateForm(gxViewCanvas& view, const geBox2& box) override;
    void CreateAtClick(gxViewCanvas& view, const gePoint2& point) override;
};
