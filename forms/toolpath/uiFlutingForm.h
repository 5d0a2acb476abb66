#pragma once
// "Fluting Toolpath": a groove along every selected vector whose depth ramps in from the vector's
// start, over the whole length, at the start or at both ends, on a straight or a smooth curve,
// cut in passes of the tool's pass depth.  Every control reads and writes its field of
// mcFlutingParameterData (and the order settings) in the job's units.  While the form is open the
// 2D view marks where each vector starts, since the flute ramps in from there.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcFlutingParameterData.h"
#include "machining/mcToolpathPosData.h"

class uiToolpathNameCounter;

enum uiFlutingFormControl : int {
    kIdFluteProjectToolpath = 1000,
    kIdFluteName = 1047,
    kIdFluteHomeText = 1054,
    kIdFluteSafeZText = 1058,
    kIdFluteStartUnits = 1085,
    kIdFluteSelectTool = 1177,
    kIdFluteEditTool = 1178,
    kIdFluteStartDepth = 1182,
    kIdFluteDepth = 1183,
    kIdFluteDepthUnits = 1184,
    kIdFluteDepthsLabel = 1185,
    kIdFluteToolLabel = 1187,
    kIdFluteToolName = 1188,
    kIdFluteRampTypeLabel = 1329,
    kIdFluteTypeLabel = 1846,
    kIdFluteOverLength = 1847,
    kIdFluteAtStart = 1848,
    kIdFluteAtBothEnds = 1849,
    kIdFluteRampLength = 1851,
    kIdFluteRampLengthUnits = 1852,
    kIdFluteByLength = 1853,
    kIdFluteByPercent = 1854,
    kIdFluteRampPercent = 1855,
    kIdFluteRampPercentSpin = 1856,
    kIdFluteRampPercentLabel = 1857,
    kIdFluteLinear = 1858,
    kIdFluteSmooth = 1859,
    kIdFluteSelectionOrder = 1973,
};

inline constexpr const char* kFlutingFormSection = "uiFlutingForm";
inline constexpr const char* kFlutingDefaultToolFile = "Fluting.default";
inline constexpr unsigned kFlutingInvalidRampPercentId = 706;

class uiFlutingForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 565;
    static constexpr int kTitleStringId = 707;

    explicit uiFlutingForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiFlutingForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    // Editing a stored fluting toolpath: its record, order settings, name and a copy of its tool;
    // its vectors are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    const mcFlutingParameterData& Record() const { return m_record; }
    static uiToolpathNameCounter& NameCounter();

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void SaveSettings() override;
    GUID GetRecordToolpathId() const override { return m_record.ToolpathId; }
    void SetRecordToolpathId(const GUID& id) override { m_record.ToolpathId = id; }

private:
    void LoadSettings();
    void StepRampPercent(int direction);

    utJobContext m_job;
    mcFlutingParameterData m_record;
    mcSequencingData m_sequencing;
    mcToolpathPosData m_posData{utJobContext::FromApp()};
};
