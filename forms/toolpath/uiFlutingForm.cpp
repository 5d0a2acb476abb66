#include "forms/toolpath/uiFlutingForm.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadView.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcFluting.h"
#include "calc/calcFormSettings.h"
#include "calc/calcGravix.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utUpDownButtons.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utUuid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr unsigned kFluteNameTemplateId = 705;
constexpr double kFluteDefaultDepth = 1.0; // job units, when the settings have none
const char* const kFluteNameFallback = "Fluting %d";
constexpr int kFluteMessageStyle = 128;

calcFormSettings FlutingSettings(const utJobContext& job) {
    return calcFormSettings(QString::fromLatin1(kFlutingFormSection), job);
}

std::vector<int> FlutingToolTypes() {
    return {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL};
}

// The 2D view marks vector starts while a fluting form is open.
void ShowStartPoints(bool show) {
    gxCadView::SetShowStartPoints(show);
    if (gxCadDocument* document = GetAppCadDocument())
        document->RedrawDrawingView(true);
}

} // namespace

uiFlutingForm::uiFlutingForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiMachiningTemplateDialog(host, showGroupBoxes), m_job(utJobContext::FromApp()), m_record(m_job) {
    m_sequencing.SetPreset(mcSequencingData::kPresetAll);
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    m_record.Name = uiProposeToolpathName(NameCounter(), kFluteNameTemplateId, kFluteNameFallback);
}

uiFlutingForm::~uiFlutingForm() {
    ShowStartPoints(false);
}

uiToolpathNameCounter& uiFlutingForm::NameCounter() {
    static uiToolpathNameCounter counter;
    return counter;
}

void uiFlutingForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto bold = [&](int id, const QString& text) { return Add(id, new CBoldCtrl<QLabel>(text, box)); };
    const auto radio = [&](int id, const QString& text, QButtonGroup* group, int index) {
        auto* button = Add(id, new QRadioButton(text, box));
        group->addButton(button, index);
        return button;
    };
    grid->addWidget(bold(kIdFluteDepthsLabel, QStringLiteral("Cutting Depths")), row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start Depth (D)"), box), row, 0);
    grid->addWidget(Add(kIdFluteStartDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdFluteStartUnits, QString()), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Flute Depth"), box), row, 0);
    grid->addWidget(Add(kIdFluteDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdFluteDepthUnits, QString()), row++, 2);
    grid->addWidget(bold(kIdFluteToolLabel, QStringLiteral("Tool")), row, 0);
    grid->addWidget(label(kIdFluteToolName, QString()), row++, 1, 1, 2);
    auto* select = Add(kIdFluteSelectTool, new QPushButton(QStringLiteral("Select ..."), box));
    auto* edit = Add(kIdFluteEditTool, new QPushButton(QStringLiteral("Edit ..."), box));
    grid->addWidget(select, row, 0);
    grid->addWidget(edit, row++, 1);

    grid->addWidget(bold(kIdFluteTypeLabel, QStringLiteral("Flute Type")), row++, 0, 1, 3);
    auto* fluteType = new QButtonGroup(this);
    grid->addWidget(radio(kIdFluteOverLength, QStringLiteral("Ramp over complete length"), fluteType, 0),
                    row++, 0, 1, 3);
    grid->addWidget(radio(kIdFluteAtStart, QStringLiteral("Ramp at Start"), fluteType, 1), row++, 0, 1, 3);
    grid->addWidget(radio(kIdFluteAtBothEnds, QStringLiteral("Ramp at Start and End"), fluteType, 2), row++,
                    0, 1, 3);
    auto* measure = new QButtonGroup(this);
    grid->addWidget(radio(kIdFluteByLength, QStringLiteral("Ramp Length"), measure, 0), row, 0);
    grid->addWidget(Add(kIdFluteRampLength, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdFluteRampLengthUnits, QString()), row++, 2);
    grid->addWidget(radio(kIdFluteByPercent, QStringLiteral("Ramp %"), measure, 1), row, 0);
    auto* percentRow = new QHBoxLayout;
    percentRow->addWidget(Add(kIdFluteRampPercent, new QLineEdit(box)));
    auto* spin = Add(kIdFluteRampPercentSpin, new utUpDownButtons(box));
    percentRow->addWidget(spin);
    grid->addLayout(percentRow, row, 1);
    grid->addWidget(label(kIdFluteRampPercentLabel, QStringLiteral("%")), row++, 2);

    grid->addWidget(bold(kIdFluteRampTypeLabel, QStringLiteral("Ramp Type")), row++, 0, 1, 3);
    auto* rampType = new QButtonGroup(this);
    grid->addWidget(radio(kIdFluteLinear, QStringLiteral("Linear"), rampType, 0), row, 0);
    grid->addWidget(radio(kIdFluteSmooth, QStringLiteral("Smooth"), rampType, 1), row++, 1);

    grid->addWidget(Add(kIdFluteSelectionOrder,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Vector Selection Order"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Safe Z"), box), row, 0);
    grid->addWidget(label(kIdFluteSafeZText, QString()), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Home"), box), row, 0);
    grid->addWidget(label(kIdFluteHomeText, QString()), row++, 1, 1, 2);
    grid->addWidget(Add(kIdFluteProjectToolpath,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Project toolpath onto 3D model"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(Add(kIdFluteName, new QLineEdit(box)), row++, 0, 1, 3);
    upper->addLayout(grid);

    connect(select, &QPushButton::clicked, this, [this] {
        ChooseTool(FlutingToolTypes(), false);
        UpdateControls();
    });
    connect(edit, &QPushButton::clicked, this, [this] {
        ChooseTool(FlutingToolTypes(), true);
        UpdateControls();
    });
    for (QButtonGroup* group : {fluteType, measure, rampType})
        connect(group, &QButtonGroup::idClicked, this, [this] {
            UpdateData(true);
            UpdateControls();
        });
    connect(spin, &utUpDownButtons::Stepped, this, [this](int direction) { StepRampPercent(direction); });
}

void uiFlutingForm::StepRampPercent(int direction) {
    auto* edit = Item<QLineEdit>(kIdFluteRampPercent);
    const int value = utGetEditInt(edit) + (direction > 0 ? 1 : -1);
    if (value >= 1 && value <= 100)
        utSetEditInt(edit, value);
}

void uiFlutingForm::LoadSettings() {
    const calcFormSettings s = FlutingSettings(m_job);
    m_record.CutDepth = s.ReadLength(QStringLiteral("CutDepth"), kFluteDefaultDepth);
    m_record.FluteType = std::clamp(s.ReadInt(QStringLiteral("FluteType"), 0), 0, 2);
    m_record.RampType = std::clamp(s.ReadInt(QStringLiteral("RampType"), 0), 0, 1);
    m_record.UseRampRatio = s.ReadBool(QStringLiteral("UseRampRatio"), m_record.UseRampRatio);
    m_record.RampRatio = s.ReadDouble(QStringLiteral("RampRatio"), m_record.RampRatio);
    m_record.RampLength = s.ReadLength(QStringLiteral("RampLength"), m_record.RampLength);
    m_posData = GetDefaultToolpathPosData(m_job);
    m_posData.Validate(GetAppMaterialBlock());
    UseTool(LoadDefaultTool(kFlutingDefaultToolFile));
}

void uiFlutingForm::SaveSettings() {
    const calcFormSettings s = FlutingSettings(m_job);
    s.WriteLength(QStringLiteral("CutDepth"), m_record.CutDepth);
    s.WriteInt(QStringLiteral("FluteType"), m_record.FluteType);
    s.WriteInt(QStringLiteral("RampType"), m_record.RampType);
    s.WriteBool(QStringLiteral("UseRampRatio"), m_record.UseRampRatio);
    s.WriteDouble(QStringLiteral("RampRatio"), m_record.RampRatio);
    s.WriteLength(QStringLiteral("RampLength"), m_record.RampLength);
    SaveDefaultTool(kFlutingDefaultToolFile, CurrentTool());
}

bool uiFlutingForm::OnInitDialog() {
    if (utUuidIsNil(&m_record.ToolpathId))
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    UpdateData(false);
    ShowUnits({kIdFluteStartUnits, kIdFluteDepthUnits, kIdFluteRampLengthUnits}, m_job.InMM());
    UpdateControls();
    ShowStartPoints(true);
    return true;
}

void uiFlutingForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    const auto check = [&](int id, bool on) { Item<QAbstractButton>(id)->setChecked(on); };
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdFluteStartDepth), m_record.StartDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdFluteDepth), m_record.CutDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdFluteRampLength), m_record.RampLength, inMM, -1);
        utSetEditInt(Item<QLineEdit>(kIdFluteRampPercent), int(std::lround(m_record.RampRatio * 100.0)));
        const int fluteType = std::clamp(m_record.FluteType, 0, 2);
        check(kIdFluteOverLength, fluteType == 0);
        check(kIdFluteAtStart, fluteType == 1);
        check(kIdFluteAtBothEnds, fluteType == 2);
        check(kIdFluteLinear, m_record.RampType != 1);
        check(kIdFluteSmooth, m_record.RampType == 1);
        check(kIdFluteByLength, !m_record.UseRampRatio);
        check(kIdFluteByPercent, m_record.UseRampRatio);
        check(kIdFluteSelectionOrder, m_record.UseSelectionOrder);
        check(kIdFluteProjectToolpath, m_record.ProjectToolpath);
        Item<QLineEdit>(kIdFluteName)->setText(m_record.Name);
        ShowPositionTexts(kIdFluteSafeZText, kIdFluteHomeText, m_posData);
        return;
    }
    double startDepth = 0.0, depth = 0.0, rampLength = 0.0;
    if (!TakeNumber(kIdFluteStartDepth, startDepth) || !TakeNumber(kIdFluteDepth, depth) ||
        !TakeNumber(kIdFluteRampLength, rampLength))
        return;
    m_record.StartDepth = std::fabs(startDepth);
    m_record.CutDepth = std::fabs(depth);
    m_record.RampLength = rampLength;
    m_record.RampRatio = utGetEditInt(Item<QLineEdit>(kIdFluteRampPercent)) / 100.0;
    m_record.FluteType = Item<QAbstractButton>(kIdFluteAtBothEnds)->isChecked() ? 2
                         : Item<QAbstractButton>(kIdFluteAtStart)->isChecked()  ? 1
                                                                                : 0;
    m_record.RampType = Item<QAbstractButton>(kIdFluteSmooth)->isChecked() ? 1 : 0;
    m_record.UseRampRatio = Item<QAbstractButton>(kIdFluteByPercent)->isChecked();
    m_record.ProjectToolpath = Item<QAbstractButton>(kIdFluteProjectToolpath)->isChecked();
    m_record.UseSelectionOrder = Item<QAbstractButton>(kIdFluteSelectionOrder)->isChecked();
    m_record.Name = Item<QLineEdit>(kIdFluteName)->text().trimmed();
    uiApplySelectionOrder(m_sequencing, m_record.UseSelectionOrder);
}

bool uiFlutingForm::UpdateControls() {
    uiMachiningTemplateDialog::UpdateControls();
    ShowToolControls();
    // The ramp's length only matters when the flute does not ramp over its whole length.
    const bool ramps = m_record.FluteType == 1 || m_record.FluteType == 2;
    for (int id : {kIdFluteByLength, kIdFluteByPercent})
        Item<QWidget>(id)->setEnabled(ramps);
    for (int id : {kIdFluteRampPercent, kIdFluteRampPercentLabel, kIdFluteRampPercentSpin})
        Item<QWidget>(id)->setEnabled(ramps && m_record.UseRampRatio);
    for (int id : {kIdFluteRampLength, kIdFluteRampLengthUnits})
        Item<QWidget>(id)->setEnabled(ramps && !m_record.UseRampRatio);
    // Projection onto a model is not offered here; the box still carries the record's value.
    Item<QCheckBox>(kIdFluteProjectToolpath)->setVisible(false);
    return CurrentTool() != nullptr;
}

bool uiFlutingForm::CheckCalculation() {
    if (!uiMachiningTemplateDialog::CheckCalculation())
        return false;
    if (m_record.FluteType != 0 && m_record.UseRampRatio &&
        !(m_record.RampRatio > 0.0 && m_record.RampRatio <= 1.0)) {
        utMessageBox(uiToolpathText(kFlutingInvalidRampPercentId), kFluteMessageStyle);
        return false;
    }
    return true;
}

mcTool* uiFlutingForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.CutDepth;
    return CurrentTool();
}

mcToolpath* uiFlutingForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = m_record.ToolpathId;
    options.acceptsOpenVectors = true;
    gxCadDocument* document = GetAppCadDocument();
    auto preview = std::make_unique<zdContourGroup>();
    std::optional<mcCutter> cutter;
    mcToolpath* made =
        uiCreateToolpathFromSelection(document, GetAppToolpathManager(), options,
                                      [&](const zdContourGroup& contours, const zeEntityGroup&) {
                                          calcFlutingRequest request;
                                          request.job = m_job;
                                          request.block = &GetAppMaterialBlock();
                                          request.diagnostics = &utDefaultDiagnosticSink();
                                          request.posData = m_posData;
                                          request.cutter = calcResolveCutter(CurrentTool(), request.job);
                                          request.record = &m_record;
                                          request.sequencing = &m_sequencing;
                                          request.previewGroup = createPreview ? preview.get() : nullptr;
                                          request.model = TolvaneProjectionModel(document);
                                          cutter = request.cutter;
                                          std::vector<std::unique_ptr<mcToolpath>> toolpaths;
                                          calcFlutingResult result =
                                              CalculateFlutingToolpath(contours, request);
                                          if (result.toolpath) {
                                              result.toolpath->SetName(m_record.Name);
                                              toolpaths.push_back(std::move(result.toolpath));
                                          }
                                          return toolpaths;
                                      });
    if (made && createPreview && cutter && !preview->IsEmpty()) {
        // The preview shows each flute as wide as the tool cuts at its depth.
        SetGravixPreviewWidths(*preview, *cutter);
        uiShowToolpathPreview(document, *made, std::move(preview), 0.0);
    }
    return made;
}

bool uiFlutingForm::LoadFromToolpath(mcToolpath* toolpath) {
    return LoadRecordFromToolpath(toolpath, m_record, &m_sequencing);
}
