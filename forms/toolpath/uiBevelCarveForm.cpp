#include "forms/toolpath/uiBevelCarveForm.h"

#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcFormSettings.h"
#include "calc/calcPrism.h"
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
#include <string_view>

namespace {

constexpr unsigned kPrismNameTemplateId = 702;
constexpr double kPrismDefaultDepth = 1.0; // job units, when the settings have none
const char* const kPrismNameFallback = "Prism Carve %d";
constexpr int kPrismMessageStyle = 128;

calcFormSettings PrismSettings(const utJobContext& job) {
    return calcFormSettings(QString::fromLatin1(kBevelCarveFormSection), job);
}

} // namespace

uiBevelCarveForm::uiBevelCarveForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiMachiningTemplateDialog(host, showGroupBoxes), m_job(utJobContext::FromApp()), m_record(m_job) {
    m_sequencing.SetPreset(mcSequencingData::kPresetAll);
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    m_record.Name = uiProposeToolpathName(NameCounter(), kPrismNameTemplateId, kPrismNameFallback);
}

uiBevelCarveForm::~uiBevelCarveForm() = default;

uiToolpathNameCounter& uiBevelCarveForm::NameCounter() {
    static uiToolpathNameCounter counter;
    return counter;
}

void uiBevelCarveForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto bold = [&](int id, const QString& text) { return Add(id, new CBoldCtrl<QLabel>(text, box)); };
    grid->addWidget(bold(kIdPrismDepthsLabel, QStringLiteral("Cutting Depths")), row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start Depth (D)"), box), row, 0);
    grid->addWidget(Add(kIdPrismStartDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdPrismStartUnits, QString()), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Prism Depth"), box), row, 0);
    grid->addWidget(Add(kIdPrismDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdPrismDepthUnits, QString()), row++, 2);
    auto* fullDepth =
        Add(kIdPrismFullDepth, new QPushButton(QStringLiteral("Set Depth for Full Prism"), box));
    grid->addWidget(fullDepth, row++, 0, 1, 3);
    grid->addWidget(bold(kIdPrismToolLabel, QStringLiteral("Tool")), row, 0);
    grid->addWidget(label(kIdPrismToolName, QString()), row++, 1, 1, 2);
    auto* select = Add(kIdPrismSelectTool, new QPushButton(QStringLiteral("Select ..."), box));
    auto* edit = Add(kIdPrismEditTool, new QPushButton(QStringLiteral("Edit ..."), box));
    grid->addWidget(select, row, 0);
    grid->addWidget(edit, row++, 1);
    grid->addWidget(bold(kIdPrismDirectionLabel, QStringLiteral("Direction")), row++, 0, 1, 3);
    auto* direction = new QButtonGroup(this);
    auto* climb = Add(kIdPrismClimb, new QRadioButton(QStringLiteral("Climb"), box));
    auto* conventional = Add(kIdPrismConventional, new QRadioButton(QStringLiteral("Conventional"), box));
    direction->addButton(climb, CLIMB_DIRECTION);
    direction->addButton(conventional, CONVENTIONAL_DIRECTION);
    grid->addWidget(climb, row, 0);
    grid->addWidget(conventional, row++, 1);
    grid->addWidget(Add(kIdPrismSelectionOrder,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Vector Selection Order"), box)),
                    row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Safe Z"), box), row, 0);
    grid->addWidget(label(kIdPrismSafeZText, QString()), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Home"), box), row, 0);
    grid->addWidget(label(kIdPrismHomeText, QString()), row++, 1, 1, 2);
    grid->addWidget(Add(kIdPrismName, new QLineEdit(box)), row++, 0, 1, 3);
    upper->addLayout(grid);

    const std::vector<int> vbitOnly{VBIT};
    connect(select, &QPushButton::clicked, this, [this, vbitOnly] {
        ChooseTool(vbitOnly, false);
        UpdateControls();
    });
    connect(edit, &QPushButton::clicked, this, [this, vbitOnly] {
        ChooseTool(vbitOnly, true);
        UpdateControls();
    });
    connect(fullDepth, &QPushButton::clicked, this, [this] { SetFullPrismDepth(); });
}

void uiBevelCarveForm::LoadSettings() {
    const calcFormSettings s = PrismSettings(m_job);
    m_record.CutDepth = s.ReadLength(QStringLiteral("CutDepth"), kPrismDefaultDepth);
    m_record.CutDirection =
        s.ReadInt(QStringLiteral("CutDirection"), CLIMB_DIRECTION) == CONVENTIONAL_DIRECTION
            ? CONVENTIONAL_DIRECTION
            : CLIMB_DIRECTION;
    m_posData = GetDefaultToolpathPosData(m_job);
    m_posData.Validate(GetAppMaterialBlock());
    UseTool(LoadDefaultTool(kBevelCarveDefaultToolFile));
}

void uiBevelCarveForm::SaveSettings() {
    const calcFormSettings s = PrismSettings(m_job);
    s.WriteLength(QStringLiteral("CutDepth"), m_record.CutDepth);
    s.WriteInt(QStringLiteral("CutDirection"), m_record.CutDirection);
    SaveDefaultTool(kBevelCarveDefaultToolFile, CurrentTool());
}

bool uiBevelCarveForm::OnInitDialog() {
    if (utUuidIsNil(&m_record.ToolpathId))
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    UpdateData(false);
    ShowUnits({kIdPrismStartUnits, kIdPrismDepthUnits}, m_job.InMM());
    UpdateControls();
    return true;
}

void uiBevelCarveForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdPrismStartDepth), m_record.StartDepth, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdPrismDepth), m_record.CutDepth, inMM, -1);
        Item<QRadioButton>(kIdPrismClimb)->setChecked(m_record.CutDirection != CONVENTIONAL_DIRECTION);
        Item<QRadioButton>(kIdPrismConventional)->setChecked(m_record.CutDirection == CONVENTIONAL_DIRECTION);
        Item<QCheckBox>(kIdPrismSelectionOrder)->setChecked(m_record.UseSelectionOrder);
        Item<QLineEdit>(kIdPrismName)->setText(m_record.Name);
        ShowPositionTexts(kIdPrismSafeZText, kIdPrismHomeText, m_posData);
        return;
    }
    double startDepth = 0.0, depth = 0.0;
    if (!TakeNumber(kIdPrismStartDepth, startDepth) || !TakeNumber(kIdPrismDepth, depth))
        return;
    m_record.StartDepth = std::fabs(startDepth);
    m_record.CutDepth = std::fabs(depth);
    m_record.CutDirection =
        Item<QRadioButton>(kIdPrismConventional)->isChecked() ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
    m_record.UseSelectionOrder = Item<QCheckBox>(kIdPrismSelectionOrder)->isChecked();
    m_record.Name = Item<QLineEdit>(kIdPrismName)->text().trimmed();
    uiApplySelectionOrder(m_sequencing, m_record.UseSelectionOrder);
}

bool uiBevelCarveForm::UpdateControls() {
    uiMachiningTemplateDialog::UpdateControls();
    ShowToolControls();
    return CurrentTool() != nullptr;
}

void uiBevelCarveForm::SetFullPrismDepth() {
    if (!UpdateData(true) || !CheckCalculation())
        return;
    std::unique_ptr<zdContourGroup> contours = uiSelectedContours(GetAppCadDocument(), 0.001);
    if (!contours) {
        utMessageBox(uiToolpathText(kTextNoVectorsSelected), kPrismMessageStyle);
        return;
    }
    const std::optional<mcCutter> cutter = calcResolveCutter(CurrentTool(), m_job);
    if (!cutter)
        return;
    const calcFullPrismDepth full = CalculateFullPrismDepth(*contours, *cutter, m_job);
    if (full.depth <= 0.0)
        return;
    utSetEditDouble(Item<QLineEdit>(kIdPrismDepth), full.depth, m_job.InMM(), -1);
    if (full.LimitedByCone())
        utMessageBox(QString::fromUtf8(kCalcPrismConeLimitsFullDepthText)
                         .arg(QString::number(full.needed, 'f', 3), QString::number(full.depth, 'f', 3),
                              m_job.InMM() ? QStringLiteral("mm") : QStringLiteral("inches")),
                     MB_ICONEXCLAMATION);
}

mcTool* uiBevelCarveForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.CutDepth;
    return CurrentTool();
}

mcToolpath* uiBevelCarveForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    bool declined = false;
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = m_record.ToolpathId;
    options.userDeclined = &declined;
    gxCadDocument* document = GetAppCadDocument();
    mcToolpath* made = uiCreateToolpathFromSelection(
        document, GetAppToolpathManager(), options,
        [&](const zdContourGroup& contours, const zeEntityGroup&) {
            std::unique_ptr<zdContourGroup> numbered = contours.Clone();
            numbered->NumberContours();
            calcPrismRequest request;
            request.job = m_job;
            request.block = &GetAppMaterialBlock();
            request.diagnostics = &utDefaultDiagnosticSink();
            request.posData = m_posData;
            request.cutter = calcResolveCutter(CurrentTool(), request.job);
            request.record = &m_record;
            request.sequencing = &m_sequencing;
            request.interactive = interactive;
            std::vector<std::unique_ptr<mcToolpath>> toolpaths;
            calcPrismResult result = CalculateBevelCarveToolpath(*numbered, request);
            // A refused depth has said why; "no toolpath" would repeat it.
            declined = result.userCancelled || std::string_view(result.messageId) == kCalcPrismBeyondConeId;
            if (result.toolpath) {
                result.toolpath->SetName(m_record.Name);
                toolpaths.push_back(std::move(result.toolpath));
            }
            return toolpaths;
        });
    if (made && createPreview)
        uiShowToolpathPreview(document, *made, uiToolpathCutOutline(*made, GetAppMaterialBlock()), 0.0);
    return made;
}

bool uiBevelCarveForm::LoadFromToolpath(mcToolpath* toolpath) {
    return LoadRecordFromToolpath(toolpath, m_record, &m_sequencing);
}
