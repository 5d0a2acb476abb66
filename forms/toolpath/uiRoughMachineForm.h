#pragma once
// "Rough Machining Toolpath": clears the material above the job's composite model in Z levels
// (raster or offset passes, with a profile pass first, last or never) or in draped 3D raster
// layers, leaving a machining allowance, inside the selected vectors grown by a boundary offset,
// or inside the material rectangle when nothing is selected.  Every control reads and writes its
// field of mcRoughMachineData in the job's units; a stored value a list cannot show is kept.
#include "calc/calc3dMachining.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "machining/mcRoughMachineData.h"
#include "machining/mcToolpathPosData.h"

class uiToolpathNameCounter;

enum uiRoughMachineFormControl : int {
    kIdRoughRasterXPicture = 531,
    kIdRoughRasterYPicture = 532,
    kIdRoughLevelsXPicture = 534,
    kIdRoughLevelsOffsetPicture = 535,
    kIdRoughLevelsYPicture = 536,
    kIdRoughAllowance = 1042,
    kIdRoughName = 1047,
    kIdRoughHomeText = 1054,
    kIdRoughSafeZText = 1058,
    kIdRoughAllowanceUnits = 1071,
    kIdRoughAllowanceLabel = 1238,
    kIdRoughRasterAngle = 1247,
    kIdRoughParametersLabel = 1248,
    kIdRoughZLevelStrategy = 1252,
    kIdRoughZLevelProfile = 1253,
    kIdRoughZLevel = 1325,
    kIdRoughProfileLabel = 1335,
    kIdRoughRaster = 1455,
    kIdRoughBoundaryOffset = 1459,
    kIdRoughBoundaryUnits = 1461,
    kIdRoughSelectTool = 1496,
    kIdRoughEditTool = 1497,
    kIdRoughToolName = 1498,
    kIdRoughToolLabel = 1499,
    kIdRoughBoundaryLabel = 1901,
};

inline constexpr const char* kRoughMachineFormSection = "uiRoughMachineForm";

// The 3D forms' calculation request: the application's job, material and composite model (none
// when the open job has no model with heights), the form's position data and tool, and the
// application's sink.
calc3dRequest uiMake3dRequest(const mcToolpathPosData& posData, const mcTool* tool, bool interactive);
// The toolpaths of a 3D calculation for uiCreateToolpathFromSelection; `told` is set when the
// calculation has already said why it made nothing.
std::vector<std::unique_ptr<mcToolpath>> uiTake3dToolpath(calc3dResult result, const QString& name,
                                                          bool interactive, bool& told);

class uiRoughMachineForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 531;
    static constexpr int kTitleStringId = 575;

    explicit uiRoughMachineForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiRoughMachineForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;
    QString GetToolTipText(int controlId) const override;

    // Editing a stored roughing toolpath: its record, name and a copy of its tool; its vectors
    // are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcRoughMachineData& Record() const { return m_record; }
    static uiToolpathNameCounter& NameCounter();

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    // The tool's check, then the large-allowance question: asked before the work starts.
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void SaveSettings() override;
    GUID GetRecordToolpathId() const override { return m_record.ToolpathId; }
    void SetRecordToolpathId(const GUID& id) override { m_record.ToolpathId = id; }

private:
    void LoadSettings();
    void UpdateStrategyControls();

    utJobContext m_job;
    mcRoughMachineData m_record;
    mcToolpathPosData m_posData{utJobContext::FromApp()};
};
