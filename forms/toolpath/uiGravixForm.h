#pragma once
// "V-Carving": a V-bit carves the selected vectors' regions, optionally down to a flat bottom,
// whose floor a flat tool may clear (offset or raster).  Lengths kept in the form's settings carry
// their units, so a flat depth saved in a millimetre job reads right in an inch job.  Both tools
// are chosen in the tool database dialog.  A stored carving ("GravixFlatToolpathDialog") opens the
// form again on its records and tools, and Calculate replaces it, flat-area toolpath included.
#include "forms/toolpath/uiStrategyForm.h"
#include "machining/mcGravixParameterData.h"
#include "machining/mcPocketParameterData.h"

// The "EditingDialog" of the carving and its flat-area toolpath.
inline constexpr const char* kGravixEditingName = "GravixFlatToolpathDialog";

class uiGravixForm : public uiStrategyForm<uiGravixForm, mcGravixParameterData> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 250;
    static constexpr int kTitleStringId = 117;

    explicit uiGravixForm(TolvaneFormHost& host, bool showGroupBoxes = true);

    void DoDataExchange(bool saveAndValidate) override;
    // The carving tool, measured at the flat depth (at the surface without a flat bottom).
    mcTool* GetSelectorTool(double* cutDepth) override;
    // Editing a stored carving (or its flat-area toolpath): the carving's records, id, name,
    // position data and copies of both tools; its vectors are selected again.  False when the
    // toolpath holds no carving record or its carving has no tool.
    bool LoadFromToolpath(mcToolpath* toolpath);
    const mcPocketParameterData& FlatArea() const { return m_flatArea; }

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool UpdateOwnControls() override;
    // The flat tool takes part: flat bottom and "Use Flat Area Clearance Tool" both on.
    bool SecondToolWanted() const override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    mcPocketParameterData m_flatArea{m_job};
};
