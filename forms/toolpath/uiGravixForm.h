#pragma once
// "V-Carving": a V-bit carves the selected vectors' regions, optionally down to a flat bottom,
// whose floor a flat tool may clear (offset or raster).  Lengths kept in the form's settings carry
// their units, so a flat depth saved in a millimetre job reads right in an inch job.  Both tools
// are chosen in the tool database dialog.  A stored carving ("GravixFlatToolpathDialog") opens the
// form again on its records and tools, and Calculate replaces it, flat-area toolpath included.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "geometry/mcSequencingData.h"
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
    kIdGravixSelectCarveTool = 1177,
    kIdGravixEditCarveTool = 1178,
    kIdGravixSelectFlatTool = 1179,
    kIdGravixEditFlatTool = 1180,
    kIdGravixSelectionOrder = 1973,
};

inline constexpr const char* kGravixFormSection = "uiGravixForm";
// The "EditingDialog" of the carving and its flat-area toolpath.
inline constexpr const char* kGravixEditingName = "GravixFlatToolpathDialog";

class uiGravixForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 250;
    static constexpr int kTitleStringId = 117;

    explicit uiGravixForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiGravixForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    void UseCarveTool(std::unique_ptr<mcTool> tool);
    void UseFlatTool(std::unique_ptr<mcTool> tool);
    // "Select ..." / "Edit ..." of the flat tool: the tool database dialog limited to end mills
    // and engraving tools; Edit needs a flat tool.  True when the flat tool was replaced.
    bool ChooseFlatTool(bool edit);
    // Editing a stored carving (or its flat-area toolpath): the carving's records, id, name,
    // position data and copies of both tools; its vectors are selected again.  False when the
    // toolpath holds no carving record or its carving has no tool.
    bool LoadFromToolpath(mcToolpath* toolpath);
    const mcTool* FlatTool() const { return m_flatTool.get(); }
    const mcGravixParameterData& Record() const { return m_record; }
    const mcPocketParameterData& FlatArea() const { return m_flatArea; }
    const mcSequencingData& Sequencing() const { return m_sequencing; }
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
    static std::vector<int> CarveToolTypes();
    static std::vector<int> FlatToolTypes();
    // The flat tool takes part: flat bottom and "Use Flat Area Clearance Tool" both on.
    bool UsesFlatTool() const;

    utJobContext m_job;
    mcGravixParameterData m_record;
    mcPocketParameterData m_flatArea;
    // Rebuilt from the record's UseSelectionOrder on every exchange.
    mcSequencingData m_sequencing;
    mcToolpathPosData m_posData{utJobContext::FromApp()}; // the form edits it in the open job
    std::unique_ptr<mcTool> m_carveTool;
    std::unique_ptr<mcTool> m_flatTool;
};
