/*
 * Shows the drawing's layers in a tool window that stays available, and applies edits to them at
 * once. Fill() rebuilds the list and m_rows from the layer manager, and UpdateProperties() then
 * sets the controls below from the selected row. User actions go the other way: a handler finds
 * its layer through SelectedLayer(), changes it and usually calls Changed() to redraw and mark the
 * document. The monitor callbacks lead back to Fill(), so changes made elsewhere show up too.
 * m_filling keeps list signals raised by a rebuild from being taken for user edits.
 */
#include "app/uiLayerManagementDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerDeleteDialog.h"
#include "app/uiLayerNewDialog.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/umLayerUndoRedoState.h"
#include "util/utUiHooks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kMoveLayerUpTextId = 821;   // "Move Layer Up"
constexpr int kMoveLayerDownTextId = 822; // "Move Layer Down"

// The QPointer turns null when the dialog is deleted, by its parent widget for example, so
// Instance() and Show() do not meet a dangling pointer.
QPointer<uiLayerManagementDialog>& TheDialog() {
    static QPointer<uiLayerManagementDialog> dialog;
    return dialog;
}
} // namespace

// The controls are registered by id as they are made, since the handlers and Fill() look them up
// that way; Fill() therefore comes last.
uiLayerManagementDialog::uiLayerManagementDialog(gxCadLayerManager* layers, QWidget* parent)
    : QDialog(parent, Qt::Tool), gxCadLayerMonitor(layers) {
    setWindowTitle(QStringLiteral("Layer Control"));
    setMinimumSize(kLayerDialogMinimumWidth, kLayerDialogMinimumHeight);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Layers"), this), 0, 0, 1, 2);
    auto* all = Add(kIdLayerAllVisible, new QCheckBox(this));
    all->setTristate(true);
    grid->addWidget(all, 0, 2);
    auto* list = Add(kIdLayerList, new QListWidget(this));
    grid->addWidget(list, 1, 0, 1, 3);
    auto* up = Add(kIdLayerUp, new QPushButton(QStringLiteral("Up"), this));
    auto* down = Add(kIdLayerDown, new QPushButton(QStringLiteral("Down"), this));
    grid->addWidget(up, 2, 0);
    grid->addWidget(down, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Layer Properties"), this), 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 4, 0);
    auto* name = Add(kIdLayerName, new QLineEdit(this));
    grid->addWidget(name, 4, 1);
    auto* apply = Add(kIdLayerApply, new QPushButton(QStringLiteral("Apply"), this));
    grid->addWidget(apply, 4, 2);
    auto* visible = Add(kIdLayerVisible, new QCheckBox(QStringLiteral("Visible "), this));
    auto* locked = Add(kIdLayerLocked, new QCheckBox(QStringLiteral("Locked"), this));
    grid->addWidget(visible, 5, 0);
    grid->addWidget(locked, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Drawing Color"), this), 6, 0, 1, 2);
    grid->addWidget(Add(kIdLayerColour, new QPushButton(this)), 6, 2);
    auto* create = Add(kIdLayerNew, new QPushButton(QStringLiteral("New Layer"), this));
    auto* remove = Add(kIdLayerDelete, new QPushButton(QStringLiteral("Delete Layer"), this));
    auto* hide = Add(kIdLayerHide, new QPushButton(QStringLiteral("Hide"), this));
    grid->addWidget(create, 7, 0, 1, 3);
    grid->addWidget(remove, 8, 0, 1, 3);
    grid->addWidget(hide, 9, 0, 1, 3);
    grid->setRowStretch(1, 1);

    connect(list, &QListWidget::itemChanged, this, &uiLayerManagementDialog::OnItemChanged);
    connect(list, &QListWidget::currentRowChanged, this, &uiLayerManagementDialog::OnCurrentRowChanged);
    connect(list, &QListWidget::itemDoubleClicked, this, [] {
        if (TolvaneCadDoc* document = GetAppTolvaneCadDoc())
            document->RunCommand(kDocCmdSelectLayerVectors);
    });
    // The check boxes use clicked, which only the user's action emits; toggled would also fire
    // when Fill() or UpdateProperties() sets their state.
    connect(all, &QCheckBox::clicked, this, &uiLayerManagementDialog::OnAllVisible);
    connect(up, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(apply, &QPushButton::clicked, this, &uiLayerManagementDialog::OnApply);
    // Runs for setText() too. The layer's current name counts as taken, so Apply lights up only
    // once the trimmed text is a name that the manager does not find.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
        const gxCadLayerManager* layers = GetManager();
        Item<QPushButton>(kIdLayerApply)
            ->setEnabled(layers && !text.trimmed().isEmpty() && !layers->FindLayerByName(text.trimmed()));
    });
    connect(visible, &QCheckBox::clicked, this, &uiLayerManagementDialog::OnVisible);
    connect(locked, &QCheckBox::clicked, this, &uiLayerManagementDialog::OnLocked);
    connect(Item<QPushButton>(kIdLayerColour), &QPushButton::clicked, this,
            &uiLayerManagementDialog::OnColour);
    connect(create, &QPushButton::clicked, this, &uiLayerManagementDialog::OnNewLayer);
    connect(remove, &QPushButton::clicked, this, &uiLayerManagementDialog::OnDeleteLayer);
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
    Fill();
}

QWidget* uiLayerManagementDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

uiLayerManagementDialog* uiLayerManagementDialog::Instance() {
    return TheDialog().data();
}

// Creates the dialog when needed even if it is to stay hidden, and returns null only when there is
// neither a dialog nor a document to make one for.
uiLayerManagementDialog* uiLayerManagementDialog::Show(QWidget* parent, bool show) {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    QPointer<uiLayerManagementDialog>& dialog = TheDialog();
    // The dialog is bound to the layer manager it was made with, so it cannot be carried over to
    // another. Deleting it clears the QPointer, which makes the next test build a new one.
    if (dialog && document && dialog->GetManager() != document->GetLayerManager())
        delete dialog.data(); // another job's layers
    if (!dialog) {
        if (!document)
            return nullptr;
        dialog = new uiLayerManagementDialog(document->GetLayerManager(), parent);
    }
    dialog->setVisible(show);
    return dialog.data();
}

// Escape and the window's close button arrive here. The dialog is only hidden, without a result
// code or a finished signal, and the object stays for the next Show().
void uiLayerManagementDialog::reject() {
    hide();
}

// Row i of the list must be m_rows[i]; system layers are skipped in both. The manager's active
// layer becomes the current row, so a rebuild keeps the selection with the active layer.
void uiLayerManagementDialog::Fill() {
    // Clearing, adding and checking items emits itemChanged and currentRowChanged. Without the
    // flag these would reach the handlers while m_rows is incomplete and could change the active
    // layer.
    m_filling = true;
    auto* list = Item<QListWidget>(kIdLayerList);
    list->clear();
    m_rows.clear();
    int visible = 0;
    if (gxCadLayerManager* layers = GetManager()) {
        for (const auto& layer : layers->Layers()) {
            if (layer->IsSystemLayer())
                continue;
            auto* item = new QListWidgetItem(layer->GetName(), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(layer->IsVisible() ? Qt::Checked : Qt::Unchecked);
            visible += layer->IsVisible() ? 1 : 0;
            if (layer.get() == layers->PeekActiveLayer())
                list->setCurrentItem(item);
            m_rows.push_back(layer.get());
        }
    }
    const int total = int(m_rows.size());
    // Of three layers, three visible give checked, one gives partially checked and none unchecked.
    // An empty list is unchecked, because zero visible is tested before the total.
    Item<QCheckBox>(kIdLayerAllVisible)
        ->setCheckState(visible == 0       ? Qt::Unchecked
                        : visible == total ? Qt::Checked
                                           : Qt::PartiallyChecked);
    m_filling = false;
    // The row handler kept quiet during the rebuild, so the properties are brought up to date
    // here.
    UpdateProperties();
}

// Null when no row is current (-1) or the row has no entry in m_rows; the callers test for it.
gxCadLayer* uiLayerManagementDialog::SelectedLayer() const {
    const int row = Item<QListWidget>(kIdLayerList)->currentRow();
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : nullptr;
}

void uiLayerManagementDialog::UpdateProperties() {
    gxCadLayer* layer = SelectedLayer();
    const int row = Item<QListWidget>(kIdLayerList)->currentRow();
    for (int id :
         {kIdLayerName, kIdLayerVisible, kIdLayerLocked, kIdLayerColour, kIdLayerNew, kIdLayerDelete})
        GetDlgItem(id)->setEnabled(layer != nullptr);
    Item<QLineEdit>(kIdLayerName)->setText(layer ? layer->GetName() : QString());
    Item<QCheckBox>(kIdLayerVisible)->setChecked(layer && layer->IsVisible());
    Item<QCheckBox>(kIdLayerLocked)->setChecked(layer && layer->IsLocked());
    // Red is in the lowest byte: 0x00FF8000 gives rgb(0, 128, 255). Without a layer the button is
    // white.
    const uint32_t colour = layer ? uint32_t(layer->GetColour()) : 0x00FFFFFFu;
    Item<QPushButton>(kIdLayerColour)
        ->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3)")
                            .arg(colour & 0xFF)
                            .arg((colour >> 8) & 0xFF)
                            .arg((colour >> 16) & 0xFF));
    const bool several = m_rows.size() >= 2;
    // With three rows the first can only go down, the middle one both ways and the last only up; a
    // single layer cannot move.
    Item<QPushButton>(kIdLayerUp)->setEnabled(several && layer && row > 0);
    Item<QPushButton>(kIdLayerDown)->setEnabled(several && layer && row < int(m_rows.size()) - 1);
    // Comes after setText() above, whose textChanged handler may have switched the button.
    Item<QPushButton>(kIdLayerApply)->setEnabled(false);
}

void uiLayerManagementDialog::OnLayerChanged(gxCadLayer*) {
    Fill();
}

void uiLayerManagementDialog::OnActiveLayerChanged(gxCadLayer*) {
    Fill();
}

// m_rows holds plain pointers to layers the manager owns, so it has to be rebuilt when the set of
// layers changes.
void uiLayerManagementDialog::OnLayersChanged() {
    Fill();
}

void uiLayerManagementDialog::Changed() {
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc()) {
        document->RedrawDrawingView(true);
        document->SetModifiedFlag(true);
    }
}

// itemChanged reports any change of an item, not just its check mark, so the mark is compared with
// the layer and nothing happens when they agree.
void uiLayerManagementDialog::OnItemChanged(QListWidgetItem* item) {
    if (m_filling)
        return;
    const int row = Item<QListWidget>(kIdLayerList)->row(item);
    if (row < 0 || row >= int(m_rows.size()))
        return;
    gxCadLayer* layer = m_rows[size_t(row)];
    if (layer->IsVisible() == (item->checkState() == Qt::Checked))
        return;
    // OnVisible() works on the selected layer, so the row is made current first; this also makes
    // its layer the active one. The item is not used from here on, because a Fill() would delete
    // it.
    Item<QListWidget>(kIdLayerList)->setCurrentRow(row);
    OnVisible();
}

// Selecting a row is more than a view change: it sets the active layer and marks the document
// modified.
void uiLayerManagementDialog::OnCurrentRowChanged(int) {
    if (m_filling)
        return;
    if (gxCadLayer* layer = SelectedLayer(); layer && GetManager()) {
        GetManager()->SetActiveLayer(layer);
        Changed();
    }
    UpdateProperties();
}

void uiLayerManagementDialog::OnApply() {
    gxCadLayer* layer = SelectedLayer();
    const QString name = Item<QLineEdit>(kIdLayerName)->text().trimmed();
    if (!layer || !GetManager())
        return;
    // A name that is empty after trimming, or belongs to another layer, puts the old name back.
    // The layer's own name passes and then falls through the next test without a change.
    if (name.isEmpty() || (GetManager()->FindLayerByName(name) && name != layer->GetName())) {
        Item<QLineEdit>(kIdLayerName)->setText(layer->GetName());
        return;
    }
    if (name != layer->GetName()) {
        layer->SetName(name);
        Changed();
    }
}

// Flips the layer's state instead of reading a check box, so the list's check marks and the
// "Visible" box can share it. Call it once per user action: a second call undoes the first.
void uiLayerManagementDialog::OnVisible() {
    gxCadLayer* layer = SelectedLayer();
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    if (!layer || !document)
        return;
    layer->SetVisible(!layer->IsVisible());
    // Objects on a hidden layer must not stay selected; the selection status is refreshed only if
    // some were removed.
    if (!layer->IsVisible() && document->GetSelectionList()->RemoveOnLayer(layer->GetId()) > 0)
        document->UpdateSelectionStatus();
    layer->NotifyChanged();
    Changed();
}

// Takes the state from the box, unlike OnVisible(), so running it twice gives the same result.
void uiLayerManagementDialog::OnLocked() {
    if (gxCadLayer* layer = SelectedLayer()) {
        layer->SetLocked(Item<QCheckBox>(kIdLayerLocked)->isChecked());
        Changed();
    }
}

void uiLayerManagementDialog::OnColour() {
    gxCadLayer* layer = SelectedLayer();
    int colour = layer ? int(layer->GetColour()) : 0;
    // The colour goes in as the chooser's starting value and comes back as the choice; a false
    // return leaves the layer as it was. Without a layer the chooser is not opened, so the 0 above
    // is never used.
    if (!layer || !utGetUiHooks().ChooseColour(this, &colour))
        return;
    layer->SetColour(COLORREF(colour));
    layer->NotifyChanged();
    Changed();
}

void uiLayerManagementDialog::OnAllVisible() {
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc())
        document->ToggleAllLayersVisibility();
    // The click has already moved the three-state box on by itself; Fill() sets it back to what
    // the layers really show, also when no document is open.
    Fill();
}

void uiLayerManagementDialog::OnMove(bool up) {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    gxCadLayer* layer = SelectedLayer();
    if (!document || !layer || !GetManager())
        return;
    const bool moved = up ? GetManager()->MoveLayerUp(layer) : GetManager()->MoveLayerDown(layer);
    // Only a move that took place gets an undo step. The step holds the layer's id and the
    // direction, not a pointer or a row number.
    if (moved)
        document->AddUndoState(std::make_unique<umLayerOrderChange>(
            up ? kMoveLayerUpTextId : kMoveLayerDownTextId, layer->GetId(), up));
    Fill();
    document->RedrawDrawingView(true);
}

void uiLayerManagementDialog::OnNewLayer() {
    if (TolvaneCadDoc* document = GetAppTolvaneCadDoc())
        uiRunNewLayerDialog(*document, this);
    // Runs after a cancelled dialog as well; it just rebuilds the same rows then.
    Fill();
}

void uiLayerManagementDialog::OnDeleteLayer() {
    TolvaneCadDoc* document = GetAppTolvaneCadDoc();
    gxCadLayer* layer = SelectedLayer();
    if (!document || !layer || !GetManager())
        return;
    // Null means that no layer takes over the objects. The question is asked only when the layer
    // holds something and there is another user layer; otherwise DeleteLayer() is called with null
    // straight away.
    gxCadLayer* target = nullptr;
    if (!layer->IsEmpty() && GetManager()->GetNumUserLayers() > 1) {
        uiLayerDeleteDialog dialog(*layer, *GetManager(), this);
        // Anything but OK leaves the layer and the document untouched.
        if (utGetUiHooks().DoModal(&dialog) != IDOK)
            return;
        target = dialog.GetTarget();
    }
    if (document->DeleteLayer(layer, target))
        document->SetModifiedFlag(true);
    // The layer pointer may be dead by now, and m_rows still holds it until this rebuild.
    Fill();
}
