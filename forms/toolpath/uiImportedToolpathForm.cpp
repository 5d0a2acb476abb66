/*
 * Edits the few things that can change on a toolpath calculated elsewhere. LoadFromToolpath comes
 * first: it copies name, id, tool, start depth and position data into members, and without an id
 * OnInitDialog refuses to open. DoDataExchange then moves the members to and from the fields,
 * while the changed flags, raised by typing and by a new tool, decide in UpdateControls whether
 * Apply is enabled. OnApply finds the toolpath again by its id, shifts it by the difference
 * between the loaded and the entered start depth, and rewrites its records in job units.
 */
#include "forms/toolpath/uiImportedToolpathForm.h"

#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcCutThrough.h"
#include "calc/calcDefaultPosData.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiToolDatabaseChoice.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr unsigned kImportedNoToolId = 258;
// Used to bring the stored depths into the job's units: a start depth of 0.25 inch becomes 0.25 *
// 25.4 = 6.35 in a millimetre job.
constexpr double kMMPerInch = 25.4;
constexpr double kInchPerMM = 0.03937007874;
// Position data differing by less than this (mm, inch) is the job's default.
constexpr double kSamePositionMM = 0.001;
// About the same distance as the millimetre value: 0.001 / 25.4 is roughly 0.00004.
constexpr double kSamePositionInch = 0.00004;
// A start-depth change below this (mm, inch) leaves the moves where they are.
constexpr double kShiftThresholdMM = 0.001;
// 0.0001 inch is 0.00254 mm, so an inch job ignores slightly larger changes than a millimetre job
// does.
constexpr double kShiftThresholdInch = 0.0001;

// The tool types OnEditTool passes to the tool database choice.
std::vector<int> ImportedToolTypes() {
    return {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL};
}

} // namespace

// Both position members start as the job's default. LoadFromToolpath later replaces m_posData with
// the toolpath's own, while m_jobDefault stays as the reference for the comparison there and for
// OffsetZ in OnApply.
uiImportedToolpathForm::uiImportedToolpathForm(TolvaneFormHost& host, bool showGroupBoxes)
    : m_host(host), m_job(utJobContext::FromApp()), m_posData(m_job), m_jobDefault(m_job),
      m_showGroupBoxes(showGroupBoxes) {
    // The default is validated against the present material before it is copied, so both members
    // take the values as they stand after that check.
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    m_jobDefault = m_posData;
}

// Defined here because the header only forward-declares mcTool, and destroying the unique_ptr
// needs the complete type.
uiImportedToolpathForm::~uiImportedToolpathForm() = default;

// Controls registered through Add are found again by id with Item in the other methods; the plain
// QLabels are fixed text that nothing looks up.
void uiImportedToolpathForm::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    m_box = Add(kIdImportedGroupBox, new utXPGroupBox(QString(), this));
    auto* grid = new QGridLayout(m_box);
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, m_box)); };
    grid->addWidget(
        Add(kIdImportedDepthsLabel, new CBoldCtrl<QLabel>(QStringLiteral("Cutting Depths"), m_box)), row++, 0,
        1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start Depth (D)"), m_box), row, 0);
    auto* start = Add(kIdImportedStartDepth, new CCalcEdit(m_box));
    grid->addWidget(start, row, 1);
    grid->addWidget(label(kIdImportedStartUnits, QString()), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Cut Depth (C)"), m_box), row, 0);
    auto* cut = Add(kIdImportedCutDepth, new CCalcEdit(m_box));
    // The cut depth belongs to the finished moves, so it is shown but cannot be typed over;
    // OnApply still needs it for the cut-through check.
    cut->setReadOnly(true);
    grid->addWidget(cut, row, 1);
    grid->addWidget(label(kIdImportedCutUnits, QString()), row++, 2);
    grid->addWidget(Add(kIdImportedToolLabel, new CBoldCtrl<QLabel>(QStringLiteral("Tool"), m_box)), row, 0);
    grid->addWidget(label(kIdImportedToolName, QString()), row++, 1, 1, 2);
    auto* select = Add(kIdImportedSelectTool, new QPushButton(QStringLiteral("Select ..."), m_box));
    // The button exists under its id but stays hidden and unconnected; the tool is changed through
    // Edit alone.
    select->hide();
    auto* edit = Add(kIdImportedEditTool, new QPushButton(QStringLiteral("Edit ..."), m_box));
    grid->addWidget(edit, row++, 1);
    auto* note =
        new QLabel(QStringLiteral("The selected toolpath has been created in another program.\n\nOnly the "
                                  "feedrates and start depth can be modified here"),
                   m_box);
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Safe Z"), m_box), row, 0);
    grid->addWidget(label(kIdImportedSafeZText, QString()), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Home"), m_box), row, 0);
    grid->addWidget(label(kIdImportedHomeText, QString()), row++, 1, 1, 2);
    auto* name = Add(kIdImportedName, new QLineEdit(m_box));
    grid->addWidget(name, row++, 0, 1, 3);
    layout->addWidget(m_box);
    auto* buttons = new QHBoxLayout;
    auto* apply = Add(kIdImportedApply, new utTaskPanelButton(QStringLiteral("Apply"), this));
    apply->setDefault(true);
    auto* close = Add(kIdImportedClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // textEdited is sent for the user's typing and not for setText, so filling the fields from the
    // members does not count as a change.
    connect(start, &QLineEdit::textEdited, this, [this] {
        m_startDepthChanged = true;
        UpdateControls();
    });
    connect(name, &QLineEdit::textEdited, this, [this] {
        m_nameChanged = true;
        UpdateControls();
    });
    connect(edit, &QPushButton::clicked, this, [this] { OnEditTool(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(close, &QPushButton::clicked, this, [this] { m_host.CloseToolpathForm(); });
}

// Must succeed before the dialog is initialised. Members are filled step by step, so after a false
// return some already hold the toolpath's values and the form should not be shown.
bool uiImportedToolpathForm::LoadFromToolpath(mcToolpath* toolpath) {
    if (!toolpath)
        return false;
    m_name = toolpath->GetName().trimmed();
    if (toolpath->GetEntityGroup()) {
        gxCadDocument* document = GetAppCadDocument();
        if (!document)
            return false;
        document->SelectEntityGroup(toolpath->GetEntityGroup());
    }
    m_id = toolpath->GetId();
    if (!toolpath->GetTool())
        return false;
    // A copy in the tool's own units: edits stay in the form until OnApply hands the tool back
    // with SetTool.
    m_tool = toolpath->GetTool()->Clone(toolpath->GetTool()->InMM());
    // Without a stored start depth the member's present value, 0 in a new form, is kept.
    m_startDepth = toolpath->GetDouble(QStringLiteral("StartDepth"), m_startDepth, true);
    // Kept unchanged by the edit field, as the base from which OnApply measures the shift.
    m_loadedStartDepth = m_startDepth;
    const geBox3& box = toolpath->GetBounds();
    // A toolpath without valid bounds leaves the cut depth at 0.
    if (!box.IsInvalid()) {
        const double lowest = GetAppMaterialBlock().CalcDepthFromAbsoluteZ(box.min.z);
        if (lowest > 0.0)
            m_cutDepth = lowest - m_startDepth;
    }
    // A toolpath with no unit record counts as being in the job's units, and nothing is scaled.
    const bool toolpathInMM = toolpath->GetBool(QStringLiteral("InMM"), m_job.InMM(), true);
    if (toolpathInMM != m_job.InMM()) {
        const double scale = m_job.InMM() ? kMMPerInch : kInchPerMM;
        // Both start depths are scaled together. Scaling only one would make OnApply see a change
        // the user never made and move the toolpath.
        m_startDepth *= scale;
        m_loadedStartDepth *= scale;
        m_cutDepth *= scale;
    }
    m_posData = toolpath->GetPosData();
    // A difference alone enables Apply, so a toolpath can be brought to the job's position data
    // without any other edit.
    m_posDataDiffers = !m_posData.IsEqual(m_jobDefault, m_job.ByUnits(kSamePositionMM, kSamePositionInch));
    return true;
}

bool uiImportedToolpathForm::OnInitDialog() {
    if (utUuidIsNil(&m_id)) {
        utMessageBox(QString::fromLatin1(kImportedNoToolpathText), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The base class runs before the lookups below, which use the controls without testing for
    // null.
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    if (m_showGroupBoxes)
        uiApplyFramedLook(m_box);
    const QString units = uiToolpathText(m_job.InMM() ? kTextMillimetres : kTextInches);
    Item<QLabel>(kIdImportedStartUnits)->setText(units);
    Item<QLabel>(kIdImportedCutUnits)->setText(units);
    // The fields are filled before UpdateControls sets the tool name and the button states.
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiImportedToolpathForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdImportedStartDepth), std::fabs(m_startDepth), inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdImportedCutDepth), std::fabs(m_cutDepth), inMM, -1);
        // Safe Z is shown in the position data's own units, which may differ from the job's, hence
        // the unit text beside it.
        Item<QLabel>(kIdImportedSafeZText)
            ->setText(
                utEditDoubleText(std::fabs(m_posData.GetSafeZ(GetAppMaterialBlock())), m_posData.InMM, -1) +
                QLatin1Char(' ') + uiToolpathText(m_posData.InMM ? kTextMillimetres : kTextInches));
        Item<QLabel>(kIdImportedHomeText)
            ->setText(QString::asprintf("X:%4.2f Y:%4.2f Z:%4.2f", m_posData.HomeX, m_posData.HomeY,
                                        m_posData.HomeZ));
        Item<QLineEdit>(kIdImportedName)->setText(m_name);
        return;
    }
    bool ok = false;
    const double start = Item<QLineEdit>(kIdImportedStartDepth)->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(start)) {
        FailDataExchange(kIdImportedStartDepth, uiToolpathText(kTextEnterANumber));
        return;
    }
    // Depths are held as magnitudes: typing -3 gives a start depth of 3.
    m_startDepth = std::fabs(start);
    m_cutDepth = std::fabs(utGetEditDouble(Item<QLineEdit>(kIdImportedCutDepth)));
    m_name = Item<QLineEdit>(kIdImportedName)->text();
}

bool uiImportedToolpathForm::UpdateControls() {
    auto* toolName = Item<QLabel>(kIdImportedToolName);
    // May be called before the controls exist; then only the tool's presence is reported.
    if (!toolName)
        return m_tool != nullptr;
    toolName->setText(m_tool ? m_tool->GetName() : uiToolpathText(kImportedNoToolId));
    toolName->setEnabled(m_tool != nullptr);
    Item<QPushButton>(kIdImportedEditTool)->setEnabled(m_tool != nullptr);
    const bool changed =
        m_startDepthChanged || m_nameChanged || m_posDataDiffers || (m_tool != nullptr && m_toolChanged);
    Item<QPushButton>(kIdImportedApply)->setEnabled(changed);
    return m_tool != nullptr;
}

// Leaving the database without a choice returns null and keeps the present tool and its flag.
void uiImportedToolpathForm::OnEditTool() {
    if (!m_tool)
        return;
    if (std::unique_ptr<mcTool> chosen = uiChooseToolFromDatabase(ImportedToolTypes(), m_tool.get(), this)) {
        m_tool = std::move(chosen);
        m_toolChanged = true;
    }
    UpdateControls();
}

void uiImportedToolpathForm::OnApply() {
    if (!UpdateData(true))
        return;
    if (!m_tool || !m_tool->GetData().Validate(&utDefaultDiagnosticSink(), true, false))
        return;
    if (!GetAppCadDocument())
        return;
    const mcMaterialBlock& block = GetAppMaterialBlock();
    // The check takes the full depth below the surface: start depth 3 and cut depth 5 are tested
    // as 8. The user may confirm a cut through the material or go back to the form.
    const calcCutThroughCheck check = calcCheckCutThroughDepth(block, m_cutDepth + m_startDepth);
    if (check.cutsThrough && !calcConfirmCutThrough(check, &utDefaultDiagnosticSink()))
        return;
    if (!utUuidIsNil(&m_id)) {
        // Looked up by id because the toolpath may have been deleted while the form was open; in
        // that case nothing is changed and the form stays.
        mcToolpath* toolpath = GetAppToolpathManager().FindToolpath(m_id);
        if (!toolpath)
            return;
        if (m_toolChanged)
            toolpath->SetTool(m_tool.get());
        const double change = m_startDepth - m_loadedStartDepth;
        // Depth grows downwards and Z upwards, hence the minus sign: going from 2 to 5 gives a
        // change of 3 and a shift of -3.
        const double shift =
            std::fabs(change) > m_job.ByUnits(kShiftThresholdMM, kShiftThresholdInch) ? -change : 0.0;
        // Called even when the shift is 0, because it also passes the job's default position data.
        toolpath->OffsetZ(m_jobDefault, shift);
        // An empty or blank name is ignored and the old one stays.
        if (m_nameChanged && !m_name.trimmed().isEmpty())
            toolpath->SetName(m_name.trimmed());
        // From here on the toolpath is recorded as an imported one, whichever form made it.
        // StartDepth and InMM are written together, since the depth is now in job units and would
        // be misread beside an old unit record.
        toolpath->SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiImportedToolpathForm"));
        toolpath->SetString(QStringLiteral("ToolpathType"), QStringLiteral("ImportedToolpath"));
        toolpath->SetDouble(QStringLiteral("StartDepth"), m_startDepth);
        toolpath->SetBool(QStringLiteral("InMM"), m_job.InMM());
        RedrawApp3dView();
    }
    // The program has no preview form yet: the toolbox goes back to its commands.
    m_host.CloseToolpathForm();
}
