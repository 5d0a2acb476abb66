#include "forms/toolpath/uiPocketMachineForm.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDefaultToolFile.h"
#include "calc/calcFormSettings.h"
#include "calc/calcPocket.h"
#include "forms/toolpath/uiToolDatabaseChoice.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "forms/tools/mcToolDatabaseDialog.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMachineDataManager.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kPocketNameTemplateId = 353;
constexpr unsigned kPocketInlayNameTemplateId = 692;
constexpr unsigned kPocketNoToolId = 258;
constexpr unsigned kPocketNoClearToolId = 257;
constexpr unsigned kPocketClearAngleWarningId = 276;
constexpr unsigned kPocketProfilePassTextIds[] = {490, 491, 492};

// The raster's allowance left for its profile pass, as a part of the clearing tool's step-over.
constexpr double kPocketRasterAllowanceOfStepover = 0.2;
constexpr double kPocketDefaultCutDepth = 1.0; // job units, when the settings have none

const char* const kPocketNameFallback = "Pocket %d";

calcFormSettings PocketSettings(const utJobContext& job) {
    return calcFormSettings(QString::fromLatin1(kPocketFormSection), job);
}

std::vector<int> PocketToolTypes() {
    return {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL};
}

std::vector<int> ClearanceToolTypes() {
    return {END_MILL, ENGRAVING};
}

const int kPocketPictures[] = {kIdPocketPictureConventional, kIdPocketPictureClimb,
                               kIdPocketPictureRaster,       kIdPocketPictureUnused1,
                               kIdPocketPictureUnused2,      kIdPocketPictureRasterConventional,
                               kIdPocketPictureRasterClimb};

} // namespace

uiPocketMachineForm::uiPocketMachineForm(TolvaneFormHost& host, mcPPD_PocketMode mode, bool showGroupBoxes)
    : uiMachiningTemplateDialog(host, showGroupBoxes), m_job(utJobContext::FromApp()), m_record(m_job) {
    m_record.PocketMode = mode;
    m_sequencing.SetPreset(mcSequencingData::kPresetAll);
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    QString nameTemplate =
        uiToolpathText(mode == POCKET_INLAY ? kPocketInlayNameTemplateId : kPocketNameTemplateId);
    if (nameTemplate.isEmpty())
        nameTemplate = QString::fromLatin1(kPocketNameFallback);
    m_record.Name = NameCounter().MakeName(nameTemplate, GetAppToolpathManager());
}

uiPocketMachineForm::~uiPocketMachineForm() = default;

uiToolpathNameCounter& uiPocketMachineForm::NameCounter() {
    static uiToolpathNameCounter counter;
    return counter;
}

int uiPocketMachineForm::GetCaptionStringId() const {
    return m_record.PocketMode == POCKET_INLAY ? kInlayTitleStringId : kTitleStringId;
}

int uiPocketMachineForm::GetBitmapId() const {
    return m_record.PocketMode == POCKET_INLAY ? kInlayBitmapId : kDialogId;
}

void uiPocketMachineForm::UseTool(std::unique_ptr<mcTool> tool) {
    m_tool = std::move(tool);
}

void uiPocketMachineForm::UseClearanceTool(std::unique_ptr<mcTool> tool) {
    m_clearanceTool = std::move(tool);
}

void uiPocketMachineForm::SetSelectorTool(std::unique_ptr<mcTool> tool) {
    UseTool(std::move(tool));
}

void uiPocketMachineForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto boldLabel = [&](int id, const QString& text) {
        return Add(id, new CBoldCtrl<QLabel>(text, box));
    };
    const auto lengthRow = [&](int labelId, const QString& text, int editId, int unitsId) {
        if (labelId)
            grid->addWidget(label(labelId, text), row, 0);
        else
            grid->addWidget(new QLabel(text, box), row, 0);
        grid->addWidget(Add(editId, new CCalcEdit(box)), row, 1);
        grid->addWidget(label(unitsId, QString()), row++, 2);
    };
    grid->addWidget(boldLabel(kIdPocketDepthsLabel, QStringLiteral("Cutting Depths")), row++, 0, 1, 3);
    lengthRow(0, QStringLiteral("Start Depth (D)"), kIdPocketStartDepth, kIdPocketStartUnits);
    lengthRow(0, QStringLiteral("Cut Depth (C)"), kIdPocketCutDepth, kIdPocketCutUnits);

    grid->addWidget(label(kIdPocketToolLabel, QStringLiteral("Tool:")), row, 0);
    grid->addWidget(label(kIdPocketToolName, QString()), row++, 1, 1, 2);
    auto* select = Add(kIdPocketSelectTool, new QPushButton(QStringLiteral("Select ..."), box));
    auto* edit = Add(kIdPocketEditTool, new QPushButton(QStringLiteral("Edit ..."), box));
    grid->addWidget(select, row, 0);
    grid->addWidget(edit, row++, 1);
    grid->addWidget(Add(kIdPocketUseClearTool,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Larger Area Clearance Tool"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(label(kIdPocketClearToolName, QString()), row++, 0, 1, 3);
    auto* selectClear = Add(kIdPocketSelectClearTool, new QPushButton(QStringLiteral("Select ..."), box));
    auto* editClear = Add(kIdPocketEditClearTool, new QPushButton(QStringLiteral("Edit ..."), box));
    grid->addWidget(selectClear, row, 0);
    grid->addWidget(editClear, row++, 1);

    grid->addWidget(boldLabel(kIdPocketClearLabel, QStringLiteral("Clear Pocket ...")), row++, 0, 1, 3);
    auto* strategy = new QWidget(box);
    auto* strategyRow = new QHBoxLayout(strategy);
    strategyRow->setContentsMargins(0, 0, 0, 0);
    strategyRow->addWidget(
        Add(kIdPocketOffset, new CBoldCtrl<QRadioButton>(QStringLiteral("Offset"), strategy)));
    strategyRow->addWidget(
        Add(kIdPocketRaster, new CBoldCtrl<QRadioButton>(QStringLiteral("Raster"), strategy)));
    grid->addWidget(strategy, row++, 0, 1, 3);
    grid->addWidget(label(kIdPocketDirectionLabel, QStringLiteral("Cut Direction")), row++, 0, 1, 3);
    auto* directions = new QWidget(box);
    auto* directionRow = new QHBoxLayout(directions);
    directionRow->setContentsMargins(0, 0, 0, 0);
    directionRow->addWidget(Add(kIdPocketClimb, new QRadioButton(QStringLiteral("Climb"), directions)));
    directionRow->addWidget(
        Add(kIdPocketConventional, new QRadioButton(QStringLiteral("Conventional"), directions)));
    grid->addWidget(directions, row++, 0, 1, 3);
    grid->addWidget(label(kIdPocketRasterAngleLabel, QStringLiteral("Raster Angle")), row, 0);
    grid->addWidget(Add(kIdPocketRasterAngle, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdPocketRasterAngleUnits, QStringLiteral("degrees")), row++, 2);
    grid->addWidget(label(kIdPocketProfilePassLabel, QStringLiteral("Profile Pass")), row, 0);
    grid->addWidget(Add(kIdPocketProfilePass, new QComboBox(box)), row++, 1, 1, 2);
    lengthRow(kIdPocketAllowanceLabel, QStringLiteral("Pocket Allowance"), kIdPocketAllowance,
              kIdPocketAllowanceUnits);
    grid->addWidget(Add(kIdPocketRamp, new QCheckBox(QStringLiteral("Ramp Plunge Moves"), box)), row++, 0, 1,
                    3);
    lengthRow(kIdPocketRampDistanceLabel, QStringLiteral("Distance"), kIdPocketRampDistance,
              kIdPocketRampUnits);
    grid->addWidget(Add(kIdPocketSelectionOrder,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Vector Selection Order"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Safe Z"), box), row, 0);
    grid->addWidget(label(kIdPocketSafeZText, QString()), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Home"), box), row, 0);
    grid->addWidget(label(kIdPocketHomeText, QString()), row++, 1, 1, 2);
    grid->addWidget(Add(kIdPocketProjectToolpath,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Project toolpath onto 3D model"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kIdPocketName, new QLineEdit(box)), row++, 0, 1, 3);
    for (int id : kPocketPictures)
        grid->addWidget(label(id, QString()), row, 0, 1, 3);
    upper->addLayout(grid);

    connect(select, &QPushButton::clicked, this, [this] { ChooseSlotTool(ToolSlot::Pocket, false); });
    connect(edit, &QPushButton::clicked, this, [this] { ChooseSlotTool(ToolSlot::Pocket, true); });
    connect(selectClear, &QPushButton::clicked, this, [this] { ChooseSlotTool(ToolSlot::Clearance, false); });
    connect(editClear, &QPushButton::clicked, this, [this] { ChooseSlotTool(ToolSlot::Clearance, true); });
    for (int id : {kIdPocketUseClearTool, kIdPocketOffset, kIdPocketRaster, kIdPocketClimb,
                   kIdPocketConventional, kIdPocketRamp})
        connect(Item<QAbstractButton>(id), &QAbstractButton::clicked, this, [this] { UpdateControls(); });
    connect(Item<QComboBox>(kIdPocketProfilePass), &QComboBox::currentIndexChanged, this,
            [this] { UpdateControls(); });
}

bool uiPocketMachineForm::ChooseSlotTool(ToolSlot slot, bool edit) {
    std::unique_ptr<mcTool>& held = slot == ToolSlot::Pocket ? m_tool : m_clearanceTool;
    if (edit && !held)
        return false;
    std::unique_ptr<mcTool> chosen = uiChooseToolFromDatabase(
        slot == ToolSlot::Pocket ? PocketToolTypes() : ClearanceToolTypes(), held.get(), this);
    if (!chosen)
        return false;
    held = std::move(chosen);
    UpdateControls();
    return true;
}

void uiPocketMachineForm::LoadSettings(bool loadTools) {
    const calcFormSettings s = PocketSettings(m_job);
    m_record.CutDepth = s.ReadLength(QStringLiteral("CutDepth"), kPocketDefaultCutDepth);
    // "PocketAllowance" is written but not read: a new form starts without allowance.
    m_record.UseAreaClearTool = s.ReadBool(QStringLiteral("UseAreaClearTool"), false);
    const int direction = std::clamp(s.ReadInt(QStringLiteral("CutDirection"), m_record.CutDirection), 0, 1);
    m_record.CutDirection = mcCutDirection(direction);
    m_record.DoRasterClearance = s.ReadBool(QStringLiteral("DoRaster"), m_record.DoRasterClearance);
    m_record.RasterAngle = s.ReadDouble(QStringLiteral("RasterAngle"), m_record.RasterAngle);
    m_record.RasterAllowance = s.ReadLength(QStringLiteral("RasterAllowance"), m_record.RasterAllowance);
    m_record.RampDistance = s.ReadLength(QStringLiteral("RampDistance"), m_record.RampDistance);
    m_posData = GetDefaultToolpathPosData(m_job);
    m_posData.Validate(GetAppMaterialBlock());
    if (!loadTools)
        return;
    calcDefaultTools tools = calcReadDefaultTools(calcDefaultToolPath(kCalcPocketToolFile),
                                                  calcDefaultToolLayout::Pocket, &utDefaultDiagnosticSink());
    m_tool = std::move(tools.tool);
    m_clearanceTool = std::move(tools.secondTool);
}

void uiPocketMachineForm::SaveSettings() {
    const calcFormSettings s = PocketSettings(m_job);
    s.WriteLength(QStringLiteral("CutDepth"), m_record.CutDepth);
    s.WriteLength(QStringLiteral("PocketAllowance"), m_record.Allowance);
    s.WriteBool(QStringLiteral("UseAreaClearTool"), m_record.UseAreaClearTool);
    s.WriteInt(QStringLiteral("CutDirection"), m_record.CutDirection);
    s.WriteBool(QStringLiteral("DoRaster"), m_record.DoRasterClearance);
    s.WriteDouble(QStringLiteral("RasterAngle"), m_record.RasterAngle);
    s.WriteLength(QStringLiteral("RasterAllowance"), m_record.RasterAllowance);
    s.WriteLength(QStringLiteral("RampDistance"), m_record.RampDistance);
    const QString path = calcDefaultToolPath(kCalcPocketToolFile);
    QDir().mkpath(QFileInfo(path).absolutePath()); // a first save makes the folder
    calcWriteDefaultTools(path, calcDefaultToolLayout::Pocket, m_tool.get(), m_clearanceTool.get(),
                          &utDefaultDiagnosticSink());
}

bool uiPocketMachineForm::OnInitDialog() {
    if (utUuidIsNil(&m_record.ToolpathId))
        LoadSettings(true);
    if (utUuidIsNil(&m_record.GroupId))
        utUuidCreate(&m_record.GroupId);
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    auto* passes = Item<QComboBox>(kIdPocketProfilePass);
    {
        const QSignalBlocker quiet(passes);
        passes->clear();
        for (unsigned id : kPocketProfilePassTextIds)
            passes->addItem(uiToolpathText(id));
    }
    UpdateData(false);
    ShowUnits({kIdPocketStartUnits, kIdPocketCutUnits, kIdPocketAllowanceUnits, kIdPocketRampUnits},
              m_job.InMM());
    UpdateControls();
    return true;
}

void uiPocketMachineForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdPocketStartDepth), m_record.StartDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdPocketCutDepth), m_record.CutDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdPocketAllowance), m_record.Allowance, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdPocketRampDistance), m_record.RampDistance, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdPocketRasterAngle), m_record.RasterAngle, inMM, 1);
        Item<QCheckBox>(kIdPocketUseClearTool)->setChecked(m_record.UseAreaClearTool);
        Item<QRadioButton>(kIdPocketClimb)->setChecked(m_record.CutDirection == CLIMB_DIRECTION);
        Item<QRadioButton>(kIdPocketConventional)->setChecked(m_record.CutDirection != CLIMB_DIRECTION);
        Item<QRadioButton>(kIdPocketOffset)->setChecked(!m_record.DoRasterClearance);
        Item<QRadioButton>(kIdPocketRaster)->setChecked(m_record.DoRasterClearance);
        {
            auto* passes = Item<QComboBox>(kIdPocketProfilePass);
            const QSignalBlocker quiet(passes);
            passes->setCurrentIndex(int(m_record.ProfilePassType));
        }
        Item<QCheckBox>(kIdPocketRamp)->setChecked(m_record.DoRamping);
        Item<QCheckBox>(kIdPocketSelectionOrder)->setChecked(m_record.UseSelectionOrder);
        Item<QCheckBox>(kIdPocketProjectToolpath)->setChecked(m_record.ProjectToolpath);
        Item<QLineEdit>(kIdPocketName)->setText(m_record.Name);
        ShowPositionTexts(kIdPocketSafeZText, kIdPocketHomeText, m_posData);
        return;
    }
    // Every field goes into a copy first: a refused one leaves the record as it was.
    mcPocketParameterData taken = m_record;
    double startDepth = 0.0, cutDepth = 0.0, allowance = 0.0, rasterAngle = 0.0, rampDistance = 0.0;
    if (!TakeNumber(kIdPocketStartDepth, startDepth) || !TakeNumber(kIdPocketCutDepth, cutDepth) ||
        !TakeNumber(kIdPocketRasterAngle, rasterAngle) || !TakeNumber(kIdPocketAllowance, allowance) ||
        !TakeNumber(kIdPocketRampDistance, rampDistance))
        return;
    taken.StartDepth = std::fabs(startDepth);
    taken.CutDepth = std::fabs(cutDepth);
    taken.Allowance = allowance; // may be negative
    taken.RasterAngle = rasterAngle;
    taken.RampDistance = rampDistance;
    taken.UseAreaClearTool = Item<QCheckBox>(kIdPocketUseClearTool)->isChecked();
    taken.Name = Item<QLineEdit>(kIdPocketName)->text().trimmed();
    taken.CutDirection =
        Item<QRadioButton>(kIdPocketConventional)->isChecked() ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
    taken.DoRasterClearance = Item<QRadioButton>(kIdPocketRaster)->isChecked();
    const int pass = Item<QComboBox>(kIdPocketProfilePass)->currentIndex();
    if (pass >= mcPocketFields::PROFILE_NONE && pass <= mcPocketFields::PROFILE_LAST)
        taken.ProfilePassType = static_cast<enum mcPocketFields::ProfilePassType>(pass);
    taken.DoRamping = Item<QCheckBox>(kIdPocketRamp)->isChecked();
    taken.ProjectToolpath = Item<QCheckBox>(kIdPocketProjectToolpath)->isChecked();
    taken.UseSelectionOrder = Item<QCheckBox>(kIdPocketSelectionOrder)->isChecked();
    m_record = taken;
    uiApplySelectionOrder(m_sequencing, m_record.UseSelectionOrder);
}

void uiPocketMachineForm::ShowPicture() {
    const bool raster = Item<QRadioButton>(kIdPocketRaster)->isChecked();
    const bool climb = Item<QRadioButton>(kIdPocketClimb)->isChecked();
    const bool profilePass =
        Item<QComboBox>(kIdPocketProfilePass)->currentIndex() != mcPocketFields::PROFILE_NONE;
    const int shown = !raster        ? (climb ? kIdPocketPictureClimb : kIdPocketPictureConventional)
                      : !profilePass ? kIdPocketPictureRaster
                      : climb        ? kIdPocketPictureRasterClimb
                                     : kIdPocketPictureRasterConventional;
    for (int id : kPocketPictures)
        Item<QLabel>(id)->setVisible(id == shown);
}

bool uiPocketMachineForm::UpdateControls() {
    uiMachiningTemplateDialog::UpdateControls();
    ShowPicture();
    auto* toolName = Item<QLabel>(kIdPocketToolName);
    toolName->setText(m_tool ? m_tool->GetName() : uiToolpathText(kPocketNoToolId));
    toolName->setEnabled(m_tool != nullptr);
    Item<QPushButton>(kIdPocketSelectTool)->setEnabled(true);
    Item<QPushButton>(kIdPocketEditTool)->setEnabled(m_tool != nullptr);

    const bool useClear = Item<QCheckBox>(kIdPocketUseClearTool)->isChecked();
    auto* clearName = Item<QLabel>(kIdPocketClearToolName);
    clearName->setText(!useClear         ? uiToolpathText(kPocketNoClearToolId)
                       : m_clearanceTool ? m_clearanceTool->GetName()
                                         : uiToolpathText(kPocketNoToolId));
    Item<QPushButton>(kIdPocketSelectClearTool)->setEnabled(useClear);
    Item<QPushButton>(kIdPocketEditClearTool)->setEnabled(useClear && m_clearanceTool != nullptr);

    const bool raster = Item<QRadioButton>(kIdPocketRaster)->isChecked();
    const bool profilePass =
        Item<QComboBox>(kIdPocketProfilePass)->currentIndex() != mcPocketFields::PROFILE_NONE;
    // A raster without a profile pass has no cut direction.
    const bool hasDirection = !raster || profilePass;
    for (int id : {kIdPocketDirectionLabel, kIdPocketClimb, kIdPocketConventional})
        Item<QWidget>(id)->setEnabled(hasDirection);
    for (int id : {kIdPocketRasterAngleLabel, kIdPocketRasterAngle, kIdPocketRasterAngleUnits,
                   kIdPocketProfilePassLabel, kIdPocketProfilePass})
        Item<QWidget>(id)->setEnabled(raster);
    const bool ramp = Item<QCheckBox>(kIdPocketRamp)->isChecked();
    for (int id : {kIdPocketRampDistanceLabel, kIdPocketRampDistance, kIdPocketRampUnits})
        Item<QWidget>(id)->setEnabled(ramp);
    // Projection onto a model is not offered here; the box still carries the record's value.
    Item<QCheckBox>(kIdPocketProjectToolpath)->setVisible(false);

    const bool canCalculate = m_tool != nullptr && (!useClear || m_clearanceTool != nullptr);
    if (auto* calculate = Item<QPushButton>(kIdCalculate))
        calculate->setEnabled(canCalculate);
    return canCalculate;
}

mcTool* uiPocketMachineForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.CutDepth;
    return m_tool.get();
}

QString uiPocketMachineForm::GetToolTipText(int controlId) const {
    const mcTool* tool = controlId == kIdPocketToolName        ? m_tool.get()
                         : controlId == kIdPocketClearToolName ? m_clearanceTool.get()
                                                               : nullptr;
    return tool ? tool->GetData().GetNotes() : QString();
}

bool uiPocketMachineForm::CheckCalculation() {
    if (!m_tool || !m_tool->GetData().Validate(&utDefaultDiagnosticSink(), true, false))
        return false;
    if (!m_record.UseAreaClearTool)
        return true;
    if (!m_clearanceTool || !m_clearanceTool->GetData().Validate(&utDefaultDiagnosticSink(), true, false))
        return false;
    if (m_tool->GetAngle() > 0.0 && m_clearanceTool->GetAngle() > m_tool->GetAngle()) {
        // A warning only: the calculation goes ahead.
        utMessageBox(uiFormatToolpathText(kPocketClearAngleWarningId,
                                          {QString::asprintf("%.1f", m_clearanceTool->GetAngle()),
                                           QString::asprintf("%.1f", m_tool->GetAngle())}),
                     kFormMessageStyle);
    }
    return true;
}

mcToolpath* uiPocketMachineForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    const bool twoTools = m_record.UseAreaClearTool && m_clearanceTool;
    const mcTool* clearing = twoTools ? m_clearanceTool.get() : m_tool.get();
    m_record.RasterAllowance = kPocketRasterAllowanceOfStepover * clearing->GetStepover(m_posData.InMM);
    if (twoTools)
        m_record.PreserveArcs = false;
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = m_record.ToolpathId;
    gxCadDocument* document = GetAppCadDocument();
    mcToolpath* pocket = uiCreateToolpathFromSelection(
        document, GetAppToolpathManager(), options,
        [&](const zdContourGroup& contours, const zeEntityGroup&) {
            calcPocketRequest request;
            request.job = m_job;
            request.block = &GetAppMaterialBlock();
            request.model = TolvaneProjectionModel(document);
            request.diagnostics = &utDefaultDiagnosticSink();
            request.posData = m_posData;
            request.cutter = calcResolveCutter(m_tool.get(), request.job);
            request.clearanceCutter =
                calcResolveCutter(twoTools ? m_clearanceTool.get() : nullptr, request.job);
            request.record = &m_record;
            request.sequencing = &m_sequencing;
            request.interactive = interactive;
            std::vector<std::unique_ptr<mcToolpath>> made;
            calcPocketResult result = CalculatePocketToolpath(contours, request);
            if (!result.toolpath)
                return made;
            made.push_back(std::move(result.toolpath));
            if (result.clearanceToolpath)
                made.push_back(std::move(result.clearanceToolpath));
            return made;
        });
    // The pocket's calculation makes no outline of its own: its cuts are the preview.
    if (pocket && createPreview)
        uiShowToolpathPreview(document, *pocket, uiToolpathCutOutline(*pocket, GetAppMaterialBlock()),
                              2.0 * m_tool->GetRadius(m_job.InMM()));
    return pocket;
}

bool uiPocketMachineForm::LoadFromToolpath(mcToolpath* toolpath) {
    if (!toolpath)
        return false;
    LoadSettings(false);
    const QString areaClear = QStringLiteral("AreaClearToolpath");
    const auto isAreaClear = [&](mcToolpath* t) {
        return t->GetString(QStringLiteral("ToolpathType"), QString(), false) == areaClear;
    };
    // The pocket member of the group (the one edited unless that is the clearance member).
    mcToolpath* pocket = toolpath;
    mcToolpath* clearance = nullptr;
    if (toolpath->HasGroupId()) {
        mcToolpathManager& manager = GetAppToolpathManager();
        for (int i = 0; i < manager.GetCount(); ++i) {
            mcToolpath* member = manager.GetToolpath(i);
            if (!member || !member->IsInGroup(toolpath->GetGroupId()))
                continue;
            if (isAreaClear(member))
                clearance = member;
            else if (isAreaClear(pocket))
                pocket = member;
        }
    }
    if (isAreaClear(pocket) || !pocket->GetTool())
        return false;
    mcPocketParameterData record(m_job);
    if (!record.ReadParameters(pocket))
        return false;
    record.Name = pocket->GetName().trimmed();
    record.ToolpathId = pocket->GetId();
    record.GroupId = pocket->GetGroupId();
    m_record = record;
    if (mcSequencingData::HasParameters(pocket))
        m_sequencing.ReadParameters(pocket, m_job);
    m_posData = pocket->GetPosData();
    m_tool = pocket->GetTool()->Clone(pocket->GetTool()->InMM());
    m_clearanceTool = clearance && clearance->GetTool()
                          ? clearance->GetTool()->Clone(clearance->GetTool()->InMM())
                          : nullptr;
    GetFilter().ReadParameters(pocket);
    SelectToolpathVectors(&GetFilter(), pocket);
    return true;
}
