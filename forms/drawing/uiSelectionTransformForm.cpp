/*
 * Gives the transform forms their link to the selection and the controls they share. The
 * constructor attaches the form to the document's selection list; each change then comes through
 * OnSelectionChanged, which may switch the select tool's mode and ends in the derived form's
 * Refresh. A counter supplied by the derived form stops that path from re-entering itself. The
 * builder methods place controls under fixed ids, and the later lookups for anchors and unit
 * labels rely on those ids.
 */
#include "forms/drawing/uiSelectionTransformForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxSelectionList.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utTaskPanelButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The position in this table is the anchor's index, and each pair is row, then column: index 2 is
// {2, 0}, the bottom left. Reordering it changes what CheckedAnchor and CheckAnchor mean.
constexpr int kAnchorCount = 5;
// Grid cells of the anchors inside their 3 × 3 square: the corners and the middle.
constexpr int kAnchorCells[kAnchorCount][2] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {1, 1}};
} // namespace

uiSelectionTransformForm::uiSelectionTransformForm(TolvaneFormHost& host, TolvaneCadDoc* document,
                                                   bool transformMode)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    if (m_document) {
        m_document->ActivateSelectTool(transformMode, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

uiSelectionTransformForm::~uiSelectionTransformForm() {
    Detach();
}

TolvaneCadDoc* uiSelectionTransformForm::Document() const {
    return m_document;
}

bool uiSelectionTransformForm::JobInMM() const {
    return !m_document || m_document->IsJobInMM();
}

bool uiSelectionTransformForm::HasSelection() const {
    return m_document && !m_document->GetSelectionList()->IsEmpty();
}

// Without a selection the list isn't asked, and a default box is returned.
geBox2 uiSelectionTransformForm::SelectionBox() const {
    return HasSelection() ? m_document->GetSelectionList()->GetBoundingBox() : geBox2();
}

void uiSelectionTransformForm::OnSelectionChanged() {
    // Switching the tool or refreshing can change the selection and call back here. The first call
    // raises the counter from 0 to 1, a nested one sees 1 and returns, and the end brings it back
    // to 0. An early return added between the two steps would block later refreshes.
    int& reentry = ReentryCount();
    if (reentry > 0)
        return;
    ++reentry;
    // Handles are switched on only when the select tool is already active, so another running tool
    // is not replaced.
    if (m_document && m_document->IsSelectToolActive() && HasSelection())
        m_document->ActivateSelectTool(true, false);
    Refresh(true);
    --reentry;
}

// Passes false, so the derived form can tell a moved selection from a different one. The re-entry
// counter is not consulted here.
void uiSelectionTransformForm::OnSelectionTransformed() {
    Refresh(false);
}

// Detaches before closing, so that no selection change reaches a form on its way out.
void uiSelectionTransformForm::OnClose() {
    Detach();
    CloseOverFoldedGroups();
}

// ---- Shared controls ----------------------------------------------------------------------------

void uiSelectionTransformForm::AddAnchorRadios(QGridLayout* grid, int row) {
    // Takes two rows of the caller's grid, row for the label and row + 1 for the square, so the
    // next control belongs at row + 2.
    grid->addWidget(Add(kTransformAnchorLabel, new CBoldCtrl<QLabel>(QStringLiteral("Anchor Point"), this)),
                    row, 0, 1, 3);
    auto* square = new QGridLayout;
    // The button group is exclusive by default, so checking one radio unchecks the others.
    auto* anchors = new QButtonGroup(this);
    for (int k = 0; k < kAnchorCount; ++k) {
        auto* radio = Add(kTransformFirstAnchor + k, new QRadioButton(this));
        anchors->addButton(radio);
        square->addWidget(radio, kAnchorCells[k][0], kAnchorCells[k][1], Qt::AlignCenter);
    }
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("anchorSquare"));
    frame->setLayout(square);
    grid->addWidget(frame, row + 1, 0, 1, 3, Qt::AlignHCenter);
}

int uiSelectionTransformForm::CheckedAnchor() const {
    for (int k = 0; k < kAnchorCount; ++k)
        if (auto* radio = Item<QRadioButton>(kTransformFirstAnchor + k); radio && radio->isChecked())
            return k;
    // With no radio checked, or none created, the answer is index 4, the centre.
    return kAnchorCount - 1;
}

void uiSelectionTransformForm::CheckAnchor(int anchor) {
    if (auto* radio = Item<QRadioButton>(kTransformFirstAnchor + anchor))
        radio->setChecked(true);
}

void uiSelectionTransformForm::EnableAnchorRadios(bool enable) {
    // Ids 1090 to 1094 are the five radios and 1095 is their label, so one loop covers both. The
    // label's id must stay directly after the last radio's.
    for (int id = kTransformFirstAnchor; id <= kTransformAnchorLabel; ++id)
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enable);
}

void uiSelectionTransformForm::AddLengthRow(QGridLayout* grid, int row, int labelId, const char* label,
                                            int editId, int unitId) {
    grid->addWidget(Add(labelId, new QLabel(QString::fromUtf8(label), this)), row, 0);
    grid->addWidget(Add(editId, new CCalcEdit(this)), row, 1);
    // A unitId of 0 leaves the unit label out. A label made here is empty until SetUnitLabels
    // fills it, so that call must come after the rows are built.
    if (unitId)
        grid->addWidget(Add(unitId, new QLabel(this)), row, 2);
}

void uiSelectionTransformForm::SetUnitLabels(std::initializer_list<int> unitIds) {
    const QString unit = JobInMM() ? QStringLiteral("mm") : QStringLiteral("inches");
    for (int id : unitIds)
        if (auto* label = Item<QLabel>(id))
            label->setText(unit);
}

// A null applyText gives a form with Close alone. Only Close is connected here; the Apply button
// is left for the derived form to connect.
void uiSelectionTransformForm::AddButtons(QVBoxLayout* body, const char* applyText) {
    auto* buttons = new QHBoxLayout;
    if (applyText) {
        auto* apply = Add(kTransformApply, new utTaskPanelButton(QString::fromUtf8(applyText), this));
        buttons->addWidget(apply);
    }
    auto* close = Add(kTransformClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
}
