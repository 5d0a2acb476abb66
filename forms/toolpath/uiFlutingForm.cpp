/*
 * Lets the user set up a groove whose depth ramps along each selected vector, then calculates it.
 * DoDataExchange carries values between the controls and m_record, and everything else works from
 * that record: settings load into it and save from it, UpdateOwnControls enables controls by it,
 * and CheckCalculation tests it. CreateToolpathFromSelection fills a request, has
 * CalculateFlutingToolpath work on the selected contours, and then shows the preview. A control's
 * new value therefore counts only after an exchange has stored it.
 */
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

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

constexpr int kFluteMessageStyle = 128;

// The 2D view marks vector starts while a fluting form is open.
void ShowStartPoints(bool show) {
    gxCadView::SetShowStartPoints(show);
    // The flag belongs to the view class and not to one view, so it is set even when no document
    // is open; only the redraw needs a document.
    if (gxCadDocument* document = GetAppCadDocument())
        document->RedrawDrawingView(true);
}

} // namespace

uiFlutingForm::uiFlutingForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kFlutingFormTraits,
                     {kIdStrategyStartUnits, kIdStrategyCutUnits, kIdFluteRampLengthUnits}) {}

// Switches the marks off even if OnInitDialog failed and never switched them on. The flag is
// shared by the whole view class, so it would otherwise outlive the form.
uiFlutingForm::~uiFlutingForm() {
    ShowStartPoints(false);
}

// One running row counter places the controls: a visual row ends where row++ appears, so the Ramp
// Length radio, its edit and its units label share a row.
void uiFlutingForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    const auto bold = [&](int id, const QString& text) { return Add(id, new CBoldCtrl<QLabel>(text, box)); };
    // Each radio joins an explicit group. Without one, Qt treats all radios under the same parent
    // as a single exclusive set, and choosing Smooth would clear the flute type.
    const auto radio = [&](int id, const QString& text, QButtonGroup* group, int index) {
        auto* button = Add(id, new QRadioButton(text, box));
        group->addButton(button, index);
        return button;
    };
    AddCuttingDepths(*grid, row, QStringLiteral("Flute Depth"));
    AddToolChoice(*grid, row, QStringLiteral("Tool"));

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

    AddSelectionOrder(*grid, row);
    AddPositionTexts(*grid, row);
    AddProjection(*grid, row, kIdFluteProjectToolpath);
    AddName(*grid, row);
    upper->addLayout(grid);

    for (QButtonGroup* group : {fluteType, measure, rampType})
        connect(group, &QButtonGroup::idClicked, this, [this] {
            // Store first, then refresh: UpdateOwnControls decides from m_record, so the other
            // order would enable the controls of the previous choice.
            UpdateData(true);
            UpdateControls();
        });
    connect(spin, &utUpDownButtons::Stepped, this, [this](int direction) { StepRampPercent(direction); });
}

// Steps the number in the edit, not the record, which gets it at the next saving exchange. A step
// that would leave 1 to 100 is ignored, so 100 stays 100 on an up click.
void uiFlutingForm::StepRampPercent(int direction) {
    auto* edit = Item<QLineEdit>(kIdFluteRampPercent);
    const int value = utGetEditInt(edit) + (direction > 0 ? 1 : -1);
    if (value >= 1 && value <= 100)
        utSetEditInt(edit, value);
}

void uiFlutingForm::LoadOwnSettings(const calcFormSettings& s) {
    // Clamped to the values the radios can show: a stored 7 becomes 2, and a missing key gives 0,
    // the ramp over the complete length.
    m_record.FluteType = std::clamp(s.ReadInt(QStringLiteral("FluteType"), 0), 0, 2);
    m_record.RampType = std::clamp(s.ReadInt(QStringLiteral("RampType"), 0), 0, 1);
    // For these three the record's present value is the default, so a missing key changes nothing.
    m_record.UseRampRatio = s.ReadBool(QStringLiteral("UseRampRatio"), m_record.UseRampRatio);
    m_record.RampRatio = s.ReadDouble(QStringLiteral("RampRatio"), m_record.RampRatio);
    m_record.RampLength = s.ReadLength(QStringLiteral("RampLength"), m_record.RampLength);
}

void uiFlutingForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteInt(QStringLiteral("FluteType"), m_record.FluteType);
    s.WriteInt(QStringLiteral("RampType"), m_record.RampType);
    s.WriteBool(QStringLiteral("UseRampRatio"), m_record.UseRampRatio);
    s.WriteDouble(QStringLiteral("RampRatio"), m_record.RampRatio);
    // Written as a length to match ReadLength in LoadOwnSettings; the ratio has no unit and goes
    // out as a plain number.
    s.WriteLength(QStringLiteral("RampLength"), m_record.RampLength);
}

bool uiFlutingForm::OnInitDialog() {
    if (!uiStrategyForm::OnInitDialog())
        return false;
    ShowStartPoints(true);
    return true;
}

void uiFlutingForm::DoDataExchange(bool save) {
    if (!save) {
        ShowSharedFields(kIdFluteProjectToolpath);
        SetLength(kIdFluteRampLength, m_record.RampLength, m_job.InMM());
        // The edit holds whole percents. Rounding matters because 0.29 * 100.0 falls just below 29
        // in floating point and a plain cast would show 28.
        utSetEditInt(Item<QLineEdit>(kIdFluteRampPercent), int(std::lround(m_record.RampRatio * 100.0)));
        const int fluteType = std::clamp(m_record.FluteType, 0, 2);
        SetChecked(kIdFluteOverLength, fluteType == 0);
        SetChecked(kIdFluteAtStart, fluteType == 1);
        SetChecked(kIdFluteAtBothEnds, fluteType == 2);
        // Any type other than 1 shows as linear, so one of the two radios is checked whatever the
        // record holds.
        SetChecked(kIdFluteLinear, m_record.RampType != 1);
        SetChecked(kIdFluteSmooth, m_record.RampType == 1);
        SetChecked(kIdFluteByLength, !m_record.UseRampRatio);
        SetChecked(kIdFluteByPercent, m_record.UseRampRatio);
        return;
    }
    uiStrategyDepths depths;
    double rampLength = 0.0;
    // Both reads come before the first write to m_record, so a number that cannot be taken leaves
    // the record as it was.
    if (!TakeDepths(depths, true) || !TakeNumber(kIdFluteRampLength, rampLength))
        return;
    StoreSharedFields(depths, kIdFluteProjectToolpath);
    m_record.RampLength = rampLength;
    m_record.RampRatio = utGetEditInt(Item<QLineEdit>(kIdFluteRampPercent)) / 100.0;
    m_record.FluteType = IsChecked(kIdFluteAtBothEnds) ? 2 : IsChecked(kIdFluteAtStart) ? 1 : 0;
    m_record.RampType = IsChecked(kIdFluteSmooth) ? 1 : 0;
    m_record.UseRampRatio = IsChecked(kIdFluteByPercent);
}

bool uiFlutingForm::UpdateOwnControls() {
    // The ramp's length only matters when the flute does not ramp over its whole length.
    const bool ramps = m_record.FluteType == 1 || m_record.FluteType == 2;
    // With FluteType 1 and UseRampRatio false, both measure radios and the length edit are enabled
    // and the percent controls are not. With FluteType 0 all of them are disabled.
    for (int id : {kIdFluteByLength, kIdFluteByPercent})
        Item<QWidget>(id)->setEnabled(ramps);
    for (int id : {kIdFluteRampPercent, kIdFluteRampPercentLabel, kIdFluteRampPercentSpin})
        Item<QWidget>(id)->setEnabled(ramps && m_record.UseRampRatio);
    for (int id : {kIdFluteRampLength, kIdFluteRampLengthUnits})
        Item<QWidget>(id)->setEnabled(ramps && !m_record.UseRampRatio);
    // Projection onto a model is not offered here; the box still carries the record's value.
    Item<QCheckBox>(kIdFluteProjectToolpath)->setVisible(false);
    return true;
}

bool uiFlutingForm::CheckCalculation() {
    if (!uiMachiningTemplateDialog::CheckCalculation())
        return false;
    // The percent is tested only when it is used. A typed 0 gives 0.0 and is refused, 100 gives
    // 1.0 and passes, 101 gives 1.01 and is refused; the negated test also refuses a NaN.
    if (m_record.FluteType != 0 && m_record.UseRampRatio &&
        !(m_record.RampRatio > 0.0 && m_record.RampRatio <= 1.0)) {
        utMessageBox(uiToolpathText(kFlutingInvalidRampPercentId), kFluteMessageStyle);
        return false;
    }
    return true;
}

mcToolpath* uiFlutingForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    uiSelectionCalculationOptions options = SelectionOptions(interactive);
    // A groove runs along the vector and needs no enclosed area, so open vectors are allowed too.
    options.acceptsOpenVectors = true;
    gxCadDocument* document = GetAppCadDocument();
    auto preview = std::make_unique<zdContourGroup>();
    std::optional<mcCutter> cutter;
    mcToolpath* made =
        CalculateFromSelection(options, [&](const zdContourGroup& contours, const zeEntityGroup&) {
            calcFlutingRequest request;
            FillRequest(request);
            request.previewGroup = createPreview ? preview.get() : nullptr;
            request.model = TolvaneProjectionModel(document);
            // Kept outside the callback because the preview widths are worked out after it has
            // returned. It stays empty if the callback never runs, and then no preview is shown.
            cutter = request.cutter;
            calcFlutingResult result = CalculateFlutingToolpath(contours, request);
            return Made(result);
        });
    // The widths must be set before the group is handed over, since preview is null after the
    // move.
    if (made && createPreview && cutter && !preview->IsEmpty()) {
        // The preview shows each flute as wide as the tool cuts at its depth.
        SetGravixPreviewWidths(*preview, *cutter);
        uiShowToolpathPreview(document, *made, std::move(preview), 0.0);
    }
    return made;
}
