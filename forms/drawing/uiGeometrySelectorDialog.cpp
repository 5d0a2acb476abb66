/*
 * Lets the user describe vectors by rules and shows the outcome at once as the document's
 * selection. The caller's gxGeometryFilter is the shared state: DoDataExchange moves values
 * between it and the controls, and UpdateControls reads the filter to enable rows and rebuild the
 * selection. A click on a rule runs OnChoice, which saves, refills the layer list and updates;
 * typing gets there through a timer, while a layer tick edits the filter's names directly. The
 * controls must be saved before UpdateControls runs, or it works from the old rules.
 */
#include "forms/drawing/uiGeometrySelectorDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadLayer.h"
#include "cad/gxGeometryFilter.h"
#include "cad/zeEntityGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

namespace {
const char kNoObjectsSelected[] = "No objects selected";
const char kSelectionSummary[] = "Objects: %1\nClosed Vectors: %2\nOpen Vectors: %3\n";
} // namespace

// Each control is registered with Add under its id, because the connections and the loading
// further down look it up by that id. The association box starts ticked only when it is shown and
// the filter has FilterUsed set.
uiGeometrySelectorDialog::uiGeometrySelectorDialog(TolvaneCadDoc& document, gxGeometryFilter& filter,
                                                   bool showAssociation, QWidget* parent)
    : QDialog(parent), m_document(document), m_filter(filter),
      m_associate(showAssociation && filter.FilterUsed), m_typing(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Vector Selector"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Selection:"), this), row, 0);
    grid->addWidget(Add(kIdSelectorSummary, new QLabel(this)), row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Geometry Filters"), this), row++, 0, 1, 3);
    grid->addWidget(Add(kIdSelectorOpen, new QCheckBox(QStringLiteral("Select Open Vectors"), this)), row++,
                    0, 1, 3);
    grid->addWidget(Add(kIdSelectorClosed, new QCheckBox(QStringLiteral("Select Closed Vectors"), this)),
                    row++, 0, 1, 3);
    auto* allClosed = Add(kIdSelectorAllClosed, new QRadioButton(QStringLiteral("All Closed Vectors"), this));
    auto* onlyCircles = Add(kIdSelectorOnlyCircles, new QRadioButton(QStringLiteral("Only Circles"), this));
    grid->addWidget(allClosed, row, 0);
    grid->addWidget(onlyCircles, row++, 1);
    auto* allCircles =
        Add(kIdSelectorAllCircles, new QRadioButton(QStringLiteral("Select ALL Circles"), this));
    auto* toolCircles = Add(kIdSelectorToolCircles,
                            new QRadioButton(QStringLiteral("Select Circles Matching Tool Diameter"), this));
    auto* sizedCircles = Add(kIdSelectorDiameterCircles,
                             new QRadioButton(QStringLiteral("Select Circles Matching ..."), this));
    for (QRadioButton* radio : {allCircles, toolCircles, sizedCircles})
        grid->addWidget(radio, row++, 0, 1, 3);
    // The three circle radios are exclusive among themselves; the pairs are kept by hand below.
    allClosed->setAutoExclusive(false);
    onlyCircles->setAutoExclusive(false);
    const QString units = document.IsJobInMM() ? QStringLiteral("mm") : QStringLiteral("inches");
    grid->addWidget(new QLabel(QStringLiteral("Circle Diameter"), this), row, 0);
    grid->addWidget(Add(kIdSelectorDiameter, new QLineEdit(this)), row, 1);
    grid->addWidget(new QLabel(units, this), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Circle Tolerance"), this), row, 0);
    grid->addWidget(Add(kIdSelectorTolerance, new QLineEdit(this)), row, 1);
    grid->addWidget(new QLabel(units, this), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Layer Filter"), this), row++, 0, 1, 3);
    auto* allLayers =
        Add(kIdSelectorAllVisibleLayers, new QRadioButton(QStringLiteral(" All visible layers"), this));
    auto* listedLayers =
        Add(kIdSelectorOnlyListedLayers, new QRadioButton(QStringLiteral("Only on selected layers"), this));
    // Qt treats auto-exclusive radio buttons with the same parent as one group, so if these stayed
    // in it, choosing a layer rule would clear the circle size choice.
    allLayers->setAutoExclusive(false);
    listedLayers->setAutoExclusive(false);
    grid->addWidget(allLayers, row, 0);
    grid->addWidget(listedLayers, row++, 1);
    grid->addWidget(Add(kIdSelectorLayers, new QListWidget(this)), row++, 0, 1, 3);
    auto* associate =
        Add(kIdSelectorAssociate, new QCheckBox(QStringLiteral("Associate with toolpath"), this));
    associate->setVisible(showAssociation);
    grid->addWidget(associate, row++, 0, 1, 3);
    auto* close = Add(kIdSelectorClose, new QPushButton(QStringLiteral("Close"), this));
    auto* cancel = Add(kIdSelectorCancel, new QPushButton(QStringLiteral("Cancel"), this));
    cancel->setVisible(false);
    grid->addWidget(close, row, 2);
    connect(close, &QPushButton::clicked, this, &uiGeometrySelectorDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &uiGeometrySelectorDialog::reject);

    // Unlike toggled, clicked is not sent by setChecked, so loading the controls does not lead
    // back into OnChoice.
    for (int id : {kIdSelectorOpen, kIdSelectorClosed})
        connect(Item<QCheckBox>(id), &QCheckBox::clicked, this, &uiGeometrySelectorDialog::OnChoice);
    // Exclusive pairs kept by hand: each radio clears its partner.
    auto pair = [this](QRadioButton* a, QRadioButton* b) {
        connect(a, &QRadioButton::clicked, this, [this, a, b] {
            // A radio that is not auto-exclusive toggles when clicked, so a second click would
            // turn the chosen one off; setting it again keeps one of the pair on. Both must be set
            // before OnChoice reads them.
            a->setChecked(true);
            b->setChecked(false);
            OnChoice();
        });
        connect(b, &QRadioButton::clicked, this, [this, a, b] {
            b->setChecked(true);
            a->setChecked(false);
            OnChoice();
        });
    };
    pair(allClosed, onlyCircles);
    pair(allLayers, listedLayers);
    for (QRadioButton* radio : {allCircles, toolCircles, sizedCircles})
        connect(radio, &QRadioButton::clicked, this, &uiGeometrySelectorDialog::OnChoice);
    m_typing->setSingleShot(true);
    m_typing->setInterval(kSelectorTypingDelayMs);
    connect(m_typing, &QTimer::timeout, this, &uiGeometrySelectorDialog::OnChoice);
    for (int id : {kIdSelectorDiameter, kIdSelectorTolerance}) {
        // Each change restarts the single-shot timer, so typing 12.5 quickly gives one refresh
        // after the last key instead of four.
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { m_typing->start(); });
        // Enter or leaving the box applies the number without waiting for the timer.
        connect(Item<QLineEdit>(id), &QLineEdit::editingFinished, this, &uiGeometrySelectorDialog::OnChoice);
    }
    connect(Item<QListWidget>(kIdSelectorLayers), &QListWidget::itemChanged, this,
            &uiGeometrySelectorDialog::OnLayerItemChanged);

    // UpdateControls replaces the document's selection, so this already happens while the dialog
    // is being built.
    DoDataExchange(false);
    FillLayerList();
    UpdateControls();
}

// Null for an id that was never added. Item also gives null when the control is not of the type
// asked for.
QWidget* uiGeometrySelectorDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void uiGeometrySelectorDialog::DoDataExchange(bool save) {
    auto check = [this](int id) { return Item<QAbstractButton>(id); };
    auto* diameter = Item<QLineEdit>(kIdSelectorDiameter);
    auto* tolerance = Item<QLineEdit>(kIdSelectorTolerance);
    if (save) {
        m_filter.SelectOpen = check(kIdSelectorOpen)->isChecked();
        m_filter.SelectClosed = check(kIdSelectorClosed)->isChecked();
        m_filter.SelectCircles = check(kIdSelectorOnlyCircles)->isChecked();
        m_filter.CircMatchAll = check(kIdSelectorAllCircles)->isChecked();
        m_filter.MatchToolDia = check(kIdSelectorToolCircles)->isChecked();
        m_filter.MatchCircleDia = check(kIdSelectorDiameterCircles)->isChecked();
        // Text that is not a number reads as 0, and a minus sign is dropped: -3.5 is stored as
        // 3.5.
        m_filter.CircDia = std::abs(diameter->text().toDouble());
        m_filter.CircTol = std::abs(tolerance->text().toDouble());
        m_filter.OnlyOnLayers = check(kIdSelectorOnlyListedLayers)->isChecked();
        m_associate = check(kIdSelectorAssociate)->isChecked();
        return;
    }
    check(kIdSelectorOpen)->setChecked(m_filter.SelectOpen);
    check(kIdSelectorClosed)->setChecked(m_filter.SelectClosed);
    check(kIdSelectorOnlyCircles)->setChecked(m_filter.SelectCircles);
    // Only SelectCircles is stored for this pair, and this radio shows its opposite. The layer
    // pair does the same with OnlyOnLayers.
    check(kIdSelectorAllClosed)->setChecked(!m_filter.SelectCircles);
    // These three are auto-exclusive, so if the filter has more than one of the flags set, the
    // last one loaded wins.
    check(kIdSelectorAllCircles)->setChecked(m_filter.CircMatchAll);
    check(kIdSelectorToolCircles)->setChecked(m_filter.MatchToolDia);
    check(kIdSelectorDiameterCircles)->setChecked(m_filter.MatchCircleDia);
    // Without the blockers setText would send textChanged and start the typing timer though nobody
    // typed.
    const QSignalBlocker blockDiameter(diameter);
    const QSignalBlocker blockTolerance(tolerance);
    diameter->setText(QString::number(m_filter.CircDia));
    tolerance->setText(QString::number(m_filter.CircTol));
    check(kIdSelectorOnlyListedLayers)->setChecked(m_filter.OnlyOnLayers);
    check(kIdSelectorAllVisibleLayers)->setChecked(!m_filter.OnlyOnLayers);
    check(kIdSelectorAssociate)->setChecked(m_associate);
}

void uiGeometrySelectorDialog::FillLayerList() {
    // Changing a row that is already in the list sends itemChanged. The flag keeps
    // OnLayerItemChanged from taking these changes for the user's ticks and editing LayerNames.
    m_filling = true;
    auto* list = Item<QListWidget>(kIdSelectorLayers);
    list->clear();
    for (const auto& layer : m_document.Layers().Layers()) {
        if (layer->IsSystemLayer())
            continue;
        auto* item = new QListWidgetItem(layer->GetName(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_filter.AcceptLayerName(layer->GetName()) ? Qt::Checked : Qt::Unchecked);
        // Kept with the row so that OnLayerItemChanged can recognise a hidden layer.
        item->setData(Qt::UserRole, layer->IsVisible());
    }
    m_filling = false;
}

void uiGeometrySelectorDialog::OnChoice() {
    // A click may come while the timer is running. The save below takes in the typed number too,
    // so the pending run would only repeat the work.
    m_typing->stop();
    DoDataExchange(true);
    FillLayerList();
    UpdateControls();
}

void uiGeometrySelectorDialog::OnLayerItemChanged(QListWidgetItem* item) {
    if (m_filling)
        return;
    const QString name = item->text();
    if (!item->data(Qt::UserRole).toBool()) {
        // A hidden layer's row keeps its state.
        m_filling = true;
        // itemChanged arrives after the tick has flipped, so flipping it again restores the row;
        // the flag stops this second change from being handled as well.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        return;
    }
    if (item->checkState() == Qt::Checked) {
        // Case is ignored both ways: with "Cut" stored, ticking "CUT" adds nothing and clearing it
        // removes "Cut".
        if (!m_filter.LayerNames.contains(name, Qt::CaseInsensitive))
            m_filter.LayerNames.append(name);
    } else {
        m_filter.LayerNames.removeIf(
            [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    }
    // The list is not refilled here, since FillLayerList clears it and would delete the row whose
    // change is still being handled.
    UpdateControls();
}

void uiGeometrySelectorDialog::UpdateControls() {
    const bool closed = m_filter.SelectClosed;
    const bool circles = closed && m_filter.SelectCircles;
    Item<QWidget>(kIdSelectorOpen)->setEnabled(m_filter.AllowOpen);
    for (int id : {kIdSelectorAllClosed, kIdSelectorOnlyCircles})
        GetDlgItem(id)->setEnabled(closed);
    GetDlgItem(kIdSelectorAllCircles)->setEnabled(circles);
    GetDlgItem(kIdSelectorToolCircles)->setEnabled(circles && m_filter.AllowToolDia);
    GetDlgItem(kIdSelectorDiameterCircles)->setEnabled(circles);
    // The numbers stay open for the tool diameter choice too; among the circle choices only
    // "Select ALL Circles" shuts them.
    for (int id : {kIdSelectorDiameter, kIdSelectorTolerance})
        GetDlgItem(id)->setEnabled(circles && !m_filter.CircMatchAll);
    const bool anything = closed || (m_filter.AllowOpen && m_filter.SelectOpen) || m_filter.SelectCircles;
    for (int id : {kIdSelectorAllVisibleLayers, kIdSelectorOnlyListedLayers})
        GetDlgItem(id)->setEnabled(anything);
    GetDlgItem(kIdSelectorLayers)->setEnabled(anything && m_filter.OnlyOnLayers);

    auto* summary = Item<QLabel>(kIdSelectorSummary);
    // Clearing first leaves selected just what passes now; otherwise matches of the earlier rules
    // would remain.
    m_document.ClearSelection();
    gxGeometryFilterResult result;
    if (m_filter.IsActive())
        result = m_filter.CreateEntityGroup(m_document.GetLayerManager());
    const int objects = result.group ? result.group->GetCount() : 0;
    GetDlgItem(kIdSelectorAssociate)->setEnabled(m_filter.IsActive());
    if (objects == 0) {
        summary->setText(QString::fromLatin1(kNoObjectsSelected));
    } else {
        result.group->SetSelected(&m_document, true);
        // Each arg fills the lowest marker left, so the order matters: 5 objects with 3 closed and
        // 2 open read "Objects: 5", "Closed Vectors: 3", "Open Vectors: 2".
        summary->setText(QString::fromLatin1(kSelectionSummary)
                             .arg(objects)
                             .arg(result.closedCount)
                             .arg(result.openCount));
    }
    // Runs for an empty result too, so that objects just deselected lose their highlight.
    m_document.RedrawDrawingView(true);
}

// Reads the box itself because a click on it runs no handler, which leaves m_associate only as
// recent as the last save.
bool uiGeometrySelectorDialog::IsAssociated() const {
    return Item<QCheckBox>(kIdSelectorAssociate)->isChecked();
}

// Saves once more so that a number typed just before closing, with its timer still running,
// reaches the filter.
void uiGeometrySelectorDialog::accept() {
    DoDataExchange(true);
    QDialog::accept();
}
