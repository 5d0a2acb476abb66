#pragma once
// "Finish Machining Toolpath": an offset or raster area clearance over the selected vectors grown
// by a boundary offset (or over the material rectangle when nothing is selected), every move
// lowered onto the job's composite model with the tool's shape so that the tool follows the
// surface.  Every control reads and writes its field of mcPocketParameterData in the job's units.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcPocketParameterData.h"

class gxCadDocument;
class mcToolpathManager;

// The finishing of the document's selected vectors (the material rectangle when none are
// selected), registered in `toolpaths` in place of the record's toolpath when it names one; null
// when nothing was made (said to the user when interactive).
mcToolpath* CreateFinishToolpathFromSelection(gxCadDocument* document, mcToolpathManager& toolpaths,
                                              bool interactive, const mcPocketParameterData& record,
                                              const mcToolpathPosData& position, const mcTool* tool);

class uiFinishMachineForm : public uiStrategyForm<uiFinishMachineForm, mcPocketParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 530;
    static constexpr int kTitleStringId = 572;

    explicit uiFinishMachineForm(TolvaneFormHost& host, bool showGroupBoxes = true);

    void DoDataExchange(bool saveAndValidate) override;
    // No depth: the tool is measured at the surface.
    mcTool* GetSelectorTool(double* cutDepth) override;
    // Editing a stored finishing toolpath as the skeleton does, its arcs never kept and its name
    // as stored.
    bool LoadFromToolpath(mcToolpath* toolpath);

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool UpdateOwnControls() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;
};
