#pragma once
// "Rough Machining Toolpath": clears the material above the job's composite model in Z levels
// (raster or offset passes, with a profile pass first, last or never) or in draped 3D raster
// layers, leaving a machining allowance, inside the selected vectors grown by a boundary offset,
// or inside the material rectangle when nothing is selected.  Every control reads and writes its
// field of mcRoughMachineData in the job's units; a stored value a list cannot show is kept.
#include "calc/calc3dMachining.h"
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcRoughMachineData.h"

// The 3D forms' calculation request: the application's job, material and composite model (none
// when the open job has no model with heights), the form's position data and tool, and the
// application's sink.
calc3dRequest uiMake3dRequest(const mcToolpathPosData& posData, const mcTool* tool, bool interactive);
// The toolpaths of a 3D calculation for uiCreateToolpathFromSelection; `told` is set when the
// calculation has already said why it made nothing.
std::vector<std::unique_ptr<mcToolpath>> uiTake3dToolpath(calc3dResult result, const QString& name,
                                                          bool interactive, bool& told);

class uiRoughMachineForm : public uiStrategyForm<uiRoughMachineForm, mcRoughMachineData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 531;
    static constexpr int kTitleStringId = 575;

    explicit uiRoughMachineForm(TolvaneFormHost& host, bool showGroupBoxes = true);

    void DoDataExchange(bool saveAndValidate) override;
    // No depth: the tool is measured at the surface.
    mcTool* GetSelectorTool(double* cutDepth) override;

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool UpdateOwnControls() override;
    // The tool's check, then the large-allowance question: asked before the work starts.
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    void UpdateStrategyControls();
};
