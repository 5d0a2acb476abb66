#pragma once
// "Quick Engrave": one engraving toolpath from the selected vectors, calculated and saved to a
// machine file from the same panel.  An outline follows the vectors; a fill covers the closed
// shapes with offset passes or hatching (optionally cross-hatched); drag and pressure tools may
// add nose-cone passes.  It is a toolpath saver: "Save Toolpath to File" writes this form's
// toolpath, calculating it first when there is none yet.  While it is open the 3D view draws no
// rapid, plunge or retract moves, so the engraving itself shows.
#include "cad/gxGeometryFilter.h"
#include "cad/gxSelectionMonitor.h"
#include "forms/toolpath/mcToolpathSaver.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathPosData.h"

#include <memory>

class TolvaneFormHost;
class mcTool;
class uiToolpathNameCounter;
class utXPGroupBox;

enum uiQuickEngraveControl : int {
    kIdQuickCalculate = 1,
    kIdQuickClose = 2,
    kIdQuickName = 1047,
    kIdQuickHomeText = 1054,
    kIdQuickSafeZText = 1058,
    kIdQuickStepoverUnits = 1086,
    kIdQuickStepover = 1131,
    kIdQuickDepthUnits = 1184,
    kIdQuickNoseConeUnits = 1190,
    kIdQuickOffset = 1454,
    kIdQuickHatch = 1455,
    kIdQuickHatchAngleLabel = 1456,
    kIdQuickHatchAngle = 1457,
    kIdQuickDegrees = 1458,
    kIdQuickOutline = 1486,
    kIdQuickFill = 1487,
    kIdQuickUseNoseCone = 1490,
    kIdQuickNoseConeDepth = 1491,
    kIdQuickNoseConePassesLabel = 1492,
    kIdQuickNoseConeDepthLabel = 1493,
    kIdQuickNoseConePasses = 1494,
    kIdQuickNoseConeSpin = 1495,
    kIdQuickSelectTool = 1496,
    kIdQuickEditTool = 1497,
    kIdQuickToolName = 1498,
    kIdQuickToolLabel = 1499,
    kIdQuickDepth = 1500,
    kIdQuickDepthLabel = 1501,
    kIdQuickStepoverLabel = 1502,
    kIdQuickSelectorButton = 1959,
    kIdQuickSelectionMode = 1960,
    kIdQuickSelectionLabel = 1964,
    kIdQuickCrossHatch = 2011,
    kIdQuickToolBox = 1986,
    kIdQuickFillBox = 1983,
    kIdQuickNameBox = 1985,
    // The picture of the chosen style: outline, offset fill, hatch, cross hatch.
    kIdQuickOutlinePicture = 450,
    kIdQuickOffsetPicture = 452,
    kIdQuickHatchPicture = 449,
    kIdQuickCrossHatchPicture = 448,
};

inline constexpr const char* kQuickEngraveSection = "uiQuickEngraveDialog";
inline constexpr const char* kQuickEngraveDefaultToolFile = "QuickEngrave.default";
inline constexpr unsigned kQuickEngraveNotOursId = 498;
inline constexpr int kQuickEngraveMaxNoseConePasses = 100;

class uiQuickEngraveDialog : public mcToolpathSaver, public gxSelectionMonitor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 427;
    static constexpr int kTitleStringId = 497;

    uiQuickEngraveDialog(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiQuickEngraveDialog() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool UpdateControls() override;
    QString GetToolTipText(int controlId) const override;

    bool CanSave() const override { return true; }
    bool PrepareWrapping(bool wrapX, mcToolpathOutputInfo& info) override;

    void OnSelectionChanged() override;

    // "Calculate": the toolpath made (or remade in place) from the selection; false when none.
    bool OnCalculate();
    // "Save Toolpath to File": calculates first when there is no toolpath yet, then writes this
    // form's toolpath when it is the current one (else message 498).
    void OnSaveToolpath();
    void OnSelectorButton();

    // Editing a stored quick engraving: its settings, name, id and a copy of its tool; its vectors
    // are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcPocketParameterData& Record() const { return m_record; }
    bool DoesOutline() const { return m_doOutline; }
    // The vector filter stored with the engraving.
    gxGeometryFilter& Filter() { return m_filter; }
    const mcTool* Tool() const { return m_tool.get(); }
    void UseTool(std::unique_ptr<mcTool> tool);
    static uiToolpathNameCounter& NameCounter();

protected:
    void OnSaveButton() override { OnSaveToolpath(); }

private:
    TolvaneFormHost& m_host;
    void LoadSettings();
    void SaveSettings();
    void StepNoseConePasses(int direction);
    void ChooseTool(bool edit);
    bool TakeNumber(int id, double& value);

    utJobContext m_job;
    mcPocketParameterData m_record;
    bool m_doOutline = true;
    mcToolpathPosData m_posData;
    gxGeometryFilter m_filter;
    std::unique_ptr<mcTool> m_tool;
    bool m_showGroupBoxes;
    // The 3D view's move display as it was when the form opened.
    bool m_savedRapids = true, m_savedPlunges = true, m_savedRetracts = true;
    utXPGroupBox* m_boxes[3] = {};
};
