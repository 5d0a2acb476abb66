#pragma once
// "V-Carving": a V-bit carves the selected vectors' regions, optionally down to a flat bottom,
// whose floor a flat tool may clear (offset or raster).  Lengths kept in the form's settings carry
// their units, so a flat depth saved in a millimetre job reads right in an inch job.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"
#include "machining/mcToolpathPosData.h"

class uiToolpathNameCounter;

enum uiGravixFormControl : int {
    kIdGravixUseFlatTool = 1000,
    kIdGravixFlatBottom = 1181,
    kIdGravixStartDepth = 1182,
    kIdGravixFlatDepth = 1183,
    kIdGravixCarveToolName = 1188,
    kIdGravixFlatToolName = 1189,
    kIdGravixOffset = 1454,
    kIdGravixRaster = 1455,
    kIdGravixName = 1047,
};

inline constexpr const char* kGravixFormSection = "uiGravixForm";

class uiGravixForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 250;
    static constexpr int kTitleStringId = 117;

    explicit uiGravixForm(bool showGroupBoxes = true);
    ~uiGravixForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    void UseCarveTool(std::unique_ptr<mcTool> tool);
    void UseFlatTool(std::unique_ptr<mcTool> tool);
    const mcGravixParameterData& Record() const { return m_record; }
    const mcPocketParameterData& FlatArea() const { return m_flatArea; }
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
    void LoadSettings();

    utJobContext m_job;
    mcGravixParameterData m_record;
    mcPocketParameterData m_flatArea;
    mcToolpathPosData m_posData;
    std::unique_ptr<mcTool> m_carveTool;
    std::unique_ptr<mcTool> m_flatTool;
};
