#include "forms/toolpath/uiDrillForm.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDefaultToolFile.h"
#include "calc/calcDrilling.h"
#include "calc/calcFormSettings.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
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

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr unsigned kDrillNameTemplateId = 356;
constexpr double kDrillDefaultCutDepth = 1.0; // job units, when the settings have none
const char* const kDrillNameFallback = "Drill %d";

calcFormSettings DrillSettings(const utJobContext& job) {
    return calcFormSettings(QString::fromLatin1(kDrillFormSection), job);
}

std::vector<int> DrillToolTypes() {
    return {END_MILL,  RADIUSED_END_MILL,  VBIT,      BALL_NOSE,
            ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL, THROUGH_DRILL};
}

} // namespace

uiDrillForm::uiDrillForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiMachiningTemplateDialog(host, showGroupBoxes), m_job(utJobContext::FromApp()), m_record(m_job) {
    m_sequencing.SetPreset(mcSequencingData::kPresetAll);
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    m_record.Name = uiProposeToolpathName(NameCounter(), kDrillNameTemplateId, kDrillNameFallback);
}

uiDrillForm::~uiDrillForm() = default;

uiToolpathNameCounter& uiDrillForm::NameCounter() {
    static uiToolpathNameCounter counter;
    return counter;
}

void uiDrillForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    grid->addWidget(Add(kIdDrillDepthsLabel, new CBoldCtrl<QLabel>(QStringLiteral("Cutting Depths"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start Depth (D)"), box), row, 0);
    grid->addWidget(Add(kIdDrillStartDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdDrillStartUnits, QString()), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Cut Depth (C)"), box), row, 0);
    grid->addWidget(Add(kIdDrillCutDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdDrillCutUnits, QString()), row++, 2);
    grid->addWidget(Add(kIdDrillToolLabel, new CBoldCtrl<QLabel>(QStringLiteral("Tool:"), box)), row, 0);
    grid->addWidget(label(kIdDrillToolName, QString()), row++, 1, 1, 2);
    auto* select = Add(kIdDrillSelectTool, new QPushButton(QStringLiteral("Select ..."), box));
    auto* edit = Add(kIdDrillEditTool, new QPushButton(QStringLiteral("Edit ..."), box));
    grid->addWidget(select, row, 0);
    grid->addWidget(edit, row++, 1);
    grid->addWidget(Add(kIdDrillPeck, new CBoldCtrl<QCheckBox>(QStringLiteral("Peck Drilling"), box)), row++,
                    0, 1, 3);
    grid->addWidget(label(kIdDrillRetractLabel, QStringLiteral("Retract Gap")), row, 0);
    grid->addWidget(Add(kIdDrillRetractGap, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdDrillRetractUnits, QString()), row++, 2);
    grid->addWidget(label(kIdDrillPeckDepthLabel, QStringLiteral("Peck Depth")), row, 0);
    grid->addWidget(label(kIdDrillPeckDepthText, QString()), row++, 1, 1, 2);
    auto* note = label(kIdDrillPeckNote,
                       QStringLiteral("Note: Peck depth is controlled by the 'Pass Depth' for the tool"));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 3);
    grid->addWidget(Add(kIdDrillSelectionOrder,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Vector Selection Order"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Safe Z"), box), row, 0);
    grid->addWidget(label(kIdDrillSafeZText, QString()), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Home"), box), row, 0);
    grid->addWidget(label(kIdDrillHomeText, QString()), row++, 1, 1, 2);
    grid->addWidget(Add(kIdDrillProjectToolpath,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Project toolpath onto 3D model"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kIdDrillName, new QLineEdit(box)), row++, 0, 1, 3);
    upper->addLayout(grid);

    connect(select, &QPushButton::clicked, this, [this] {
        ChooseTool(DrillToolTypes(), false);
        UpdateControls();
    });
    connect(edit, &QPushButton::clicked, this, [this] {
        ChooseTool(DrillToolTypes(), true);
        UpdateControls();
    });
    connect(Item<QCheckBox>(kIdDrillPeck), &QCheckBox::clicked, this, [this] { UpdateControls(); });
}

void uiDrillForm::LoadSettings() {
    const calcFormSettings s = DrillSettings(m_job);
    m_record.CutDepth = s.ReadLength(QStringLiteral("CutDepth"), kDrillDefaultCutDepth);
    m_record.DoPeckDrill = s.ReadBool(QStringLiteral("PeckDrill"), m_record.DoPeckDrill);
    m_record.PeckRetractGap = s.ReadLength(QStringLiteral("RetractGap"), m_record.PeckRetractGap);
    m_posData = GetDefaultToolpathPosData(m_job);
    m_posData.Validate(GetAppMaterialBlock());
    UseTool(LoadDefaultTool(kCalcDrillingToolFile));
}

void uiDrillForm::SaveSettings() {
    const calcFormSettings s = DrillSettings(m_job);
    s.WriteLength(QStringLiteral("CutDepth"), m_record.CutDepth);
    s.WriteBool(QStringLiteral("PeckDrill"), m_record.DoPeckDrill);
    s.WriteLength(QStringLiteral("RetractGap"), m_record.PeckRetractGap);
    SaveDefaultTool(kCalcDrillingToolFile, CurrentTool());
}

bool uiDrillForm::OnInitDialog() {
    if (utUuidIsNil(&m_record.ToolpathId))
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    UpdateData(false);
    ShowUnits({kIdDrillStartUnits, kIdDrillCutUnits, kIdDrillRetractUnits}, m_job.InMM());
    UpdateControls();
    return true;
}

void uiDrillForm::ShowPeckDepth() {
    auto* text = Item<QLabel>(kIdDrillPeckDepthText);
    if (!CurrentTool()) {
        text->setText(QStringLiteral(" "));
        return;
    }
    const bool inMM = m_job.InMM();
    text->setText(LengthWithUnitsText(CurrentTool()->GetStepdown(inMM), inMM));
}

void uiDrillForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdDrillStartDepth), m_record.StartDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdDrillCutDepth), m_record.CutDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdDrillRetractGap), m_record.PeckRetractGap, inMM, -1);
        Item<QCheckBox>(kIdDrillPeck)->setChecked(m_record.DoPeckDrill);
        Item<QCheckBox>(kIdDrillSelectionOrder)->setChecked(m_record.UseSelectionOrder);
        Item<QCheckBox>(kIdDrillProjectToolpath)->setChecked(m_record.ProjectToolpath);
        Item<QLineEdit>(kIdDrillName)->setText(m_record.Name);
        ShowPositionTexts(kIdDrillSafeZText, kIdDrillHomeText, m_posData);
        ShowPeckDepth();
        return;
    }
    double startDepth = 0.0, cutDepth = 0.0, retractGap = 0.0;
    if (!TakeNumber(kIdDrillStartDepth, startDepth) || !TakeNumber(kIdDrillCutDepth, cutDepth) ||
        !TakeNumber(kIdDrillRetractGap, retractGap))
        return;
    m_record.StartDepth = std::fabs(startDepth);
    m_record.CutDepth = std::fabs(cutDepth);
    m_record.PeckRetractGap = retractGap;
    m_record.DoPeckDrill = Item<QCheckBox>(kIdDrillPeck)->isChecked();
    m_record.ProjectToolpath = Item<QCheckBox>(kIdDrillProjectToolpath)->isChecked();
    m_record.UseSelectionOrder = Item<QCheckBox>(kIdDrillSelectionOrder)->isChecked();
    m_record.Name = Item<QLineEdit>(kIdDrillName)->text().trimmed();
    uiApplySelectionOrder(m_sequencing, m_record.UseSelectionOrder);
}

bool uiDrillForm::UpdateControls() {
    uiMachiningTemplateDialog::UpdateControls();
    ShowToolControls();
    const bool peck = Item<QCheckBox>(kIdDrillPeck)->isChecked();
    for (int id : {kIdDrillRetractLabel, kIdDrillRetractGap, kIdDrillPeckDepthLabel, kIdDrillRetractUnits,
                   kIdDrillPeckDepthText, kIdDrillPeckNote})
        Item<QWidget>(id)->setEnabled(peck);
    ShowPeckDepth();
    // Projection is offered on a job with a 3D model; the box always carries the record's value.
    Item<QCheckBox>(kIdDrillProjectToolpath)
        ->setVisible(TolvaneProjectionModel(GetAppCadDocument()) != nullptr);
    return CurrentTool() != nullptr;
}

mcTool* uiDrillForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.CutDepth;
    return CurrentTool();
}

mcToolpath* uiDrillForm::CreateToolpathFromSelection(bool interactive, bool) {
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = m_record.ToolpathId;
    gxCadDocument* document = GetAppCadDocument();
    return uiCreateToolpathFromSelection(document, GetAppToolpathManager(), options,
                                         [&](const zdContourGroup& contours, const zeEntityGroup&) {
                                             calcDrillingRequest request;
                                             request.model = TolvaneProjectionModel(document);
                                             request.interactive = interactive;
                                             request.job = m_job;
                                             request.block = &GetAppMaterialBlock();
                                             request.diagnostics = &utDefaultDiagnosticSink();
                                             request.posData = m_posData;
                                             request.cutter = calcResolveCutter(CurrentTool(), request.job);
                                             request.record = &m_record;
                                             request.sequencing = &m_sequencing;
                                             std::vector<std::unique_ptr<mcToolpath>> made;
                                             calcDrillingResult result =
                                                 CalculateDrillingToolpath(contours, request);
                                             if (result.toolpath) {
                                                 result.toolpath->SetName(m_record.Name);
                                                 made.push_back(std::move(result.toolpath));
                                             }
                                             return made;
                                         });
}

bool uiDrillForm::LoadFromToolpath(mcToolpath* toolpath) {
    return LoadRecordFromToolpath(toolpath, m_record, &m_sequencing);
}
