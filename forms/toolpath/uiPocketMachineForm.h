#pragma once
// "Pocket Toolpath": clears the inside of the selected closed vectors down to a cut depth by
// offset or raster passes, with one tool or with a larger area-clearance tool that clears the
// open middle while the pocket tool machines what it cannot reach along the walls.  Mode 1 makes
// the female pocket of an inlay with the same controls.
//
// Every control reads and writes its field of mcPocketParameterData (and the order settings) in
// the job's units; the record alone knows the stored keys.  Settings lengths keep their units, and
// the two tools of the last successful calculation are kept in "PocketMachine.default".
// Calculate runs the base's protocol: a refused field stops it with that field's message.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcPocketParameterData.h"

inline constexpr const char* kPocketFormName = "uiPocketMachineForm";

class uiPocketMachineForm : public uiStrategyForm<uiPocketMachineForm, mcPocketParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 277;
    static constexpr int kInlayBitmapId = 577;
    static constexpr int kTitleStringId = 352;
    static constexpr int kInlayTitleStringId = 691;

    // mode: POCKET_NORMAL or POCKET_INLAY (the female pocket of an inlay).
    explicit uiPocketMachineForm(TolvaneFormHost& host, mcPPD_PocketMode mode = POCKET_NORMAL,
                                 bool showGroupBoxes = true);

    int GetCaptionStringId() const;
    int GetBitmapId() const;

    void DoDataExchange(bool saveAndValidate) override;
    // Editing a stored pocket (either member of a two-tool group): its record, order settings,
    // tools and name; its vectors are selected again.  False without a pocket tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool UpdateOwnControls() override;
    void PrepareRecord() override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    void ShowPicture();
};
