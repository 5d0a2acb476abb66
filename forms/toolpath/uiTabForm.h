#pragma once
// "Toolpath Tabs": puts tabs on the selected vectors, a constant number per vector or at a
// constant distance, or deletes them.  Opened from the profile form with the profile's settings
// in a block; "Close" hands the block (with the tab settings of the last "Add Tabs") back to a
// new profile form.  Opened without a block it closes to the command groups.
#include "machining/mcTabFormData.h"
#include "util/gui/utTaskPanelDlg.h"

#include <functional>
#include <memory>

class TolvaneFormHost;
class uiToolpathDialogData;

enum uiTabFormControl : int {
    kIdTabClose = 2,
    kIdTabAtStart = 1000,
    kIdTabConstantNumber = 1001,
    kIdTabConstantDistance = 1004,
    kIdTabDistance = 1005,
    kIdTabMinimum = 1006,
    kIdTabMaximum = 1007,
    kIdTabDeleteAll = 1220,
    kIdTabAdd = 1223,
    kIdTabNumber = 1231,
};

inline constexpr const char* kTabFormSection = "uiTabForm";

class uiTabForm : public utTaskPanelDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 275;
    static constexpr int kTitleStringId = 347;

    // Takes the block back to the form it came from.
    using HandBack = std::function<void(std::unique_ptr<uiToolpathDialogData> block)>;
    // The block (may be null) is the profile form's; the form owns it, and Close gives it to
    // `handBack` (without either, Close leaves the toolbox to its commands).
    uiTabForm(TolvaneFormHost& host, std::unique_ptr<uiToolpathDialogData> block, HandBack handBack = {});
    ~uiTabForm() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool UpdateControls() override;

    void OnAddTabs();
    void OnDeleteAllTabs();
    void OnClose();

    const mcTabFormData& Settings() const { return m_tabs; }
    // Tabs on the selected vectors.
    static int CountSelectedTabs();

    // Shows the form alone in the toolpath toolbox; false (the form deleted) when it cannot.
    static bool Show(uiTabForm* form);

private:
    TolvaneFormHost& m_host;
    std::unique_ptr<uiToolpathDialogData> m_block;
    HandBack m_handBack;
    mcTabFormData m_tabs;
};
