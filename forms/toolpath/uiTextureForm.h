#pragma once
// "Texture Toolpath": the job's area (or the selected closed vectors, inset by a boundary offset)
// covered with short scoop-shaped strokes, or the selected vectors cut as the pattern.  Length,
// depth, stepover and overlap each have a base value and a slider for their random variation;
// the settings save to and load from a ".ztexture" file relative to the tool.  Every control reads
// and writes its field of mcTextureParameterData in the job's units.
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "machining/mcTextureParameterData.h"
#include "machining/mcToolpathPosData.h"

class QSlider;
class uiToolpathNameCounter;

enum uiTextureFormControl : int {
    kIdTexturePattern = 1000,
    kIdTextureProjectToolpath = 1001,
    kIdTextureAngle = 1005,
    kIdTextureName = 1047,
    kIdTextureHomeText = 1054,
    kIdTextureSafeZText = 1058,
    kIdTextureStepoverReadout = 1063,
    kIdTextureLengthUnits = 1069,
    kIdTextureDepthUnits = 1070,
    kIdTextureStepoverUnits = 1071,
    kIdTextureStartUnits = 1072,
    kIdTextureStepover = 1131,
    kIdTextureSelectTool = 1177,
    kIdTextureEditTool = 1178,
    kIdTextureSave = 1179,
    kIdTextureLoad = 1180,
    kIdTextureStartDepth = 1182,
    kIdTextureToolLabel = 1187,
    kIdTextureToolName = 1188,
    kIdTextureLength = 1204,
    kIdTextureDepth = 1205,
    kIdTextureLengthSlider = 1206,
    kIdTextureDepthSlider = 1207,
    kIdTextureOverlap = 1208,
    kIdTextureStepoverSlider = 1209,
    kIdTextureOverlapSlider = 1210,
    kIdTextureLengthReadout = 1211,
    kIdTextureDepthReadout = 1212,
    kIdTextureOverlapReadout = 1213,
    kIdTextureBoundaryOffset = 1459,
    kIdTextureBoundaryUnits = 1461,
};

inline constexpr const char* kTextureFormSection = "uiTextureForm";
inline constexpr const char* kTextureDefaultToolFile = "Texture.default";

class uiTextureForm : public uiMachiningTemplateDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 274;
    static constexpr int kTitleStringId = 333;

    explicit uiTextureForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiTextureForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool saveAndValidate) override;
    mcTool* GetSelectorTool(double* cutDepth) override;

    // Editing a stored texture: its record, name and a copy of its tool.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);
    // The ".ztexture" file of the form's settings; false (and said) when it cannot be written.
    bool SaveTextureDefinition(const QString& path);
    // The settings of a ".ztexture" file, scaled to the form's tool; false (and said) when the
    // file cannot be read, the form unchanged.
    bool LoadTextureDefinition(const QString& path);

    const mcTextureParameterData& Record() const { return m_record; }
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
    void ShowReadouts();
    // The sliders' variation into the random values' ratios.
    void ApplySliders();
    bool ValuesValid() const;
    void ChooseDefinition(bool save);

    utJobContext m_job;
    mcTextureParameterData m_record;
    mcToolpathPosData m_posData{utJobContext::FromApp()};
    QString m_texturePath; // the last definition saved or loaded
};
