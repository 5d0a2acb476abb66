/*
 * Scales the selected objects to a typed width and height about a chosen anchor. The extents last
 * read from the selection are kept as the shown sizes, and typed values are measured against them,
 * both when one box drives the other and when the scale factors are worked out. The boxes
 * therefore have to be refilled whenever the selection or its size changes, which opening, Refresh
 * and OnApply do. The anchor and the link choice live in a static record and outlast the form.
 */
#include "forms/drawing/SizeForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "calc/calcTransformForms.h"
#include "util/gui/utEditNumber.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SizeFormSettings& SizeForm::Settings() {
    static SizeFormSettings settings;
    return settings;
}

int& SizeForm::ReentryCount() {
    static int count = 0;
    return count;
}

SizeForm::SizeForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiSelectionTransformForm(host, document, true) {}

void SizeForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    AddAnchorRadios(grid, 0);
    AddLengthRow(grid, 2, kSizeWidthLabel, "Width (X)", kSizeWidth, kSizeWidthUnits);
    AddLengthRow(grid, 3, kSizeHeightLabel, "Height (Y)", kSizeHeight, kSizeHeightUnits);
    grid->addWidget(Add(kSizeLinkXY, new QCheckBox(QStringLiteral("Link XY"), this)), 4, 0, 1, 3);
    body->addLayout(grid);
    AddButtons(body, "Apply");

    // The anchor radios have consecutive ids. A click stores the choice at once, through the save
    // half of DoDataExchange.
    for (int k = 0; k < 5; ++k)
        connect(Item<QRadioButton>(kTransformFirstAnchor + k), &QRadioButton::clicked, this,
                [this] { UpdateData(true); });
    // Qt emits textEdited for the user's typing but not for setText, so filling a box from code
    // does not count as an edit.
    connect(Item<QLineEdit>(kSizeWidth), &QLineEdit::textEdited, this, [this] { OnSizeEdited(true); });
    connect(Item<QLineEdit>(kSizeHeight), &QLineEdit::textEdited, this, [this] { OnSizeEdited(false); });
    connect(Item<QCheckBox>(kSizeLinkXY), &QCheckBox::clicked, this, [this] { OnLinkXYClicked(); });
    connect(Item<QPushButton>(kTransformApply), &QPushButton::clicked, this, [this] { OnApply(); });
}

bool SizeForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    SetUnitLabels({kSizeWidthUnits, kSizeHeightUnits});
    UpdateData(false);
    UpdateControls();
    // Runs after UpdateControls because it has the last word on the two boxes and Apply: an
    // invalid selection box disables them whatever was enabled before.
    UpdateSizeFields();
    return true;
}

void SizeForm::DoDataExchange(bool save) {
    SizeFormSettings& s = Settings();
    if (!save) {
        CheckAnchor(s.anchor);
        Item<QCheckBox>(kSizeLinkXY)->setChecked(s.linkXY);
        return;
    }
    s.anchor = CheckedAnchor();
    s.linkXY = Item<QCheckBox>(kSizeLinkXY)->isChecked();
}

bool SizeForm::UpdateControls() {
    const bool enable = HasSelection() || !GetSelectionList();
    EnableAnchorRadios(enable);
    for (int id :
         {kSizeWidthLabel, kSizeHeightLabel, kSizeWidth, kSizeHeight, kSizeWidthUnits, kSizeHeightUnits})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enable);
    return true;
}

void SizeForm::Refresh(bool) {
    UpdateControls();
    UpdateSizeFields();
}

void SizeForm::UpdateSizeFields() {
    auto* width = Item<QLineEdit>(kSizeWidth);
    auto* height = Item<QLineEdit>(kSizeHeight);
    auto* apply = GetDlgItem(kTransformApply);
    const geBox2 box = SelectionBox();
    m_updating = true;
    if (box.IsInvalid()) {
        for (QLineEdit* edit : {width, height}) {
            edit->clear();
            edit->setEnabled(false);
        }
        apply->setEnabled(false);
    } else {
        // The extents are kept as numbers, not read back from the boxes, so rounding in the
        // displayed text does not enter the later ratios. A box from x = 10 to x = 60 gives a
        // shown width of 50.
        m_shownWidth = box.max.x - box.min.x;
        m_shownHeight = box.max.y - box.min.y;
        utSetEditDouble(width, m_shownWidth, JobInMM(), -1);
        utSetEditDouble(height, m_shownHeight, JobInMM(), -1);
        for (QWidget* control : {static_cast<QWidget*>(width), static_cast<QWidget*>(height), apply})
            control->setEnabled(true);
    }
    m_updating = false;
}

void SizeForm::OnSizeEdited(bool width) {
    // A side of no extent cannot be linked to: the typed value stands alone.
    if (m_updating || (width ? m_shownHeight : m_shownWidth) == 0.0)
        return;
    const double typed = utGetEditDouble(Item<QLineEdit>(width ? kSizeWidth : kSizeHeight));
    auto* apply = GetDlgItem(kTransformApply);
    // Zero is acceptable only for a side that has no extent already. With a shown width of 50,
    // typing 0 disables Apply; for a vertical line, whose width is 0, Apply stays enabled. The
    // other box is left alone either way.
    if (typed <= 0.0) {
        apply->setEnabled((width ? m_shownWidth : m_shownHeight) == 0.0);
        return;
    }
    apply->setEnabled(true);
    m_widthEditedLast = width;
    if (Settings().linkXY)
        UpdateLinkedField();
}

void SizeForm::OnLinkXYClicked() {
    Settings().linkXY = Item<QCheckBox>(kSizeLinkXY)->isChecked();
    // Ticking the box recalculates the other side at once from the side typed last, or from the
    // width if nothing was typed yet. Unticking leaves both values as they are.
    if (Settings().linkXY)
        UpdateLinkedField();
}

void SizeForm::UpdateLinkedField() {
    auto* width = Item<QLineEdit>(kSizeWidth);
    auto* height = Item<QLineEdit>(kSizeHeight);
    const std::optional<double> linked =
        m_widthEditedLast ? calcLinkedSize(utGetEditDouble(width), m_shownWidth, m_shownHeight)
                          : calcLinkedSize(utGetEditDouble(height), m_shownHeight, m_shownWidth);
    if (!linked)
        return;
    m_updating = true;
    utSetEditDouble(m_widthEditedLast ? height : width, *linked, JobInMM(), -1);
    GetDlgItem(kTransformApply)->setEnabled(true);
    m_updating = false;
}

void SizeForm::OnApply() {
    UpdateData(true);
    const geBox2 box = SelectionBox();
    if (box.IsInvalid())
        return;
    calcSizeRequest request;
    request.width = utGetEditDouble(Item<QLineEdit>(kSizeWidth));
    request.height = utGetEditDouble(Item<QLineEdit>(kSizeHeight));
    request.shownWidth = m_shownWidth;
    request.shownHeight = m_shownHeight;
    request.linkXY = Settings().linkXY;
    request.widthEditedLast = m_widthEditedLast;
    // No factors means the request cannot be carried out, and the selection stays as it is.
    const std::optional<geVector2> factors = calcSizeFactors(request);
    if (!factors)
        return;
    const gePoint2 anchor = calcAnchorOf(box, Settings().anchor);
    Document()->TransformSelection(ScalingMatrix2D(anchor, *factors), kSizeUndoId);
    // The new extents become the shown sizes. Without this, a second Apply would measure the typed
    // values against the size before the first one and scale again.
    UpdateSizeFields();
}
