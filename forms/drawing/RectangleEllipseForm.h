#pragma once
// "Draw Rectangle" and "Draw Ellipse": an axis-aligned rectangle (square, radiused or concave
// corners) or ellipse from a typed width, height and anchor point, or from the tool's drag; with
// one of its shapes selected the form shows it and Apply replaces it, keeping its identity.
#include "cad/gxSelectionMonitor.h"
#include "cad/gxShapeFormLinks.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kRectangleCommand = 32827;
inline constexpr int kRectangleDialogId = 234;
inline constexpr int kRectangleTitleId = 213; // "Draw Rectangle"
inline constexpr int kRectangleUndoId = 329;  // "Create Rectangle"
inline constexpr int kEllipseCommand = 32829;
inline constexpr int kEllipseDialogId = 425;
inline constexpr int kEllipseTitleId = 214; // "Draw Ellipse"
inline constexpr int kEllipseUndoId = 343;  // "Create Ellipse"

enum RectangleEllipseControl : int {
    kShapeApply = 1,
    kShapeClose = 2,
    kShapeFirstAnchor =
        1090, // 1090 top left, 1091 top right, 1093 bottom right, 1092 bottom left, 1094 centre
    kShapeAnchorX = 1100,
    kShapeAnchorY = 1101,
    kShapeWidth = 1096,
    kShapeHeight = 1097,
    kShapeWidthUnits = 1069,
    kShapeHeightUnits = 1070,
    kShapeSquareCorners = 1450,
    kShapeExternalCorners = 1451,
    kShapeInternalCorners = 1452,
    kShapeCornerRadius = 1453,
    kShapeCornerRadiusLabel = 1011,
    kShapeCornerUnits = 1061,
};
// The radio of an anchor index (the dialog numbers bottom right before bottom left).
int RectangleEllipseAnchorId(int anchor);

class RectangleEllipseForm : public uiDrawingPanelDialog,
                             public gxSelectionMonitor,
                             public gxRectangleEllipseFormLink {
    Q_OBJECT
public:
    RectangleEllipseForm(TolvaneFormHost& host, TolvaneCadDoc* document, bool rectangle);

    bool IsRectangle() const { return m_rectangle; }

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;
    void OnDestroy() override;

    void OnSelectionChanged() override;

    // What the rectangle and ellipse tools ask of the form.
    bool CanEdit(const gxCadObject* object) const override;
    double GetSignedCornerRadius() const override;
    void SetFromBox(const geBox2& box, double signedCornerRadius) override;
    void SetAnchor(const gePoint2& point) override;
    void OnApply() override;

    // The one selected shape of the form's kind: its box and (rectangles) corner radius.
    bool GetSelectedShape(geBox2& box, double& signedRadius) const;

private:
    bool IsFormShape(const gxCadObject* object, double* signedRadius) const;
    std::unique_ptr<gxCadObject> Build(const gePoint2& corner, double width, double height,
                                       double radius) const;
    void EditSelectedShape(const geBox2& box, double selectedRadius);
    bool JobInMM() const;
    QString Section() const;
    const char* ToolName() const;
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    bool m_rectangle;
    int m_anchor = 4;
    gePoint2 m_anchorPoint{0.0, 0.0};
    double m_width = 10.0, m_height = 10.0;
    int m_cornerType = 0; // square, radiused external, radiused internal
    double m_cornerRadius = 10.0;
};
