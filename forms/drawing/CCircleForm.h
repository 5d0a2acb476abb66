#pragma once
// "Draw Circle": a circle from a typed centre and radius (or diameter), or from the circle tool's
// click and drag; with one circle selected the form shows it and Apply replaces it with the
// typed one, keeping its identity and layer.
#include "cad/gxSelectionMonitor.h"
#include "cad/gxShapeFormLinks.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kCircleCommand = 32787;
inline constexpr int kCircleDialogId = 236;
inline constexpr int kCircleTitleId = 119;      // "Draw Circle"
inline constexpr int kCircleCreateUndoId = 344; // "Create Circle"
inline constexpr const char* kCircleSection = "uiCircleForm";
inline constexpr const char* kCircleToolName = "gxDrawCircleTool";

enum CCircleFormControl : int {
    kCircleCreate = 1,
    kCircleClose = 2,
    kCircleCentreX = 1006,
    kCircleCentreY = 1007,
    kCircleSize = 1008,
    kCircleRadius = 1009,
    kCircleDiameter = 1010,
    kCircleSizeLabel = 1011,
    kCircleUnits = 1123,
};

class CCircleForm : public uiDrawingPanelDialog, public gxSelectionMonitor, public gxCircleFormLink {
    Q_OBJECT
public:
    explicit CCircleForm(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~CCircleForm() override;

    // The size box shows the diameter (shared by every form while the program runs).
    static int& UseDiameter();

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;
    void OnDestroy() override;

    void OnSelectionChanged() override;

    // What the circle tool asks of the form.
    bool CanEdit(const gxCadObject* object) const override;
    void SetFromBox(const geBox2& box) override;
    void SetCentre(const gePoint2& centre) override;
    void Create(bool selectNew) override;

    // The selected circle's square box (its diagonal the diameter); false unless exactly one
    // circle is selected.
    bool GetSelectedCircle(geBox2& box) const;
    double Radius() const { return m_radius; }

private:
    void ShowSize();
    void EditSelectedCircle(const geBox2& box);
    bool JobInMM() const;
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    gePoint2 m_centre{0.0, 0.0};
    double m_radius = 0.0;
};
