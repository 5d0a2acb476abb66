#pragma once
// "Drilling Toolpath": one hole at the centre of every selected closed vector, from a start depth
// down by a cut depth, in one plunge or in pecks of the tool's pass depth with a retract gap above
// the start level between them.  Every control reads and writes its field of mcDrillParameterData
// (and the order settings) in the job's units; settings lengths keep their units.  Calculate runs
// the base's protocol: a refused field stops it with that field's message.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcToolpathPosData.h"

class uiToolpathNameCounter;

enum uiDrillFormControl : int {
    kIdDrillPeck = 1000,
    kIdDrillProjectToolpath = 1001,
    kIdDrillName = 1047,
    kIdDrillHomeText = 1054,
    kIdDrillSafeZText = 1058,
    kIdDrillStartUnits = 1085,
    kIdDrillRetractUnits = 1086,
    kIdDrillSelectTool = 1177,
    kIdDrillEditTool = 1178,
    kIdDrillStartDepth = 1182,
    kIdDrillCutDepth = 1183,
    kIdDrillCutUnits = 1184,
    kIdDrillDepthsLabel = 1185,
    kIdDrillRetractGap = 1186,
    kIdDrillToolLabel = 1187,
    kIdDrillToolName = 1188,
    kIdDrillRetractLabel = 1242,
    kIdDrillPeckDepthLabel = 1243,
    kIdDrillPeckNote = 1244,
    kIdDrillPeckDepthText = 1245,
    kIdDrillSelectionOrder = 1973,
};

inline constexpr const char* kDrillFormSection = "uiDrillForm";
inline constexpr const char* kDrillFormName = "uiDrillForm";

class uiDrillForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 278;
    static constexpr int kTitleStringId = 355;

    explicit uiDrillForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiDrillForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    // Editing a stored drilling toolpath: its record, order settings, name and a copy of its
    // tool; its vectors are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcDrillParameterData& Record() const { return m_record; }
    const mcSequencingData& Sequencing() const { return m_sequencing; }
    static uiToolpathNameCounter& NameCounter();

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void SaveSettings() override;
    GUID GetRecordToolpathId() const override { return m_record.ToolpathId; }
    void SetRecordToolpathId(const GUID& id) override { m_record.ToolpathId = id; }

private:
    void LoadSettings();
    void ShowPeckDepth();

    utJobContext m_job;
    mcDrillParameterData m_record;
    mcSequencingData m_sequencing;
    mcToolpathPosData m_posData{utJobContext::FromApp()}; // the form edits it in the open job
};
