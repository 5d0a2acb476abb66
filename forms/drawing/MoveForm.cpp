/*
 * Moves the selection by an offset worked out from two typed numbers, read either as a target
 * position for an anchor of the selection box or as distances. The anchor and the mode live in one
 * static settings object, and DoDataExchange carries them between it and the radios.
 * UpdatePositionFields refills the numbers from the current box, so typed values last until the
 * next Refresh, anchor click or completed move.
 */
#include "forms/drawing/MoveForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "calc/calcTransformForms.h"
#include "util/gui/utEditNumber.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

MoveFormSettings& MoveForm::Settings() {
    static MoveFormSettings settings;
    return settings;
}

int& MoveForm::ReentryCount() {
    static int count = 0;
    return count;
}

MoveForm::MoveForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiSelectionTransformForm(host, document, true) {}

// Another tool that has become active in the meantime is left alone.
MoveForm::~MoveForm() {
    // The handles were the form's: the select tool goes back to plain picking.
    if (Document() && Document()->IsSelectToolActive())
        Document()->ActivateSelectTool(false, false);
}

void MoveForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    AddAnchorRadios(grid, 0);
    grid->addWidget(Add(kMoveTypeLabel, new QLabel(QStringLiteral("Type of Move"), this)), 2, 0, 1, 3);
    grid->addWidget(Add(kMoveAbsolute, new QRadioButton(QStringLiteral("Absolute"), this)), 3, 0);
    grid->addWidget(Add(kMoveRelative, new QRadioButton(QStringLiteral("Relative"), this)), 3, 1, 1, 2);
    auto* moveType = new QButtonGroup(this);
    moveType->addButton(Item<QRadioButton>(kMoveAbsolute));
    moveType->addButton(Item<QRadioButton>(kMoveRelative));
    AddLengthRow(grid, 4, kMoveXLabel, "X Position", kMoveX, kMoveXUnits);
    AddLengthRow(grid, 5, kMoveYLabel, "Y Position", kMoveY, kMoveYUnits);
    body->addLayout(grid);
    AddButtons(body, "Apply");

    // The loop relies on the five anchor ids being consecutive from kTransformFirstAnchor.
    for (int k = 0; k < 5; ++k)
        connect(Item<QRadioButton>(kTransformFirstAnchor + k), &QRadioButton::clicked, this,
                [this] { UpdatePositionFields(); });
    for (int id : {kMoveAbsolute, kMoveRelative})
        connect(Item<QRadioButton>(id), &QRadioButton::clicked, this, [this] {
            // The new mode is stored first, since UpdateControls takes it from Settings() and not
            // from the radios.
            UpdateData(true);
            OnSelectionTransformed();
        });
    connect(Item<QPushButton>(kTransformApply), &QPushButton::clicked, this, [this] { OnApply(); });
}

bool MoveForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    SetUnitLabels({kMoveXUnits, kMoveYUnits});
    // The kept settings must reach the radios before UpdatePositionFields runs, because that
    // begins by reading the radios back and would overwrite the settings with an unset state.
    UpdateData(false);
    UpdateControls();
    UpdatePositionFields();
    return true;
}

void MoveForm::DoDataExchange(bool save) {
    MoveFormSettings& s = Settings();
    if (!save) {
        CheckAnchor(s.anchor);
        Item<QRadioButton>(kMoveAbsolute)->setChecked(s.absolute);
        Item<QRadioButton>(kMoveRelative)->setChecked(!s.absolute);
        return;
    }
    s.anchor = CheckedAnchor();
    s.absolute = Item<QRadioButton>(kMoveAbsolute)->isChecked();
}

bool MoveForm::UpdateControls() {
    // A null list leaves the controls enabled; they are greyed when there is a list but no
    // selection.
    const bool enable = HasSelection() || !GetSelectionList();
    for (int id : {kMoveTypeLabel, kMoveAbsolute, kMoveRelative, kMoveXLabel, kMoveYLabel, kMoveX, kMoveY,
                   kMoveXUnits, kMoveYUnits})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enable);
    EnableAnchorRadios(enable && Settings().absolute);
    return true;
}

void MoveForm::Refresh(bool) {
    // This order matters: UpdateControls may enable the X and Y boxes, which UpdatePositionFields
    // then disables again if there is no valid box.
    UpdateControls();
    UpdatePositionFields();
}

void MoveForm::UpdatePositionFields() {
    UpdateData(true);
    auto* x = Item<QLineEdit>(kMoveX);
    auto* y = Item<QLineEdit>(kMoveY);
    auto* apply = GetDlgItem(kTransformApply);
    const geBox2 box = SelectionBox();
    // With no valid box the fields are emptied, so that no stale position is left on show.
    if (box.IsInvalid()) {
        for (QLineEdit* edit : {x, y}) {
            edit->clear();
            edit->setEnabled(false);
        }
        apply->setEnabled(false);
        return;
    }
    // For a box from (10, 20) to (30, 60) with the centre anchor, absolute mode shows 20 and 40.
    // Relative mode starts from 0 and 0, which means no move.
    const gePoint2 at = Settings().absolute ? calcAnchorOf(box, Settings().anchor) : gePoint2(0.0, 0.0);
    utSetEditDouble(x, at.x, JobInMM(), -1);
    utSetEditDouble(y, at.y, JobInMM(), -1);
    for (QWidget* control : {static_cast<QWidget*>(x), static_cast<QWidget*>(y), apply})
        control->setEnabled(true);
}

void MoveForm::OnApply() {
    UpdateData(true);
    const geBox2 box = SelectionBox();
    if (box.IsInvalid())
        return;
    const std::optional<geVector2> offset =
        calcMoveOffset(box, Settings().anchor, Settings().absolute, utGetEditDouble(Item<QLineEdit>(kMoveX)),
                       utGetEditDouble(Item<QLineEdit>(kMoveY)));
    // Without an offset the document is not touched.
    if (!offset)
        return;
    Document()->TransformSelection(TranslationMatrix2D(*offset), kMoveUndoId);
    // The fields are filled again from the moved box. In relative mode they return to 0, so a
    // second press does not repeat the distance.
    UpdatePositionFields();
}
