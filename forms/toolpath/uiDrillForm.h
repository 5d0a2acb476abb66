#pragma once
// "Drilling Toolpath": one hole at the centre of every selected closed vector, from a start depth
// down by a cut depth, in one plunge or in pecks of the tool's pass depth with a retract gap above
// the start level between them.  Every control reads and writes its field of mcDrillParameterData
// (and the order settings) in the job's units; settings lengths keep their units.  Calculate runs
// the base's protocol: a refused field stops it with that field's message.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcDrillParameterData.h"

inline constexpr const char* kDrillFormName = "uiDrillForm";

class uiDrillForm : public uiStrategyForm<uiDrillForm, mcDrillParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 278;
    static constexpr int kTitleStringId = 355;

    explicit uiDrillForm(TolvaneFormHost& host, bool showGroupBoxes = true);

    void DoDataExchange(bool saveAndValidate) override;

protected:
    bool UpdateOwnControls() override;
    void CreateStrategyControls(QVBoxLayout* upper) override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    void ShowPeckDepth();
};
