/*
 * Runs the form for adding a drawing layer and hands its values to the document. The constructor
 * builds the controls and registers each under its id, and the other methods find them again
 * through those ids. The colour is kept in m_colour, with the button's background as its picture.
 * On OK the document first checks the name and colour and then makes the layer, and GetLayer is
 * null until that has succeeded.
 */
#include "app/uiLayerNewDialog.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneDocStrings.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Red is the low byte: 0x000080FF gives rgb(255, 128, 0).
QString ColourStyle(uint32_t colour) {
    return QStringLiteral("background-color: rgb(%1, %2, %3)")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}
} // namespace

uiLayerNewDialog::uiLayerNewDialog(TolvaneCadDoc& document, bool makeActive, QWidget* parent)
    : QDialog(parent), m_document(document) {
    setWindowTitle(QStringLiteral("Add New Layer"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Layer Name"), this), 0, 0);
    auto* name = Add(kIdLayerNewName, new QLineEdit(document.NextFreeLayerName(), this));
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Drawing Color"), this), 1, 0);
    auto* colour = Add(kIdLayerNewColour, new QPushButton(this));
    connect(colour, &QPushButton::clicked, this, &uiLayerNewDialog::ChooseColour);
    grid->addWidget(colour, 1, 1);
    auto* visible = Add(kIdLayerNewVisible, new QCheckBox(QStringLiteral("New Layer is Visible"), this));
    visible->setChecked(true);
    grid->addWidget(visible, 2, 0, 1, 2);
    auto* active = Add(kIdLayerNewActive, new QCheckBox(QStringLiteral("New Layer is Active "), this));
    active->setChecked(makeActive);
    grid->addWidget(active, 3, 0, 1, 2);
    auto* ok = Add(kIdLayerNewOk, new QPushButton(QStringLiteral("OK"), this));
    auto* cancel = Add(kIdLayerNewCancel, new QPushButton(QStringLiteral("Cancel"), this));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &uiLayerNewDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &uiLayerNewDialog::reject);
    grid->addWidget(ok, 4, 0);
    grid->addWidget(cancel, 4, 1);
    // Comes after the colour button is registered, because SetColour looks it up and uses it
    // without a null test.
    SetColour(0);
}

QWidget* uiLayerNewDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void uiLayerNewDialog::SetColour(uint32_t colour) {
    // Keeps the three colour bytes only, so the document's check and the new layer get a value
    // with a zero top byte.
    m_colour = colour & 0x00FFFFFF;
    Item<QPushButton>(kIdLayerNewColour)->setStyleSheet(ColourStyle(m_colour));
}

bool uiLayerNewDialog::IsActiveChosen() const {
    return Item<QCheckBox>(kIdLayerNewActive)->isChecked();
}

void uiLayerNewDialog::ChooseColour() {
    // The picker works on a copy, so a cancelled choice leaves m_colour as it was.
    int colour = int(m_colour);
    if (utGetUiHooks().ChooseColour(this, &colour))
        SetColour(uint32_t(colour));
}

void uiLayerNewDialog::accept() {
    const QString name = Item<QLineEdit>(kIdLayerNewName)->text();
    // Zero means the layer may be made; any other value is the number of the message to show.
    if (const unsigned refusal = m_document.CheckNewLayer(name, m_colour)) {
        utMessageBoxWnd(this, TolvaneDocString(refusal), MB_OK | MB_USERICON);
        return;
    }
    // The last argument is the active box negated: true keeps the present active layer.
    m_layer = m_document.CreateLayer(name, m_colour, Item<QCheckBox>(kIdLayerNewVisible)->isChecked(),
                                     !IsActiveChosen());
    if (m_layer)
        QDialog::accept();
}

gxCadLayer* uiRunNewLayerDialog(TolvaneCadDoc& document, QWidget* parent) {
    uiLayerNewDialog dialog(document, true, parent);
    if (utGetUiHooks().DoModal(&dialog) != IDOK)
        return nullptr;
    // Reached only after OK, so a cancelled dialog does not mark the document as modified.
    document.SetModifiedFlag(true);
    return dialog.GetLayer();
}
