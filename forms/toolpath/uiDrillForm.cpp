/*
 * Lays out the drilling page, carries its peck values between controls, record and settings, and
 * drills the selected contours through CalculateFromSelection. The peck check box decides which of
 * the peck fields are enabled. The peck depth is not a setting of this page: ShowPeckDepth reads
 * it from the current tool, so it changes with the tool and is not stored by the exchange.
 */
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiStrategyFormTable.h"

#include "app/document/TolvaneProjectionModel.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadDocument.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDefaultToolFile.h"
#include "calc/calcDrilling.h"
#include "calc/calcFormSettings.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "forms/toolpath/uiToolpathTexts.h"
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

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {} // namespace

uiDrillForm::uiDrillForm(TolvaneFormHost& host, bool showGroupBoxes)
    : uiStrategyForm(host, showGroupBoxes, kDrillFormTraits,
                     {kIdStrategyStartUnits, kIdStrategyCutUnits, kIdDrillRetractUnits}) {}

void uiDrillForm::CreateStrategyControls(QVBoxLayout* upper) {
    QWidget* box = GetUpperGroupBox();
    auto* grid = new QGridLayout;
    int row = 0;
    // Add files the widget under its id, by which Item finds it again in the exchange and in
    // UpdateOwnControls.
    const auto label = [&](int id, const QString& text) { return Add(id, new QLabel(text, box)); };
    AddCuttingDepths(*grid, row, QStringLiteral("Cut Depth (C)"));
    AddToolChoice(*grid, row, QStringLiteral("Tool:"));
    grid->addWidget(Add(kIdDrillPeck, new CBoldCtrl<QCheckBox>(QStringLiteral("Peck Drilling"), box)), row++,
                    0, 1, 3);
    // Label, field and unit share one row; the `row++` of the last one ends it.
    grid->addWidget(label(kIdDrillRetractLabel, QStringLiteral("Retract Gap")), row, 0);
    grid->addWidget(Add(kIdDrillRetractGap, new CCalcEdit(box)), row, 1);
    grid->addWidget(label(kIdDrillRetractUnits, QString()), row++, 2);
    grid->addWidget(label(kIdDrillPeckDepthLabel, QStringLiteral("Peck Depth")), row, 0);
    grid->addWidget(label(kIdDrillPeckDepthText, QString()), row++, 1, 1, 2);
    auto* note = label(kIdDrillPeckNote,
                       QStringLiteral("Note: Peck depth is controlled by the 'Pass Depth' for the tool"));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 3);
    AddSelectionOrder(*grid, row);
    AddPositionTexts(*grid, row);
    AddProjection(*grid, row, kIdDrillProjectToolpath);
    AddName(*grid, row);
    upper->addLayout(grid);

    // `clicked` reports user action and not setChecked, so filling the box from the record does
    // not run this handler.
    connect(Item<QCheckBox>(kIdDrillPeck), &QCheckBox::clicked, this, [this] { UpdateControls(); });
}

void uiDrillForm::LoadOwnSettings(const calcFormSettings& s) {
    // The record's present values are the defaults, so a key missing from the settings changes
    // nothing.
    m_record.DoPeckDrill = s.ReadBool(QStringLiteral("PeckDrill"), m_record.DoPeckDrill);
    m_record.PeckRetractGap = s.ReadLength(QStringLiteral("RetractGap"), m_record.PeckRetractGap);
}

void uiDrillForm::SaveOwnSettings(const calcFormSettings& s) {
    s.WriteBool(QStringLiteral("PeckDrill"), m_record.DoPeckDrill);
    s.WriteLength(QStringLiteral("RetractGap"), m_record.PeckRetractGap);
}

// Shows the current tool's stepdown in the job's units. Without a tool the text is a blank, so no
// figure from an earlier tool stays on screen.
void uiDrillForm::ShowPeckDepth() {
    auto* text = Item<QLabel>(kIdDrillPeckDepthText);
    if (!CurrentTool()) {
        text->setText(QStringLiteral(" "));
        return;
    }
    const bool inMM = m_job.InMM();
    text->setText(LengthWithUnitsText(CurrentTool()->GetStepdown(inMM), inMM));
}

void uiDrillForm::DoDataExchange(bool save) {
    if (!save) {
        ShowSharedFields(kIdDrillProjectToolpath);
        SetLength(kIdDrillRetractGap, m_record.PeckRetractGap, m_job.InMM());
        SetChecked(kIdDrillPeck, m_record.DoPeckDrill);
        ShowPeckDepth();
        return;
    }
    uiStrategyDepths depths;
    double retractGap = 0.0;
    // Depths and gap are taken into locals, and the record is written once both are accepted. A
    // good depth with a refused gap therefore changes nothing, and a refused depth stops before
    // the gap is read.
    if (!TakeDepths(depths, true) || !TakeNumber(kIdDrillRetractGap, retractGap))
        return;
    StoreSharedFields(depths, kIdDrillProjectToolpath);
    m_record.PeckRetractGap = retractGap;
    m_record.DoPeckDrill = IsChecked(kIdDrillPeck);
}

bool uiDrillForm::UpdateOwnControls() {
    // Read from the box and not from m_record, because a click on it updates the controls without
    // a saving exchange.
    const bool peck = IsChecked(kIdDrillPeck);
    for (int id : {kIdDrillRetractLabel, kIdDrillRetractGap, kIdDrillPeckDepthLabel, kIdDrillRetractUnits,
                   kIdDrillPeckDepthText, kIdDrillPeckNote})
        Item<QWidget>(id)->setEnabled(peck);
    // Refreshed here as well as in the exchange, so updating the controls after a tool change
    // shows the new tool's pass depth.
    ShowPeckDepth();
    // Projection is offered on a job with a 3D model; the box always carries the record's value.
    Item<QCheckBox>(kIdDrillProjectToolpath)
        ->setVisible(TolvaneProjectionModel(GetAppCadDocument()) != nullptr);
    return true;
}

mcToolpath* uiDrillForm::CreateToolpathFromSelection(bool interactive, bool) {
    gxCadDocument* document = GetAppCadDocument();
    return CalculateFromSelection(
        SelectionOptions(interactive), [&](const zdContourGroup& contours, const zeEntityGroup&) {
            calcDrillingRequest request;
            FillRequest(request);
            // Null on a job without a 3D model, the same test by which UpdateOwnControls hides the
            // projection box. The check state of a hidden box still reaches the record, so the
            // calculation has to be given the model separately.
            request.model = TolvaneProjectionModel(document);
            request.interactive = interactive;
            calcDrillingResult result = CalculateDrillingToolpath(contours, request);
            return Made(result);
        });
}
