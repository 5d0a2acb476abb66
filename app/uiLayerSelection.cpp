/*
 * Keeps a small panel of controls in step with the layer manager and writes the user's edits back
 * to it. Fill rebuilds both combos and m_rows, which ties each combo row to its layer, and
 * UpdateProperties then sets the boxes and the colour from the chosen row. The manager's notices
 * lead back to Fill, so the layers stay the one source of what is shown. Most edit slots change
 * the layer first and end in Changed, which redraws and marks the document. CreateControls has to
 * run before Fill can do anything.
 */
#include "app/uiLayerSelection.h"

#include "app/AppStringTable.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerManagementDialog.h"
#include "app/uiLayerNewDialog.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadView.h"
#include "cad/gxSelectionList.h"
#include "util/utUiHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kLayersLabelId = 1398;
constexpr int kSheetLabelId = 1831;
// Sheets past this index are not offered.
constexpr int kLastListedSheet = 1000;

struct LayerPanelTip {
    int controlId;
    unsigned stringId;
};
// Read twice: CreateControls walks it to set the tips, and GetToolTipText searches it by control
// id.
constexpr LayerPanelTip kLayerPanelTips[] = {
    {kIdLayerPanelVisible, 468}, {kIdLayerPanelColour, 466}, {kIdLayerPanelLocked, 467},
    {kIdLayerPanelNew, 464},     {kIdLayerPanelDialog, 479},
};

// Takes red from the low byte: 0x00FF8000 becomes rgb(0, 128, 255).
QString LayerPanelColourStyle(uint32_t colour) {
    return QStringLiteral("background-color: rgb(%1, %2, %3)")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}
} // namespace

uiLayerSelection::uiLayerSelection(gxCadLayerManager* layers, const AppStringTable& strings, QWidget* parent)
    : utTaskPanelDlg(parent), gxCadLayerMonitor(layers), m_strings(strings) {}

void uiLayerSelection::CreateControls() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    QFont bold = font();
    bold.setBold(true);
    auto* layersLabel = Add(kLayersLabelId, new QLabel(QStringLiteral("Layers"), this));
    layersLabel->setFont(bold);
    grid->addWidget(layersLabel, 0, 0, 1, 2);
    auto* combo = Add(kIdLayerPanelCombo, new QComboBox(this));
    combo->setEditable(true);
    // Typed text must not become a new entry, or the combo's rows would no longer match m_rows.
    combo->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(combo, 1, 0, 1, 4);
    auto* sheetLabel = Add(kSheetLabelId, new QLabel(QStringLiteral("Sheet"), this));
    sheetLabel->setFont(bold);
    grid->addWidget(sheetLabel, 0, 4);
    grid->addWidget(Add(kIdLayerPanelSheets, new QComboBox(this)), 1, 4);
    grid->addWidget(Add(kIdLayerPanelVisible, new QCheckBox(QStringLiteral("Visible"), this)), 2, 0);
    grid->addWidget(Add(kIdLayerPanelLocked, new QCheckBox(QStringLiteral("Locked"), this)), 2, 1);
    auto* colour = Add(kIdLayerPanelColour, new QPushButton(this));
    colour->setFixedWidth(24);
    grid->addWidget(colour, 2, 2);
    grid->addWidget(Add(kIdLayerPanelNew, new QPushButton(QStringLiteral("New"), this)), 2, 3);
    grid->addWidget(Add(kIdLayerPanelDialog, new QPushButton(QStringLiteral("Layers..."), this)), 2, 4);
    // Needs the controls above to exist already: each id in the table is looked up and used
    // without a null test.
    for (const LayerPanelTip& tip : kLayerPanelTips)
        GetDlgItem(tip.controlId)->setToolTip(GetToolTipText(tip.controlId));

    // The activated signal comes from the user's choice and not from setCurrentIndex, so Fill can
    // select a row without making that layer active again.
    connect(combo, qOverload<int>(&QComboBox::activated), this, &uiLayerSelection::OnLayerChosen);
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &uiLayerSelection::OnRenamed);
    combo->lineEdit()->installEventFilter(this);
    connect(Item<QComboBox>(kIdLayerPanelSheets), qOverload<int>(&QComboBox::activated), this,
            &uiLayerSelection::OnSheetChosen);
    // Connected to clicked rather than toggled, so the setChecked calls in UpdateProperties do not
    // write back to the layer.
    connect(Item<QCheckBox>(kIdLayerPanelVisible), &QCheckBox::clicked, this, &uiLayerSelection::OnVisible);
    connect(Item<QCheckBox>(kIdLayerPanelLocked), &QCheckBox::clicked, this, &uiLayerSelection::OnLocked);
    connect(colour, &QPushButton::clicked, this, &uiLayerSelection::OnColour);
    connect(Item<QPushButton>(kIdLayerPanelNew), &QPushButton::clicked, this, &uiLayerSelection::OnNewLayer);
    connect(Item<QPushButton>(kIdLayerPanelDialog), &QPushButton::clicked, this,
            &uiLayerSelection::OnLayerDialog);
}

bool uiLayerSelection::eventFilter(QObject* watched, QEvent* event) {
    auto* combo = Item<QComboBox>(kIdLayerPanelCombo);
    if (combo && watched == combo->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed here, so the combo never sees it. Leaving the edit later still
            // emits editingFinished and calls OnRenamed again, which then finds the name unchanged
            // and returns.
            OnRenamed();
            return true;
        }
    }
    return utTaskPanelDlg::eventFilter(watched, event);
}

bool uiLayerSelection::OnInitDialog() {
    const bool ok = utTaskPanelDlg::OnInitDialog();
    // Comes after the base class's own set-up; if the combos were still missing, Fill would return
    // without doing anything.
    Fill();
    return ok;
}

// An id that is not in the table gets an empty string.
QString uiLayerSelection::GetToolTipText(int controlId) const {
    for (const LayerPanelTip& tip : kLayerPanelTips)
        if (tip.controlId == controlId)
            return m_strings.Text(tip.stringId);
    return QString();
}

void uiLayerSelection::Fill() {
    auto* combo = Item<QComboBox>(kIdLayerPanelCombo);
    auto* sheets = Item<QComboBox>(kIdLayerPanelSheets);
    if (!combo || !sheets)
        return; // not created yet
    // While this is set, the choice, rename and sheet slots return at once, so emptying and
    // refilling the combos cannot change a layer or the active sheet.
    m_filling = true;
    combo->clear();
    sheets->clear();
    m_rows.clear();
    int activeRow = -1;
    if (gxCadLayerManager* layers = GetManager()) {
        for (const auto& layer : layers->Layers()) {
            if (layer->IsSystemLayer())
                continue;
            // Taken before the push, so the size is the row this layer is about to get. With a
            // system layer, A and the active B, A gets row 0 and B row 1. If the active layer is a
            // system layer or there is none, the row stays -1 and the combo shows no choice.
            if (layer.get() == layers->PeekActiveLayer())
                activeRow = int(m_rows.size());
            combo->addItem(layer->GetName());
            // Must go with addItem above, one for one. The pointers are not owned; they hold only
            // as long as the manager keeps the layers, which is why a change of the layers refills
            // the list.
            m_rows.push_back(layer.get());
        }
        // Sheets are added from 0 without gaps, so a row number is also the sheet number, and
        // OnSheetChosen relies on that. With 1500 sheets, rows 0 to 1000 are listed.
        for (int sheet = 0; sheet < layers->GetNumSheets() && sheet <= kLastListedSheet; ++sheet)
            sheets->addItem(QString::number(sheet));
        sheets->setCurrentIndex(int(layers->GetActiveSheet()));
    }
    combo->setCurrentIndex(activeRow);
    m_filling = false;
    UpdateProperties();
}

// The range test also covers -1, the combo's index when nothing is chosen. Typing in the edit does
// not in itself move the index, so OnRenamed still finds the layer whose name is being edited.
gxCadLayer* uiLayerSelection::ChosenLayer() const {
    const int row = Item<QComboBox>(kIdLayerPanelCombo)->currentIndex();
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : nullptr;
}

void uiLayerSelection::UpdateProperties() {
    gxCadLayer* layer = ChosenLayer();
    for (int id : {kIdLayerPanelVisible, kIdLayerPanelLocked, kIdLayerPanelColour, kIdLayerPanelNew,
                   kIdLayerPanelDialog})
        GetDlgItem(id)->setEnabled(layer != nullptr);
    // With no layer chosen, both boxes are cleared and the colour button turns white.
    Item<QCheckBox>(kIdLayerPanelVisible)->setChecked(layer && layer->IsVisible());
    Item<QCheckBox>(kIdLayerPanelLocked)->setChecked(layer && layer->IsLocked());
    Item<QPushButton>(kIdLayerPanelColour)
        ->setStyleSheet(LayerPanelColourStyle(layer ? uint32_t(layer->GetColour()) : 0x00FFFFFFu));
}

void uiLayerSelection::OnLayerChanged(gxCadLayer*) {
    Fill();
}

void uiLayerSelection::OnActiveLayerChanged(gxCadLayer*) {
    Fill();
}

void uiLayerSelection::OnLayersChanged() {
    Fill();
}

// The document is looked up on each call instead of being kept, and without an open one nothing
// happens.
void uiLayerSelection::Changed() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (!document)
        return;
    document->RedrawDrawingView(true);
    document->SetModifiedFlag(true);
}

void uiLayerSelection::OnLayerChosen(int row) {
    if (m_filling || row < 0 || row >= int(m_rows.size()) || !GetManager())
        return;
    // The row was checked against m_rows above, so it names a layer put there by the last Fill.
    GetManager()->SetActiveLayer(m_rows[size_t(row)]);
    UpdateProperties();
    Changed();
}

void uiLayerSelection::OnRenamed() {
    gxCadLayer* layer = ChosenLayer();
    auto* combo = Item<QComboBox>(kIdLayerPanelCombo);
    if (m_filling || !layer || !GetManager())
        return;
    // Spaces around the name do not count: " Cut " is compared and stored as "Cut".
    const QString name = combo->lineEdit()->text().trimmed();
    if (name == layer->GetName())
        return;
    // A blank name or one another layer has puts the layer's own back.
    if (name.isEmpty() || GetManager()->FindLayerByName(name)) {
        combo->lineEdit()->setText(layer->GetName());
        return;
    }
    layer->SetName(name); // the notice refills the combo
    Changed();
}

void uiLayerSelection::OnSheetChosen(int row) {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (m_filling || row < 0 || !document || !GetManager())
        return;
    // The selection is dropped while the old sheet is still the active one; the redraw comes last,
    // so it shows the new sheet.
    document->ClearSelection();
    GetManager()->SetActiveSheet(uint32_t(row));
    document->SetModifiedFlag(true);
    document->RedrawDrawingView(true);
}

void uiLayerSelection::OnVisible() {
    gxCadLayer* layer = ChosenLayer();
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (!layer || !document)
        return;
    // The box is read before the notice goes out, because the refill sets it again from the layer.
    layer->SetVisible(Item<QCheckBox>(kIdLayerPanelVisible)->isChecked());
    // Objects on a layer just hidden leave the selection, so later commands do not act on things
    // the user cannot see. The status is updated only if something was removed.
    if (!layer->IsVisible() && document->GetSelectionList()->RemoveOnLayer(layer->GetId()) > 0)
        document->UpdateSelectionStatus();
    layer->NotifyChanged();
    Changed();
}

void uiLayerSelection::OnLocked() {
    if (gxCadLayer* layer = ChosenLayer()) {
        layer->SetLocked(Item<QCheckBox>(kIdLayerPanelLocked)->isChecked());
        Changed();
    }
}

void uiLayerSelection::OnColour() {
    gxCadLayer* layer = ChosenLayer();
    // Starts with the layer's own colour, so the picker can open on it; the layer is changed only
    // if the picker reports a choice.
    int colour = layer ? int(layer->GetColour()) : 0;
    if (!layer || !utGetUiHooks().ChooseColour(this, &colour))
        return;
    layer->SetColour(COLORREF(colour));
    layer->NotifyChanged();
    Changed();
}

void uiLayerSelection::OnNewLayer() {
    // No call to Changed is needed to mark the document, since uiRunNewLayerDialog does so after
    // OK.
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc())
        uiRunNewLayerDialog(*document, this);
}

void uiLayerSelection::OnLayerDialog() {
    const uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    // The button is a switch, but a dialog that follows another manager counts as not shown, so
    // the click then asks for it to be shown instead of hiding it.
    const bool shown = dialog && dialog->isVisible() && dialog->GetManager() == GetManager();
    uiLayerManagementDialog::Show(window(), !shown);
}
