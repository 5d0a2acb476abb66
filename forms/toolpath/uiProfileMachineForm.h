#pragma once
// "Profile Toolpath": the tool follows the selected vectors outside, inside or on them down to a
// cut depth, with an allowance, climb or conventional, and the advanced pages below (tabs, leads,
// ramps, order, corners) in a tab control.  Every control reads and writes its record field
// (mcProfileParameterData, mcTabFormData, mcRampingData, mcLeadInOutData, mcSequencingData) in the
// job's units.
//
// The same form makes the profiles of an inlay (the record's ProfileMode): the male insert cut
// outside, the stepped male insert (two passes, with step depth and width) and the female hole cut
// inside.  The inlay modes fix the side and drop the corner options.
// Calculate runs the base's protocol: a field the exchange refuses stops it with that field's
// message, so a calculation never runs on a value the user did not see.
#include "forms/toolpath/uiProfileHandOver.h"
#include "forms/toolpath/uiStrategyForm.h"

#include <vector>

class QTabWidget;
class uiToolpathDialogData;

// The diagrams of the leads and ramps pages, each a picture control under its bitmap id; the
// choices show at most one lead diagram and up to two ramp diagrams.
inline constexpr int kLeadPictureFirst = 397, kLeadPictureLast = 405;
inline constexpr int kRampPictureFirst = 383, kRampPictureLast = 396;
// 0 when leads are off or the lead has no length.
int uiProfileLeadPicture(const mcLeadInOutData& leads);
// The ramp choices of the form that pick its diagrams; `onLeadIn` is the ramp-on-lead-in choice.
struct uiProfileRampChoice {
    bool rampsOn = false;
    mcRampType type = RAMP_LINEAR;
    mcRampConstraint constraint = CONSTRAIN_DISTANCE;
    bool leadsOn = false;
    bool onLeadIn = false;
};
// The shown ramp diagrams, the type's first.
std::vector<int> uiProfileRampPictures(const uiProfileRampChoice& choice);

// The advanced pages by kind; a mode without a page (leads in the stepped inlay, corners in the
// inlays) has none of that kind.
enum uiProfilePage : int { kPageTabs = 0, kPageLeads = 1, kPageRamps = 2, kPageOrder = 3, kPageCorners = 4 };
inline constexpr int kProfilePageKinds = 5;

// What a form mode shows: its dialog, title and icon ids (its names are in its traits).
struct uiProfileModeSpec {
    int dialogId;
    int titleStringId;
    int iconId;
};
// Modes outside 0..3 are taken as 0.
const uiProfileModeSpec& uiProfileMode(int mode);

class uiProfileMachineForm : public uiStrategyForm<uiProfileMachineForm, uiProfileFormRecords> {
    Q_OBJECT
public:
    static constexpr int kDialogId = 276;
    static constexpr int kTitleStringId = 348;

    explicit uiProfileMachineForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    // `mode` is the record's ProfileMode (0 profile, 1 male inlay, 2 stepped male inlay, 3
    // female inlay).
    uiProfileMachineForm(TolvaneFormHost& host, int mode, bool showGroupBoxes);
    // Back from the tab form: the settings, toolpath and tool in the block the form handed over.
    uiProfileMachineForm(TolvaneFormHost& host, std::unique_ptr<uiToolpathDialogData> returned);
    ~uiProfileMachineForm() override;

    // The drawing stops showing tabs.
    void OnDestroy() override;
    // The ids of the form's mode (the stored one after LoadFromToolpath).
    int GetDialogId() const { return uiProfileMode(m_record.profile.ProfileMode).dialogId; }
    int GetCaptionStringId() const { return uiProfileMode(m_record.profile.ProfileMode).titleStringId; }
    int GetBitmapId() const { return uiProfileMode(m_record.profile.ProfileMode).iconId; }
    // Shows the form in the toolpath toolbox with its mode's ids (the toolbox then owns it).
    static bool Show(uiProfileMachineForm* form);
    void DoDataExchange(bool saveAndValidate) override;

    // Editing a stored toolpath: its records, id, name and a copy of its tool; its vectors are
    // selected again.  False for a toolpath without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    // An advanced page by kind (a form of its own, reached by its control ids); null when the
    // form's mode has no such page.
    utTaskPanelDlg* Page(int kind) const;

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override;
    bool UpdateOwnControls() override;
    // A form back from the tab form takes the settings it handed over instead of its stored ones.
    bool LoadsSettings() const override;
    void PrepareRecord() override;
    bool CheckCalculation() override;
    mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) override;
    void LoadOwnSettings(const calcFormSettings& settings) override;
    void SaveOwnSettings(const calcFormSettings& settings) override;

private:
    // The ramps, leads and order settings of a new toolpath.
    void LoadPageSettings();
    // The side and corner options an inlay mode fixes.
    void ApplyModeOverrides();
    void CreatePages(QWidget* box);
    void CreateLeadsPage();
    void CreateRampsPage();
    // The enabling rules of the leads and ramps pages, from their controls as they stand.
    // Tab lengths and buttons follow "Add tabs"; the drawing shows the vectors' tabs meanwhile.
    void UpdateTabsPage();
    void UpdateLeadsPage();
    void UpdateRampsPage();
    // One page's controls to a copy of the records (false: a field refused) or back.
    bool ExchangeLeads(bool save, uiProfileFormRecords& records);
    bool ExchangeRamps(bool save, uiProfileFormRecords& records);
    // "Edit Tabs ....": the form's settings and tool go to the tab form, which takes its place.
    void OnEditTabs();
    // The length in the edit (job units), or the field refused with its message.
    bool TakeLength(utTaskPanelDlg& form, int id, double& value, bool absolute);

    std::unique_ptr<uiToolpathDialogData> m_returned;
    QTabWidget* m_pages = nullptr;
    utTaskPanelDlg* m_pageForms[kProfilePageKinds] = {}; // owned by the tab control
};
