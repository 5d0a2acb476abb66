/*
 * Builds its controls once in the constructor, registers each under its id, and from then on
 * reaches them through that map. Values enter the edit and radio buttons by DoDataExchange(false).
 * While the user types, UpdateControls works from the edit's text, and m_diameter stays as it was.
 * Only accept copies the controls back into the members, so a cancelled dialog still holds the
 * values it was given.
 */
#include "forms/toolpath/uiRotaryMcDialog.h"

#include "forms/toolpath/uiToolpathTexts.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <numbers>

namespace {
// The font is changed in a copy and set again, because font() gives read-only access. Returning
// the same label lets the call nest inside Add and addWidget.
QLabel* Bold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

uiRotaryMcDialog::uiRotaryMcDialog(bool wrapsX, double diameter, double wrappedLength, bool zOnSurface,
                                   bool inMM, QWidget* parent)
    : QDialog(parent), m_wrapsX(wrapsX), m_diameter(diameter), m_wrappedLength(wrappedLength),
      m_zOnSurface(zOnSurface), m_inMM(inMM) {
    setWindowTitle(QStringLiteral("Wrapped Output"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("The post processor you have chosen wraps either the X or Y moves in the "
                                  "toolpath around a rotary axis."),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    grid->addWidget(Add(kIdRotaryAxisLabel, Bold(new QLabel(QStringLiteral("Axis Being Wrapped"), this))), 0,
                    0);
    grid->addWidget(
        Add(kIdRotaryAxis, Bold(new QLabel(uiToolpathText(wrapsX ? kTextAxisX : kTextAxisY), this))), 0, 1);
    grid->addWidget(
        Add(kIdRotaryDiameterLabel, Bold(new QLabel(QStringLiteral("Diameter of Cylinder (d)"), this))), 1,
        0);
    auto* diameterEdit = Add(kIdRotaryDiameter, new CCalcEdit(this));
    grid->addWidget(diameterEdit, 1, 1);
    grid->addWidget(
        Add(kIdRotaryUnits, new QLabel(uiToolpathText(inMM ? kTextMillimetres : kTextInches), this)), 1, 2);
    grid->addWidget(Add(kIdRotaryAngle, new QLabel(this)), 2, 0, 1, 3);
    grid->addWidget(
        Add(kIdRotaryZLabel, Bold(new QLabel(QStringLiteral("Z Zero Position On Cylinder"), this))), 3, 0, 1,
        3);
    // Radio buttons with the same parent exclude each other, so reading this one alone is enough
    // to know the choice.
    auto* surface = Add(kIdRotaryZOnSurface, new QRadioButton(QStringLiteral("Surface of Cylinder"), this));
    auto* centre = Add(kIdRotaryZAtCentre, new QRadioButton(QStringLiteral("Center of Cylinder"), this));
    for (QRadioButton* radio : {surface, centre}) {
        QFont font = radio->font();
        font.setBold(true);
        radio->setFont(font);
    }
    grid->addWidget(surface, 4, 0, 1, 3);
    grid->addWidget(centre, 5, 0, 1, 3);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* ok = Add(kIdRotaryOK, new QPushButton(QStringLiteral("OK"), this));
    auto* cancel = Add(kIdRotaryCancel, new QPushButton(QStringLiteral("Cancel"), this));
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &uiRotaryMcDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Filling the edit before connecting textChanged keeps this first fill from triggering the
    // slot; the explicit UpdateControls below then sets the angle and OK once.
    DoDataExchange(false);
    connect(diameterEdit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

// Uses find so that an unknown id yields null and adds no entry. Item also yields null for a
// control of another type.
QWidget* uiRotaryMcDialog::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The length divided by the circumference, as a share of a full turn: 157.08 on a diameter of 100
// (circumference 314.16) gives 180 degrees. Both must be in the same unit. The result is not
// capped at 360, and the diameter must not be 0.
double uiRotaryMcDialog::WrapAngleDegrees(double wrappedLength, double diameter) {
    return wrappedLength / (diameter * std::numbers::pi) * 360.0;
}

bool uiRotaryMcDialog::UpdateControls() {
    const double diameter = utGetEditDouble(Item<QLineEdit>(kIdRotaryDiameter));
    auto* ok = Item<QPushButton>(kIdRotaryOK);
    auto* angle = Item<QLabel>(kIdRotaryAngle);
    // Written as a negation so that a NaN is refused too. The angle is cleared so that no angle
    // from an earlier diameter stays on show.
    if (!(diameter > 0.0)) {
        ok->setEnabled(false);
        angle->clear();
        return false;
    }
    ok->setEnabled(true);
    angle->setText(uiFormatToolpathText(kTextWrapAngle, {WrapAngleDegrees(m_wrappedLength, diameter)}));
    return true;
}

void uiRotaryMcDialog::DoDataExchange(bool saveAndValidate) {
    auto* edit = Item<QLineEdit>(kIdRotaryDiameter);
    auto* surface = Item<QRadioButton>(kIdRotaryZOnSurface);
    if (!saveAndValidate) {
        utSetEditDouble(edit, m_diameter, m_inMM, -1);
        surface->setChecked(m_zOnSurface);
        Item<QRadioButton>(kIdRotaryZAtCentre)->setChecked(!m_zOnSurface);
        return;
    }
    m_diameter = utGetEditDouble(edit);
    m_zOnSurface = surface->isChecked();
}

void uiRotaryMcDialog::accept() {
    // A refused diameter leaves the dialog open and the members unchanged.
    if (!UpdateControls())
        return;
    // The members must be filled before QDialog::accept, which ends the modal run and lets the
    // caller read them.
    DoDataExchange(true);
    QDialog::accept();
}
