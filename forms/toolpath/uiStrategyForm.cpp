/*
 * Runs the parts that toolpath strategy forms share, driven by a table of traits that each form
 * hands in. Opening a form loads stored settings and default tools when the record has no toolpath
 * id yet, then shows the record and refreshes the controls. The Add functions build blocks of
 * controls in a grid and wire their buttons back to UpdateControls, which decides whether
 * calculation may run. Helpers at the end let the derived template move values between record and
 * controls without knowing the widget types. The job context, position data and second tool are
 * the state these steps share.
 */
#include "forms/toolpath/uiStrategyForm.h"

#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcFormSettings.h"
#include "forms/toolpath/uiToolDatabaseChoice.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utDiagnostics.h"
#include "util/utUuid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

uiStrategyFormBase::uiStrategyFormBase(TolvaneFormHost& host, bool showGroupBoxes,
                                       const uiStrategyFormTraits& traits, std::vector<int> unitLabels)
    : uiMachiningTemplateDialog(host, showGroupBoxes), m_job(utJobContext::FromApp()), m_traits(traits),
      m_unitLabels(std::move(unitLabels)) {
    // The defaults are validated before they are copied, so m_posData starts from what the check
    // leaves behind. A form that skips LoadSettings keeps this copy unless something else replaces
    // it.
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
}

QString uiToolpathType(mcToolpath& toolpath) {
    return toolpath.GetString(QStringLiteral("ToolpathType"), QString(), false);
}

mcToolpath* uiToolpathGroupMember(const mcToolpath& toolpath, mcToolpathManager& toolpaths,
                                  const std::function<bool(mcToolpath&)>& matches) {
    // A toolpath without a group has no id to compare, so the search ends before any lookup.
    if (!toolpath.HasGroupId())
        return nullptr;
    // The first match in the manager's order wins. The toolpath itself is excluded by address, and
    // `matches` is called last, so it sees neither a null nor a member of another group.
    for (int i = 0; i < toolpaths.GetCount(); ++i) {
        mcToolpath* member = toolpaths.GetToolpath(i);
        if (member && member != &toolpath && member->IsInGroup(toolpath.GetGroupId()) && matches(*member))
            return member;
    }
    return nullptr;
}

namespace {
constexpr unsigned kSecondToolNotUsedId = 257;   // "Not using area clear tool"
constexpr unsigned kSecondToolMissingId = 258;   // "No tool selected"
constexpr double kStrategyDefaultCutDepth = 1.0; // job units, when the settings have none
} // namespace

bool uiStrategyFormBase::OnInitDialog() {
    if (LoadsSettings())
        LoadSettings();
    // Runs for stored toolpaths too, not just after settings were loaded, so an override must cope
    // with both.
    PrepareRecord();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    // The record has to be on the controls before UpdateControls, because the second tool's state
    // is read from its check box and not from the record.
    UpdateData(false);
    ShowUnits(m_unitLabels, m_job.InMM());
    UpdateControls();
    return true;
}

// A nil id marks a toolpath that has not been stored. With any other id the settings are left
// alone, so they cannot overwrite the values of the toolpath being edited.
bool uiStrategyFormBase::LoadsSettings() const {
    const GUID id = GetRecordToolpathId();
    return utUuidIsNil(&id);
}

bool uiStrategyFormBase::UpdateControls() {
    uiMachiningTemplateDialog::UpdateControls();
    const uiStrategyToolIds& ids = m_traits.toolIds;
    uiShowToolControls(*this, CurrentTool(), ids.name, ids.edit, kIdCalculate);
    if (auto* select = Item<QPushButton>(ids.select))
        select->setEnabled(true);
    // UpdateOwnControls stands first so that it runs even without a tool; swapping the operands
    // would leave the form's own controls stale whenever no tool is chosen.
    bool ready = UpdateOwnControls() && CurrentTool();
    // A form whose traits name a second tool must have built its controls by now, since they are
    // used here without a null check.
    if (const uiStrategySecondTool* second = m_traits.secondTool) {
        const bool wanted = SecondToolWanted();
        auto* name = Item<QLabel>(second->name);
        // Three cases: box off shows text 257 and disables both buttons; box on without a tool
        // shows text 258 and enables just Select; box on with a tool shows its name and enables
        // both.
        name->setText(!wanted        ? uiToolpathText(kSecondToolNotUsedId)
                      : m_secondTool ? m_secondTool->GetName()
                                     : uiToolpathText(kSecondToolMissingId));
        name->setEnabled(wanted && m_secondTool);
        Item<QPushButton>(second->select)->setEnabled(wanted);
        Item<QPushButton>(second->edit)->setEnabled(wanted && m_secondTool);
        // A missing second tool blocks the calculation only while it is wanted. With the box off,
        // `ready` keeps the value found for the first tool.
        if (wanted && !m_secondTool) {
            ready = false;
            if (auto* calculate = Item<QPushButton>(kIdCalculate))
                calculate->setEnabled(false);
        }
    }
    return ready;
}

bool uiStrategyFormBase::SecondToolWanted() const {
    return m_traits.secondTool && IsChecked(m_traits.secondTool->use);
}

// An id that is neither name label, or a label whose tool is not set, ends in a null tool and so
// in an empty tip.
QString uiStrategyFormBase::GetToolTipText(int controlId) const {
    const mcTool* tool = controlId == m_traits.toolIds.name                              ? Tool()
                         : m_traits.secondTool && controlId == m_traits.secondTool->name ? m_secondTool.get()
                                                                                         : nullptr;
    return tool ? tool->GetData().GetNotes() : QString();
}

// Takes ownership and drops the previous tool; null clears it. The controls are not refreshed, so
// a caller with the form open has to run UpdateControls.
void uiStrategyFormBase::UseSecondTool(std::unique_ptr<mcTool> tool) {
    m_secondTool = std::move(tool);
}

// `edit` matters just for the guard: both buttons open the same chooser, started from the current
// second tool. A null result keeps the old tool, which stays owned here while the dialog is using
// it.
bool uiStrategyFormBase::ChooseSecondTool(bool edit) {
    if (!m_traits.secondTool || (edit && !m_secondTool))
        return false;
    std::unique_ptr<mcTool> chosen =
        uiChooseToolFromDatabase(m_traits.secondTool->toolTypes, m_secondTool.get(), this);
    if (!chosen)
        return false;
    m_secondTool = std::move(chosen);
    UpdateControls();
    return true;
}

// A missing tool counts as a failure and gives no diagnostic, so a form where it is optional
// should ask SecondToolWanted first.
bool uiStrategyFormBase::CheckSecondTool() const {
    return m_secondTool && m_secondTool->GetData().Validate(&utDefaultDiagnosticSink(), true, false);
}

calcFormSettings uiStrategyFormBase::Settings() const {
    return calcFormSettings(QString::fromLatin1(m_traits.settingsSection), m_job);
}

// Shared settings come before the form's own, so LoadOwnSettings can adjust a value such as the
// cut depth. The position data is then read afresh and fitted to the current material block,
// replacing the constructor's copy.
void uiStrategyFormBase::LoadSettings() {
    const calcFormSettings settings = Settings();
    LoadSharedSettings(settings);
    LoadOwnSettings(settings);
    m_posData = GetDefaultToolpathPosData(m_job);
    m_posData.Validate(GetAppMaterialBlock());
    // Without a default-tool file both tools stay as they were, even when the traits name a second
    // one.
    if (!m_traits.defaultToolFile)
        return;
    calcDefaultTools tools = calcReadDefaultTools(calcDefaultToolPath(m_traits.defaultToolFile),
                                                  m_traits.toolLayout, &utDefaultDiagnosticSink());
    UseTool(std::move(tools.tool));
    if (m_traits.secondTool)
        m_secondTool = std::move(tools.secondTool);
}

// Writes in the order LoadSettings reads. The second tool is passed on whether or not its check
// box is set, and as null when there is none.
void uiStrategyFormBase::SaveSettings() {
    const calcFormSettings settings = Settings();
    SaveSharedSettings(settings);
    SaveOwnSettings(settings);
    if (!m_traits.defaultToolFile)
        return;
    const QString path = calcDefaultToolPath(m_traits.defaultToolFile);
    QDir().mkpath(QFileInfo(path).absolutePath()); // a first save makes the folder
    calcWriteDefaultTools(path, m_traits.toolLayout, CurrentTool(), m_secondTool.get(),
                          &utDefaultDiagnosticSink());
}

// Uses three rows: starting at row 0, the heading takes 0, the start depth 1 and the cut depth 2,
// and `row` returns as 3. The unit labels begin empty, so the form must list their ids among its
// unit labels for ShowUnits to reach them.
void uiStrategyFormBase::AddCuttingDepths(QGridLayout& grid, int& row, const QString& cutDepthText) {
    QWidget* box = GetUpperGroupBox();
    grid.addWidget(Add(kIdStrategyDepthsLabel, new CBoldCtrl<QLabel>(QStringLiteral("Cutting Depths"), box)),
                   row++, 0, 1, 3);
    const auto depth = [&](const QString& text, int editId, int unitsId) {
        grid.addWidget(new QLabel(text, box), row, 0);
        grid.addWidget(Add(editId, new CCalcEdit(box)), row, 1);
        grid.addWidget(Add(unitsId, new QLabel(box)), row++, 2);
    };
    depth(QStringLiteral("Start Depth (D)"), kIdStrategyStartDepth, kIdStrategyStartUnits);
    depth(cutDepthText, kIdStrategyCutDepth, kIdStrategyCutUnits);
}

void uiStrategyFormBase::AddToolChoice(QGridLayout& grid, int& row, const QString& toolText,
                                       bool plainLabel) {
    QWidget* box = GetUpperGroupBox();
    const uiStrategyToolIds& ids = m_traits.toolIds;
    grid.addWidget(
        Add(ids.label, plainLabel ? new QLabel(toolText, box) : new CBoldCtrl<QLabel>(toolText, box)), row,
        0);
    grid.addWidget(Add(ids.name, new QLabel(box)), row++, 1, 1, 2);
    auto* select = Add(ids.select, new QPushButton(QStringLiteral("Select ..."), box));
    auto* edit = Add(ids.edit, new QPushButton(QStringLiteral("Edit ..."), box));
    grid.addWidget(select, row, 0);
    grid.addWidget(edit, row++, 1);
    // The flag is copied into each slot because a click comes long after the loop's pair is gone.
    for (auto [button, editing] : {std::pair{select, false}, std::pair{edit, true}})
        connect(button, &QPushButton::clicked, this, [this, editing = editing] {
            ChooseTool(m_traits.toolTypes, editing);
            UpdateControls();
        });
}

// Requires traits with a second tool, as the pointer is dereferenced at once. It uses three rows.
void uiStrategyFormBase::AddSecondToolChoice(QGridLayout& grid, int& row, QAbstractButton* use) {
    QWidget* box = GetUpperGroupBox();
    const uiStrategySecondTool& ids = *m_traits.secondTool;
    grid.addWidget(Add(ids.use, use), row++, 0, 1, 3);
    grid.addWidget(Add(ids.name, new QLabel(box)), row++, 0, 1, 3);
    auto* select = Add(ids.select, new QPushButton(QStringLiteral("Select ..."), box));
    auto* edit = Add(ids.edit, new QPushButton(QStringLiteral("Edit ..."), box));
    grid.addWidget(select, row, 0);
    grid.addWidget(edit, row++, 1);
    // `clicked` fires for the user but not for setChecked, so showing the record does not trigger
    // this; OnInitDialog refreshes the controls itself.
    connect(use, &QAbstractButton::clicked, this, [this] { UpdateControls(); });
    // No refresh is needed here, since ChooseSecondTool updates the controls when it replaces the
    // tool.
    for (auto [button, editing] : {std::pair{select, false}, std::pair{edit, true}})
        connect(button, &QPushButton::clicked, this,
                [this, editing = editing] { ChooseSecondTool(editing); });
}

void uiStrategyFormBase::AddSelectionOrder(QGridLayout& grid, int& row) {
    grid.addWidget(
        Add(kIdStrategySelectionOrder,
            new CBoldCtrl<QCheckBox>(QStringLiteral("Use Vector Selection Order"), GetUpperGroupBox())),
        row++, 0, 1, 3);
}

// Both labels are made together because HasPositionTexts looks for the Safe Z one alone. Their
// text comes later from ShowPositionTexts.
void uiStrategyFormBase::AddPositionTexts(QGridLayout& grid, int& row) {
    QWidget* box = GetUpperGroupBox();
    for (auto [text, id] :
         {std::pair{"Safe Z", int(kIdStrategySafeZText)}, std::pair{"Home", int(kIdStrategyHomeText)}}) {
        grid.addWidget(new QLabel(QString::fromLatin1(text), box), row, 0);
        grid.addWidget(Add(id, new QLabel(box)), row++, 1, 1, 2);
    }
}

// The same id must be passed to ShowSharedFields and StoreSharedFields, or the box and the record
// lose touch.
void uiStrategyFormBase::AddProjection(QGridLayout& grid, int& row, int projectionId) {
    grid.addWidget(
        Add(projectionId,
            new CBoldCtrl<QCheckBox>(QStringLiteral("Project toolpath onto 3D model"), GetUpperGroupBox())),
        row++, 0, 1, 3);
}

void uiStrategyFormBase::AddName(QGridLayout& grid, int& row) {
    grid.addWidget(Add(kIdStrategyName, new QLineEdit(GetUpperGroupBox())), row++, 0, 1, 3);
}

// Stops at the first refused field, so the cut depth is not tried after a bad start depth. `start`
// may already be changed when the cut depth fails, which is why the values wait in `depths` and
// not in the record. The sign is dropped later: -3 is stored as 3.
bool uiStrategyFormBase::TakeDepths(uiStrategyDepths& depths, bool withCut) {
    return TakeNumber(kIdStrategyStartDepth, depths.start) &&
           (!withCut || TakeNumber(kIdStrategyCutDepth, depths.cut));
}

uiSelectionCalculationOptions uiStrategyFormBase::SelectionOptions(bool interactive) const {
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = GetRecordToolpathId();
    return options;
}

mcToolpath* uiStrategyFormBase::CalculateFromSelection(const uiSelectionCalculationOptions& options,
                                                       const uiCalculateToolpaths& calculate) {
    return uiCreateToolpathFromSelection(GetAppCadDocument(), GetAppToolpathManager(), options, calculate);
}

void uiStrategyFormBase::SetLength(int editId, double value, bool inMM) {
    utSetEditDouble(Item<QLineEdit>(editId), value, inMM, -1);
}

// An id of 0 or a control the form never added is ignored, so shared code can set options that
// some forms do not show.
void uiStrategyFormBase::SetChecked(int buttonId, bool checked) {
    if (auto* button = buttonId ? Item<QAbstractButton>(buttonId) : nullptr)
        button->setChecked(checked);
}

void uiStrategyFormBase::SetText(int editId, const QString& text) {
    Item<QLineEdit>(editId)->setText(text);
}

// An absent button reads as unchecked.
bool uiStrategyFormBase::IsChecked(int buttonId) const {
    const auto* button = buttonId ? Item<QAbstractButton>(buttonId) : nullptr;
    return button && button->isChecked();
}

QString uiStrategyFormBase::NameText() const {
    return Item<QLineEdit>(kIdStrategyName)->text().trimmed();
}

// The key must stay the same as in WriteCutDepth, or a saved depth would not be found and the
// default of 1.0 would come back.
double uiStrategyFormBase::ReadCutDepth(const calcFormSettings& settings) {
    return settings.ReadLength(QStringLiteral("CutDepth"), kStrategyDefaultCutDepth);
}

void uiStrategyFormBase::WriteCutDepth(const calcFormSettings& settings, double cutDepth) {
    settings.WriteLength(QStringLiteral("CutDepth"), cutDepth);
}

bool uiStrategyFormBase::HasPositionTexts() const {
    return Item<QLabel>(kIdStrategySafeZText) != nullptr;
}

// Points at the application's own block, so the caller must not delete it.
const mcMaterialBlock* uiStrategyFormBase::JobBlock() const {
    return &GetAppMaterialBlock();
}

utDiagnosticSink* uiStrategyFormBase::Diagnostics() const {
    return &utDefaultDiagnosticSink();
}

std::optional<mcCutter> uiStrategyFormBase::ResolveCutter() const {
    return calcResolveCutter(CurrentTool(), m_job);
}
