#pragma once
// The base of the strategy forms of the toolpath toolbox (profile, pocket, drilling, ...).  It
// lays a form out as two framed group boxes, the strategy's controls in the upper one (1986) and
// the vector selection in the lower one (1983: label 1964, "Manual" / "Automatic" text 1960,
// "Selector ..." 1959), with "Calculate" (1) and "Close" (2) below, and it follows the
// document's selection: a selection made by hand breaks the link between a selector filter and
// the toolpath ("Automatic" becomes "Manual").
//
// It also runs the Calculate protocol every strategy shares: the fields are taken (a field the
// exchange refuses stops the calculation, with that field's message), the strategy checks its
// tool and values, the program counts as working, the strategy's driver makes the toolpath from
// the selection, and on success the form saves its settings and, when it made a new toolpath,
// goes on editing that one, so that the next Calculate replaces it instead of adding another.
#include "cad/gxGeometryFilter.h"
#include "cad/gxSelectionMonitor.h"
#include "platform/Guid.h"
#include "util/gui/utTaskPanelDlg.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TolvaneFormHost;
class QPushButton;
class QVBoxLayout;
class gxCadDocument;
class mcSequencingData;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class uiToolpathNameCounter;
class utTaskPanelDlg;
class utXPGroupBox;

// Control ids of the base.
enum uiMachiningTemplateControl : int {
    kIdCalculate = 1,
    kIdClose = 2,
    kIdSelectTool = 1177, // "Select ..." of a single-tool strategy's tool
    kIdEditTool = 1178,   // "Edit ..."
    kIdToolName = 1188,   // the tool's name, its notes as the tool tip
    kIdSelectorButton = 1959,
    kIdSelectionMode = 1960,
    kIdVectorSelectionLabel = 1964,
    kIdLowerGroupBox = 1983,
    kIdUpperGroupBox = 1986,
};

// The framed look of the toolbox forms' group boxes.
void uiApplyFramedLook(utXPGroupBox* box);

// Makes the document's selection the input of a stored toolpath again: what its filter selects
// now when the filter was linked to it (vectors added to its layers since are taken up; nothing
// found clears the selection), else the vectors it was made from.  The forms keep the link
// meanwhile.  False without a document.
bool SelectToolpathVectors(const gxGeometryFilter* filter, const mcToolpath* toolpath);

// The vector selector dialog of the "Selector ..." buttons, which the drawing forms provide (they
// lie above these forms): runs modally on the filter with its "Associate with toolpath" box preset
// from the filter's associate flag, and returns the box's final state, whichever button closed it.
using uiVectorSelectorDialogRunner = std::function<bool(gxGeometryFilter& filter)>;
void uiSetVectorSelectorDialog(uiVectorSelectorDialogRunner runner);

// The "Selector ..." buttons' run, the filter's tool diameter set: unless Ctrl is held, the vector
// selector dialog (the selector run flag set while it is open); then the document selects what the
// filter passes, the associate flag taking the dialog's answer, or clears the flag when nothing
// passes.  Hidden layers that held passing vectors are reported.
void uiRunVectorSelector(gxCadDocument& document, gxGeometryFilter& filter);

// The strategies' vector order: the selection order alone, or the optimiser's choice of the
// usual orders after it.
void uiApplySelectionOrder(mcSequencingData& sequencing, bool useSelectionOrder);

// A tool's name on label `nameLabelId` ("no tool" without one, greyed), "Edit ..." and Calculate
// enabled only with a tool.  The single-tool forms' common part of UpdateControls.
void uiShowToolControls(utTaskPanelDlg& form, const mcTool* tool, int nameLabelId, int editButtonId,
                        int calculateButtonId);
// A new toolpath's proposed name: the text `templateId` ("Fluting %d"), `fallback` without it,
// numbered by the form class's counter.
QString uiProposeToolpathName(uiToolpathNameCounter& counter, unsigned templateId, const char* fallback);
// A copy of a stored toolpath's tool in its own units; null without one.
std::unique_ptr<mcTool> uiCloneToolpathTool(const mcToolpath& toolpath);

class uiMachiningTemplateDialog : public utTaskPanelDlg, public gxSelectionMonitor {
    Q_OBJECT
public:
    // Attaches to the open document's selection, if any.
    uiMachiningTemplateDialog(TolvaneFormHost& host, bool showGroupBoxes);
    ~uiMachiningTemplateDialog() override;

    bool OnInitDialog() override;
    // The selection-mode text follows the filter link; every override calls this one.
    bool UpdateControls() override;
    // Detaches from the selection.
    void OnDestroy() override;

    // The form's current tool (null when none) and, when `cutDepth` is given, the depth at which
    // the selector measures it, job units below the surface.
    virtual mcTool* GetSelectorTool(double* cutDepth) = 0;

    void OnSelectionChanged() override;

    // "Calculate" (1), "Close" (2) and "Selector ..." (1959).
    void OnCalculate();
    void OnClose();
    // Selects what the form's filter accepts (uiRunVectorSelector), measuring the form's tool at
    // its cut depth.
    void OnSelectorButton();

    // "Select ..." (1177) and "Edit ..." (1178) of the strategies' tool: the tool database
    // dialog, limited to the strategy's tool types, opens on the form's tool; after OK the chosen
    // tool replaces it.  Edit needs a tool.  True when the tool was replaced.
    bool ChooseTool(const std::vector<int>& allowedTypes, bool edit);

    // The form's tool (null when none).
    const mcTool* Tool() const { return m_tool.get(); }
    void UseTool(std::unique_ptr<mcTool> tool);
    // The tool's notes for its name label (1188).
    QString GetToolTipText(int controlId) const override;

    // The vector filter stored with each toolpath the form makes.
    gxGeometryFilter& GetFilter() { return m_filter; }
    const gxGeometryFilter& GetFilter() const { return m_filter; }

    bool GetShowGroupBoxes() const { return m_showGroupBoxes; }
    // True while the selection is the one a selector filter made ("Automatic").
    bool IsFilterAssociated() const { return m_filter.FilterUsed; }
    void SetFilterAssociated(bool associated);
    // Set while a selector or a stored toolpath selects vectors, so that the form keeps the link.
    static void SetSelectorRunning(bool running) { s_selectorRunning = running; }
    static bool IsSelectorRunning() { return s_selectorRunning; }

    // Shows a strategy form (or any toolpath form) alone in the toolpath toolbox (a command, or
    // editing a stored toolpath); the toolbox owns it from then on.  False, the form deleted, when
    // the toolbox cannot take it now.
    static bool ShowInToolpathToolbox(TolvaneFormHost& host, utTaskPanelDlg* form, int dialogId,
                                      int titleStringId, int iconId);
    // What the form asks of the application.
    TolvaneFormHost& Host() const { return m_host; }

    // The tool of the form's last successful calculation, from its default-tool file in the
    // toolpath-defaults folder (`fileName` such as "Drilling.default"); null when there is none
    // (a damaged file has been reported).
    static std::unique_ptr<mcTool> LoadDefaultTool(const char* fileName);
    // Replaces that file with the tool (failures are reported).
    static void SaveDefaultTool(const char* fileName, const mcTool* tool);

protected:
    // Builds the base's controls around the strategy's, which go into `upper`.
    void CreateControls() final;
    virtual void CreateStrategyControls(QVBoxLayout* upper) = 0;

    // Calculate's steps that each strategy fills in.
    // False ends Calculate: by default when there is no tool or its cutting data fail their
    // check (which tells the user).
    virtual bool CheckCalculation();
    // The strategy's CreateXToolpathFromSelection with the form's records; null when nothing was
    // made (the driver has told the user).
    virtual mcToolpath* CreateToolpathFromSelection(bool interactive, bool createPreview) = 0;
    // After a successful calculation: the form's settings and default tools.
    virtual void SaveSettings() {}
    // The record's toolpath id: nil while the form makes a new toolpath.
    virtual GUID GetRecordToolpathId() const = 0;
    // Replaces the form's tool (ChooseTool's OK); by default the single tool.
    virtual void SetSelectorTool(std::unique_ptr<mcTool> tool);
    virtual void SetRecordToolpathId(const GUID& id) = 0;

    utXPGroupBox* GetUpperGroupBox() const { return m_upper; }
    mcTool* CurrentTool() const { return m_tool.get(); }
    // The form gives its tool up (to a form that takes its place).
    std::unique_ptr<mcTool> ReleaseTool();

    // The single tool on its controls (1188, 1177, 1178) and Calculate; true with a tool.
    bool ShowToolControls();
    // Editing a stored toolpath: `record` read afresh from it (its name and id too), its order
    // settings when it stores them and `sequencing` is given, a copy of its tool and its vector
    // filter; its vectors are selected again.  False, nothing changed, without a tool.
    template <class Record>
    bool LoadRecordFromToolpath(mcToolpath* toolpath, Record& record, mcSequencingData* sequencing);

    // The number in edit `id` (an expression is taken by its result), or the field refused with
    // its message.
    bool TakeNumber(int id, double& value);
    // "mm" or "inches" on each of the labels.
    void ShowUnits(const std::vector<int>& labelIds, bool inMM);
    // A length with its units, as the forms' read-only texts show it.
    static QString LengthWithUnitsText(double length, bool inMM);
    // The safe Z and home position of the toolpath's position data in their two labels.
    void ShowPositionTexts(int safeZLabelId, int homeLabelId, const mcToolpathPosData& posData);
    utXPGroupBox* GetLowerGroupBox() const { return m_lower; }

private:
    // LoadRecordFromToolpath's parts that do not depend on the record: the tool (false without
    // one), then the name, id, order settings, filter and vectors.
    bool TakeToolpathTool(const mcToolpath& toolpath);
    void TakeToolpathSelection(mcToolpath& toolpath, QString& name, GUID& id, mcSequencingData* sequencing);

    static inline bool s_selectorRunning = false;

    TolvaneFormHost& m_host;
    bool m_showGroupBoxes;
    gxGeometryFilter m_filter;
    utXPGroupBox* m_upper = nullptr;
    utXPGroupBox* m_lower = nullptr;
    QLabel* m_modeText = nullptr;
    std::unique_ptr<mcTool> m_tool;
};

template <class Record>
bool uiMachiningTemplateDialog::LoadRecordFromToolpath(mcToolpath* toolpath, Record& record,
                                                       mcSequencingData* sequencing) {
    if (!toolpath || !TakeToolpathTool(*toolpath))
        return false;
    Record read(m_filter.Job());
    read.ReadParameters(toolpath);
    TakeToolpathSelection(*toolpath, read.Name, read.ToolpathId, sequencing);
    record = read;
    return true;
}
