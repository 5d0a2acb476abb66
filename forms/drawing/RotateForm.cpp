/*
 * Runs the Rotate panel from the anchor radios to the document's transform. A click on a radio
 * stores the anchor and drops the kept centre; Apply reads the angle, drops what cannot turn,
 * takes a centre if none is kept and has the document turn the selection. The centre in m_centre
 * must survive the selection changes that Apply itself causes.
 */
#include "forms/drawing/RotateForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadObject.h"
#include "calc/calcTransformForms.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/utMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

// One record shared by all instances, so the chosen anchor outlives the form that set it.
RotateFormSettings& RotateForm::Settings() {
    static RotateFormSettings settings;
    return settings;
}

int& RotateForm::ReentryCount() {
    static int count = 0;
    return count;
}

RotateForm::RotateForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiSelectionTransformForm(host, document, true) {}

void RotateForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    AddAnchorRadios(grid, 0);
    grid->addWidget(Add(kRotateAngleLabel, new QLabel(QStringLiteral("Angle"), this)), 2, 0);
    grid->addWidget(Add(kRotateAngle, new CCalcEdit(this)), 2, 1);
    body->addLayout(grid);
    AddButtons(body, "Apply");

    for (int k = 0; k < 5; ++k)
        connect(Item<QRadioButton>(kTransformFirstAnchor + k), &QRadioButton::clicked, this, [this] {
            m_centre.reset();
            UpdateData(true);
        });
    connect(Item<QPushButton>(kTransformApply), &QPushButton::clicked, this, [this] { OnApply(); });
}

bool RotateForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    UpdateControls();
    UpdateData(false);
    // The angle is set here because DoDataExchange carries only the anchor.
    utSetEditDouble(Item<QLineEdit>(kRotateAngle), 0.0, JobInMM(), -1);
    return true;
}

void RotateForm::DoDataExchange(bool save) {
    if (save)
        Settings().anchor = CheckedAnchor();
    else
        CheckAnchor(Settings().anchor);
}

bool RotateForm::UpdateControls() {
    const bool enable = HasSelection() || !GetSelectionList();
    EnableAnchorRadios(enable);
    for (int id : {kRotateAngleLabel, kRotateAngle})
        GetDlgItem(id)->setEnabled(enable);
    return true;
}

void RotateForm::Refresh(bool selectionChanged) {
    if (selectionChanged)
        m_centre.reset();
    UpdateControls();
    UpdateData(true);
}

void RotateForm::OnApply() {
    UpdateData(true);
    TolvaneCadDoc* document = Document();
    if (!document || !HasSelection())
        return;
    // Deselecting fires a selection change, which would forget the kept centre.
    const std::optional<gePoint2> centre = m_centre;
    if (document->DeselectUntransformable(kGxTransformRotate) > 0) {
        utMessageBoxRes(kRotateBitmapsMessageId, MB_OK | MB_USERICON);
        document->RedrawDrawingView(true);
    }
    m_centre = centre;
    // Read after the deselection, so bitmaps have no part in the box that gives the centre.
    const geBox2 box = SelectionBox();
    if (box.IsInvalid())
        return;
    const double angle = utGetEditDouble(Item<QLineEdit>(kRotateAngle));
    // A negligible angle leaves before a centre is fixed or an undo step is made.
    if (std::fabs(angle) < kCalcSmallestRotation)
        return;
    // A 100 x 50 box at the origin, turned 90 degrees about its bottom left, has its new bottom
    // left at (-50, 0); a centre taken afresh would make the next turn wander.
    if (!m_centre)
        m_centre = calcAnchorOf(box, Settings().anchor);
    const gePoint2 about = *m_centre;
    document->TransformSelection(RotationMatrix2D(about, angle), kRotateUndoId);
    m_centre = about;
    UpdateData(true);
}
