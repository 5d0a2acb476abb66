/*
 * Common base of the machining forms and the helpers they share. A form supplies its own controls,
 * settings and calculation through hooks; the base adds the vector selection box, the Calculate
 * and Close buttons and the handling of the tool. OnCalculate runs in a fixed order: read the
 * fields, check, create the toolpath, save the settings, then show the result. The vector filter
 * is associated with the toolpath while FilterUsed is set, and a selection change from outside
 * ends that association. Code here that selects vectors for the filter therefore raises the
 * selector-running flag first, so that OnSelectionChanged ignores it.
 */
#include "forms/toolpath/uiMachiningTemplateDialog.h"

#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "cad/gxSelectionList.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcDefaultToolFile.h"
#include "forms/toolpath/uiToolDatabaseChoice.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcCutter.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "machining/mcToolpathPosData.h"
#include "util/AppDefaults.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utVirtualKey.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"
#include "util/utWorkingFlag.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QColor kFramedCaptionBand(0xF0, 0xF0, 0xF0);
const QColor kFramedBody(0xFF, 0xFF, 0xFF);
constexpr int kFramedStyle = 2;
constexpr unsigned kTemplateNoToolId = 258;
} // namespace

// Each control is optional, so forms lacking one of them can use this too. Without a tool, Edit
// and Calculate are disabled and the name shows the "no tool" text.
void uiShowToolControls(utTaskPanelDlg& form, const mcTool* tool, int nameLabelId, int editButtonId,
                        int calculateButtonId) {
    if (auto* name = form.Item<QLabel>(nameLabelId)) {
        name->setText(tool ? tool->GetName() : uiToolpathText(kTemplateNoToolId));
        name->setEnabled(tool != nullptr);
    }
    if (auto* edit = form.Item<QPushButton>(editButtonId))
        edit->setEnabled(tool != nullptr);
    if (auto* calculate = form.Item<QPushButton>(calculateButtonId))
        calculate->setEnabled(tool != nullptr);
}

// The copy keeps the tool's own units and belongs to the caller; null when the toolpath has no
// tool.
std::unique_ptr<mcTool> uiCloneToolpathTool(const mcToolpath& toolpath) {
    const mcTool* tool = toolpath.GetTool();
    return tool ? tool->Clone(tool->InMM()) : nullptr;
}

void uiApplyFramedLook(utXPGroupBox* box) {
    if (!box)
        return;
    box->SetStyle(kFramedStyle);
    box->SetBackgroundColours(kFramedCaptionBand, kFramedBody);
    box->SetBold(true);
}

// An associated filter wins over the stored group, as it is run again on the document's layers.
// With neither, the present selection stays. False means only that there is no document.
bool SelectToolpathVectors(const gxGeometryFilter* filter, const mcToolpath* toolpath) {
    gxCadDocument* document = GetAppCadDocument();
    if (!document)
        return false;
    if (filter && filter->FilterUsed && filter->IsActive()) {
        const gxGeometryFilterResult result = filter->CreateEntityGroup(document->GetLayerManager());
        if (result.group) {
            // Without the flag, selecting the filter's own result would look like a manual change
            // and end the association.
            uiMachiningTemplateDialog::SetSelectorRunning(true);
            document->SelectEntityGroup(result.group.get());
            uiMachiningTemplateDialog::SetSelectorRunning(false);
        } else if (gxSelectionList* selection = document->GetSelectionList()) {
            // A filter that finds nothing empties the selection, so vectors selected earlier are
            // not taken for this toolpath's.
            selection->Clear();
        }
    } else if (toolpath && toolpath->GetEntityGroup()) {
        document->SelectEntityGroup(toolpath->GetEntityGroup());
    }
    return true;
}

namespace {
// A local static is created on first use, so the runner can be set at any point of start-up. It is
// empty until then, and uiRunVectorSelector skips the dialog.
uiVectorSelectorDialogRunner& VectorSelectorDialog() {
    static uiVectorSelectorDialogRunner runner;
    return runner;
}
} // namespace

void uiSetVectorSelectorDialog(uiVectorSelectorDialogRunner runner) {
    VectorSelectorDialog() = std::move(runner);
}

// Lets the user set the filter, then selects what it finds. Holding Ctrl skips the dialog and runs
// the filter as it stands, keeping its association.
void uiRunVectorSelector(gxCadDocument& document, gxGeometryFilter& filter) {
    bool associate = filter.FilterUsed;
    if (VectorSelectorDialog() && !utIsKeyDown(VK_CONTROL)) {
        uiMachiningTemplateDialog::SetSelectorRunning(true);
        // The dialog's result says whether the filter is to stay associated; it is held back until
        // the filter has found something.
        associate = VectorSelectorDialog()(filter);
        uiMachiningTemplateDialog::SetSelectorRunning(false);
    }
    const gxGeometryFilterResult result = filter.CreateEntityGroup(document.GetLayerManager());
    if (result.group) {
        uiMachiningTemplateDialog::SetSelectorRunning(true);
        document.SelectEntityGroup(result.group.get());
        uiMachiningTemplateDialog::SetSelectorRunning(false);
        // Written after the selection is made. If nothing was found the filter ends up manual,
        // whatever the dialog answered, and the existing selection is left alone.
        filter.FilterUsed = associate;
    } else {
        filter.FilterUsed = false;
    }
    // Reported in both cases, as hidden layers can be the reason that nothing was found.
    gxGeometryFilter::ReportHiddenLayers(result, &utDefaultDiagnosticSink());
}

// Attaches to the document's selection so that OnSelectionChanged hears of changes; OnDestroy
// detaches again. Without a document or selection the form is made unattached.
uiMachiningTemplateDialog::uiMachiningTemplateDialog(TolvaneFormHost& host, bool showGroupBoxes)
    : m_host(host), m_showGroupBoxes(showGroupBoxes), m_filter(utJobContext::FromApp()) {
    if (gxCadDocument* document = GetAppCadDocument())
        if (gxSelectionList* selection = document->GetSelectionList())
            Attach(selection);
}

uiMachiningTemplateDialog::~uiMachiningTemplateDialog() = default;

void uiMachiningTemplateDialog::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    m_upper = Add(kIdUpperGroupBox, new utXPGroupBox(QString(), this));
    auto* upperLayout = new QVBoxLayout(m_upper);
    // The derived form fills the upper box here; the selection box and the buttons below are the
    // same for every form.
    CreateStrategyControls(upperLayout);
    layout->addWidget(m_upper);

    m_lower = Add(kIdLowerGroupBox, new utXPGroupBox(QString(), this));
    auto* lowerLayout = new QHBoxLayout(m_lower);
    lowerLayout->addWidget(
        Add(kIdVectorSelectionLabel, new QLabel(QStringLiteral("Vector Selection:"), m_lower)));
    m_modeText = Add(kIdSelectionMode, new QLabel(uiToolpathText(kTextSelectionManual), m_lower));
    lowerLayout->addWidget(m_modeText, 1);
    auto* selector = Add(kIdSelectorButton, new utTaskPanelButton(QStringLiteral("Selector ..."), m_lower));
    lowerLayout->addWidget(selector);
    layout->addWidget(m_lower);

    auto* buttons = new QHBoxLayout;
    auto* calculate = Add(kIdCalculate, new utTaskPanelButton(QStringLiteral("Calculate"), this));
    calculate->setDefault(true);
    auto* close = Add(kIdClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(calculate);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(selector, &QPushButton::clicked, this, [this] { OnSelectorButton(); });
}

bool uiMachiningTemplateDialog::OnInitDialog() {
    if (m_showGroupBoxes) {
        uiApplyFramedLook(m_upper);
        uiApplyFramedLook(m_lower);
    }
    return utTaskPanelDlg::OnInitDialog();
}

// The label may not exist yet when this is called. The base has no condition of its own and
// returns true.
bool uiMachiningTemplateDialog::UpdateControls() {
    if (m_modeText)
        m_modeText->setText(
            uiToolpathText(m_filter.FilterUsed ? kTextSelectionAutomatic : kTextSelectionManual));
    return true;
}

void uiMachiningTemplateDialog::OnDestroy() {
    Detach();
}

// Goes through UpdateControls so that the mode text follows the flag.
void uiMachiningTemplateDialog::SetFilterAssociated(bool associated) {
    m_filter.FilterUsed = associated;
    UpdateControls();
}

void uiMachiningTemplateDialog::UseTool(std::unique_ptr<mcTool> tool) {
    m_tool = std::move(tool);
}

// The setter ChooseTool uses for a tool picked in the database; here it simply replaces m_tool.
void uiMachiningTemplateDialog::SetSelectorTool(std::unique_ptr<mcTool> tool) {
    UseTool(std::move(tool));
}

// Only the tool name has a tip, the tool's notes; other controls, or a form without a tool, give
// an empty text.
QString uiMachiningTemplateDialog::GetToolTipText(int controlId) const {
    return controlId == kIdToolName && m_tool ? m_tool->GetData().GetNotes() : QString();
}

bool uiMachiningTemplateDialog::ShowToolControls() {
    uiShowToolControls(*this, m_tool.get(), kIdToolName, kIdEditTool, kIdCalculate);
    // Select stays enabled without a tool, otherwise a first one could not be chosen.
    if (auto* select = Item<QPushButton>(kIdSelectTool))
        select->setEnabled(true);
    return m_tool != nullptr;
}

// The fallback is used when the text for the template id is empty. The counter gets the toolpath
// manager along with the template to make the name.
QString uiProposeToolpathName(uiToolpathNameCounter& counter, unsigned templateId, const char* fallback) {
    QString nameTemplate = uiToolpathText(templateId);
    if (nameTemplate.isEmpty())
        nameTemplate = QString::fromLatin1(fallback);
    return counter.MakeName(nameTemplate, GetAppToolpathManager());
}

// Leaves the form without a tool; the controls show this only after the next update.
std::unique_ptr<mcTool> uiMachiningTemplateDialog::ReleaseTool() {
    return std::move(m_tool);
}

// Cloned before m_tool is touched, so a toolpath without a tool leaves the form's present one in
// place.
bool uiMachiningTemplateDialog::TakeToolpathTool(const mcToolpath& toolpath) {
    std::unique_ptr<mcTool> tool = uiCloneToolpathTool(toolpath);
    if (!tool)
        return false;
    m_tool = std::move(tool);
    return true;
}

void uiMachiningTemplateDialog::TakeToolpathSelection(mcToolpath& toolpath, QString& name, GUID& id,
                                                      mcSequencingData* sequencing) {
    name = toolpath.GetName().trimmed();
    id = toolpath.GetId();
    // A toolpath without sequencing records leaves the caller's sequencing as it is; forms that
    // have none pass null.
    if (sequencing && mcSequencingData::HasParameters(&toolpath))
        sequencing->ReadParameters(&toolpath, m_filter.Job());
    // The filter must be read before the vectors are selected, because its FilterUsed decides
    // between running it and taking the stored group.
    m_filter.ReadParameters(&toolpath);
    SelectToolpathVectors(&m_filter, &toolpath);
}

// A change made by the user means the filter no longer describes the selection, so the mode falls
// back to manual. Changes made while the selector flag is up are ignored.
void uiMachiningTemplateDialog::OnSelectionChanged() {
    if (s_selectorRunning || !m_filter.FilterUsed)
        return;
    m_filter.FilterUsed = false;
    if (m_modeText)
        m_modeText->setText(uiToolpathText(kTextSelectionManual));
}

// The least a calculation needs: a tool whose data validates. Failures go to the diagnostic sink.
bool uiMachiningTemplateDialog::CheckCalculation() {
    const mcTool* tool = GetSelectorTool(nullptr);
    return tool && tool->GetData().Validate(&utDefaultDiagnosticSink(), true, false);
}

void uiMachiningTemplateDialog::OnCalculate() {
    // A field the exchange refused has told the user and holds the focus; calculating now would
    // use the value from before the edit.
    if (!UpdateData(true))
        return;
    if (!CheckCalculation())
        return;
    // Declared outside the block because the preview may open only after the working flag has gone
    // out of scope.
    bool openPreview = false;
    {
        utWorkingFlag working(nullptr, this);
        // Read before the calculation starts, as the user may let go of Ctrl while it runs.
        const bool ctrlHeld = utIsKeyDown(VK_CONTROL);
        const bool createPreview = AppDefaults::GetCreate2dToolpathPreviews();
        mcToolpath* toolpath =
            GetAppCadDocument() ? CreateToolpathFromSelection(true, createPreview) : nullptr;
        // No document or a failed calculation ends here: the settings are not saved, the record id
        // is unchanged and the form stays open.
        if (!toolpath)
            return;
        SaveSettings();
        openPreview = m_host.ShowCalculatedToolpath(ctrlHeld);
        const GUID recordId = GetRecordToolpathId();
        // Only an empty record id is filled in. One that is already set, as when a stored toolpath
        // is being edited, is kept.
        if (utUuidIsNil(&recordId))
            SetRecordToolpathId(toolpath->GetId());
    }
    // The preview form takes this form's place (this form goes at the next event loop turn).
    if (openPreview)
        m_host.OpenSimulationForm();
}

void uiMachiningTemplateDialog::OnSelectorButton() {
    gxCadDocument* document = GetAppCadDocument();
    if (!document)
        return;
    // Both values stay 0 without a tool, and the filter then gets a diameter of 0.
    double cutDepth = 0.0;
    double diameter = 0.0;
    // The width is taken at the cut depth, which matters for tapered tools: a pointed 90 degree
    // V-bit 3 deep has a radius of 3, so the filter gets a diameter of 6.
    if (const mcTool* tool = GetSelectorTool(&cutDepth))
        diameter =
            2.0 * mcCutter::ForJob(*tool, m_filter.Job()).RadiusAtDepth(cutDepth, mcDepthWidth::Sampled);
    m_filter.SetToolDiameter(diameter);
    m_filter.AllowOpen = true;
    uiRunVectorSelector(*document, m_filter);
    // Shows the mode the run has left in FilterUsed.
    UpdateControls();
}

// Editing needs a current tool, while selecting may start from none. False also when the user
// leaves without choosing; the present tool then stays.
bool uiMachiningTemplateDialog::ChooseTool(const std::vector<int>& allowedTypes, bool edit) {
    const mcTool* current = GetSelectorTool(nullptr);
    if (edit && !current)
        return false;
    std::unique_ptr<mcTool> chosen = uiChooseToolFromDatabase(allowedTypes, current, this);
    if (!chosen)
        return false;
    SetSelectorTool(std::move(chosen));
    UpdateControls();
    return true;
}

void uiMachiningTemplateDialog::OnClose() {
    m_host.CloseToolpathForm();
}

// Takes ownership of the form: the caller passes a newly made one and must neither delete it nor
// rely on the pointer afterwards.
bool uiMachiningTemplateDialog::ShowInToolpathToolbox(TolvaneFormHost& host, utTaskPanelDlg* form,
                                                      int dialogId, int titleStringId, int iconId) {
    return host.ShowToolpathForm(std::unique_ptr<utTaskPanelDlg>(form), dialogId, titleStringId, iconId,
                                 true);
}

// Must use the same file layout as SaveDefaultTool, or the saved tool would not be read back.
std::unique_ptr<mcTool> uiMachiningTemplateDialog::LoadDefaultTool(const char* fileName) {
    return calcReadDefaultTools(calcDefaultToolPath(fileName), calcDefaultToolLayout::OneTool,
                                &utDefaultDiagnosticSink())
        .tool;
}

void uiMachiningTemplateDialog::SaveDefaultTool(const char* fileName, const mcTool* tool) {
    QDir().mkpath(QFileInfo(calcDefaultToolPath(fileName)).absolutePath()); // a first save makes the folder
    calcWriteDefaultTools(calcDefaultToolPath(fileName), calcDefaultToolLayout::OneTool, tool, nullptr,
                          &utDefaultDiagnosticSink());
}

namespace {
// The sequence type that keeps the selection order, and the optimiser's usual choices after it.
constexpr int kTemplateSelectionOrderType = 10;
// Added in this order after the selection order type by uiApplySelectionOrder.
constexpr int kTemplateOptimisedOrderTypes[] = {0, 2, 6};
} // namespace

// Clears first, so repeated calls do not pile up types. With the selection order wanted the list
// is just 10; otherwise it is 10, 0, 2, 6, leaving the optimiser a choice.
void uiApplySelectionOrder(mcSequencingData& sequencing, bool useSelectionOrder) {
    sequencing.ClearSequenceTypes();
    sequencing.AddSequenceType(kTemplateSelectionOrderType);
    if (useSelectionOrder)
        return;
    for (int type : kTemplateOptimisedOrderTypes)
        sequencing.AddSequenceType(type);
}

// Reads a plain number or an expression: "6.35/2" fails as a number and is evaluated to 3.175. On
// failure the field is reported and value keeps what it held.
bool uiMachiningTemplateDialog::TakeNumber(int id, double& value) {
    auto* edit = Item<QLineEdit>(id);
    bool ok = false;
    double read = edit ? edit->text().trimmed().toDouble(&ok) : 0.0;
    if (!ok && edit) // an expression is taken by its result
        read = CFL_Calc::Evaluate(edit->text().trimmed()).toDouble(&ok);
    if (!ok || !std::isfinite(read)) {
        FailDataExchange(id, uiToolpathText(kTextEnterANumber));
        return false;
    }
    value = read;
    return true;
}

// Every id must belong to an existing label; the lookup result is used without a test.
void uiMachiningTemplateDialog::ShowUnits(const std::vector<int>& labelIds, bool inMM) {
    const QString units = uiToolpathText(inMM ? kTextMillimetres : kTextInches);
    for (int id : labelIds)
        Item<QLabel>(id)->setText(units);
}

QString uiMachiningTemplateDialog::LengthWithUnitsText(double length, bool inMM) {
    return utEditDoubleText(length, inMM, -1) + QLatin1Char(' ') +
           uiToolpathText(inMM ? kTextMillimetres : kTextInches);
}

// Safe Z is shown as a magnitude in the position data's own units, which need not be the job's.
// Home has two decimals and no unit text. Both labels must exist.
void uiMachiningTemplateDialog::ShowPositionTexts(int safeZLabelId, int homeLabelId,
                                                  const mcToolpathPosData& posData) {
    Item<QLabel>(safeZLabelId)
        ->setText(LengthWithUnitsText(std::fabs(posData.GetSafeZ(GetAppMaterialBlock())), posData.InMM));
    Item<QLabel>(homeLabelId)
        ->setText(QString::asprintf("X:%4.2f Y:%4.2f Z:%4.2f", posData.HomeX, posData.HomeY, posData.HomeZ));
}
