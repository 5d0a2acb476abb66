/*
 * Lays out the prism carving page, keeps its record and settings in step with the controls, and
 * turns the selected vectors into a bevel carve toolpath. DoDataExchange is the bridge between the
 * widgets and m_record. The full-depth button runs a saving exchange first, then writes its answer
 * into the cut depth field and leaves the record to a later exchange. The calculation goes through
 * CalculateFromSelection, which calls back with the selected contours and gets the finished
 * toolpath from the callback.
 */
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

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

constexpr int kPrismMessageStyle = 128;

} // namespace

uiBevelCarveForm::uiBevelCarveForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kBevelCarveFormTraits,
                     {kIdStrategyStartUnits, kIdStrategyCutUnits}) {}

// Stacks the controls in one grid with `row` as the running position, so the order of the calls is
// the order on screen. The shared Add... helpers take `row` and move it past what they place.
void uiBevelCarveForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    AddCuttingDepths(*grid, row, QStringLiteral("Prism Depth"));
    auto* fullDepth =
        Add(kIdPrismFullDepth, new QPushButton(QStringLiteral("Set Depth for Full Prism"), box));
    grid->addWidget(fullDepth, row++, 0, 1, 3);
    AddToolChoice(*grid, row, QStringLiteral("Tool"));
    grid->addWidget(Add(kIdPrismDirectionLabel, new CBoldCtrl<QLabel>(QStringLiteral("Direction"), box)),
                    row++, 0, 1, 3);
    auto* direction = new QButtonGroup(this);
    auto* climb = Add(kIdPrismClimb, new QRadioButton(QStringLiteral("Climb"), box));
    auto* conventional = Add(kIdPrismConventional, new QRadioButton(QStringLiteral("Conventional"), box));
    direction->addButton(climb, CLIMB_DIRECTION);
    direction->addButton(conventional, CONVENTIONAL_DIRECTION);
    // Climb leaves `row` as it is so that Conventional lands beside it in column 1; the second
    // widget ends the row.
    grid->addWidget(climb, row, 0);
    grid->addWidget(conventional, row++, 1);
    AddSelectionOrder(*grid, row);
    AddPositionTexts(*grid, row);
    AddName(*grid, row);
    upper->addLayout(grid);

    connect(fullDepth, &QPushButton::clicked, this, [this] { SetFullPrismDepth(); });
}

void uiBevelCarveForm::LoadOwnSettings(const calcFormSettings& s) {
    // A missing key or a stored number other than CONVENTIONAL_DIRECTION becomes climb, so the
    // record holds one of the two constants whatever the settings contain.
    m_record.CutDirection =
        s.ReadInt(QStringLiteral("CutDirection"), CLIMB_DIRECTION) == CONVENTIONAL_DIRECTION
            ? CONVENTIONAL_DIRECTION
            : CLIMB_DIRECTION;
}

void uiBevelCarveForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteInt(QStringLiteral("CutDirection"), m_record.CutDirection);
}

void uiBevelCarveForm::DoDataExchange(bool save) {
    if (!save) {
        // The 0 stands where the drilling form passes the id of its projection check box; this
        // page has no such box.
        ShowSharedFields(0);
        SetChecked(kIdPrismClimb, m_record.CutDirection != CONVENTIONAL_DIRECTION);
        SetChecked(kIdPrismConventional, m_record.CutDirection == CONVENTIONAL_DIRECTION);
        return;
    }
    // The depths go into a local first, so a refused entry returns with m_record unchanged.
    uiStrategyDepths depths;
    if (!TakeDepths(depths, true))
        return;
    StoreSharedFields(depths, 0);
    m_record.CutDirection = IsChecked(kIdPrismConventional) ? CONVENTIONAL_DIRECTION : CLIMB_DIRECTION;
}

void uiBevelCarveForm::SetFullPrismDepth() {
    // The exchange comes first so that the depth is worked out from what the fields show now, not
    // from an older record.
    if (!UpdateData(true) || !CheckCalculation())
        return;
    std::unique_ptr<zdContourGroup> contours = uiSelectedContours(GetAppCadDocument(), 0.001);
    if (!contours) {
        utMessageBox(uiToolpathText(kTextNoVectorsSelected), kPrismMessageStyle);
        return;
    }
    const std::optional<mcCutter> cutter = ResolveCutter();
    if (!cutter)
        return;
    const calcFullPrismDepth full = CalculateFullPrismDepth(*contours, *cutter, m_job);
    // A depth of zero or less leaves the cut depth field as the user had it.
    if (full.depth <= 0.0)
        return;
    SetLength(kIdStrategyCutDepth, full.depth, m_job.InMM());
    // The user is told when the bit's cone stops short of the ridge. In a metric job, a needed
    // depth of 12.7 against a reachable 10 fills the text with 12.700, 10.000 and mm, while the
    // field already holds the 10.
    if (full.LimitedByCone())
        utMessageBox(QString::fromUtf8(kCalcPrismConeLimitsFullDepthText)
                         .arg(QString::number(full.needed, 'f', 3), QString::number(full.depth, 'f', 3),
                              m_job.InMM() ? QStringLiteral("mm") : QStringLiteral("inches")),
                     MB_ICONEXCLAMATION);
}

mcToolpath* uiBevelCarveForm::CreateToolpathFromSelection(bool interactive, bool createPreview) {
    bool declined = false;
    uiSelectionCalculationOptions options = SelectionOptions(interactive);
    // `declined` lives on this stack frame and is shared with the callback below, so `options`
    // must not outlive this call.
    options.userDeclined = &declined;
    gxCadDocument* document = GetAppCadDocument();
    mcToolpath* made =
        CalculateFromSelection(options, [&](const zdContourGroup& contours, const zeEntityGroup&) {
            // The contours arrive const and NumberContours changes the group it works on, so the
            // numbering is done on a clone and the selection's own group stays as it was.
            std::unique_ptr<zdContourGroup> numbered = contours.Clone();
            numbered->NumberContours();
            calcPrismRequest request;
            FillRequest(request);
            request.interactive = interactive;
            calcPrismResult result = CalculateBevelCarveToolpath(*numbered, request);
            // A refused depth has said why; "no toolpath" would repeat it.
            declined = result.userCancelled || std::string_view(result.messageId) == kCalcPrismBeyondConeId;
            return Made(result);
        });
    // No toolpath means nothing to outline, so the preview depends on the result as well as on the
    // caller's wish.
    if (made && createPreview)
        uiShowToolpathPreview(document, *made, uiToolpathCutOutline(*made, GetAppMaterialBlock()), 0.0);
    return made;
}
