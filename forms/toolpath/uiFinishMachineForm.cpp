/*
 * Lays out the 3D finishing page, keeps its record in step with the controls, and calculates a
 * finishing toolpath inside the selected boundary or over the material when nothing is selected.
 * UpdateOwnControls decides from m_record, not from the widgets, what is enabled and which picture
 * is shown, so the click handlers bring the record up to date before they call UpdateControls.
 * CreateFinishToolpathFromSelection takes record, position and tool as arguments, so it works
 * without the form; the form's own calculation just passes its members to it.
 */
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/document/job/AppJob.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDefaultToolFile.h"
#include "calc/calcFormSettings.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiStrategyPictures.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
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
#include "util/utUuid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// {raster, profile, climb, leave allowance} of each picture.
const std::pair<int, uiFinishingStyle> kFinishPictures[] = {
    {kIdFinishOffsetConventionalPicture, {false, true, false, false}},
    {kIdFinishOffsetClimbPicture, {false, true, true, false}},
    {kIdFinishRasterPicture, {true, false, true, false}},
    {kIdFinishProfileConventionalPicture, {true, true, false, false}},
    {kIdFinishProfileClimbPicture, {true, true, true, false}},
    {kIdFinishProfileAllowanceConventionalPicture, {true, true, false, true}},
    {kIdFinishProfileAllowanceClimbPicture, {true, true, true, true}},
};

} // namespace

uiFinishMachineForm::uiFinishMachineForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kFinishMachineFormTraits,
                     {kIdFinishRampUnits, kIdFinishBoundaryUnits}) {
    // No control on this page changes ProfilePassType. Unless a loaded record brings another
    // value, a raster cut therefore runs without a profile pass, which is also what greys the cut
    // direction in UpdateOwnControls.
    m_record.PreserveArcs = false;
    m_record.ProfilePassType = mcPocketParameterData::PROFILE_NONE;
}

void uiFinishMachineForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto bold = [&](int id, const QString& text) { return Add(id, new CBoldCtrl<QLabel>(text, box)); };
    // Files a button under its form id and gives it an index in its group. The two numbers are
    // separate: Item looks up the id, while idClicked reports the index.
    const auto radio = [&](int id, QAbstractButton* button, QButtonGroup* group, int index) {
        Add(id, button);
        group->addButton(button, index);
        return button;
    };
    AddToolChoice(*grid, row, QStringLiteral("Tool"));

    grid->addWidget(bold(kIdFinishStrategyLabel, QStringLiteral("Area Machine Strategy ...")), row++, 0, 1,
                    3);
    // Strategy and direction need a group each. Radio buttons of one parent otherwise exclude one
    // another, and choosing Raster would clear Climb.
    auto* strategy = new QButtonGroup(this);
    grid->addWidget(
        radio(kIdFinishOffset, new CBoldCtrl<QRadioButton>(QStringLiteral("Offset"), box), strategy, 0), row,
        0);
    grid->addWidget(
        radio(kIdFinishRaster, new CBoldCtrl<QRadioButton>(QStringLiteral("Raster"), box), strategy, 1),
        row++, 1);
    grid->addWidget(label(kIdFinishDirectionLabel, QStringLiteral("Cut Direction")), row++, 0, 1, 3);
    auto* direction = new QButtonGroup(this);
    grid->addWidget(radio(kIdFinishClimb, new QRadioButton(QStringLiteral("Climb"), box), direction, 0), row,
                    0);
    grid->addWidget(
        radio(kIdFinishConventional, new QRadioButton(QStringLiteral("Conventional"), box), direction, 1),
        row++, 1);
    grid->addWidget(label(kIdFinishRasterAngleLabel, QStringLiteral("Raster Angle")), row, 0);
    grid->addWidget(Add(kIdFinishRasterAngle, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdFinishDegrees, QStringLiteral("degrees")), row++, 2);
    // The pictures are put in the same grid cells, and UpdateOwnControls shows the one that fits.
    // `row` moves on once, after the loop, so that the stack takes up a single row.
    for (const auto& [id, style] : kFinishPictures) {
        QLabel* picture = label(id, QString());
        picture->setPixmap(uiFinishingStylePicture(style));
        grid->addWidget(picture, row, 0, 1, 3);
    }
    ++row;

    grid->addWidget(bold(kIdFinishBoundaryLabel, QStringLiteral("Boundary Vector Offset  ")), row++, 0, 1, 3);
    grid->addWidget(Add(kIdFinishBoundaryOffset, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdFinishBoundaryUnits, QString()), row++, 2);
    // Ramping is kept in the record but not offered.
    grid->addWidget(Add(kIdFinishRamp, new QCheckBox(QStringLiteral("Ramp Plunge Moves"), box)), row++, 0, 1,
                    3);
    // The hidden ramp controls still have to exist, because the exchange fills them from the
    // record and reads them back. That round trip is what preserves the record's ramp values.
    grid->addWidget(label(kIdFinishRampLabel, QStringLiteral("Distance")), row, 0);
    grid->addWidget(Add(kIdFinishRampDistance, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdFinishRampUnits, QString()), row++, 2);
    for (int id : {kIdFinishRamp, kIdFinishRampLabel, kIdFinishRampDistance, kIdFinishRampUnits})
        Item<QWidget>(id)->setVisible(false);

    AddPositionTexts(*grid, row);
    AddName(*grid, row);
    upper->addLayout(grid);

    // Index 1 is Conventional, as added above. This handler sets its one field directly and reads
    // no number, so a half-typed angle or offset does not get in the way of a change of direction.
    connect(direction, &QButtonGroup::idClicked, this, [this](int id) {
        m_record.CutDirection = id == 1 ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
        UpdateControls();
    });
    // The saving exchange must come before UpdateControls: the enabling and the picture follow
    // m_record.DoRasterClearance and DoRamping, which still hold the old choice until the exchange
    // has run.
    for (QAbstractButton* button :
         {Item<QAbstractButton>(kIdFinishOffset), Item<QAbstractButton>(kIdFinishRaster),
          Item<QAbstractButton>(kIdFinishRamp)})
        connect(button, &QAbstractButton::clicked, this, [this] {
            UpdateData(true);
            UpdateControls();
        });
}

void uiFinishMachineForm::LoadOwnSettings(const calcFormSettings& s) {
    // The offset falls back to 0 when the key is missing, whereas the raster choice and ramp
    // distance below fall back to what the record holds.
    m_record.Allowance = s.ReadLength(QStringLiteral("Allowance"), 0.0);
    // A stored 1 is read as conventional and another number as climb, so the record ends up with
    // one of the two constants.
    m_record.CutDirection = s.ReadInt(QStringLiteral("CutDirection"), m_record.CutDirection) == 1
                                ? CONVENTIONAL_DIRECTION
                                : CLIMB_DIRECTION;
    m_record.DoRasterClearance = s.ReadBool(QStringLiteral("DoRaster"), m_record.DoRasterClearance);
    m_record.RampDistance = s.ReadLength(QStringLiteral("RampDistance"), m_record.RampDistance);
    // Set again here and in LoadFromToolpath, since both refill the record and could bring back a
    // value the constructor had cleared.
    m_record.PreserveArcs = false;
}

void uiFinishMachineForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteLength(QStringLiteral("Allowance"), m_record.Allowance);
    s.WriteInt(QStringLiteral("CutDirection"), m_record.CutDirection);
    s.WriteBool(QStringLiteral("DoRaster"), m_record.DoRasterClearance);
    s.WriteLength(QStringLiteral("RampDistance"), m_record.RampDistance);
}

// Does the whole exchange itself instead of calling the shared-field helpers that the drilling and
// prism forms use, because this page has no start or cut depth to take.
void uiFinishMachineForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    // QAbstractButton is the common base of the radio buttons and the check box, so one pair of
    // helpers serves both.
    const auto check = [&](int id, bool on) { Item<QAbstractButton>(id)->setChecked(on); };
    const auto checked = [&](int id) { return Item<QAbstractButton>(id)->isChecked(); };
    if (!save) {
        const bool conventional = m_record.CutDirection == CONVENTIONAL_DIRECTION;
        check(kIdFinishClimb, !conventional);
        check(kIdFinishConventional, conventional);
        check(kIdFinishOffset, !m_record.DoRasterClearance);
        check(kIdFinishRaster, m_record.DoRasterClearance);
        // An angle has no length unit, so a fixed `true` goes where the lengths below pass the
        // job's units.
        utSetEditDouble(Item<QLineEdit>(kIdFinishRasterAngle), m_record.RasterAngle, true, -1);
        check(kIdFinishRamp, m_record.DoRamping);
        utSetEditDouble(Item<QLineEdit>(kIdFinishRampDistance), m_record.RampDistance, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdFinishBoundaryOffset), m_record.Allowance, inMM, -1);
        SetText(kIdStrategyName, m_record.Name);
        ShowPositionTexts(kIdStrategySafeZText, kIdStrategyHomeText, m_posData);
        return;
    }
    // The three numbers are taken into locals and stored after the last one is accepted. An angle
    // of 45 with a refused boundary offset leaves the record's old angle in place.
    double angle = 0.0, ramp = 0.0, offset = 0.0;
    if (!TakeNumber(kIdFinishRasterAngle, angle) || !TakeNumber(kIdFinishRampDistance, ramp) ||
        !TakeNumber(kIdFinishBoundaryOffset, offset))
        return;
    // The name as typed: the proposed "3D Finish 1 " keeps its blank.
    m_record.Name = Item<QLineEdit>(kIdStrategyName)->text();
    m_record.CutDirection = checked(kIdFinishConventional) ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
    m_record.DoRasterClearance = checked(kIdFinishRaster);
    m_record.RasterAngle = angle;
    m_record.DoRamping = checked(kIdFinishRamp);
    m_record.RampDistance = ramp;
    m_record.Allowance = offset;
}

bool uiFinishMachineForm::UpdateOwnControls() {
    const bool raster = m_record.DoRasterClearance;
    // The direction matters unless the cut is a raster without a profile pass. Offset gives true,
    // raster with PROFILE_NONE false, and raster with a profile pass true again.
    const bool directed = !(raster && m_record.ProfilePassType == mcPocketParameterData::PROFILE_NONE);
    for (int id : {kIdFinishDirectionLabel, kIdFinishClimb, kIdFinishConventional})
        Item<QWidget>(id)->setEnabled(directed);
    for (int id : {kIdFinishRasterAngleLabel, kIdFinishRasterAngle, kIdFinishDegrees})
        Item<QWidget>(id)->setEnabled(raster);
    for (int id : {kIdFinishRampLabel, kIdFinishRampDistance, kIdFinishRampUnits})
        Item<QWidget>(id)->setEnabled(m_record.DoRamping);
    // `directed` doubles as the profile flag. For a raster the two mean the same, and for offset
    // it is true, as in the offset rows of the picture table.
    const uiFinishingStyle now{raster, directed, m_record.CutDirection != CONVENTIONAL_DIRECTION,
                               m_record.RasterAllowance != 0.0};
    for (const auto& [id, style] : kFinishPictures) {
        // Exactly one picture passes. Offset with climb leaves the offset climb picture, since
        // allowance counts for a raster with a profile pass and is otherwise taken as false. A
        // raster without a profile pass ignores climb, so its one picture serves both directions.
        // A new table row must keep the combinations distinct, or two pictures would overlap in
        // the same cells.
        const bool shown = style.raster == now.raster && (!now.raster || style.profile == now.profile) &&
                           (!style.profile || style.climb == now.climb) &&
                           style.leaveAllowance == (now.raster && now.profile && now.leaveAllowance);
        // The form draws the pictures once it has started; before, their labels stand for them.
        if (FindImage(id))
            SetImageVisible(id, shown, true);
        else
            Item<QWidget>(id)->setVisible(shown);
    }
    return true;
}

// This page has no cut depth, so a caller that asks for one gets 0; the pointer may be null.
mcTool* uiFinishMachineForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = 0.0;
    return CurrentTool();
}

mcToolpath* CreateFinishToolpathFromSelection(gxCadDocument* document, mcToolpathManager& toolpaths,
                                              bool interactive, const mcPocketParameterData& record,
                                              const mcToolpathPosData& position, const mcTool* tool) {
    // Shared by address with the options and passed on to uiTake3dToolpath, much as the prism form
    // uses `declined`. It must stay alive until uiCreateToolpathFromSelection returns.
    bool told = false;
    uiSelectionCalculationOptions options;
    options.interactive = interactive;
    options.toolpathId = record.ToolpathId;
    options.selectionOptional = true; // nothing selected: the material rectangle
    options.userDeclined = &told;
    // Made once outside the callback, which then works on its own copy and leaves this one without
    // a boundary.
    const calc3dRequest request = uiMake3dRequest(position, tool, interactive);
    return uiCreateToolpathFromSelection(
        document, toolpaths, options, [&](const zdContourGroup& contours, const zeEntityGroup&) {
            calc3dRequest selected = request;
            // Set before calc3dBoundary, which takes the selected contours from the request. The
            // pointer refers to the callback's argument, so this copy must not be kept after the
            // callback ends.
            selected.boundary = &contours;
            // May come back null; the empty group below then stands in, because the calculation
            // takes a reference. Both are named locals so that they last through the call.
            const std::unique_ptr<zdContourGroup> boundary = calc3dBoundary(selected);
            const zdContourGroup none(true);
            return uiTake3dToolpath(CalculateFinishToolpath(boundary ? *boundary : none, record, selected),
                                    record.Name, interactive, told);
        });
}

mcToolpath* uiFinishMachineForm::CreateToolpathFromSelection(bool interactive, bool) {
    return CreateFinishToolpathFromSelection(GetAppCadDocument(), GetAppToolpathManager(), interactive,
                                             m_record, m_posData, CurrentTool());
}

bool uiFinishMachineForm::LoadFromToolpath(mcToolpath* toolpath) {
    // The base goes first because it fills m_record, and the lines below then override two of its
    // fields. If it refuses, the toolpath is not touched here.
    if (!uiStrategyForm::LoadFromToolpath(toolpath))
        return false;
    m_record.PreserveArcs = false;
    m_record.Name = toolpath->GetName(); // untrimmed: "3D Finish 1 " keeps its name
    return true;
}
