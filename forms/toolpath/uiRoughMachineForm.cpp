/*
 * Carries roughing settings from the controls into m_record and from there into a calculation.
 * DoDataExchange moves values both ways, while UpdateStrategyControls derives the enabled lists
 * and the visible picture from the record and not from the controls, so the record has to be
 * updated first. A calculation starts from a request built by uiMake3dRequest, gets its boundary
 * from the selection, and has its result unpacked by uiTake3dToolpath. Those two functions are
 * free functions, usable without this form.
 */
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "calc/calcCutThrough.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDefaultToolFile.h"
#include "calc/calcFormSettings.h"
#include "forms/toolpath/uiStrategyPictures.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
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
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Pairs each picture's control id with the style drawn in it. The table serves both to create the
// labels and to choose the visible one, so a new picture also needs a case in
// UpdateStrategyControls that selects it.
const std::pair<int, uiRoughingStyle> kRoughPictures[] = {
    {kIdRoughRasterXPicture, uiRoughingStyle::RasterAlongX},
    {kIdRoughRasterYPicture, uiRoughingStyle::RasterAlongY},
    {kIdRoughLevelsXPicture, uiRoughingStyle::LevelsAlongX},
    {kIdRoughLevelsYPicture, uiRoughingStyle::LevelsAlongY},
    {kIdRoughLevelsOffsetPicture, uiRoughingStyle::LevelsOffset},
};

// Two round figures, one for each unit, not an exact conversion: 0.04 inch is 1.016 mm.
constexpr double kRoughDefaultAllowanceMM = 1.0;
constexpr double kRoughDefaultAllowanceInch = 0.04;
// The comparison is strict, so exactly 45 still counts as along X. UpdateStrategyControls compares
// with its own 45.0, and the two must agree or the list and the picture would show different
// directions.
constexpr double kRoughAlongYFrom = 45.0; // degrees: a raster angle above this runs along Y

// Each unit has its own key, since the number is stored without its unit: 1.0 saved in a
// millimetre job would otherwise come back as a whole inch.
QString RoughAllowanceKey(const utJobContext& job) {
    return job.InMM() ? QStringLiteral("RoughingAllowanceMM") : QStringLiteral("RoughingAllowanceInches");
}

// The calculations that say themselves why they made nothing when asked interactively.
bool ToldWhyNothing(const char* messageId) {
    // The ids are compared by their characters, because equal strings need not share an address.
    // strcmp needs a valid string, so messageId must not be null.
    for (const char* id : {kCalcCompositeModelEmptyId, kCalcNoZLevelRoughingId, kCalcNoRasterRoughingId,
                           kCalcCutThroughMessageId})
        if (std::strcmp(messageId, id) == 0)
            return true;
    return false;
}

} // namespace

// The request points to the material block and the diagnostic sink and does not own them, so they
// must outlive it. No boundary is set here; the caller adds it when the contours are known.
calc3dRequest uiMake3dRequest(const mcToolpathPosData& posData, const mcTool* tool, bool interactive) {
    calc3dRequest request;
    request.job = utJobContext::FromApp();
    request.block = &GetAppMaterialBlock();
    request.posData = posData;
    request.tool = tool;
    request.model = TolvaneProjectionModel(GetAppCadDocument());
    request.interactive = interactive;
    request.wrappedDrawing = IsWrappedDrawingOn();
    request.diagnostics = &utDefaultDiagnosticSink();
    return request;
}

// Gives a list of one toolpath, or an empty list when the calculation made none. An empty name
// leaves the toolpath's name as the calculation set it. `told` is written only when there is no
// toolpath, so the caller must initialise it.
std::vector<std::unique_ptr<mcToolpath>> uiTake3dToolpath(calc3dResult result, const QString& name,
                                                          bool interactive, bool& told) {
    std::vector<std::unique_ptr<mcToolpath>> toolpaths;
    if (result.toolpath) {
        if (!name.isEmpty())
            result.toolpath->SetName(name);
        toolpaths.push_back(std::move(result.toolpath));
    } else {
        // A silent calculation always gives false here, whatever its message id, because the user
        // has seen nothing yet.
        told = interactive && ToldWhyNothing(result.messageId);
    }
    return toolpaths;
}

uiRoughMachineForm::uiRoughMachineForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kRoughMachineFormTraits,
                     {kIdRoughAllowanceUnits, kIdRoughBoundaryUnits}) {}

// Lays out one grid with a running row number. Where several widgets share a row, row++ stands in
// the last of them; moving it to an earlier one would push the rest down a line.
void uiRoughMachineForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto bold = [&](int id, const QString& text) { return Add(id, new CBoldCtrl<QLabel>(text, box)); };
    const auto combo = [&](int id, const QStringList& items) {
        auto* list = Add(id, new QComboBox(box));
        list->addItems(items);
        return list;
    };
    AddToolChoice(*grid, row, QStringLiteral("Tool"));
    grid->addWidget(label(kIdRoughAllowanceLabel, QStringLiteral("Machining Allowance")), row, 0);
    grid->addWidget(Add(kIdRoughAllowance, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdRoughAllowanceUnits, QString()), row++, 2);

    grid->addWidget(bold(kIdRoughParametersLabel, QStringLiteral("Roughing Parameters")), row++, 0, 1, 3);
    // The group's ids carry meaning: 0 is Z level and 1 is 3D raster, and the idClicked handler
    // below tests for 0.
    auto* strategy = new QButtonGroup(this);
    auto* zLevel = Add(kIdRoughZLevel, new CBoldCtrl<QRadioButton>(QStringLiteral("Z Level"), box));
    strategy->addButton(zLevel, 0);
    grid->addWidget(zLevel, row, 0);
    // The offset levels are offered beside the two raster directions.
    grid->addWidget(combo(kIdRoughZLevelStrategy,
                          {QStringLiteral("Raster X"), QStringLiteral("Raster Y"), QStringLiteral("Offset")}),
                    row++, 1, 1, 2);
    grid->addWidget(label(kIdRoughProfileLabel, QStringLiteral("Profile ...")), row, 0);
    grid->addWidget(combo(kIdRoughZLevelProfile,
                          {QStringLiteral("First"), QStringLiteral("Last"), QStringLiteral("None")}),
                    row++, 1, 1, 2);
    auto* raster = Add(kIdRoughRaster, new CBoldCtrl<QRadioButton>(QStringLiteral("3D Raster"), box));
    strategy->addButton(raster, 1);
    grid->addWidget(raster, row, 0);
    grid->addWidget(combo(kIdRoughRasterAngle, {QStringLiteral("Along X"), QStringLiteral("Along Y")}), row++,
                    1, 1, 2);
    // All the pictures go into the same grid cell and the row advances only after the loop, so
    // they take up one place and visibility decides which is seen.
    for (const auto& [id, style] : kRoughPictures) {
        QLabel* picture = label(id, QString());
        picture->setPixmap(uiRoughingStylePicture(style));
        grid->addWidget(picture, row, 0, 1, 3);
    }
    ++row;

    grid->addWidget(bold(kIdRoughBoundaryLabel, QStringLiteral("Boundary Vector Offset  ")), row++, 0, 1, 3);
    grid->addWidget(Add(kIdRoughBoundaryOffset, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdRoughBoundaryUnits, QString()), row++, 2);
    AddPositionTexts(*grid, row);
    AddName(*grid, row);
    upper->addLayout(grid);

    // idClicked comes only from a user's click, so setChecked in DoDataExchange does not run this
    // handler.
    connect(strategy, &QButtonGroup::idClicked, this, [this](int id) {
        m_record.DoZLevelRoughing = id == 0;
        UpdateStrategyControls();
    });
    // activated is sent for a user's choice but not for setCurrentIndex, so showing the record in
    // the lists does not cause it to be read back.
    for (int id : {kIdRoughZLevelStrategy, kIdRoughRasterAngle})
        connect(Item<QComboBox>(id), &QComboBox::activated, this, [this] {
            // The record must take the new choice first, because UpdateStrategyControls looks only
            // at m_record.
            UpdateData(true);
            UpdateStrategyControls();
        });
}

void uiRoughMachineForm::LoadOwnSettings(const calcFormSettings& s) {
    // This check only prepares the fallback for the read below: a record without a positive
    // allowance falls back to 1.0 in a millimetre job or 0.04 in an inch job. It comes before the
    // read, so it does not alter a saved 0.
    if (!(m_record.RoughingAllowance > 0.0))
        m_record.RoughingAllowance = m_job.ByUnits(kRoughDefaultAllowanceMM, kRoughDefaultAllowanceInch);
    m_record.RoughingAllowance = s.ReadDouble(RoughAllowanceKey(m_job), m_record.RoughingAllowance);
    m_record.DoZLevelRoughing =
        s.ReadBool(QStringLiteral("RoughingDoZlevelRoughing"), m_record.DoZLevelRoughing);
    // Both numbers are list positions: strategy 0, 1, 2 is Raster X, Raster Y, Offset, and profile
    // 0, 1, 2 is First, Last, None. Reordering the lists would change the meaning of saved
    // settings. The range is not checked here; DoDataExchange and UpdateStrategyControls cope with
    // other values.
    m_record.ZLevelStrategy = s.ReadInt(QStringLiteral("RoughingZlevelStrategy"), m_record.ZLevelStrategy);
    m_record.ZLevelProfile = s.ReadInt(QStringLiteral("RoughingZLevelProfile"), m_record.ZLevelProfile);
    m_record.RoughingRasterAngle =
        s.ReadDouble(QStringLiteral("RoughingRasterAngle"), m_record.RoughingRasterAngle);
}

// The keys must match those in LoadOwnSettings. Only the allowance depends on the job's unit; the
// other settings are shared by millimetre and inch jobs. The boundary offset, m_record.Allowance,
// is not written here.
void uiRoughMachineForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteDouble(QStringLiteral("RoughingRasterAngle"), m_record.RoughingRasterAngle);
    s.WriteDouble(RoughAllowanceKey(m_job), m_record.RoughingAllowance);
    s.WriteBool(QStringLiteral("RoughingDoZlevelRoughing"), m_record.DoZLevelRoughing);
    s.WriteInt(QStringLiteral("RoughingZlevelStrategy"), m_record.ZLevelStrategy);
    s.WriteInt(QStringLiteral("RoughingZLevelProfile"), m_record.ZLevelProfile);
}

// Two fields with similar names are exchanged: RoughingAllowance is the material left on the part,
// and Allowance is the offset of the boundary vectors.
void uiRoughMachineForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    auto* strategy = Item<QComboBox>(kIdRoughZLevelStrategy);
    auto* profile = Item<QComboBox>(kIdRoughZLevelProfile);
    auto* angle = Item<QComboBox>(kIdRoughRasterAngle);
    // Taken from the record before anything is read back, so when saving it tells which direction
    // the list showed for the stored angle.
    const bool alongY = m_record.RoughingRasterAngle > kRoughAlongYFrom;
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kIdRoughAllowance), m_record.RoughingAllowance, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdRoughBoundaryOffset), m_record.Allowance, inMM, -1);
        Item<QAbstractButton>(kIdRoughZLevel)->setChecked(m_record.DoZLevelRoughing);
        Item<QAbstractButton>(kIdRoughRaster)->setChecked(!m_record.DoZLevelRoughing);
        // A stored value the list does not hold shows no item.
        const auto show = [](QComboBox* list, int index) {
            list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
        };
        show(strategy, m_record.ZLevelStrategy);
        show(profile, m_record.ZLevelProfile);
        angle->setCurrentIndex(alongY ? 1 : 0);
        SetText(kIdStrategyName, m_record.Name);
        ShowPositionTexts(kIdStrategySafeZText, kIdStrategyHomeText, m_posData);
        return;
    }
    double allowance = 0.0, offset = 0.0;
    // Both numbers are read into locals before the record is touched, so if either fails, no field
    // changes.
    if (!TakeNumber(kIdRoughAllowance, allowance) || !TakeNumber(kIdRoughBoundaryOffset, offset))
        return;
    // A negative allowance becomes 0 and the edit is rewritten to show it: -0.5 turns into 0. The
    // boundary offset gets no such limit here and may be negative.
    if (allowance < 0.0) {
        allowance = 0.0;
        utSetEditDouble(Item<QLineEdit>(kIdRoughAllowance), allowance, inMM, -1);
    }
    m_record.RoughingAllowance = allowance;
    m_record.Allowance = offset;
    m_record.DoZLevelRoughing = Item<QAbstractButton>(kIdRoughZLevel)->isChecked();
    // Editing keeps what the user did not touch: a list without a selection keeps the stored
    // value, and an angle keeps its own value while its direction stays.
    if (strategy->currentIndex() >= 0)
        m_record.ZLevelStrategy = strategy->currentIndex();
    if (profile->currentIndex() >= 0)
        m_record.ZLevelProfile = profile->currentIndex();
    // A stored 60 shows as Along Y and stays 60 while that item is kept; choosing Along X writes
    // 0. A stored 30 shows as Along X and becomes 90 only when Along Y is chosen.
    if ((angle->currentIndex() == 1) != alongY)
        m_record.RoughingRasterAngle = angle->currentIndex() == 1 ? 90.0 : 0.0;
    m_record.Name = NameText();
}

void uiRoughMachineForm::UpdateStrategyControls() {
    const bool zLevel = m_record.DoZLevelRoughing;
    for (int id : {kIdRoughZLevelStrategy, kIdRoughProfileLabel, kIdRoughZLevelProfile})
        Item<QWidget>(id)->setEnabled(zLevel);
    Item<QWidget>(kIdRoughRasterAngle)->setEnabled(!zLevel);
    const int levels[] = {kIdRoughLevelsXPicture, kIdRoughLevelsYPicture, kIdRoughLevelsOffsetPicture};
    const int strategy = m_record.ZLevelStrategy;
    // Guards the index into levels, since a stored strategy may lie outside the three entries.
    const bool known = strategy >= 0 && strategy <= 2;
    // Raster mode goes by the angle, so 90 shows the Y picture; Z level mode goes by the strategy,
    // so 2 shows the offset picture. 0 means that no picture was chosen, and the loop then still
    // hides the raster ones.
    const int shown =
        !zLevel ? (m_record.RoughingRasterAngle <= 45.0 ? kIdRoughRasterXPicture : kIdRoughRasterYPicture)
        : known ? levels[strategy]
                : 0;
    for (const auto& [id, style] : kRoughPictures) {
        const bool level = id != kIdRoughRasterXPicture && id != kIdRoughRasterYPicture;
        if (zLevel && !known && level)
            continue; // a strategy no picture shows leaves the level pictures as they are
        // The form draws the pictures once it has started; before, their labels stand for them.
        if (FindImage(id))
            SetImageVisible(id, id == shown, true);
        else
            Item<QWidget>(id)->setVisible(id == shown);
    }
}

bool uiRoughMachineForm::UpdateOwnControls() {
    UpdateStrategyControls();
    return true;
}

// The depth pointer may be null. When given, it is always written, so the caller is not left with
// an old value.
mcTool* uiRoughMachineForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = 0.0;
    return CurrentTool();
}

// The && keeps the allowance question from appearing once the first check has failed. The request
// is built only for that question; the calculation makes its own.
bool uiRoughMachineForm::CheckCalculation() {
    return uiMachiningTemplateDialog::CheckCalculation() &&
           calcConfirmRoughingAllowance(m_record, uiMake3dRequest(m_posData, CurrentTool(), true));
}

// The unnamed second argument, the preview flag, has no effect here. `told` is shared by address
// with the options and by reference with the lambda, so it has to live until
// CalculateFromSelection returns.
mcToolpath* uiRoughMachineForm::CreateToolpathFromSelection(bool interactive, bool) {
    bool told = false;
    uiSelectionCalculationOptions options = SelectionOptions(interactive);
    options.selectionOptional = true; // nothing selected: the material rectangle
    options.userDeclined = &told;
    const calc3dRequest request = uiMake3dRequest(m_posData, CurrentTool(), interactive);
    return CalculateFromSelection(options, [&](const zdContourGroup& contours, const zeEntityGroup&) {
        // Each call works on a copy of the common request, so the boundary pointer to this call's
        // contours does not remain in the shared one after the contours are gone.
        calc3dRequest bounded = request;
        bounded.boundary = &contours;
        return uiTake3dToolpath(CreateRoughingToolpath(m_record, bounded), m_record.Name, interactive, told);
    });
}
