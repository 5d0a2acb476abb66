/*
 * Asks what to do with the objects of a layer about to be deleted and keeps the answer as a target
 * layer or null; it changes no layer itself. The constructor fills the combo and m_targets in
 * step, so a combo index is also an index into m_targets. accept() turns the chosen index into the
 * layer that GetTarget() returns, so the target is meaningful only after OK.
 */
#include "app/uiLayerDeleteDialog.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

uiLayerDeleteDialog::uiLayerDeleteDialog(gxCadLayer& layer, const gxCadLayerManager& layers, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Delete Layer"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Layer ..."), this), 0, 0);
    auto* name = Add(kIdLayerDeleteName, new QLabel(layer.GetName(), this));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("contains data."), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("What do you want to do with this data?"), this), 1, 0, 1, 3);
    auto* move = Add(kIdLayerDeleteMoveData, new QRadioButton(QStringLiteral("Move data to ..."), this));
    auto* drop = Add(kIdLayerDeleteDeleteData, new QRadioButton(QStringLiteral("Delete data"), this));
    grid->addWidget(move, 2, 0, 1, 3);
    grid->addWidget(Add(kIdLayerDeleteTargetLabel, new QLabel(QStringLiteral("Layer"), this)), 3, 0);
    auto* combo = Add(kIdLayerDeleteTarget, new QComboBox(this));
    grid->addWidget(combo, 3, 1, 1, 2);
    grid->addWidget(drop, 4, 0, 1, 3);
    auto* ok = Add(kIdLayerDeleteOk, new QPushButton(QStringLiteral("OK"), this));
    auto* cancel = Add(kIdLayerDeleteCancel, new QPushButton(QStringLiteral("Cancel"), this));
    grid->addWidget(ok, 5, 1);
    grid->addWidget(cancel, 5, 2);
    connect(ok, &QPushButton::clicked, this, &uiLayerDeleteDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &uiLayerDeleteDialog::reject);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(move, &QRadioButton::toggled, this, &uiLayerDeleteDialog::UpdateControls);

    // Every other drawing layer; the one before the deleted layer is proposed.
    int proposed = 0;
    for (const auto& other : layers.Layers()) {
        if (other->IsSystemLayer())
            continue;
        if (other.get() == &layer) {
            // The size counts the targets before the deleted layer. With A, B, C and C deleted it
            // is 2, giving index 1, B; with A deleted it is 0, and the clamp gives index 0, again
            // B.
            proposed = std::max(0, int(m_targets.size()) - 1);
            continue;
        }
        m_targets.push_back(other.get());
        combo->addItem(other->GetName());
    }
    // Index -1 leaves the combo without a choice, which accept() refuses for a move.
    combo->setCurrentIndex(m_targets.empty() ? -1 : proposed);
    move->setChecked(true);
    UpdateControls();
}

// Gives null for an unknown id, and Item() also for a wrong type; the callers here use the result
// unchecked, so id and type must match the constructor's.
QWidget* uiLayerDeleteDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void uiLayerDeleteDialog::UpdateControls() {
    const bool moving = Item<QRadioButton>(kIdLayerDeleteMoveData)->isChecked();
    Item<QLabel>(kIdLayerDeleteTargetLabel)->setEnabled(moving);
    Item<QComboBox>(kIdLayerDeleteTarget)->setEnabled(moving);
}

// The target is cleared first, so "Delete data" ends with null even if an earlier value was set.
void uiLayerDeleteDialog::accept() {
    m_target = nullptr;
    if (Item<QRadioButton>(kIdLayerDeleteMoveData)->isChecked()) {
        const int index = Item<QComboBox>(kIdLayerDeleteTarget)->currentIndex();
        if (index < 0 || index >= int(m_targets.size()))
            return; // nowhere to move to: the dialog stays
        m_target = m_targets[size_t(index)];
    }
    QDialog::accept();
}
