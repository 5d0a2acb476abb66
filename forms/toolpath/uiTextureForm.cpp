/*
 * Fills, checks and runs the settings page of a texture toolpath. DoDataExchange moves values
 * between the controls and the record, while ValuesValid and ShowReadouts read the controls
 * directly, so buttons and readouts follow typing before any exchange. For a calculation the
 * slider positions become ratios in the record's random values, and the selection then goes to the
 * texture calculation. The same record is kept under fixed setting keys and goes to or from a
 * definition file by way of ChooseDefinition. Calculating and saving use the record, so an
 * exchange into it has to come first.
 */
#include "forms/toolpath/uiTextureForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcFormSettings.h"
#include "calc/calcTexture.h"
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
#include "util/utAppFolders.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr unsigned kTextureDefaultNameId = 334;
constexpr unsigned kTextureInvalidParametersId = 338;
constexpr int kTextureMessageStyle = 128;

// The lower ratio of a length or depth slider: no variation at 0, down to 5 % at 100.
double ShrinkRatio(int position) {
    // The cast cuts to whole percent: position 50 gives 100 - 47.5 = 52.5, cut to 52, so the ratio
    // is 0.52. At 100 the ratio is 0.05, which keeps the smallest stroke above zero.
    return int(100 - 0.95 * position) / 100.0;
}

// The largest deviation of the stepover as a fraction of its value, at most one half: position 25
// gives 12.5, cut to 12, so 0.12.
double StepoverSpread(int position) {
    return int(0.5 * position) / 100.0;
}

// The lower ratio of the overlap, which unlike ShrinkRatio reaches zero: position 30 gives 0.7 and
// position 100 gives 0.
double OverlapRatio(int position) {
    return int(100 - position) / 100.0;
}

// The value's present contents serve as the defaults. All three reads finish before Set runs, so
// no default is taken from a half-changed value.
void ReadRandom(const calcFormSettings& s, const QString& prefix, utRandomValue& value) {
    value.Set(s.ReadDouble(prefix + QStringLiteral("_Value"), value.GetValue()),
              s.ReadDouble(prefix + QStringLiteral("_MinRatio"), value.MinRatio()),
              s.ReadDouble(prefix + QStringLiteral("_MaxRatio"), value.MaxRatio()));
}

// The suffixes must stay the same as in ReadRandom, or the stored parts would not be found on the
// next load.
void WriteRandom(const calcFormSettings& s, const QString& prefix, const utRandomValue& value) {
    s.WriteDouble(prefix + QStringLiteral("_Value"), value.GetValue());
    s.WriteDouble(prefix + QStringLiteral("_MinRatio"), value.MinRatio());
    s.WriteDouble(prefix + QStringLiteral("_MaxRatio"), value.MaxRatio());
}

} // namespace

uiTextureForm::uiTextureForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kTextureFormTraits,
                     {kIdTextureLengthUnits, kIdTextureDepthUnits, kIdTextureStepoverUnits,
                      kIdTextureStartUnits, kIdTextureBoundaryUnits}) {}

// Fills a grid of three columns: caption, control, and units or readout. Controls that other
// methods need are registered through Add, since Item finds them by id; the connections come last
// for the same reason.
void uiTextureForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto bold = [&](const QString& text) { return new CBoldCtrl<QLabel>(text, box); };
    const auto slider = [&](int id) {
        auto* s = Add(id, new QSlider(Qt::Horizontal, box));
        // The ratio helpers are written for this range, and LoadOwnSettings clamps stored
        // positions to it.
        s->setRange(0, 100);
        return s;
    };
    grid->addWidget(Add(kIdTexturePattern,
                        new CBoldCtrl<QCheckBox>(QStringLiteral("Use selected vectors as pattern"), box)),
                    row++, 0, 1, 3);
    AddToolChoice(*grid, row, QStringLiteral("Tool:"));
    grid->addWidget(bold(QStringLiteral("Start Depth (D)")), row, 0);
    grid->addWidget(Add(kIdStrategyStartDepth, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdTextureStartUnits, QString()), row++, 2);
    grid->addWidget(bold(QStringLiteral("Texture Settings")), row++, 0, 1, 3);
    // A value's row (its edit and units) and its variation's row (slider and readout) below.
    const auto value = [&](const QString& text, int editId, int unitsId) {
        grid->addWidget(bold(text), row, 0);
        grid->addWidget(Add(editId, new CCalcEdit(box)), row, 1);
        // The overlap passes 0 because its caption already carries the percent sign.
        if (unitsId)
            grid->addWidget(label(unitsId, QString()), row, 2);
        ++row;
    };
    const auto variation = [&](const QString& text, int sliderId, int readoutId) {
        grid->addWidget(new QLabel(text, box), row, 0);
        grid->addWidget(slider(sliderId), row, 1);
        grid->addWidget(label(readoutId, QString()), row++, 2);
    };
    value(QStringLiteral("Max. Cut Depth"), kIdTextureDepth, kIdTextureDepthUnits);
    variation(QStringLiteral("Min. Depth"), kIdTextureDepthSlider, kIdTextureDepthReadout);
    value(QStringLiteral("Max. Cut Length"), kIdTextureLength, kIdTextureLengthUnits);
    variation(QStringLiteral("Min. Length"), kIdTextureLengthSlider, kIdTextureLengthReadout);
    value(QStringLiteral("Max Overlap %"), kIdTextureOverlap, 0);
    // The readout tells the slider's variation, so it stands on the slider's row as the others do.
    variation(QStringLiteral("Variation"), kIdTextureOverlapSlider, kIdTextureOverlapReadout);
    value(QStringLiteral("Stepover"), kIdTextureStepover, kIdTextureStepoverUnits);
    variation(QStringLiteral("Variation"), kIdTextureStepoverSlider, kIdTextureStepoverReadout);
    grid->addWidget(bold(QStringLiteral("Angle")), row, 0);
    grid->addWidget(Add(kIdTextureAngle, new CCalcEdit(box)), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("degrees"), box), row++, 2);
    auto* save = Add(kIdTextureSave, new QPushButton(QStringLiteral("Save ..."), box));
    auto* load = Add(kIdTextureLoad, new QPushButton(QStringLiteral("Load ..."), box));
    grid->addWidget(save, row, 0);
    grid->addWidget(load, row++, 1);
    grid->addWidget(bold(QStringLiteral("Boundary Vector Offset")), row, 0);
    grid->addWidget(Add(kIdTextureBoundaryOffset, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdTextureBoundaryUnits, QString()), row++, 2);
    AddPositionTexts(*grid, row);
    AddProjection(*grid, row, kIdTextureProjectToolpath);
    AddName(*grid, row);
    upper->addLayout(grid);

    connect(save, &QPushButton::clicked, this, [this] { ChooseDefinition(true); });
    connect(load, &QPushButton::clicked, this, [this] { ChooseDefinition(false); });
    // A check box emits clicked for the user's clicks and not for setChecked, so code that fills
    // the form has to call UpdateControls itself, as LoadTextureDefinition does.
    connect(Item<QCheckBox>(kIdTexturePattern), &QCheckBox::clicked, this, [this] { UpdateControls(); });
    // These are the values ValuesValid tests, so a change in one of them can enable or disable the
    // buttons.
    for (int id : {kIdTextureLength, kIdTextureDepth, kIdTextureStepover, kIdTextureOverlap})
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    // A slider position cannot make the form invalid, so refreshing the readouts is enough.
    for (int id :
         {kIdTextureLengthSlider, kIdTextureDepthSlider, kIdTextureStepoverSlider, kIdTextureOverlapSlider})
        connect(Item<QSlider>(id), &QSlider::valueChanged, this, [this] { ShowReadouts(); });
}

// What the record already holds is the default for each key. ApplySliders replaces the ratios read
// here before a calculation, except those of the angle, which has no slider.
void uiTextureForm::LoadOwnSettings(const calcFormSettings& s) {
    ReadRandom(s, QStringLiteral("Length"), m_record.Length);
    ReadRandom(s, QStringLiteral("Depth"), m_record.Depth);
    ReadRandom(s, QStringLiteral("Stepover"), m_record.Stepover);
    // The overlap is kept under the key Stepalong, here and in SaveOwnSettings; the two must
    // agree.
    ReadRandom(s, QStringLiteral("Stepalong"), m_record.Overlap);
    ReadRandom(s, QStringLiteral("Angle"), m_record.Angle);
    m_record.StartDepth = s.ReadLength(QStringLiteral("StartDepth"), m_record.StartDepth);
    // A stored position outside the slider's range would give a meaningless ratio: 120 would make
    // ShrinkRatio return -0.14.
    m_record.LengthSlider =
        std::clamp(s.ReadInt(QStringLiteral("LengthSliderVal"), m_record.LengthSlider), 0, 100);
    m_record.DepthSlider =
        std::clamp(s.ReadInt(QStringLiteral("DepthSliderVal"), m_record.DepthSlider), 0, 100);
    m_record.StepoverSlider =
        std::clamp(s.ReadInt(QStringLiteral("StepoverSliderVal"), m_record.StepoverSlider), 0, 100);
    m_record.OverlapSlider =
        std::clamp(s.ReadInt(QStringLiteral("OverlapSliderVal"), m_record.OverlapSlider), 0, 100);
}

// Writes the record and not the controls, so typed values are kept only once DoDataExchange has
// stored them.
void uiTextureForm::SaveOwnSettings(const calcFormSettings& s) {
    WriteRandom(s, QStringLiteral("Depth"), m_record.Depth);
    WriteRandom(s, QStringLiteral("Length"), m_record.Length);
    WriteRandom(s, QStringLiteral("Stepover"), m_record.Stepover);
    WriteRandom(s, QStringLiteral("Stepalong"), m_record.Overlap);
    WriteRandom(s, QStringLiteral("Angle"), m_record.Angle);
    s.WriteLength(QStringLiteral("StartDepth"), m_record.StartDepth);
    s.WriteInt(QStringLiteral("LengthSliderVal"), m_record.LengthSlider);
    s.WriteInt(QStringLiteral("DepthSliderVal"), m_record.DepthSlider);
    s.WriteInt(QStringLiteral("StepoverSliderVal"), m_record.StepoverSlider);
    s.WriteInt(QStringLiteral("OverlapSliderVal"), m_record.OverlapSlider);
}

void uiTextureForm::DoDataExchange(bool save) {
    const bool inMM = m_job.InMM();
    auto* overlap = Item<QLineEdit>(kIdTextureOverlap);
    if (!save) {
        ShowSharedFields(kIdTextureProjectToolpath);
        utSetEditDouble(Item<QLineEdit>(kIdTextureLength), m_record.Length.GetValue(), inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdTextureDepth), m_record.Depth.GetValue(), inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdTextureStepover), m_record.Stepover.GetValue(), inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kIdTextureAngle), m_record.Angle.GetValue(), inMM, 1);
        utSetEditDouble(Item<QLineEdit>(kIdTextureBoundaryOffset), m_record.BoundaryOffsetDist, inMM, -1);
        // The record holds the overlap as a fraction and the edit shows whole percent: 0.256
        // appears as 26.
        utSetEditInt(overlap, int(std::lround(m_record.Overlap.GetValue() * 100.0)));
        // setValue emits valueChanged when the position differs, which runs ShowReadouts. The
        // edits are filled before the sliders, so the readouts end up with the new numbers.
        Item<QSlider>(kIdTextureLengthSlider)->setValue(m_record.LengthSlider);
        Item<QSlider>(kIdTextureDepthSlider)->setValue(m_record.DepthSlider);
        Item<QSlider>(kIdTextureStepoverSlider)->setValue(m_record.StepoverSlider);
        Item<QSlider>(kIdTextureOverlapSlider)->setValue(m_record.OverlapSlider);
        Item<QCheckBox>(kIdTexturePattern)->setChecked(m_record.SelectionIsPattern);
        return;
    }
    uiStrategyDepths depths;
    double length = 0.0, depth = 0.0, stepover = 0.0, angle = 0.0, percent = 0.0, offset = 0.0;
    // Every number is read into a local first, and the first refusal ends the method. Nothing has
    // been written to the record by then, so a bad entry cannot leave a mixture of old and new
    // values.
    if (!TakeDepths(depths, false) || !TakeNumber(kIdTextureLength, length) ||
        !TakeNumber(kIdTextureDepth, depth) || !TakeNumber(kIdTextureStepover, stepover) ||
        !TakeNumber(kIdTextureAngle, angle) || !TakeNumber(kIdTextureOverlap, percent) ||
        !TakeNumber(kIdTextureBoundaryOffset, offset))
        return;
    StoreSharedFields(depths, kIdTextureProjectToolpath);
    m_record.Length.SetValue(length);
    m_record.Depth.SetValue(depth);
    m_record.Stepover.SetValue(stepover);
    m_record.Angle.SetValue(angle);
    // Strokes overlapping by all their length would never move on.
    if (percent / 100.0 > 0.99) {
        // The edit is corrected together with the number: an entry of 100 turns into 99 and is
        // stored as 0.99.
        percent = 99.0;
        utSetEditInt(overlap, 99);
    }
    m_record.Overlap.SetValue(percent / 100.0);
    m_record.BoundaryOffsetDist = offset;
    m_record.LengthSlider = Item<QSlider>(kIdTextureLengthSlider)->value();
    m_record.DepthSlider = Item<QSlider>(kIdTextureDepthSlider)->value();
    m_record.StepoverSlider = Item<QSlider>(kIdTextureStepoverSlider)->value();
    m_record.OverlapSlider = Item<QSlider>(kIdTextureOverlapSlider)->value();
    m_record.SelectionIsPattern = Item<QCheckBox>(kIdTexturePattern)->isChecked();
}

// Reads the edits rather than the record, so that the buttons react while the user types. The
// limit of 99 percent agrees with the cap in DoDataExchange.
bool uiTextureForm::ValuesValid() const {
    const auto positive = [this](int id) { return utGetEditDouble(Item<QLineEdit>(id)) > 0.0; };
    return positive(kIdTextureLength) && positive(kIdTextureDepth) && positive(kIdTextureStepover) &&
           utGetEditDouble(Item<QLineEdit>(kIdTextureOverlap)) <= 99.0;
}

// Shows what the sliders mean for the numbers now in the edits. A length of 10 mm with its slider
// at 50 reads 5.200 mm, the lower end of its range; a stepover of 2 mm with its slider at 50 reads
// plus or minus 0.500 mm.
void uiTextureForm::ShowReadouts() {
    const bool inMM = m_job.InMM();
    const QString unit = inMM ? QStringLiteral(" mm") : QStringLiteral("\"");
    const auto length = [&](int editId, int sliderId) {
        const double value =
            utGetEditDouble(Item<QLineEdit>(editId)) * ShrinkRatio(Item<QSlider>(sliderId)->value());
        return QString::number(value, 'f', inMM ? 3 : 4) + unit;
    };
    Item<QLabel>(kIdTextureLengthReadout)->setText(length(kIdTextureLength, kIdTextureLengthSlider));
    Item<QLabel>(kIdTextureDepthReadout)->setText(length(kIdTextureDepth, kIdTextureDepthSlider));
    const double spread = utGetEditDouble(Item<QLineEdit>(kIdTextureStepover)) *
                          StepoverSpread(Item<QSlider>(kIdTextureStepoverSlider)->value());
    Item<QLabel>(kIdTextureStepoverReadout)
        ->setText(QChar(0xB1) + QString::number(spread, 'f', inMM ? 3 : 4) + unit);
    // This readout tells the reduction itself: position 30 shows 30 %, while OverlapRatio turns
    // the same position into a lower ratio of 0.7.
    const int overlapPercent = 100 - int(100 - Item<QSlider>(kIdTextureOverlapSlider)->value());
    Item<QLabel>(kIdTextureOverlapReadout)->setText(QStringLiteral("%1 %").arg(overlapPercent));
}

bool uiTextureForm::UpdateOwnControls() {
    const bool valid = ValuesValid();
    // Saving needs valid values as well as a tool; loading needs the tool alone, since the values
    // come from the file.
    Item<QPushButton>(kIdTextureSave)->setEnabled(CurrentTool() && valid);
    Item<QPushButton>(kIdTextureLoad)->setEnabled(CurrentTool() != nullptr);
    if (auto* calculate = Item<QPushButton>(kIdCalculate))
        calculate->setEnabled(CurrentTool() && valid);
    ShowReadouts();
    // A pattern brings its own strokes: only their depth is the form's.
    const bool strokes = !Item<QCheckBox>(kIdTexturePattern)->isChecked();
    for (int id : {kIdTextureLength, kIdTextureLengthSlider, kIdTextureLengthReadout, kIdTextureOverlap,
                   kIdTextureOverlapSlider, kIdTextureOverlapReadout, kIdTextureStepover,
                   kIdTextureStepoverSlider, kIdTextureStepoverReadout, kIdTextureAngle})
        Item<QWidget>(id)->setEnabled(strokes);
    // The projection check box stays hidden, yet it is still created because DoDataExchange passes
    // its id to the shared fields.
    Item<QCheckBox>(kIdTextureProjectToolpath)->setVisible(false);
    return valid;
}

// Tests the record, so the controls must have been exchanged into it before. The base's check runs
// only when both of the form's own conditions hold.
bool uiTextureForm::CheckCalculation() {
    return m_record.Length.GetValue() > 0.0 && m_record.Stepover.GetValue() > 0.0 &&
           uiMachiningTemplateDialog::CheckCalculation();
}

// Length, depth and overlap vary downwards from the full value: a length of 10 mm with its slider
// at 50 gets the ratios 0.52 to 1.0, so 5.2 to 10 mm. The stepover instead gets a deviation from 0
// up to its spread, in line with its plus-or-minus readout.
void uiTextureForm::ApplySliders() {
    m_record.Length.SetRatios(ShrinkRatio(m_record.LengthSlider), 1.0);
    m_record.Depth.SetRatios(ShrinkRatio(m_record.DepthSlider), 1.0);
    m_record.Stepover.SetRatios(0.0, StepoverSpread(m_record.StepoverSlider));
    m_record.Overlap.SetRatios(OverlapRatio(m_record.OverlapSlider), 1.0);
}

// The depth is an optional result: a caller that wants only the tool passes null. It comes from
// the record, so it is the depth of the last exchange.
mcTool* uiTextureForm::GetSelectorTool(double* cutDepth) {
    if (cutDepth)
        *cutDepth = m_record.Depth.GetValue();
    return CurrentTool();
}

mcToolpath* uiTextureForm::CreateToolpathFromSelection(bool interactive, bool) {
    // Has to run before the request is filled, so that the record's ratios match the slider
    // positions by then.
    ApplySliders();
    uiSelectionCalculationOptions options = SelectionOptions(interactive);
    options.acceptsOpenVectors = true;
    // Without a selection the strokes cover the job's area, but a pattern consists of the selected
    // vectors and cannot do without them.
    options.selectionOptional = !m_record.SelectionIsPattern;
    return CalculateFromSelection(options, [&](const zdContourGroup& contours, const zeEntityGroup&) {
        calcTextureRequest request;
        FillRequest(request);
        // The request only points at the contours, so it must not outlive this callback.
        request.selection = &contours;
        request.model = TolvaneProjectionModel(GetAppCadDocument());
        calcTextureResult result = CalculateTextureToolpath(request);
        return Made(result);
    });
}

void uiTextureForm::ChooseDefinition(bool save) {
    if (!CurrentTool())
        return;
    utFileDialogOptions dialog;
    dialog.mode = save ? utFileDialogOptions::Mode::Save : utFileDialogOptions::Mode::Open;
    dialog.filter = QStringLiteral("Vector Textures (*.ztexture)");
    dialog.defaultSuffix = QStringLiteral("ztexture");
    // With a remembered path the folder stays empty, because the file name below then holds the
    // full path. The first time, the textures folder and a default name are offered.
    dialog.folder = m_texturePath.isEmpty() ? utGetVectorTexturesFolder() : QString();
    dialog.fileName = m_texturePath.isEmpty() ? uiToolpathText(kTextureDefaultNameId) : m_texturePath;
    const QString path = utChooseFile(this, utFileKind::kTextures, dialog);
    if (path.isEmpty())
        return;
    // The path is remembered only on success, so a failed attempt keeps the previous suggestion.
    if (save ? SaveTextureDefinition(path) : LoadTextureDefinition(path))
        m_texturePath = path;
}

bool uiTextureForm::SaveTextureDefinition(const QString& path) {
    // The exchange comes first because the check and the file writer both use the record; when it
    // fails, the check is skipped and the same message appears.
    if (!UpdateData(true) || !CheckCalculation()) {
        utMessageBox(uiToolpathText(kTextureInvalidParametersId), kTextureMessageStyle);
        return false;
    }
    QString error;
    const std::optional<mcCutter> cutter = ResolveCutter();
    if (!calcSaveTextureDefinition(path, m_record, cutter->Radius(), m_job.InMM(), &error)) {
        utMessageBox(error, kTextureMessageStyle);
        return false;
    }
    return true;
}

bool uiTextureForm::LoadTextureDefinition(const QString& path) {
    // ChooseDefinition has tested this already, but the method is public and can be called without
    // it.
    if (!CurrentTool())
        return false;
    const std::optional<mcCutter> cutter = ResolveCutter();
    // The file is read into a copy, so a failure halfway leaves the record as it was.
    mcTextureParameterData loaded = m_record;
    QString error;
    if (!calcLoadTextureDefinition(path, loaded, cutter->Radius(), &error)) {
        utMessageBox(error, kTextureMessageStyle);
        return false;
    }
    m_record = loaded;
    // The controls are filled before UpdateControls runs, because it judges validity from the
    // edits.
    UpdateData(false);
    UpdateControls();
    return true;
}
