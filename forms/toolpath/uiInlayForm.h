#pragma once
// "Create Inlay Toolpath": no settings of its own; its buttons open the form that makes each part
// of an inlay, the profile form as a straight or stepped male insert or as a female hole, and the
// pocket form as a female inlay pocket.  The forms need the material's thickness: without it the
// profile buttons do nothing and the pocket button opens the material setup first.
#include "util/gui/utTaskPanelDlg.h"

class TolvaneFormHost;
class utXPGroupBox;

enum uiInlayFormControl : int {
    kIdInlayClose = 2,
    kIdInlayStepped = 1026,
    kIdInlayStraight = 1835,
    kIdInlayMaleLabel = 1836,
    kIdInlayFemaleLabel = 1837,
    kIdInlayPocket = 1838,
    kIdInlayHole = 1839,
    kIdInlaySteppedPocket = 1840,
    kIdInlaySteppedHole = 1841,
    kIdInlayPrompt = 1842,
    kIdInlayGroupBox = 1986,
    // The illustrations of the parts: straight and stepped insert, pocket, stepped pocket (hidden).
    kIdInlayStraightPicture = 572,
    kIdInlaySteppedPicture = 576,
    kIdInlayPocketPicture = 575,
    kIdInlaySteppedPocketPicture = 574,
};

// The pocket command the material setup goes on with when the pocket button found no thickness.
inline constexpr int kInlayPocketCommand = 33029;

class uiInlayForm : public utTaskPanelDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 562;
    static constexpr int kTitleStringId = 687;

    uiInlayForm(TolvaneFormHost& host, bool showGroupBox = true);

    void CreateControls() override;
    bool OnInitDialog() override;

    // Profile form in mode 1 (straight), 2 (stepped) or 3 (hole).
    void OnProfileButton(int mode);
    void OnPocketButton();

private:
    TolvaneFormHost& m_host;
    // False (beeping without a document) when nothing may open now.
    static bool CanOpenForm();

    bool m_showGroupBox;
    utXPGroupBox* m_box = nullptr;
};
