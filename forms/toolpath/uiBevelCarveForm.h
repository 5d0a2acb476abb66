#pragma once
// "Prism Carving Toolpath": with a V-bit, a bevelled prism inside every selected closed vector,
// cut to a prism depth in levels of the bit's pass depth.  "Set Depth for Full Prism" puts in the
// depth at which the faces meet in a ridge over the selection.  Every control reads and writes its
// field of mcBevelCarveParameterData (and the order settings) in the job's units.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcBevelCarveParameterData.h"
#include "machining/mcToolpathPosData.h"

class uiToolpathNameCounter;

enum uiBevelCarveFormControl : int {
    kIdPrismName = 1047,
    kIdPrismHomeText = 1054,
    kIdPrismSafeZText = 1058,
    kIdPrismStartUnits = 1085,
    kIdPrismSelectTool = 1177,
    kIdPrismEditTool = 1178,
    kIdPrismStartDepth = 1182,
    kIdPrismDepth = 1183,
    kIdPrismDepthUnits = 1184,
    kIdPrismDepthsLabel = 1185,
    kIdPrismToolLabel = 1187,
    kIdPrismToolName = 1188,
    kIdPrismClimb = 1194,
    kIdPrismConventional = 1195,
    kIdPrismDirectionLabel = 1196,
    kIdPrismFullDepth = 1845,
    kIdPrismSelectionOrder = 1973,
};

inline constexpr const char* kBevelCarveFormSection = "uiBevelCarveForm";
inline constexpr const char* kBevelCarveDefaultToolFile = "BevelCarving.default";

class uiBevelCarveForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 564;
    static constexpr int kTitleStringId = 703;

    explicit uiBevelCarveForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiBevelCarveForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    // Editing a stored prism: its record, order settings, name and a copy of its tool; its
    // vectors are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcBevelCarveParameterData& Record() const { return m_record; }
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
    void SetFullPrismDepth();

    utJobContext m_job;
    mcBevelCarveParameterData m_record;
    mcSequencingData m_sequencing;
    mcToolpathPosData m_posData{utJobContext::FromApp()};
};
