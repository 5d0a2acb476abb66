/*
 * Lets the user set up a carving with a V tool, optionally with a flat bottom that a second tool
 * clears. Two records are kept in step: m_record describes the carving and m_flatArea the
 * clearance, and a saving exchange copies the start and flat depths into the second.
 * CreateToolpathFromSelection can return a carving and a clearance toolpath from one calculation.
 * LoadFromToolpath goes the other way, starting from either toolpath of a group and restoring both
 * records and both tools.
 */
#include "forms/toolpath/uiGravixForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcFormSettings.h"
#include "calc/calcGravix.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr double kDefaultFlatDepth = 1.0; // job units, as the settings have it when missing
const char* const kFlatDepthZeroText = "Flat Depth must be greater than zero if creating flat bottom";

bool IsCarving(mcToolpath& toolpath) {
    return uiToolpathType(toolpath) == QStringLiteral("GravixToolpath");
}
} // namespace

uiGravixForm::uiGravixForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kGravixFormTraits, {}) {}

// Reads the boxes and not the record, so the answer is right straight after a click. Both are
// needed because the tool box can stay ticked while it is disabled.
bool uiGravixForm::SecondToolWanted() const {
    return IsChecked(kIdGravixFlatBottom) && IsChecked(kIdGravixUseFlatTool);
}

void uiGravixForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Start Depth (D)"), box), row, 0);
    grid->addWidget(Add(kIdStrategyStartDepth, new CCalcEdit(box)), row++, 1);
    grid->addWidget(Add(kIdGravixFlatBottom, new QCheckBox(QStringLiteral(" Flat Depth (F)"), box)), row, 0);
    grid->addWidget(Add(kIdGravixFlatDepth, new CCalcEdit(box)), row++, 1);
    AddToolChoice(*grid, row, QStringLiteral("V Tool"), true);
    AddSecondToolChoice(*grid, row, new QCheckBox(QStringLiteral("Use Flat Area Clearance Tool"), box));
    // These two radios have no QButtonGroup and exclude each other only through their shared
    // parent, so a further ungrouped radio in this box would join the same set.
    grid->addWidget(Add(kIdGravixOffset, new QRadioButton(QStringLiteral("Offset"), box)), row, 0);
    grid->addWidget(Add(kIdGravixRaster, new QRadioButton(QStringLiteral("Raster"), box)), row++, 1);
    AddSelectionOrder(*grid, row);
    AddName(*grid, row);
    upper->addLayout(grid);
    // No exchange is needed before the refresh here, because UpdateOwnControls reads the check
    // boxes themselves.
    connect(Item<QCheckBox>(kIdGravixFlatBottom), &QCheckBox::clicked, this, [this] { UpdateControls(); });
}

void uiGravixForm::LoadOwnSettings(const calcFormSettings& s) {
    // Stored with its units: a depth saved in another unit system is converted.
    m_record.FlatDepth = s.ReadLength(QStringLiteral("FlatDepth"), kDefaultFlatDepth);
    m_record.DoFlatBottom = s.ReadBool(QStringLiteral("DoFlatBottom"), false);
    m_record.UseAreaClearTool = s.ReadBool(QStringLiteral("UseAreaClearTool"), false);
    // The raster choice belongs to the clearance, so it lives in m_flatArea; a missing key leaves
    // it unchanged.
    m_flatArea.DoRasterClearance = s.ReadBool(QStringLiteral("DoRaster"), m_flatArea.DoRasterClearance);
}

void uiGravixForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteLength(QStringLiteral("FlatDepth"), m_record.FlatDepth);
    s.WriteBool(QStringLiteral("DoFlatBottom"), m_record.DoFlatBottom);
    s.WriteBool(QStringLiteral("UseAreaClearTool"), m_record.UseAreaClearTool);
    s.WriteBool(QStringLiteral("DoRaster"), m_flatArea.DoRasterClearance);
}

void uiGravixForm::DoDataExchange(bool save) {
    if (!save) {
        ShowSharedFields(0);
        SetChecked(kIdGravixFlatBottom, m_record.DoFlatBottom);
        SetLength(kIdGravixFlatDepth, m_record.FlatDepth, m_job.InMM());
        SetChecked(kIdGravixUseFlatTool, m_record.UseAreaClearTool);
        SetChecked(kIdGravixRaster, m_flatArea.DoRasterClearance);
        SetChecked(kIdGravixOffset, !m_flatArea.DoRasterClearance);
        return;
    }
    uiStrategyDepths depths;
    const bool flatBottom = IsChecked(kIdGravixFlatBottom);
    double flatDepth = m_record.FlatDepth; // kept while there is no flat bottom
    // The flat depth is read only when its box is ticked, so text left in the disabled edit cannot
    // stop the exchange. All reads come before the first write, so a failed one leaves both
    // records alone.
    if (!TakeDepths(depths, false) || (flatBottom && !TakeNumber(kIdGravixFlatDepth, flatDepth)))
        return;
    StoreSharedFields(depths, 0);
    m_record.DoFlatBottom = flatBottom;
    m_record.FlatDepth = flatDepth;
    m_record.UseAreaClearTool = IsChecked(kIdGravixUseFlatTool);
    m_flatArea.DoRasterClearance = IsChecked(kIdGravixRaster);
    // With a flat depth of 3, the clearance gets 3 while the box is ticked and 0 when it is not;
    // m_record.FlatDepth keeps the 3 for the next time.
    m_flatArea.CutDepth = flatBottom ? flatDepth : 0.0;
    // Must follow StoreSharedFields, which puts the new start depth into m_record; before it, the
    // clearance would take the old one.
    m_flatArea.StartDepth = m_record.StartDepth;
}

bool uiGravixForm::UpdateOwnControls() {
    const bool flatBottom = IsChecked(kIdGravixFlatBottom);
    Item<QLineEdit>(kIdGravixFlatDepth)->setEnabled(flatBottom);
    Item<QCheckBox>(kIdGravixUseFlatTool)->setEnabled(flatBottom);
    // Offset or raster matters only to the clearance, so the choice needs both boxes ticked and a
    // second tool actually chosen.
    for (int id : {kIdGravixOffset, kIdGravixRaster})
        Item<QRadioButton>(id)->setEnabled(SecondToolWanted() && SecondTool());
    return true;
}

// The depth comes from the record, so it is the one last stored. It is 0 without a flat bottom,
// and cutDepth may be null.
mcTool* uiGravixForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.DoFlatBottom ? m_record.FlatDepth : 0.0;
    return CurrentTool();
}

bool uiGravixForm::CheckCalculation() {
    if (!uiStrategyForm::CheckCalculation())
        return false;
    if (m_record.DoFlatBottom && !(m_record.FlatDepth > 0.0)) {
        utMessageBox(QString::fromLatin1(kFlatDepthZeroText), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The second tool is checked only when both switches are on, so a missing clearance tool does
    // not block a plain carving.
    return !(m_record.DoFlatBottom && m_record.UseAreaClearTool) || CheckSecondTool();
}

mcToolpath* uiGravixForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    std::unique_ptr<zdContourGroup> preview;
    // Null unless both switches are on, so a second tool that is chosen but switched off plays no
    // part.
    const mcTool* flat = m_record.DoFlatBottom && m_record.UseAreaClearTool ? SecondTool() : nullptr;
    mcToolpath* carving = CalculateFromSelection(
        SelectionOptions(interactive), [&](const zdContourGroup& contours, const zeEntityGroup&) {
            std::vector<std::unique_ptr<mcToolpath>> made;
            // The contours arrive const, so the numbering is done on a clone.
            std::unique_ptr<zdContourGroup> shape = contours.Clone();
            shape->NumberContours();
            std::vector<std::unique_ptr<zdContourGroup>> regions = calcRegionsOfShape(
                *shape, m_job.ByUnits(kCalcRegionTreeToleranceMM, kCalcRegionTreeToleranceInch));
            if (regions.empty())
                return made;
            calcGravixRequest request;
            FillRequest(request);
            request.model = TolvaneProjectionModel(GetAppCadDocument());
            request.carveCutter = ResolveCutter();
            request.flatCutter = calcResolveCutter(flat, request.job);
            request.flatArea = &m_flatArea;
            request.interactive = interactive;
            request.makePreview = createPreview;
            calcGravixResult result = CalculateGravixToolpath(std::move(regions), request);
            // Without a carving nothing is returned, not even a clearance that was calculated.
            if (!result.carving)
                return made;
            result.carving->SetName(m_record.Name);
            // The carving first: it is the toolpath the form goes on editing.
            made.push_back(std::move(result.carving));
            if (result.flatArea)
                made.push_back(std::move(result.flatArea));
            // Moved out of the callback because the preview is shown with the toolpath that
            // CalculateFromSelection returns.
            preview = std::move(result.outline);
            return made;
        });
    if (carving && preview)
        uiShowToolpathPreview(GetAppCadDocument(), *carving, std::move(preview), 0.0);
    return carving;
}

bool uiGravixForm::LoadFromToolpath(mcToolpath* toolpath) {
    if (!toolpath)
        return false;
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    mcToolpath* carving = toolpath;
    // A clearance toolpath leads to the carving of its group. If there is none, the toolpath
    // itself goes on to the tests below.
    if (!IsCarving(*toolpath))
        if (mcToolpath* member = uiToolpathGroupMember(*toolpath, toolpaths, IsCarving))
            carving = member;
    // The parameters are first read into a temporary record, so an unreadable toolpath is turned
    // down before the form changes.
    if (!carving->GetTool() || !mcGravixParameterData::HasParameters(carving) ||
        !mcGravixParameterData(m_job).ReadParameters(carving))
        return false;
    mcPocketParameterData flatArea(m_job);
    if (mcPocketParameterData::HasParameters(carving))
        flatArea.ReadParameters(carving);
    // Taken before the base load and put into m_record after it, so the record ends with the
    // carving's group whatever that load stores.
    const GUID groupId = carving->GetGroupId();
    if (!uiStrategyForm::LoadFromToolpath(carving))
        return false;
    m_record.GroupId = groupId;
    m_flatArea = flatArea;
    m_posData = carving->GetPosData();
    mcToolpath* flatMember = uiToolpathGroupMember(*carving, toolpaths, [](mcToolpath& member) {
        return uiToolpathType(member) == QStringLiteral("AreaClearToolpath");
    });
    // Passing null when the group has no clearance toolpath keeps a second tool from an earlier
    // edit from being carried over.
    UseSecondTool(flatMember ? uiCloneToolpathTool(*flatMember) : nullptr);
    return true;
}
