#pragma once
// "Imported Toolpath": edits a toolpath made elsewhere (read from another program's file, or made
// by a script), and any toolpath opened with Shift and Ctrl held.  Only its tool's cutting data,
// its start depth and its name can be changed; a new start depth moves its cutting moves by the
// difference.  Depths show in the job's units whatever units the toolpath was stored in.
#include "machining/mcToolpathPosData.h"
#include "platform/Guid.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utJobContext.h"

#include <memory>

class TolvaneFormHost;
class mcTool;
class mcToolpath;
class utXPGroupBox;

enum uiImportedToolpathControl : int {
    kIdImportedApply = 1,
    kIdImportedClose = 2,
    kIdImportedName = 1047,
    kIdImportedHomeText = 1054,
    kIdImportedSafeZText = 1058,
    kIdImportedStartUnits = 1085,
    kIdImportedSelectTool = 1177,
    kIdImportedEditTool = 1178,
    kIdImportedStartDepth = 1182,
    kIdImportedCutDepth = 1183,
    kIdImportedCutUnits = 1184,
    kIdImportedDepthsLabel = 1185,
    kIdImportedToolLabel = 1187,
    kIdImportedToolName = 1188,
    kIdImportedGroupBox = 1986,
};

inline constexpr const char* kImportedNoToolpathText =
    "uiImportedToolpathForm::OnInitDialog - no toolpath selected!";

class uiImportedToolpathForm : public utTaskPanelDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 345;
    static constexpr int kTitleStringId = 379;

    uiImportedToolpathForm(TolvaneFormHost& host, bool showGroupBoxes = true);
    ~uiImportedToolpathForm() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool UpdateControls() override;

    // Takes the toolpath's name, id, tool, start depth and position data (its vectors are
    // selected again).  False for null, without a document, or without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath);

    void OnEditTool();
    void OnApply();

    double StartDepth() const { return m_startDepth; } // job units
    double CutDepth() const { return m_cutDepth; }     // job units
    bool PositionDiffers() const { return m_posDataDiffers; }

private:
    TolvaneFormHost& m_host;
    utJobContext m_job;
    mcToolpathPosData m_posData;
    mcToolpathPosData m_jobDefault;
    QString m_name;
    GUID m_id{};
    double m_startDepth = 0.0;
    double m_loadedStartDepth = 0.0;
    double m_cutDepth = 0.0;
    std::unique_ptr<mcTool> m_tool;
    bool m_toolChanged = false;
    bool m_startDepthChanged = false;
    bool m_nameChanged = false;
    bool m_posDataDiffers = false;
    bool m_showGroupBoxes;
    bool m_loading = false;
    utXPGroupBox* m_box = nullptr;
};
