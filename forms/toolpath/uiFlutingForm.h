#pragma once
// "Fluting Toolpath": a groove along every selected vector whose depth ramps in from the vector's
// start, over the whole length, at the start or at both ends, on a straight or a smooth curve,
// cut in passes of the tool's pass depth.  Every control reads and writes its field of
// mcFlutingParameterData (and the order settings) in the job's units.  While the form is open the
// 2D view marks where each vector starts, since the flute ramps in from there.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcFlutingParameterData.h"

inline constexpr unsigned kFlutingInvalidRampPercentId = 706;

class uiFlutingForm : public uiStrategyForm<uiFlutingForm, mcFlutingParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 565;
    static constexpr int kTitleStringId = 707;

    explicit uiFlutingForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiFlutingForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

protected:
    bool UpdateOwnControls() override;
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    void StepRampPercent(int direction);
};
