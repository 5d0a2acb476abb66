#pragma once
// "Pocket Toolpath": clears the inside of the selected closed vectors down to a cut depth by
// offset or raster passes, with one tool or with a larger area-clearance tool that clears the
// open middle while the pocket tool machines what it cannot reach along the walls.  Mode 1 makes
// the female pocket of an inlay with the same controls.
//
// Every control reads and writes its field of mcPocketParameterData (and the order settings) in
// the job's units; the record alone knows the stored keys.  Settings lengths keep their units, and
// the two tools of the last successful calculation are kept in "PocketMachine.default".
// Calculate runs the base's protocol: a refused field stops it with that field's message.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathPosData.h"

class uiToolpathNameCounter;

enum uiPocketFormControl : int {
    kIdPocketProjectToolpath = 1000,
    kIdPocketUseClearTool = 1001,
    kIdPocketRampDistance = 1005,
    kIdPocketName = 1047,
    kIdPocketHomeText = 1054,
    kIdPocketSafeZText = 1058,
    kIdPocketStartUnits = 1085,
    kIdPocketSelectTool = 1177,
    kIdPocketEditTool = 1178,
    kIdPocketSelectClearTool = 1179,
    kIdPocketEditClearTool = 1180,
    kIdPocketStartDepth = 1182,
    kIdPocketCutDepth = 1183,
    kIdPocketCutUnits = 1184,
    kIdPocketDepthsLabel = 1185,
    kIdPocketToolLabel = 1187,
    kIdPocketToolName = 1188,
    kIdPocketAllowanceUnits = 1189,
    kIdPocketRampUnits = 1190,
    kIdPocketClearToolName = 1191,
    kIdPocketClearLabel = 1192,
    kIdPocketClimb = 1194,
    kIdPocketConventional = 1195,
    kIdPocketDirectionLabel = 1196,
    kIdPocketOffset = 1454,
    kIdPocketRaster = 1455,
    kIdPocketRasterAngleLabel = 1456,
    kIdPocketRasterAngle = 1457,
    kIdPocketRasterAngleUnits = 1458,
    kIdPocketProfilePass = 1459,
    kIdPocketRamp = 1460,
    kIdPocketProfilePassLabel = 1461,
    kIdPocketAllowanceLabel = 1462,
    kIdPocketAllowance = 1463,
    kIdPocketRampDistanceLabel = 1464,
    kIdPocketSelectionOrder = 1973,
};

// The explanatory pictures, one shown at a time.
enum uiPocketFormPicture : int {
    kIdPocketPictureConventional = 291,
    kIdPocketPictureClimb = 292,
    kIdPocketPictureRaster = 439,
    kIdPocketPictureUnused1 = 440,
    kIdPocketPictureUnused2 = 441,
    kIdPocketPictureRasterConventional = 442,
    kIdPocketPictureRasterClimb = 443,
};

inline constexpr const char* kPocketFormSection = "uiPocketMachineForm";
inline constexpr const char* kPocketFormName = "uiPocketMachineForm";

class uiPocketMachineForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 277;
    static constexpr int kInlayBitmapId = 577;
    static constexpr int kTitleStringId = 352;
    static constexpr int kInlayTitleStringId = 691;

    // mode: POCKET_NORMAL or POCKET_INLAY (the female pocket of an inlay).
    explicit uiPocketMachineForm(TolvaneFormHost& host, mcPPD_PocketMode mode = POCKET_NORMAL,
                                 bool showGroupBoxes = true);
    ~uiPocketMachineForm() override;

    int GetCaptionStringId() const;
    int GetBitmapId() const;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;
    // The tool's tooltip text for the tool name labels (1188, 1191); empty otherwise.
    QString GetToolTipText(int controlId) const;

    // Editing a stored pocket (either member of a two-tool group): its record, order settings,
    // tools and name; its vectors are selected again.  False without a pocket tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcPocketParameterData& Record() const { return m_record; }
    const mcSequencingData& Sequencing() const { return m_sequencing; }
    const mcTool* Tool() const { return m_tool.get(); }
    const mcTool* ClearanceTool() const { return m_clearanceTool.get(); }
    // Replace a tool (as the tool database dialog's OK does).
    void UseTool(std::unique_ptr<mcTool> tool);
    void UseClearanceTool(std::unique_ptr<mcTool> tool);
    // One counter of default names for both modes.
    static uiToolpathNameCounter& NameCounter();

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void SaveSettings() override;
    GUID GetRecordToolpathId() const override { return m_record.ToolpathId; }
    void SetSelectorTool(std::unique_ptr<mcTool> tool) override;
    void SetRecordToolpathId(const GUID& id) override { m_record.ToolpathId = id; }

private:
    enum class ToolSlot { Pocket, Clearance };

    void LoadSettings(bool loadTools);
    // The tool database dialog for one of the two tools; true when the tool was replaced.
    bool ChooseSlotTool(ToolSlot slot, bool edit);
    void ShowPicture();

    utJobContext m_job;
    mcPocketParameterData m_record;
    mcSequencingData m_sequencing;
    mcToolpathPosData m_posData{utJobContext::FromApp()}; // the form edits it in the open job
    std::unique_ptr<mcTool> m_tool;
    std::unique_ptr<mcTool> m_clearanceTool;
};
