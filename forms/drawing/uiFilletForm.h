#pragma once
// "Create Fillets": the fillet tool rounds the corner the user clicks with the radius and type
// set here (a click on a fillet arc takes it away again).  The form only holds the settings the
// tool reads; it always opens with the normal fillet.
#include "cad/gxShapeFormLinks.h"
#include "forms/drawing/uiDrawingPanelDialog.h"

#include <QPointer>

class TolvaneCadDoc;

inline constexpr int kFilletCommand = 33161;
inline constexpr int kFilletDialogId = 480;
inline constexpr int kFilletTitleId = 519; // "Create Fillets"
inline constexpr const char* kFilletSection = "uiFilletForm";
inline constexpr const char* kFilletToolName = "gxFilletTool";
// A radius read as 0 or less from the settings becomes these.
inline constexpr double kFilletDefaultRadiusMM = 5.0;
inline constexpr double kFilletDefaultRadiusInches = 0.2;

enum uiFilletFormControl : int {
    kFilletClose = 2,
    kFilletRadius = 1008,
    kFilletRadiusLabel = 1011,
    kFilletUnits = 1061,
    kFilletTypeLabel = 1882,
    kFilletNormal = 1883,
    kFilletDogBone = 1884,
    kFilletTBone = 1885,
    kFilletRemovingLabel = 1886,
};

class uiFilletForm : public uiDrawingPanelDialog, public gxFilletFormLink {
    Q_OBJECT
public:
    explicit uiFilletForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    // The radius typed last, in job units; 0 when the program starts.
    static double& Radius();

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void DoDataExchange(bool save) override;

    // The fillet tool's radius: the field's, times the square root of 2 for a dog-bone fillet
    // (whose arc passes through the corner).
    double GetFilletRadius() const override;
    int GetFilletType() const override { return m_toolType; }

    void OnClose();

private:
    void OnRadiusChanged();
    void LoadSettings();
    void SaveSettings() const;

    QPointer<TolvaneCadDoc> m_document;
    int m_type = kGxFilletNormal;
    // The copy the tool reads; set whenever the form is read.
    int m_toolType = kGxFilletNormal;
};
