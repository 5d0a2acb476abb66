/*
 * Lays out one grid row each for X and Y, followed by Apply and Cancel, and hands the typed
 * position back through m_position. The edits are filled before their change signals are
 * connected, so m_changed and the enabled Apply button reflect typing alone. OnApply reads both
 * edits and accepts the dialog; Cancel rejects it and leaves the position given to the constructor
 * in place.
 */
#include "forms/drawing/uiNodePropertiesDialog.h"

#include "util/gui/utEditNumber.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

uiNodePropertiesDialog::uiNodePropertiesDialog(const gePoint2& position, bool inMM, QWidget* parent)
    : QDialog(parent), m_position(position) {
    setWindowTitle(QStringLiteral(" Node Properties"));
    auto* grid = new QGridLayout(this);
    const QString unit = inMM ? QStringLiteral("mm") : QStringLiteral("inches");
    const struct {
        int labelId, editId, unitId;
        const char* label;
        double value;
    } rows[] = {{kIdNodeXLabel, kIdNodeX, kIdNodeXUnit, "X:", position.x},
                {kIdNodeYLabel, kIdNodeY, kIdNodeYUnit, "Y:", position.y}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(Add(r.labelId, new QLabel(QString::fromLatin1(r.label), this)), row, 0);
        auto* edit = Add(r.editId, new QLineEdit(this));
        utSetEditDouble(edit, r.value, inMM, -1);
        grid->addWidget(edit, row, 1);
        grid->addWidget(Add(r.unitId, new QLabel(unit, this)), row, 2);
        ++row;
    }
    // The loop leaves row at 2, so the buttons sit under both edits: Apply spans columns 0 and 1,
    // Cancel takes the units column.
    auto* apply = Add(kIdNodeApply, new QPushButton(QStringLiteral("Apply"), this));
    auto* cancel = Add(kIdNodeCancel, new QPushButton(QStringLiteral("Cancel"), this));
    apply->setEnabled(false);
    cancel->setDefault(true);
    grid->addWidget(apply, row, 0, 1, 2);
    grid->addWidget(cancel, row, 2);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after filling: only the user's changes count.
    for (int id : {kIdNodeX, kIdNodeY})
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { OnEdited(); });
}

// Gives null for an id that was not registered through Add. The callers in this class use the
// result of Item without a check, so their ids must be added in the constructor first.
QWidget* uiNodePropertiesDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// Runs on each text change; m_changed stays set even when the original text is typed back.
void uiNodePropertiesDialog::OnEdited() {
    m_changed = true;
    auto* apply = Item<QPushButton>(kIdNodeApply);
    apply->setEnabled(true);
    Item<QPushButton>(kIdNodeCancel)->setDefault(false);
    apply->setDefault(true);
}

void uiNodePropertiesDialog::OnApply() {
    m_position =
        gePoint2(utGetEditDouble(Item<QLineEdit>(kIdNodeX)), utGetEditDouble(Item<QLineEdit>(kIdNodeY)));
    accept();
}
