/*
 * Lets the user set up an engraving of the selected vectors, as an outline or a fill, calculates
 * its toolpath and saves it. The settings live in m_record, m_doOutline and m_tool; DoDataExchange
 * carries the first two to and from the controls, and UpdateControls decides from them what is
 * shown and enabled. LoadFromToolpath has to run before OnInitDialog, which loads the stored
 * settings when the record has no toolpath id. OnCalculate keeps the id of the toolpath it made,
 * and OnSaveToolpath relies on that id to know what it may save. The constructor changes the 3D
 * view and attaches to the selection, and OnDestroy undoes both.
 */
#include "forms/toolpath/uiQuickEngraveDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadToolpathPreview.h"
#include "cad/gxSelectionList.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcFormSettings.h"
#include "calc/calcQuickEngrave.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiStrategyPictures.h"
#include "forms/toolpath/uiToolDatabaseChoice.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcTool.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/AppDefaults.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utUpDownButtons.h"
#include "util/gui/utVirtualKey.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"
#include "util/utWorkingFlag.h"
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Pairs each picture's control id with the style it draws. CreateControls makes the labels from
// this table and UpdateControls shows one of them, so a new style needs an entry here and a branch
// in the choice of the shown id there.
const std::pair<int, uiEngraveStyle> kQuickStylePictures[] = {
    {kIdQuickOutlinePicture, uiEngraveStyle::Outline},
    {kIdQuickOffsetPicture, uiEngraveStyle::Offset},
    {kIdQuickHatchPicture, uiEngraveStyle::Hatch},
    {kIdQuickCrossHatchPicture, uiEngraveStyle::CrossHatch},
};

constexpr unsigned kQuickNameTemplateId = 496;
const char* const kQuickNameFallback = "Quick Engrave %d";
// Shown by OnSaveToolpath when the text lookup for the message comes back empty.
const char* const kQuickNotOursFallback = "ERROR: Selected toolpath is not Quick Engrave toolpath";
constexpr int kQuickMessageStyle = 128;
constexpr double kQuickNoseConeDepthMM = 0.5;
// The nose cone depth a new form starts with in an inch job. It is 0.508 mm, close to the 0.5 mm
// of a metric job but a round number in its own unit.
constexpr double kQuickNoseConeDepthInch = 0.02;

// Gives LoadSettings and SaveSettings the same section and job, so what one writes the other finds
// again.
calcFormSettings QuickSettings(const utJobContext& job) {
    return calcFormSettings(QString::fromLatin1(kQuickEngraveSection), job);
}

// The tool types ChooseTool offers from the database, whether the user selects a tool or edits the
// present one.
std::vector<int> QuickEngraveToolTypes() {
    return {END_MILL,  RADIUSED_END_MILL,  VBIT,      BALL_NOSE,
            ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL, DIAMOND_DRAG};
}

} // namespace

// Gives the form usable values before any settings are read: the values set here are also the
// fallbacks LoadSettings passes for keys that are not stored. The selection is attached last, when
// the members that OnSelectionChanged reads are in place.
uiQuickEngraveDialog::uiQuickEngraveDialog(TolvaneFormHost& host, bool showGroupBoxes)
    : mcToolpathSaver(GetAppToolpathManager(), mcToolpathSaverOptions{}), m_host(host),
      m_job(utJobContext::FromApp()), m_record(m_job), m_posData(m_job), m_filter(m_job),
      m_showGroupBoxes(showGroupBoxes) {
    m_record.DoEngraving = true;
    m_record.EngravingStepover = 0.0;
    m_record.PreserveArcs = false;
    m_record.UseNoseCone = false;
    m_record.NoseConeDepth = m_job.ByUnits(kQuickNoseConeDepthMM, kQuickNoseConeDepthInch);
    m_record.NumNoseConePasses = 1;
    // The shared default positions are checked against the material block first, so the copy taken
    // on the next line is made from the checked values.
    ValidateDefaultToolpathPosData(GetAppMaterialBlock(), m_job, &utDefaultDiagnosticSink());
    m_posData = GetDefaultToolpathPosData(m_job);
    m_record.Name = uiProposeToolpathName(NameCounter(), kQuickNameTemplateId, kQuickNameFallback);
    // The engraving shows without the moves between cuts while the form is open.
    if (z3dGraphicsView* view = m_host.View3d()) {
        // The three flags are kept for OnDestroy to put back. Feed moves are passed through with
        // their present setting, so the user's choice for them stands while the form is open and
        // after it.
        m_savedRapids = view->ShowRapidMoves();
        m_savedPlunges = view->ShowPlungeMoves();
        m_savedRetracts = view->ShowRetractMoves();
        view->SetMoveDisplay(false, false, false, view->ShowFeedMoves());
    }
    if (gxCadDocument* document = GetAppCadDocument())
        if (gxSelectionList* selection = document->GetSelectionList())
            Attach(selection);
}

uiQuickEngraveDialog::~uiQuickEngraveDialog() = default;

// Detaching comes first, so a selection change during closing no longer reaches the form. The
// redraw comes last because it has to show the restored move display.
void uiQuickEngraveDialog::OnDestroy() {
    gxSelectionMonitor::Detach();
    if (z3dGraphicsView* view = m_host.View3d())
        view->SetMoveDisplay(m_savedRapids, m_savedPlunges, m_savedRetracts, view->ShowFeedMoves());
    RedrawApp3dView();
}

// The counter is made at the first call and lives until the program ends. Every form of this class
// shares it, so the count does not start again when a form is closed and another opened.
uiToolpathNameCounter& uiQuickEngraveDialog::NameCounter() {
    static uiToolpathNameCounter counter;
    return counter;
}

// Takes ownership and drops the former tool. Null leaves the form without a tool, in which case
// OnCalculate refuses to run. The controls are not refreshed here; UpdateControls does that.
void uiQuickEngraveDialog::UseTool(std::unique_ptr<mcTool> tool) {
    m_tool = std::move(tool);
}

// Builds three group boxes from top to bottom and connects the signals at the end. Each control
// that other methods need is registered through Add under its id, which is how Item finds it
// later; a control created without Add cannot be reached that way. The boxes are also kept in
// m_boxes for the framed look that OnInitDialog applies.
void uiQuickEngraveDialog::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    const auto box = [&](int slot, int id) {
        m_boxes[slot] = Add(id, new utXPGroupBox(QString(), this));
        layout->addWidget(m_boxes[slot]);
        return m_boxes[slot];
    };
    const auto bold = [&](int id, const QString& text, QWidget* parent) {
        return Add(id, new CBoldCtrl<QLabel>(text, parent));
    };
    const auto label = [&](int id, const QString& text, QWidget* parent) {
        return Add(id, new QLabel(text, parent));
    };

    // The tool, the depth and the engraving style.
    QWidget* tools = box(0, kIdQuickToolBox);
    auto* grid = new QGridLayout(tools);
    int row = 0;
    grid->addWidget(bold(kIdQuickToolLabel, QStringLiteral("Tool:"), tools), row, 0);
    grid->addWidget(label(kIdQuickToolName, QString(), tools), row++, 1, 1, 2);
    auto* select = Add(kIdQuickSelectTool, new QPushButton(QStringLiteral("Select ..."), tools));
    auto* edit = Add(kIdQuickEditTool, new QPushButton(QStringLiteral("Edit ..."), tools));
    grid->addWidget(select, row, 0);
    grid->addWidget(edit, row++, 1);
    grid->addWidget(bold(kIdQuickDepthLabel, QStringLiteral("Depth / Pressure"), tools), row, 0);
    grid->addWidget(Add(kIdQuickDepth, new CCalcEdit(tools)), row, 1);
    grid->addWidget(label(kIdQuickDepthUnits, QString(), tools), row++, 2);
    // The group makes Outline and Fill exclude each other. Offset and Hatch have a group of their
    // own, so choosing a fill pattern leaves this pair alone.
    auto* style = new QButtonGroup(this);
    auto* outline = Add(kIdQuickOutline, new CBoldCtrl<QRadioButton>(QStringLiteral("Outline"), tools));
    auto* fill = Add(kIdQuickFill, new CBoldCtrl<QRadioButton>(QStringLiteral("Fill"), tools));
    style->addButton(outline, 0);
    style->addButton(fill, 1);
    grid->addWidget(outline, row, 0);
    grid->addWidget(fill, row++, 1);
    // The pictures share one grid cell across three columns, because UpdateControls shows one at a
    // time. That is why the row moves on after the loop and not inside it.
    for (const auto& [id, style] : kQuickStylePictures) {
        QLabel* picture = label(id, QString(), tools);
        picture->setPixmap(uiEngraveStylePicture(style));
        grid->addWidget(picture, row, 0, 1, 3);
    }
    ++row;

    // The fill and the nose cone.
    QWidget* fills = box(1, kIdQuickFillBox);
    auto* fillGrid = new QGridLayout(fills);
    row = 0;
    fillGrid->addWidget(bold(kIdQuickStepoverLabel, QStringLiteral("Stepover"), fills), row, 0);
    fillGrid->addWidget(Add(kIdQuickStepover, new CCalcEdit(fills)), row, 1);
    fillGrid->addWidget(label(kIdQuickStepoverUnits, QString(), fills), row++, 2);
    auto* pattern = new QButtonGroup(this);
    auto* offset = Add(kIdQuickOffset, new CBoldCtrl<QRadioButton>(QStringLiteral("Offset"), fills));
    auto* hatch = Add(kIdQuickHatch, new CBoldCtrl<QRadioButton>(QStringLiteral("Hatch"), fills));
    pattern->addButton(offset, 0);
    pattern->addButton(hatch, 1);
    fillGrid->addWidget(offset, row, 0);
    fillGrid->addWidget(hatch, row++, 1);
    fillGrid->addWidget(label(kIdQuickHatchAngleLabel, QStringLiteral("Hatch Angle"), fills), row, 0);
    fillGrid->addWidget(Add(kIdQuickHatchAngle, new CCalcEdit(fills)), row, 1);
    fillGrid->addWidget(label(kIdQuickDegrees, QStringLiteral("degrees"), fills), row++, 2);
    auto* cross = Add(kIdQuickCrossHatch, new QCheckBox(QStringLiteral("Cross Hatch"), fills));
    fillGrid->addWidget(cross, row++, 0, 1, 3);
    auto* noseCone =
        Add(kIdQuickUseNoseCone, new CBoldCtrl<QCheckBox>(QStringLiteral("Use Nose Cone"), fills));
    fillGrid->addWidget(noseCone, row++, 0, 1, 3);
    fillGrid->addWidget(label(kIdQuickNoseConeDepthLabel, QStringLiteral("Tool Depth"), fills), row, 0);
    fillGrid->addWidget(Add(kIdQuickNoseConeDepth, new CCalcEdit(fills)), row, 1);
    fillGrid->addWidget(label(kIdQuickNoseConeUnits, QString(), fills), row++, 2);
    fillGrid->addWidget(label(kIdQuickNoseConePassesLabel, QStringLiteral("Number of Passes"), fills), row,
                        0);
    auto* passesRow = new QHBoxLayout;
    passesRow->addWidget(Add(kIdQuickNoseConePasses, new QLineEdit(fills)));
    auto* spin = Add(kIdQuickNoseConeSpin, new utUpDownButtons(fills));
    passesRow->addWidget(spin);
    fillGrid->addLayout(passesRow, row++, 1);

    // Position, name, selection, calculation and saving.
    QWidget* names = box(2, kIdQuickNameBox);
    auto* nameLayout = new QVBoxLayout(names);
    auto* positions = new QGridLayout;
    positions->addWidget(new QLabel(QStringLiteral("Safe Z"), names), 0, 0);
    positions->addWidget(label(kIdQuickSafeZText, QString(), names), 0, 1);
    positions->addWidget(new QLabel(QStringLiteral("Home"), names), 1, 0);
    positions->addWidget(label(kIdQuickHomeText, QString(), names), 1, 1);
    nameLayout->addLayout(positions);
    auto* name = Add(kIdQuickName, new QLineEdit(names));
    nameLayout->addWidget(name);
    auto* selection = new QHBoxLayout;
    selection->addWidget(label(kIdQuickSelectionLabel, QStringLiteral("Vector Selection:"), names));
    selection->addWidget(label(kIdQuickSelectionMode, uiToolpathText(kTextSelectionManual), names), 1);
    auto* selector =
        Add(kIdQuickSelectorButton, new utTaskPanelButton(QStringLiteral("Selector ..."), names));
    selection->addWidget(selector);
    nameLayout->addLayout(selection);
    auto* buttons = new QHBoxLayout;
    auto* calculate = Add(kIdQuickCalculate, new utTaskPanelButton(QStringLiteral("Calculate"), names));
    calculate->setDefault(true);
    auto* close = Add(kIdQuickClose, new utTaskPanelButton(QStringLiteral("Close"), names));
    buttons->addWidget(calculate);
    buttons->addWidget(close);
    nameLayout->addLayout(buttons);
    CreateSaverControls(nameLayout, names);
    // Takes up the spare height below the boxes, so they stay together at the top of a tall panel.
    layout->addStretch(1);

    connect(select, &QPushButton::clicked, this, [this] { ChooseTool(false); });
    connect(edit, &QPushButton::clicked, this, [this] { ChooseTool(true); });
    // The clicked signal comes from the user's action and not from setChecked. With toggled,
    // DoDataExchange would set off UpdateControls while it is still filling the controls, and that
    // would read half-filled fields back into the record.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{outline, fill, offset, hatch, cross, noseCone})
        connect(button, &QAbstractButton::clicked, this, [this] { UpdateControls(); });
    // Only the user's own edit of the name makes the next Calculate a new toolpath: the form
    // filling the field must not.
    connect(name, &QLineEdit::textEdited, this, [this] { m_record.ToolpathId = GUID{}; });
    connect(spin, &utUpDownButtons::Stepped, this, [this](int direction) { StepNoseConePasses(direction); });
    connect(selector, &QPushButton::clicked, this, [this] { OnSelectorButton(); });
    connect(calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(close, &QPushButton::clicked, this, [this] { m_host.CloseToolpathForm(); });
}

// Each read passes the present value as its fallback, so a missing key leaves that setting as the
// constructor set it. The keys and the kind of read must match SaveSettings. The positions come
// from the shared defaults and not from this section, and the tool from a file of its own.
void uiQuickEngraveDialog::LoadSettings() {
    const calcFormSettings s = QuickSettings(m_job);
    m_record.CutDepth = s.ReadLength(QStringLiteral("Depth"), m_record.CutDepth);
    m_record.EngravingStepover = s.ReadLength(QStringLiteral("FillStepover"), m_record.EngravingStepover);
    m_record.DoRasterClearance = s.ReadBool(QStringLiteral("UseRasterFill"), m_record.DoRasterClearance);
    m_record.RasterAngle = s.ReadDouble(QStringLiteral("RasterAngle"), m_record.RasterAngle);
    m_record.Do2ndRaster = s.ReadBool(QStringLiteral("RasterCrossHatch"), m_record.Do2ndRaster);
    m_doOutline = s.ReadBool(QStringLiteral("DoOutline"), m_doOutline);
    m_record.UseNoseCone = s.ReadBool(QStringLiteral("UseNoseCone"), m_record.UseNoseCone);
    m_record.NoseConeDepth = s.ReadLength(QStringLiteral("NoseConeDepth"), m_record.NoseConeDepth);
    m_record.NumNoseConePasses = s.ReadInt(QStringLiteral("NoseConeNumPasses"), m_record.NumNoseConePasses);
    m_posData = GetDefaultToolpathPosData(m_job);
    // The fresh copy is checked against the present material block, whose size may differ from
    // when the defaults were set.
    m_posData.Validate(GetAppMaterialBlock());
    m_tool = uiMachiningTemplateDialog::LoadDefaultTool(kQuickEngraveDefaultToolFile);
}

// Writes the counterpart of what LoadSettings reads, under the same keys. The name, the toolpath
// id and the positions are left out, since they belong to one toolpath or to the shared defaults.
void uiQuickEngraveDialog::SaveSettings() {
    const calcFormSettings s = QuickSettings(m_job);
    s.WriteLength(QStringLiteral("Depth"), m_record.CutDepth);
    s.WriteLength(QStringLiteral("FillStepover"), m_record.EngravingStepover);
    s.WriteBool(QStringLiteral("UseRasterFill"), m_record.DoRasterClearance);
    s.WriteDouble(QStringLiteral("RasterAngle"), m_record.RasterAngle);
    s.WriteBool(QStringLiteral("RasterCrossHatch"), m_record.Do2ndRaster);
    s.WriteBool(QStringLiteral("DoOutline"), m_doOutline);
    s.WriteBool(QStringLiteral("UseNoseCone"), m_record.UseNoseCone);
    s.WriteLength(QStringLiteral("NoseConeDepth"), m_record.NoseConeDepth);
    s.WriteInt(QStringLiteral("NoseConeNumPasses"), m_record.NumNoseConePasses);
    uiMachiningTemplateDialog::SaveDefaultTool(kQuickEngraveDefaultToolFile, m_tool.get());
}

bool uiQuickEngraveDialog::OnInitDialog() {
    // A record with an id came from LoadFromToolpath, and loading the stored settings would
    // replace that toolpath's values and tool. For a new toolpath the loading must come before the
    // controls are filled below.
    if (utUuidIsNil(&m_record.ToolpathId))
        LoadSettings();
    if (!mcToolpathSaver::OnInitDialog())
        return false;
    if (m_showGroupBoxes)
        for (utXPGroupBox* box : m_boxes)
            uiApplyFramedLook(box);
    const QString units = uiToolpathText(m_job.InMM() ? kTextMillimetres : kTextInches);
    for (int id : {kIdQuickDepthUnits, kIdQuickStepoverUnits, kIdQuickNoseConeUnits})
        Item<QLabel>(id)->setText(units);
    // The controls are filled before UpdateControls runs, because that method starts by reading
    // them back. In the other order it would meet empty number fields, which TakeNumber refuses.
    UpdateData(false);
    UpdateControls();
    UpdateDeviceControls();
    return true;
}

// Reads a number field into value, or refuses the field with a message and leaves value as it was.
// Blanks around the number are dropped, so " 0.5 " gives 0.5. The conversion expects a decimal
// point, so "0,5" is refused, and so is an empty field.
bool uiQuickEngraveDialog::TakeNumber(int id, double& value) {
    auto* edit = Item<QLineEdit>(id);
    // Stays false when the control does not exist, so a missing edit is refused in the same way as
    // bad text.
    bool ok = false;
    const double read = edit ? edit->text().trimmed().toDouble(&ok) : 0.0;
    // The conversion also accepts words such as "inf" and "nan", which would spread through the
    // calculation; the finite test turns them away.
    if (!ok || !std::isfinite(read)) {
        FailDataExchange(id, uiToolpathText(kTextEnterANumber));
        return false;
    }
    value = read;
    return true;
}

// Without save, fills the controls from the record, the positions and the outline choice. With
// save, goes the other way. The base class exchanges its own controls first in both directions.
void uiQuickEngraveDialog::DoDataExchange(bool save) {
    mcToolpathSaver::DoDataExchange(save);
    const bool inMM = m_job.InMM();
    const auto checked = [&](int id) { return Item<QAbstractButton>(id)->isChecked(); };
    const auto check = [&](int id, bool on) { Item<QAbstractButton>(id)->setChecked(on); };
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdQuickDepth), m_record.CutDepth, inMM, -1);
        // Both buttons of the pair are set because a checked button in an exclusive group ignores
        // being unchecked. When the form changes from outline to fill, this line has no effect,
        // and checking Fill on the next line is what clears Outline.
        check(kIdQuickOutline, m_doOutline);
        check(kIdQuickFill, !m_doOutline);
        utSetEditDouble(Item<QLineEdit>(kIdQuickStepover), m_record.EngravingStepover, inMM, -1);
        check(kIdQuickOffset, !m_record.DoRasterClearance);
        check(kIdQuickHatch, m_record.DoRasterClearance);
        // Shown with one decimal, and the shown text is what gets read back: an angle of 12.34
        // appears as 12.3 and is 12.3 in the record after the next save exchange.
        Item<QLineEdit>(kIdQuickHatchAngle)->setText(QString::number(m_record.RasterAngle, 'f', 1));
        check(kIdQuickCrossHatch, m_record.Do2ndRaster);
        check(kIdQuickUseNoseCone, m_record.UseNoseCone);
        utSetEditDouble(Item<QLineEdit>(kIdQuickNoseConeDepth), m_record.NoseConeDepth, inMM, -1);
        utSetEditInt(Item<QLineEdit>(kIdQuickNoseConePasses), m_record.NumNoseConePasses);
        Item<QLineEdit>(kIdQuickName)->setText(m_record.Name);
        // The safe height is shown without its sign and in the units of the position data, which
        // carry their own InMM flag, and not in the unit used for the fields above.
        Item<QLabel>(kIdQuickSafeZText)
            ->setText(
                utEditDoubleText(std::fabs(m_posData.GetSafeZ(GetAppMaterialBlock())), m_posData.InMM, -1) +
                QLatin1Char(' ') + uiToolpathText(m_posData.InMM ? kTextMillimetres : kTextInches));
        Item<QLabel>(kIdQuickHomeText)
            ->setText(QString::asprintf("X:%4.2f Y:%4.2f Z:%4.2f", m_posData.HomeX, m_posData.HomeY,
                                        m_posData.HomeZ));
        return;
    }
    // The four numbers are read into locals first. If one is refused, the method returns before
    // the assignments below, so the record never holds a mix of new and old values from these
    // fields.
    double depth = 0.0, stepover = 0.0, angle = 0.0, noseConeDepth = 0.0;
    if (!TakeNumber(kIdQuickDepth, depth) || !TakeNumber(kIdQuickStepover, stepover) ||
        !TakeNumber(kIdQuickHatchAngle, angle) || !TakeNumber(kIdQuickNoseConeDepth, noseConeDepth))
        return;
    // Depths and the stepover are stored as sizes, so -0.5 typed as a depth is kept as 0.5. The
    // hatch angle keeps its sign, since a negative angle is a direction of its own.
    m_record.CutDepth = std::fabs(depth);
    m_doOutline = checked(kIdQuickOutline);
    m_record.EngravingStepover = std::fabs(stepover);
    m_record.DoRasterClearance = checked(kIdQuickHatch);
    m_record.RasterAngle = angle;
    m_record.Do2ndRaster = checked(kIdQuickCrossHatch);
    m_record.UseNoseCone = checked(kIdQuickUseNoseCone);
    m_record.NoseConeDepth = std::fabs(noseConeDepth);
    // A nose cone needs at least one pass, so 0 or -3 in the field becomes 1.
    m_record.NumNoseConePasses = std::max(1, utGetEditInt(Item<QLineEdit>(kIdQuickNoseConePasses)));
    m_record.Name = Item<QLineEdit>(kIdQuickName)->text().trimmed();
}

// Brings the pictures, the enabled fields, the tool display and the selection text in line with
// the settings. Returns whether the form has a tool.
bool uiQuickEngraveDialog::UpdateControls() {
    // Before CreateControls has run there is nothing to read or show, so just the tool answer is
    // given.
    if (!Item<QLabel>(kIdQuickToolName))
        return m_tool != nullptr;
    // The click that led here has changed a button but not the record. Everything below decides
    // from the record, so the controls are read into it first.
    UpdateData(true);
    const bool fill = !m_doOutline;
    const bool hatch = fill && m_record.DoRasterClearance;
    // Outline wins over the fill settings, which may stay ticked while they are disabled. With
    // Outline chosen and Hatch ticked the outline picture shows; with Fill, Hatch and Cross Hatch
    // it is the cross hatch picture, and with Fill and Offset the offset one, whatever Cross Hatch
    // says.
    const int shown = m_doOutline            ? kIdQuickOutlinePicture
                      : !hatch               ? kIdQuickOffsetPicture
                      : m_record.Do2ndRaster ? kIdQuickCrossHatchPicture
                                             : kIdQuickHatchPicture;
    for (const auto& picture : kQuickStylePictures) {
        // The form draws the pictures once it has started; before, their labels stand for them.
        if (FindImage(picture.first))
            SetImageVisible(picture.first, picture.first == shown, true);
        else
            Item<QWidget>(picture.first)->setVisible(picture.first == shown);
    }
    for (int id :
         {kIdQuickStepoverLabel, kIdQuickStepover, kIdQuickStepoverUnits, kIdQuickOffset, kIdQuickHatch})
        Item<QWidget>(id)->setEnabled(fill);
    for (int id : {kIdQuickHatchAngleLabel, kIdQuickHatchAngle, kIdQuickDegrees, kIdQuickCrossHatch})
        Item<QWidget>(id)->setEnabled(hatch);
    // These follow the nose cone tick alone, so they can be edited for an outline as well as for a
    // fill.
    for (int id : {kIdQuickNoseConeDepthLabel, kIdQuickNoseConeDepth, kIdQuickNoseConeUnits,
                   kIdQuickNoseConePassesLabel, kIdQuickNoseConePasses, kIdQuickNoseConeSpin})
        Item<QWidget>(id)->setEnabled(m_record.UseNoseCone);
    uiShowToolControls(*this, m_tool.get(), kIdQuickToolName, kIdQuickEditTool, kIdQuickCalculate);
    Item<QLabel>(kIdQuickSelectionMode)
        ->setText(uiToolpathText(m_filter.FilterUsed ? kTextSelectionAutomatic : kTextSelectionManual));
    return m_tool != nullptr;
}

// Shows the tool's notes over its name. Other controls, and a form without a tool, give an empty
// text.
QString uiQuickEngraveDialog::GetToolTipText(int controlId) const {
    return controlId == kIdQuickToolName && m_tool ? m_tool->GetData().GetNotes() : QString();
}

bool uiQuickEngraveDialog::PrepareWrapping(bool wrapX, mcToolpathOutputInfo& info) {
    return uiSetupRotaryWrap(this, wrapX, &info);
}

// Moves the count by one and keeps it from 1 to kQuickEngraveMaxNoseConePasses: stepping down from
// 1 stays at 1. A direction of zero or less counts as down. Just this one field is rewritten, so
// text being typed in the others is not touched.
void uiQuickEngraveDialog::StepNoseConePasses(int direction) {
    m_record.NumNoseConePasses =
        std::clamp(m_record.NumNoseConePasses + (direction > 0 ? 1 : -1), 1, kQuickEngraveMaxNoseConePasses);
    utSetEditInt(Item<QLineEdit>(kIdQuickNoseConePasses), m_record.NumNoseConePasses);
}

// Select and Edit open the same database choice, starting from the present tool; Edit just needs a
// tool to start from. When nothing is chosen the result is null and the present tool stays.
void uiQuickEngraveDialog::ChooseTool(bool edit) {
    if (edit && !m_tool)
        return;
    if (std::unique_ptr<mcTool> chosen =
            uiChooseToolFromDatabase(QuickEngraveToolTypes(), m_tool.get(), this))
        m_tool = std::move(chosen);
    UpdateControls();
}

void uiQuickEngraveDialog::OnSelectionChanged() {
    // The selector and a stored toolpath's filter select with the flag set, before the controls
    // may exist.
    if (uiMachiningTemplateDialog::IsSelectorRunning() || !m_filter.FilterUsed)
        return;
    // A change made by hand means the vectors are no longer the ones the filter picked, so the
    // filter must not count as used in the next calculation.
    m_filter.FilterUsed = false;
    if (auto* mode = Item<QLabel>(kIdQuickSelectionMode))
        mode->setText(uiToolpathText(kTextSelectionManual));
}

void uiQuickEngraveDialog::OnSelectorButton() {
    gxCadDocument* document = GetAppCadDocument();
    if (!document)
        return;
    // No tool size is carried into the selector's filter, and open vectors are allowed because an
    // outline can follow them. Whether they are accepted for the toolpath is settled in
    // OnCalculate.
    m_filter.SetToolDiameter(0.0);
    m_filter.AllowOpen = true;
    uiRunVectorSelector(*document, m_filter);
    UpdateControls();
}

// Makes the toolpath from the selected vectors and returns whether there is one. The fields, the
// tool and the document are checked in that order before anything is stored or hidden, so a
// refusal leaves the other toolpaths showing.
bool uiQuickEngraveDialog::OnCalculate() {
    if (!UpdateData(true))
        return false;
    if (!m_tool || !m_tool->GetData().Validate(&utDefaultDiagnosticSink(), true, false))
        return false;
    gxCadDocument* document = GetAppCadDocument();
    if (!document)
        return false;
    utWorkingFlag working(nullptr, this);
    // Stored before the calculation, so the user's entries are kept even when it makes nothing.
    SaveSettings();
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    // Only the new engraving shows.
    toolpaths.HideAllToolpaths();
    const bool createPreview = AppDefaults::GetCreate2dToolpathPreviews();
    uiSelectionCalculationOptions options;
    options.interactive = true;
    // The id of the toolpath made or loaded before, or nil for a new one. Editing the name clears
    // it, so the next calculation leaves the earlier toolpath alone.
    options.toolpathId = m_record.ToolpathId;
    // An outline can run along an open vector, but a fill needs a closed boundary to work inside.
    options.acceptsOpenVectors = m_doOutline;
    if (!m_doOutline) { // a fill's pocket passes take a while
        options.progressTitle = uiToolpathText(kTextCalculating);
        if (options.progressTitle.isEmpty())
            options.progressTitle = QStringLiteral("Calculating");
    }
    // Declared outside the callback because the preview can be shown only once the finished
    // toolpath is known, after the callback has returned.
    std::unique_ptr<zdContourGroup> preview;
    double previewWidth = 0.0;
    mcToolpath* made = uiCreateToolpathFromSelection(
        document, toolpaths, options, [&](const zdContourGroup& contours, const zeEntityGroup&) {
            // The request points at the form's own record and filter and at the shared material
            // block, so it is valid for this call and must not be kept.
            calcQuickEngraveRequest request;
            request.job = m_job;
            request.block = &GetAppMaterialBlock();
            request.posData = m_posData;
            request.cutter = calcResolveCutter(m_tool.get(), m_job);
            request.record = &m_record;
            request.doOutline = m_doOutline;
            request.filter = &m_filter;
            request.interactive = true;
            request.diagnostics = &utDefaultDiagnosticSink();
            calcQuickEngraveResult result = CalculateQuickEngraveToolpath(contours, request);
            // Stays empty when the calculation gives no toolpath, and the preview is then left
            // null as well.
            std::vector<std::unique_ptr<mcToolpath>> list;
            if (result.toolpath) {
                preview = std::move(result.preview);
                previewWidth = result.previewWidth;
                list.push_back(std::move(result.toolpath));
            }
            return list;
        });
    if (!made) {
        // With the id cleared, OnSaveToolpath calculates again instead of taking an earlier
        // toolpath for the result of the present settings.
        m_record.ToolpathId = GUID{};
        return false;
    }
    if (createPreview) {
        // A preview from the calculation is drawn with its width. Without one, the outline is
        // taken from the finished toolpath's cuts instead, which needs a document of the job's own
        // type and cuts to draw.
        if (preview) {
            uiShowToolpathPreview(document, *made, std::move(preview), previewWidth);
        } else if (auto* job = dynamic_cast<TolvaneCadDoc*>(document)) {
            // A fill's passes lie side by side: drawn as lines, without widths or start marks.
            TolvanePreviewParameters parameters;
            parameters.kind = gxCadToolpathPreview::kNoWidth;
            parameters.inMM = job->IsJobInMM();
            parameters.showStart = false;
            if (std::unique_ptr<zdContourGroup> cuts = uiToolpathCutOutline(*made, GetAppMaterialBlock()))
                job->CreateToolpathPreview(std::move(cuts), made->GetId(), parameters);
        }
    }
    // From here on, Calculate works on this toolpath again and OnSaveToolpath recognises it as the
    // form's own.
    m_record.ToolpathId = made->GetId();
    toolpaths.SetCurrentToolpath(made);
    SaveSettings();
    // Without a 2D preview the engraving shows in the simulation; the form stays open to save it.
    if (!createPreview)
        m_host.ShowCalculatedToolpath(utIsKeyDown(VK_CONTROL));
    return true;
}

// Saves just the toolpath this form made or loaded. Without an id it calculates first; if the id
// is still nil after that, the calculation was refused or made nothing, and the method ends
// quietly.
void uiQuickEngraveDialog::OnSaveToolpath() {
    if (utUuidIsNil(&m_record.ToolpathId))
        OnCalculate();
    if (utUuidIsNil(&m_record.ToolpathId))
        return;
    const mcToolpath* current = GetFirstToolpath(false);
    if (!current)
        return;
    // The toolpath about to be saved is the first one GetFirstToolpath finds, which may be another
    // one than the form's. The ids are compared so that such a toolpath is not saved from here,
    // and the user is told why.
    if (!utUuidEqual(&current->GetId(), &m_record.ToolpathId)) {
        QString text = uiToolpathText(kQuickEngraveNotOursId);
        if (text.isEmpty())
            text = QString::fromLatin1(kQuickNotOursFallback);
        utMessageBox(text, kQuickMessageStyle);
        return;
    }
    if (CanSave())
        OnSave();
}

bool uiQuickEngraveDialog::LoadFromToolpath(mcToolpath* toolpath) {
    // The tool is copied before anything in the form changes, so a null toolpath or one without a
    // tool returns false with the form as it was. The copy belongs to the form, and changing it
    // does not change the stored toolpath's tool.
    std::unique_ptr<mcTool> tool = toolpath ? uiCloneToolpathTool(*toolpath) : nullptr;
    if (!tool)
        return false;
    m_record.Name = toolpath->GetName().trimmed();
    m_record.ToolpathId = toolpath->GetId();
    m_tool = std::move(tool);
    // Loading the parameters fills the whole record, name and id included, so both are put back
    // afterwards. The toolpath may have been renamed since its parameters were stored, and the id
    // must be its own for recalculating and saving to find it.
    const QString name = m_record.Name;
    const GUID id = m_record.ToolpathId;
    LoadQuickEngraveParameters(*toolpath, m_doOutline, m_record, &m_filter);
    m_record.Name = name;
    m_record.ToolpathId = id;
    // Comes after the parameters are loaded, because the filter it uses is filled by that call.
    SelectToolpathVectors(&m_filter, toolpath);
    return true;
}
