/*
 * Turns the choices of the pocket form into a pocket toolpath, or into a pocket and an
 * area-clearance toolpath that share a group id. The record holds the settled values, while
 * greying and pictures read the controls directly and so react to a click before anything is
 * stored. A calculation needs the fields taken and the tools checked first, because the step that
 * makes the toolpaths uses the record and the pocket tool without testing them again. Loading a
 * stored toolpath accepts either member of a pair and goes on with the pocket member.
 */
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcFormSettings.h"
#include "calc/calcPocket.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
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
#include "util/utMessageBox.h"
#include "util/utUuid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr unsigned kPocketClearAngleWarningId = 276;
// The order matters: the combo box index is cast to the record's profile pass type, so text 490
// stands for index 0 and text 492 for index 2.
constexpr unsigned kPocketProfilePassTextIds[] = {490, 491, 492};

// The raster's allowance left for its profile pass, as a part of the clearing tool's step-over.
constexpr double kPocketRasterAllowanceOfStepover = 0.2;

// Every picture label of the form, including two that ShowPicture never picks; they have to be
// listed so that they are created and then kept hidden.
const int kPocketPictures[] = {kIdPocketPictureConventional, kIdPocketPictureClimb,
                               kIdPocketPictureRaster,       kIdPocketPictureUnused1,
                               kIdPocketPictureUnused2,      kIdPocketPictureRasterConventional,
                               kIdPocketPictureRasterClimb};

} // namespace

// The traits are chosen from the argument because the record receives its mode only in the body,
// after the base has been constructed.
uiPocketMachineForm::uiPocketMachineForm(TolvaneFormHost& host, mcPPD_PocketMode mode, bool showGroupBoxes)
    : uiStrategyForm(
          host, showGroupBoxes, mode == POCKET_INLAY ? kPocketInlayFormTraits : kPocketFormTraits,
          {kIdStrategyStartUnits, kIdStrategyCutUnits, kIdPocketAllowanceUnits, kIdPocketRampUnits}) {
    m_record.PocketMode = mode;
}

// The mode is read from the record at each call, so the title follows whatever record the form
// holds at that moment.
int uiPocketMachineForm::GetCaptionStringId() const {
    return m_record.PocketMode == POCKET_INLAY ? kInlayTitleStringId : kTitleStringId;
}

// The normal pocket uses its dialog id, 277, as its bitmap id too; only the inlay has a separate
// one, 577.
int uiPocketMachineForm::GetBitmapId() const {
    return m_record.PocketMode == POCKET_INLAY ? kInlayBitmapId : kDialogId;
}

// Fills one three-column grid from top to bottom. The helpers and the Add... calls share the
// running row number, so the order of the statements is the order on screen.
void uiPocketMachineForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    // Each set of radio buttons gets its own parent widget. Qt makes radio buttons with the same
    // parent exclude each other, so without it choosing Climb would uncheck Raster.
    const auto radios = [&](std::initializer_list<std::pair<int, QRadioButton*>> buttons) {
        auto* group = new QWidget(box);
        auto* layout = new QHBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        for (auto [id, button] : buttons) {
            button->setParent(group);
            layout->addWidget(Add(id, button));
        }
        grid->addWidget(group, row++, 0, 1, 3);
    };
    // Label, edit and units go on one row, and only the last call advances the row number. The
    // units text starts empty; both units ids used with this helper are in the list the
    // constructor hands to the base.
    const auto lengthRow = [&](int labelId, const QString& text, int editId, int unitsId) {
        grid->addWidget(label(labelId, text), row, 0);
        grid->addWidget(Add(editId, new CCalcEdit(box)), row, 1);
        grid->addWidget(label(unitsId, QString()), row++, 2);
    };
    AddCuttingDepths(*grid, row, QStringLiteral("Cut Depth (C)"));
    AddToolChoice(*grid, row, QStringLiteral("Tool:"), true);
    AddSecondToolChoice(*grid, row,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use Larger Area Clearance Tool"), box));
    grid->addWidget(Add(kIdPocketClearLabel, new CBoldCtrl<QLabel>(QStringLiteral("Clear Pocket ..."), box)),
                    row++, 0, 1, 3);
    radios({{kIdPocketOffset, new CBoldCtrl<QRadioButton>(QStringLiteral("Offset"))},
            {kIdPocketRaster, new CBoldCtrl<QRadioButton>(QStringLiteral("Raster"))}});
    grid->addWidget(label(kIdPocketDirectionLabel, QStringLiteral("Cut Direction")), row++, 0, 1, 3);
    radios({{kIdPocketClimb, new QRadioButton(QStringLiteral("Climb"))},
            {kIdPocketConventional, new QRadioButton(QStringLiteral("Conventional"))}});
    grid->addWidget(label(kIdPocketRasterAngleLabel, QStringLiteral("Raster Angle")), row, 0);
    grid->addWidget(Add(kIdPocketRasterAngle, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdPocketRasterAngleUnits, QStringLiteral("degrees")), row++, 2);
    grid->addWidget(label(kIdPocketProfilePassLabel, QStringLiteral("Profile Pass")), row, 0);
    auto* passes = Add(kIdPocketProfilePass, new QComboBox(box));
    for (unsigned id : kPocketProfilePassTextIds)
        passes->addItem(uiToolpathText(id));
    grid->addWidget(passes, row++, 1, 1, 2);
    lengthRow(kIdPocketAllowanceLabel, QStringLiteral("Pocket Allowance"), kIdPocketAllowance,
              kIdPocketAllowanceUnits);
    grid->addWidget(Add(kIdPocketRamp, new QCheckBox(QStringLiteral("Ramp Plunge Moves"), box)), row++, 0, 1,
                    3);
    lengthRow(kIdPocketRampDistanceLabel, QStringLiteral("Distance"), kIdPocketRampDistance,
              kIdPocketRampUnits);
    AddSelectionOrder(*grid, row);
    AddPositionTexts(*grid, row);
    AddProjection(*grid, row, kIdPocketProjectToolpath);
    AddName(*grid, row);
    // The row number stays the same here, so all pictures lie in one cell and exactly one may be
    // visible at a time.
    for (int id : kPocketPictures)
        grid->addWidget(label(id, QString()), row, 0, 1, 3);
    upper->addLayout(grid);

    // The clicked signal comes from the user's action and not from setChecked, so showing the
    // record does not trigger these updates.
    for (int id : {kIdPocketOffset, kIdPocketRaster, kIdPocketClimb, kIdPocketConventional, kIdPocketRamp})
        connect(Item<QAbstractButton>(id), &QAbstractButton::clicked, this, [this] { UpdateControls(); });
    // Unlike clicked, this signal also fires when the program changes the index, which is why
    // DoDataExchange blocks it while showing the record.
    connect(passes, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
}

// Most values fall back to what the record already holds when the setting is missing; the
// area-clearance switch falls back to off.
void uiPocketMachineForm::LoadOwnSettings(const calcFormSettings& s) {
    // "PocketAllowance" is written but not read: a new form starts without allowance.
    m_record.UseAreaClearTool = s.ReadBool(QStringLiteral("UseAreaClearTool"), false);
    // Clamped before the cast, so a damaged setting still gives one of the two directions: 7
    // becomes 1 and -3 becomes 0.
    const int direction = std::clamp(s.ReadInt(QStringLiteral("CutDirection"), m_record.CutDirection), 0, 1);
    m_record.CutDirection = mcCutDirection(direction);
    m_record.DoRasterClearance = s.ReadBool(QStringLiteral("DoRaster"), m_record.DoRasterClearance);
    m_record.RasterAngle = s.ReadDouble(QStringLiteral("RasterAngle"), m_record.RasterAngle);
    // This value lasts only until the next calculation, which derives the allowance afresh from
    // the clearing tool's step-over.
    m_record.RasterAllowance = s.ReadLength(QStringLiteral("RasterAllowance"), m_record.RasterAllowance);
    m_record.RampDistance = s.ReadLength(QStringLiteral("RampDistance"), m_record.RampDistance);
}

// The keys must match those in LoadOwnSettings. Lengths go through WriteLength and ReadLength as a
// pair, whereas the raster angle is a plain number because it does not depend on the job's units.
void uiPocketMachineForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteLength(QStringLiteral("PocketAllowance"), m_record.Allowance);
    s.WriteBool(QStringLiteral("UseAreaClearTool"), m_record.UseAreaClearTool);
    s.WriteInt(QStringLiteral("CutDirection"), m_record.CutDirection);
    s.WriteBool(QStringLiteral("DoRaster"), m_record.DoRasterClearance);
    s.WriteDouble(QStringLiteral("RasterAngle"), m_record.RasterAngle);
    s.WriteLength(QStringLiteral("RasterAllowance"), m_record.RasterAllowance);
    s.WriteLength(QStringLiteral("RampDistance"), m_record.RampDistance);
}

// An id is created only when there is none, so calculating again, or calculating after a stored
// pocket was loaded with its group id, keeps the toolpaths in the same group.
void uiPocketMachineForm::PrepareRecord() {
    // Both toolpaths of a two-tool pocket share one group.
    if (utUuidIsNil(&m_record.GroupId))
        utUuidCreate(&m_record.GroupId);
}

// With save false the record is shown in the controls; with save true the controls are taken into
// the record.
void uiPocketMachineForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    if (!save) {
        ShowSharedFields(kIdPocketProjectToolpath);
        SetLength(kIdPocketAllowance, m_record.Allowance, inMM);
        SetLength(kIdPocketRampDistance, m_record.RampDistance, inMM);
        utSetEditDouble(Item<QLineEdit>(kIdPocketRasterAngle), m_record.RasterAngle, inMM, 1);
        SetChecked(kIdPocketUseClearTool, m_record.UseAreaClearTool);
        SetChecked(kIdPocketClimb, m_record.CutDirection == CLIMB_DIRECTION);
        SetChecked(kIdPocketConventional, m_record.CutDirection != CLIMB_DIRECTION);
        SetChecked(kIdPocketOffset, !m_record.DoRasterClearance);
        SetChecked(kIdPocketRaster, m_record.DoRasterClearance);
        {
            auto* passes = Item<QComboBox>(kIdPocketProfilePass);
            // Without the blocker a changed index would run UpdateControls at once, while the ramp
            // box below still shows its old state.
            const QSignalBlocker quiet(passes);
            passes->setCurrentIndex(int(m_record.ProfilePassType));
        }
        SetChecked(kIdPocketRamp, m_record.DoRamping);
        return;
    }
    // Every field is taken before the record changes: a refused one leaves it as it was.
    uiStrategyDepths depths;
    double allowance = 0.0, rasterAngle = 0.0, rampDistance = 0.0;
    // The chain ends at the first refused field, so the user gets that field's message and the
    // later fields are not looked at.
    if (!TakeDepths(depths, true) || !TakeNumber(kIdPocketRasterAngle, rasterAngle) ||
        !TakeNumber(kIdPocketAllowance, allowance) || !TakeNumber(kIdPocketRampDistance, rampDistance))
        return;
    StoreSharedFields(depths, kIdPocketProjectToolpath);
    m_record.Allowance = allowance; // may be negative
    m_record.RasterAngle = rasterAngle;
    m_record.RampDistance = rampDistance;
    m_record.UseAreaClearTool = IsChecked(kIdPocketUseClearTool);
    // Climb is the result whenever Conventional is not checked, so the record gets a valid
    // direction in every case.
    m_record.CutDirection = IsChecked(kIdPocketConventional) ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
    m_record.DoRasterClearance = IsChecked(kIdPocketRaster);
    const int pass = Item<QComboBox>(kIdPocketProfilePass)->currentIndex();
    // An index outside the range of the type, such as that of a combo box without a choice, leaves
    // the previous profile pass in the record.
    if (pass >= mcPocketFields::PROFILE_NONE && pass <= mcPocketFields::PROFILE_LAST)
        m_record.ProfilePassType = static_cast<enum mcPocketFields::ProfilePassType>(pass);
    m_record.DoRamping = IsChecked(kIdPocketRamp);
}

// Works from the controls and not from the record, which may still hold older values while the
// user is clicking.
void uiPocketMachineForm::ShowPicture() {
    const bool raster = IsChecked(kIdPocketRaster);
    const bool climb = IsChecked(kIdPocketClimb);
    const bool profilePass =
        Item<QComboBox>(kIdPocketProfilePass)->currentIndex() != mcPocketFields::PROFILE_NONE;
    // The direction counts for offset, and for raster only with a profile pass. Raster with Climb
    // and a pass shows the raster climb picture; without a pass the plain raster picture appears
    // whichever direction is checked.
    const int shown = !raster        ? (climb ? kIdPocketPictureClimb : kIdPocketPictureConventional)
                      : !profilePass ? kIdPocketPictureRaster
                      : climb        ? kIdPocketPictureRasterClimb
                                     : kIdPocketPictureRasterConventional;
    for (int id : kPocketPictures)
        Item<QLabel>(id)->setVisible(id == shown);
}

// Greys out what the current choices make meaningless. The greyed fields keep their contents, and
// DoDataExchange still takes them, for example the ramp distance while ramping is off.
bool uiPocketMachineForm::UpdateOwnControls() {
    ShowPicture();
    const bool raster = IsChecked(kIdPocketRaster);
    const bool profilePass =
        Item<QComboBox>(kIdPocketProfilePass)->currentIndex() != mcPocketFields::PROFILE_NONE;
    // A raster without a profile pass has no cut direction.
    const bool hasDirection = !raster || profilePass;
    for (int id : {kIdPocketDirectionLabel, kIdPocketClimb, kIdPocketConventional})
        Item<QWidget>(id)->setEnabled(hasDirection);
    for (int id : {kIdPocketRasterAngleLabel, kIdPocketRasterAngle, kIdPocketRasterAngleUnits,
                   kIdPocketProfilePassLabel, kIdPocketProfilePass})
        Item<QWidget>(id)->setEnabled(raster);
    const bool ramp = IsChecked(kIdPocketRamp);
    for (int id : {kIdPocketRampDistanceLabel, kIdPocketRampDistance, kIdPocketRampUnits})
        Item<QWidget>(id)->setEnabled(ramp);
    // Projection onto a model is not offered here; the box still carries the record's value.
    Item<QCheckBox>(kIdPocketProjectToolpath)->setVisible(false);
    return true;
}

// The base check comes first because the angle comparison below uses the pocket tool without a
// null test.
bool uiPocketMachineForm::CheckCalculation() {
    if (!uiStrategyForm::CheckCalculation())
        return false;
    // A second tool that is not in use is not checked, so it cannot stop a calculation with one
    // tool.
    if (!m_record.UseAreaClearTool)
        return true;
    if (!CheckSecondTool())
        return false;
    const mcTool* clearing = SecondTool();
    // With a 60 degree pocket tool, a 90 degree clearing tool brings the warning and one of 60
    // degrees or less does not. A pocket tool whose angle is 0 skips the comparison.
    if (CurrentTool()->GetAngle() > 0.0 && clearing->GetAngle() > CurrentTool()->GetAngle()) {
        // A warning only: the calculation goes ahead.
        utMessageBox(uiFormatToolpathText(kPocketClearAngleWarningId,
                                          {QString::asprintf("%.1f", clearing->GetAngle()),
                                           QString::asprintf("%.1f", CurrentTool()->GetAngle())}),
                     kFormMessageStyle);
    }
    return true;
}

// The second tool stays null for a single-tool pocket, and the steps below use that to tell the
// two cases apart.
mcToolpath* uiPocketMachineForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    const mcTool* second = m_record.UseAreaClearTool ? SecondTool() : nullptr;
    const mcTool* clearing = second ? second : CurrentTool();
    // The tool that clears the middle sets the allowance: a step-over of 5 mm leaves 0.2 * 5 = 1
    // mm for the profile pass. The step-over is asked for in the units of the position data.
    m_record.RasterAllowance = kPocketRasterAllowanceOfStepover * clearing->GetStepover(m_posData.InMM);
    if (second)
        m_record.PreserveArcs = false;
    gxCadDocument* document = GetAppCadDocument();
    mcToolpath* pocket = CalculateFromSelection(
        SelectionOptions(interactive), [&](const zdContourGroup& contours, const zeEntityGroup&) {
            calcPocketRequest request;
            // Filled before the lines below, so that the model, clearance cutter and interactive
            // flag set there are the ones that stay.
            FillRequest(request);
            request.model = TolvaneProjectionModel(document);
            request.clearanceCutter = calcResolveCutter(second, request.job);
            request.interactive = interactive;
            std::vector<std::unique_ptr<mcToolpath>> made;
            calcPocketResult result = CalculatePocketToolpath(contours, request);
            // An empty list tells the caller that nothing was made.
            if (!result.toolpath)
                return made;
            // The pocket goes into the list ahead of its clearance toolpath, and the list takes
            // over both. The single toolpath returned by the outer call is treated below as the
            // pocket.
            made.push_back(std::move(result.toolpath));
            if (result.clearanceToolpath)
                made.push_back(std::move(result.clearanceToolpath));
            return made;
        });
    // The pocket's calculation makes no outline of its own: its cuts are the preview.
    if (pocket && createPreview)
        uiShowToolpathPreview(document, *pocket, uiToolpathCutOutline(*pocket, GetAppMaterialBlock()),
                              2.0 * CurrentTool()->GetRadius(m_job.InMM()));
    return pocket;
}

// Every test comes before the form's own assignments at the end, so a toolpath that cannot be
// edited here leaves the group id, position data and second tool as they were.
bool uiPocketMachineForm::LoadFromToolpath(mcToolpath* toolpath) {
    if (!toolpath)
        return false;
    // The two members of a group are told apart by their type text alone.
    const auto isAreaClear = [](mcToolpath& member) {
        return uiToolpathType(member) == QStringLiteral("AreaClearToolpath");
    };
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    // The pocket member of the group (the one edited unless that is the clearance member).
    mcToolpath* pocket = isAreaClear(*toolpath)
                             ? uiToolpathGroupMember(*toolpath, toolpaths,
                                                     [&](mcToolpath& member) { return !isAreaClear(member); })
                             : toolpath;
    // The parameters are read into a temporary record as a trial, so a toolpath without pocket
    // parameters is turned away before the form is touched. A clearance toolpath whose group has
    // no pocket member also ends here.
    if (!pocket || isAreaClear(*pocket) || !mcPocketParameterData(m_job).ReadParameters(pocket))
        return false;
    // Read before the base loads the pocket and stored only afterwards, so the load cannot replace
    // it.
    const GUID groupId = pocket->GetGroupId();
    if (!uiStrategyForm::LoadFromToolpath(pocket))
        return false;
    // With the stored id in place PrepareRecord creates no new one, and a recalculated pocket
    // stays in its group.
    m_record.GroupId = groupId;
    m_posData = pocket->GetPosData();
    const mcToolpath* clearance = uiToolpathGroupMember(*pocket, toolpaths, isAreaClear);
    // The form gets its own copy of the clearance tool, so editing it does not alter the stored
    // toolpath. Null is passed on when the group has no clearance member.
    UseSecondTool(clearance ? uiCloneToolpathTool(*clearance) : nullptr);
    return true;
}
