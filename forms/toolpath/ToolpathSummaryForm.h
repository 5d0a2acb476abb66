#pragma once
// "Estimated Machining Time": each toolpath's estimated time and their total, from the rapid rate
// and the scale factor entered here (kept in the "ToolpathSummaryForm" settings).  The arithmetic
// is machining's (mcMachiningTime.h); this form only edits its settings and shows its results.
#include "machining/mcMachiningTime.h"
#include "machining/mcToolpathMonitor.h"
#include "util/gui/utTaskPanelDlg.h"

class TolvaneFormHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

enum ToolpathSummaryControl : int {
    kIdSummaryClose = 2,
    kIdSummaryRapidUnits = 1039,
    kIdSummaryScale = 1100,
    kIdSummaryRapidRate = 1101,
    kIdSummaryBasedOn = 1103,
    kIdSummaryListLabel = 1104,
    kIdSummaryTotalLabel = 1105,
    kIdSummaryTotal = 1106,
    kIdSummaryList = 1448,
};

class ToolpathSummaryForm : public utTaskPanelDlg, public mcToolpathMonitor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 231;
    static constexpr int kTitleStringId = 182;

    ToolpathSummaryForm(TolvaneFormHost& host, mcToolpathManager& toolpaths, bool framed);

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool UpdateControls() override;

    // Lists every toolpath's time and the total; a single blank in both without toolpaths.
    void FillTimes();
    const mcEstimateSettings& Settings() const { return m_settings; }

    void OnToolpathListChanged() override { FillTimes(); }
    void OnToolpathChanged(mcToolpath*) override { FillTimes(); }

private:
    TolvaneFormHost& m_host;
    // Takes the entered values; "Close" is usable only with a rapid rate above 0 and a scale
    // factor of at least 1.
    void TakeValues();
    void OnClose();

    mcToolpathManager& m_toolpaths;
    bool m_framed;
    mcEstimateSettings m_settings;
    bool m_showing = false; // values being written into the controls
};
