#pragma once
// "Texture Toolpath": the job's area (or the selected closed vectors, inset by a boundary offset)
// covered with short scoop-shaped strokes, or the selected vectors cut as the pattern.  Length,
// depth, stepover and overlap each have a base value and a slider for their random variation;
// the settings save to and load from a ".ztexture" file relative to the tool.  Every control reads
// and writes its field of mcTextureParameterData in the job's units.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcTextureParameterData.h"

class QSlider;

class uiTextureForm : public uiStrategyForm<uiTextureForm, mcTextureParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 274;
    static constexpr int kTitleStringId = 333;

    explicit uiTextureForm(TolvaneFormHost& host, bool showGroupBoxes = true);

    void DoDataExchange(bool saveAndValidate) override;
    // The form's tool, measured at the texture's cut depth.
    mcTool* GetSelectorTool(double* cutDepth) override;

    // The ".ztexture" file of the form's settings; false (and said) when it cannot be written.
    bool SaveTextureDefinition(const QString& path);
    // The settings of a ".ztexture" file, scaled to the form's tool; false (and said) when the
    // file cannot be read, the form unchanged.
    bool LoadTextureDefinition(const QString& path);

protected:
    bool UpdateOwnControls() override;
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    void ShowReadouts();
    // The sliders' variation into the random values' ratios.
    void ApplySliders();
    bool ValuesValid() const;
    void ChooseDefinition(bool save);

    QString m_texturePath; // the last definition saved or loaded
};
