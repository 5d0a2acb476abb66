#pragma once
// "Prism Carving Toolpath": with a V-bit, a bevelled prism inside every selected closed vector,
// cut to a prism depth in levels of the bit's pass depth.  "Set Depth for Full Prism" puts in the
// depth at which the faces meet in a ridge over the selection.  Every control reads and writes its
// field of mcBevelCarveParameterData (and the order settings) in the job's units.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcBevelCarveParameterData.h"

class uiBevelCarveForm : public uiStrategyForm<uiBevelCarveForm, mcBevelCarveParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 564;
    static constexpr int kTitleStringId = 703;

    explicit uiBevelCarveForm(TolvaneFormHost& host, bool showGroupBoxes = true);

    void DoDataExchange(bool saveAndValidate) override;

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    void SetFullPrismDepth();
};
