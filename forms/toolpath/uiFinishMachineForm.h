#pragma once
// "Finish Machining Toolpath": an offset or raster area clearance over the selected vectors grown
// by a boundary offset (or over the material rectangle when nothing is selected), every move
// lowered onto the job's composite model with the tool's shape so that the tool follows the
// surface.  Every control reads and writes its field of mcPocketParameterData in the job's units.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathPosData.h"

class gxCadDocument;
class mcToolpathManager;
class uiToolpathNameCounter;

enum uiFinishMachineFormControl : int {
    kIdFinishOffsetConventionalPicture = 291,
    kIdFinishOffsetClimbPicture = 292,
    kIdFinishRasterPicture = 439,
    kIdFinishProfileConventionalPicture = 440,
    kIdFinishProfileClimbPicture = 441,
    kIdFinishProfileAllowanceConventionalPicture = 442,
    kIdFinishProfileAllowanceClimbPicture = 443,
    kIdFinishRampDistance = 1005,
    kIdFinishName = 1047,
    kIdFinishHomeText = 1054,
    kIdFinishSafeZText = 1058,
    kIdFinishToolLabel = 1187,
    kIdFinishToolName = 1188,
    kIdFinishRampUnits = 1190,
    kIdFinishStrategyLabel = 1192,
    kIdFinishClimb = 1194,
    kIdFinishConventional = 1195,
    kIdFinishDirectionLabel = 1196,
    kIdFinishOffset = 1454,
    kIdFinishRaster = 1455,
    kIdFinishRasterAngleLabel = 1456,
    kIdFinishRasterAngle = 1457,
    kIdFinishDegrees = 1458,
    kIdFinishBoundaryOffset = 1459,
    kIdFinishRamp = 1460,
    kIdFinishBoundaryUnits = 1461,
    kIdFinishRampLabel = 1464,
    kIdFinishSelectTool = 1496,
    kIdFinishEditTool = 1497,
    kIdFinishBoundaryLabel = 1901,
};

inline constexpr const char* kFinishMachineFormSection = "uiFinishMachineForm";

// The finishing of the document's selected vectors (the material rectangle when none are
// selected), registered in `toolpaths` in place of the record's toolpath when it names one; null
// when nothing was made (said to the user when interactive).
mcToolpath* CreateFinishToolpathFromSelection(gxCadDocument* document, mcToolpathManager& toolpaths,
                                              bool interactive, const mcPocketParameterData& record,
                                              const mcToolpathPosData& position, const mcTool* tool);

class uiFinishMachineForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 530;
    static constexpr int kTitleStringId = 572;

    explicit uiFinishMachineForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiFinishMachineForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    // Editing a stored finishing toolpath: its record (arcs never kept), name and a copy of its
    // tool; its vectors are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcPocketParameterData& Record() const { return m_record; }
    static uiToolpathNameCounter& NameCounter();

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void SaveSettings() override;
    GUID GetRecordToolpathId() const override { return m_record.ToolpathId; }
    void SetRecordToolpathId(const GUID& id) override { m_record.ToolpathId = id; }

private:
    void LoadSettings();

    utJobContext m_job;
    mcPocketParameterData m_record;
    mcToolpathPosData m_posData{utJobContext::FromApp()};
};
