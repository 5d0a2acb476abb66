#include "forms/toolpath/uiGravixForm.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcFormSettings.h"
#include "calc/calcGravix.h"
#include "forms/toolpath/uiToolDatabaseChoice.h"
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

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr unsigned kGravixNameTemplateId = 122;
constexpr double kDefaultFlatDepth = 1.0; // job units, as the settings have it when missing
const char* const kFlatDepthZeroText = "Flat Depth must be greater than zero if creating flat bottom";
constexpr unsigned kGravixNoToolId = 258;
constexpr unsigned kGravixNotUsingFlatToolId = 257;
const char* const kGravixNoToolText = "No tool selected";
const char* const kGravixNotUsingFlatToolText = "Not using area clear tool";

QString GravixText(unsigned id, const char* fallback) {
    const QString text = uiToolpathText(id);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

QString GravixToolpathTypeOf(mcToolpath& toolpath) {
    return toolpath.GetString(QStringLiteral("ToolpathType"), QString(), false);
}

// The carving of a stored carving's group: the toolpath itself, or for its flat-area toolpath the
// member of its group that is the carving.
mcToolpath* GravixCarvingOfGroup(mcToolpath& toolpath, mcToolpathManager& toolpaths) {
    if (GravixToolpathTypeOf(toolpath) == QStringLiteral("GravixToolpath") || !toolpath.HasGroupId())
        return &toolpath;
    for (int i = 0; i < toolpaths.GetCount(); ++i) {
        mcToolpath* member = toolpaths.GetToolpath(i);
        if (member && member != &toolpath && member->HasGroupId() &&
            utUuidEqual(&member->GetGroupId(), &toolpath.GetGroupId()) &&
            GravixToolpathTypeOf(*member) == QStringLiteral("GravixToolpath"))
            return member;
    }
    return &toolpath;
}

// The flat-area toolpath of the carving's group; null when it has none.
mcToolpath* GravixFlatAreaOfGroup(const mcToolpath& carving, mcToolpathManager& toolpaths) {
    if (!carving.HasGroupId())
        return nullptr;
    for (int i = 0; i < toolpaths.GetCount(); ++i) {
        mcToolpath* member = toolpaths.GetToolpath(i);
        if (member && member != &carving && member->HasGroupId() &&
            utUuidEqual(&member->GetGroupId(), &carving.GetGroupId()) &&
            GravixToolpathTypeOf(*member) == QStringLiteral("AreaClearToolpath"))
            return member;
    }
    return nullptr;
}

calcFormSettings GravixSettings() {
    return calcFormSettings(QString::fromLatin1(kGravixFormSection), utJobContext::FromApp());
}
} // namespace

uiGravixForm::uiGravixForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiMachiningTemplateDialog(host, showGroupBoxes), m_job(utJobContext::FromApp()), m_record(m_job),
      m_flatArea(m_job) {
    m_sequencing.SetPreset(mcSequencingData::kPresetAll);
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    const QString nameTemplate = uiToolpathText(kGravixNameTemplateId);
    m_record.Name = NameCounter().MakeName(
        nameTemplate.isEmpty() ? QStringLiteral("Gravix %d") : nameTemplate, GetAppToolpathManager());
}

uiGravixForm::~uiGravixForm() = default;

uiToolpathNameCounter& uiGravixForm::NameCounter() {
    static uiToolpathNameCounter counter;
    return counter;
}

void uiGravixForm::UseCarveTool(std::unique_ptr<mcTool> tool) {
    m_carveTool = std::move(tool);
}

void uiGravixForm::SetSelectorTool(std::unique_ptr<mcTool> tool) {
    UseCarveTool(std::move(tool));
}

void uiGravixForm::UseFlatTool(std::unique_ptr<mcTool> tool) {
    m_flatTool = std::move(tool);
}

std::vector<int> uiGravixForm::CarveToolTypes() {
    return {VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING};
}

std::vector<int> uiGravixForm::FlatToolTypes() {
    return {END_MILL, ENGRAVING};
}

bool uiGravixForm::UsesFlatTool() const {
    return Item<QCheckBox>(kIdGravixFlatBottom)->isChecked() &&
           Item<QCheckBox>(kIdGravixUseFlatTool)->isChecked();
}

bool uiGravixForm::ChooseFlatTool(bool edit) {
    if (edit && !m_flatTool)
        return false;
    std::unique_ptr<mcTool> chosen = uiChooseToolFromDatabase(FlatToolTypes(), m_flatTool.get(), this);
    if (!chosen)
        return false;
    m_flatTool = std::move(chosen);
    UpdateControls();
    return true;
}

void uiGravixForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Start Depth (D)"), box), row, 0);
    grid->addWidget(Add(kIdGravixStartDepth, new CCalcEdit(box)), row++, 1);
    grid->addWidget(Add(kIdGravixFlatBottom, new QCheckBox(QStringLiteral(" Flat Depth (F)"), box)), row, 0);
    grid->addWidget(Add(kIdGravixFlatDepth, new CCalcEdit(box)), row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("V Tool"), box), row, 0);
    grid->addWidget(Add(kIdGravixCarveToolName, new QLabel(box)), row++, 1);
    grid->addWidget(Add(kIdGravixSelectCarveTool, new QPushButton(QStringLiteral("Select ..."), box)), row,
                    0);
    grid->addWidget(Add(kIdGravixEditCarveTool, new QPushButton(QStringLiteral("Edit ..."), box)), row++, 1);
    grid->addWidget(
        Add(kIdGravixUseFlatTool, new QCheckBox(QStringLiteral("Use Flat Area Clearance Tool"), box)), row++,
        0, 1, 2);
    grid->addWidget(Add(kIdGravixFlatToolName, new QLabel(box)), row++, 0, 1, 2);
    grid->addWidget(Add(kIdGravixSelectFlatTool, new QPushButton(QStringLiteral("Select ..."), box)), row, 0);
    grid->addWidget(Add(kIdGravixEditFlatTool, new QPushButton(QStringLiteral("Edit ..."), box)), row++, 1);
    grid->addWidget(Add(kIdGravixOffset, new QRadioButton(QStringLiteral("Offset"), box)), row, 0);
    grid->addWidget(Add(kIdGravixRaster, new QRadioButton(QStringLiteral("Raster"), box)), row++, 1);
    grid->addWidget(Add(kIdGravixSelectionOrder,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Vector Selection Order"), box)),
                    row++, 0, 1, 2);
    grid->addWidget(Add(kIdGravixName, new QLineEdit(box)), row++, 0, 1, 2);
    upper->addLayout(grid);
    connect(Item<QCheckBox>(kIdGravixFlatBottom), &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(Item<QCheckBox>(kIdGravixUseFlatTool), &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(Item<QPushButton>(kIdGravixSelectCarveTool), &QPushButton::clicked, this,
            [this] { ChooseTool(CarveToolTypes(), false); });
    connect(Item<QPushButton>(kIdGravixEditCarveTool), &QPushButton::clicked, this,
            [this] { ChooseTool(CarveToolTypes(), true); });
    connect(Item<QPushButton>(kIdGravixSelectFlatTool), &QPushButton::clicked, this,
            [this] { ChooseFlatTool(false); });
    connect(Item<QPushButton>(kIdGravixEditFlatTool), &QPushButton::clicked, this,
            [this] { ChooseFlatTool(true); });
}

void uiGravixForm::LoadSettings() {
    const calcFormSettings s = GravixSettings();
    // Stored with its units: a depth saved in another unit system is converted.
    m_record.FlatDepth = s.ReadLength(QStringLiteral("FlatDepth"), kDefaultFlatDepth);
    m_record.DoFlatBottom = s.ReadBool(QStringLiteral("DoFlatBottom"), false);
    m_record.UseAreaClearTool = s.ReadBool(QStringLiteral("UseAreaClearTool"), false);
    m_flatArea.DoRasterClearance = s.ReadBool(QStringLiteral("DoRaster"), m_flatArea.DoRasterClearance);
}

void uiGravixForm::SaveSettings() {
    const calcFormSettings s = GravixSettings();
    s.WriteLength(QStringLiteral("FlatDepth"), m_record.FlatDepth);
    s.WriteBool(QStringLiteral("DoFlatBottom"), m_record.DoFlatBottom);
    s.WriteBool(QStringLiteral("UseAreaClearTool"), m_record.UseAreaClearTool);
    s.WriteBool(QStringLiteral("DoRaster"), m_flatArea.DoRasterClearance);
}

bool uiGravixForm::OnInitDialog() {
    if (utUuidIsNil(&m_record.ToolpathId))
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiGravixForm::DoDataExchange(bool save) {
    auto* start = Item<QLineEdit>(kIdGravixStartDepth);
    auto* flat = Item<QLineEdit>(kIdGravixFlatDepth);
    if (!save) {
        utSetEditDouble(start, m_record.StartDepth, m_job.InMM(), -1);
        Item<QCheckBox>(kIdGravixFlatBottom)->setChecked(m_record.DoFlatBottom);
        utSetEditDouble(flat, m_record.FlatDepth, m_job.InMM(), -1);
        Item<QCheckBox>(kIdGravixUseFlatTool)->setChecked(m_record.UseAreaClearTool);
        Item<QRadioButton>(kIdGravixRaster)->setChecked(m_flatArea.DoRasterClearance);
        Item<QRadioButton>(kIdGravixOffset)->setChecked(!m_flatArea.DoRasterClearance);
        Item<QCheckBox>(kIdGravixSelectionOrder)->setChecked(m_record.UseSelectionOrder);
        Item<QLineEdit>(kIdGravixName)->setText(m_record.Name);
        return;
    }
    bool ok = false;
    const double startDepth = start->text().trimmed().toDouble(&ok);
    if (!ok) {
        FailDataExchange(kIdGravixStartDepth, uiToolpathText(kTextEnterANumber));
        return;
    }
    const bool flatBottom = Item<QCheckBox>(kIdGravixFlatBottom)->isChecked();
    double flatDepth = m_record.FlatDepth;
    if (flatBottom) {
        flatDepth = flat->text().trimmed().toDouble(&ok);
        if (!ok) {
            FailDataExchange(kIdGravixFlatDepth, uiToolpathText(kTextEnterANumber));
            return;
        }
    }
    m_record.StartDepth = std::fabs(startDepth);
    m_record.DoFlatBottom = flatBottom;
    m_record.FlatDepth = flatDepth;
    m_record.UseAreaClearTool = Item<QCheckBox>(kIdGravixUseFlatTool)->isChecked();
    m_flatArea.DoRasterClearance = Item<QRadioButton>(kIdGravixRaster)->isChecked();
    m_flatArea.CutDepth = flatBottom ? flatDepth : 0.0;
    m_flatArea.StartDepth = m_record.StartDepth;
    m_record.Name = Item<QLineEdit>(kIdGravixName)->text().trimmed();
    m_record.UseSelectionOrder = Item<QCheckBox>(kIdGravixSelectionOrder)->isChecked();
    // The selection order is always a candidate; the geometric orders only when it is not forced.
    m_sequencing.ClearSequenceTypes();
    m_sequencing.SetSequenceType(kSequenceSelectionOrder, true);
    for (int type : {kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid})
        m_sequencing.SetSequenceType(type, !m_record.UseSelectionOrder);
}

bool uiGravixForm::UpdateControls() {
    uiMachiningTemplateDialog::UpdateControls();
    const bool flatBottom = Item<QCheckBox>(kIdGravixFlatBottom)->isChecked();
    const bool usesFlatTool = UsesFlatTool();
    Item<QLineEdit>(kIdGravixFlatDepth)->setEnabled(flatBottom);
    Item<QCheckBox>(kIdGravixUseFlatTool)->setEnabled(flatBottom);
    const QString noTool = GravixText(kGravixNoToolId, kGravixNoToolText);
    Item<QLabel>(kIdGravixCarveToolName)->setText(m_carveTool ? m_carveTool->GetName() : noTool);
    Item<QLabel>(kIdGravixCarveToolName)->setEnabled(m_carveTool != nullptr);
    Item<QPushButton>(kIdGravixEditCarveTool)->setEnabled(m_carveTool != nullptr);
    auto* flatName = Item<QLabel>(kIdGravixFlatToolName);
    if (!usesFlatTool) {
        flatName->setText(GravixText(kGravixNotUsingFlatToolId, kGravixNotUsingFlatToolText));
        flatName->setEnabled(false);
    } else {
        flatName->setText(m_flatTool ? m_flatTool->GetName() : noTool);
        flatName->setEnabled(m_flatTool != nullptr);
    }
    Item<QPushButton>(kIdGravixSelectFlatTool)->setEnabled(usesFlatTool);
    Item<QPushButton>(kIdGravixEditFlatTool)->setEnabled(usesFlatTool && m_flatTool);
    for (int id : {kIdGravixOffset, kIdGravixRaster})
        Item<QRadioButton>(id)->setEnabled(usesFlatTool && m_flatTool);
    const bool ready = m_carveTool && (!usesFlatTool || m_flatTool);
    if (auto* calculate = Item<QPushButton>(kIdCalculate))
        calculate->setEnabled(ready);
    return ready;
}

mcTool* uiGravixForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.DoFlatBottom ? m_record.FlatDepth : 0.0;
    return m_carveTool.get();
}

bool uiGravixForm::CheckCalculation() {
    if (!uiMachiningTemplateDialog::CheckCalculation())
        return false;
    if (m_record.DoFlatBottom && !(m_record.FlatDepth > 0.0)) {
        utMessageBox(QString::fromLatin1(kFlatDepthZeroText), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (m_record.DoFlatBottom && m_record.UseAreaClearTool &&
        (!m_flatTool || !m_flatTool->GetData().Validate(&utDefaultDiagnosticSink(), true, false)))
        return false;
    return true;
}

mcToolpath* uiGravixForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = m_record.ToolpathId;
    std::unique_ptr<zdContourGroup> preview;
    gxCadDocument* document = GetAppCadDocument();
    mcToolpath* carving = uiCreateToolpathFromSelection(
        document, GetAppToolpathManager(), options,
        [&](const zdContourGroup& contours, const zeEntityGroup&) {
            std::vector<std::unique_ptr<mcToolpath>> made;
            std::unique_ptr<zdContourGroup> shape = contours.Clone();
            shape->NumberContours();
            std::vector<std::unique_ptr<zdContourGroup>> regions = calcRegionsOfShape(
                *shape, m_job.ByUnits(kCalcRegionTreeToleranceMM, kCalcRegionTreeToleranceInch));
            if (regions.empty())
                return made;
            calcGravixRequest request;
            request.job = m_job;
            request.block = &GetAppMaterialBlock();
            request.model = TolvaneProjectionModel(document);
            request.diagnostics = &utDefaultDiagnosticSink();
            request.posData = m_posData;
            request.carveCutter = calcResolveCutter(m_carveTool.get(), request.job);
            request.flatCutter = calcResolveCutter(
                m_record.DoFlatBottom && m_record.UseAreaClearTool ? m_flatTool.get() : nullptr, request.job);
            request.record = &m_record;
            request.flatArea = &m_flatArea;
            request.sequencing = &m_sequencing;
            request.interactive = interactive;
            request.makePreview = createPreview;
            calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
            if (!result.carving)
                return made;
            result.carving->SetName(m_record.Name);
            // The carving first: it is the toolpath the form goes on editing.
            made.push_back(std::move(result.carving));
            if (result.flatArea)
                made.push_back(std::move(result.flatArea));
            preview = std::move(result.outline);
            return made;
        });
    if (carving && preview)
        uiShowToolpathPreview(document, *carving, std::move(preview), 0.0);
    return carving;
}

bool uiGravixForm::LoadFromToolpath(mcToolpath* toolpath) {
    if (!toolpath)
        return false;
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    mcToolpath* carving = GravixCarvingOfGroup(*toolpath, toolpaths);
    if (!carving->GetTool() || !mcGravixParameterData::HasParameters(carving))
        return false;
    mcGravixParameterData record(m_job);
    if (!record.ReadParameters(carving))
        return false;
    mcPocketParameterData flatArea(m_job);
    if (mcPocketParameterData::HasParameters(carving))
        flatArea.ReadParameters(carving);
    record.Name = carving->GetName().trimmed();
    record.ToolpathId = carving->GetId();
    record.GroupId = carving->GetGroupId();
    m_record = record;
    m_flatArea = flatArea;
    m_posData = carving->GetPosData();
    m_carveTool = carving->GetTool()->Clone(carving->GetTool()->InMM());
    const mcToolpath* flat = GravixFlatAreaOfGroup(*carving, toolpaths);
    m_flatTool = flat && flat->GetTool() ? flat->GetTool()->Clone(flat->GetTool()->InMM()) : nullptr;
    GetFilter().ReadParameters(carving);
    return SelectToolpathVectors(&GetFilter(), carving);
}
