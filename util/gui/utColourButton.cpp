/*
 * Paints a button's face in its colour and, for a picker, runs the colour choice on a click,
 * passing the colour through the UI hook as a 0x00BBGGRR integer.
 */
#include "util/gui/utColourButton.h"

#include "util/gui/utColorRef.h"
#include "util/utUiHooks.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace {
constexpr int kColourButtonSize = 18; // pixels, a swatch's side
constexpr int kColourInset = 3;
} // namespace

utColourButton::utColourButton(QWidget* parent) : QToolButton(parent) {
    setMinimumSize(kColourButtonSize, kColourButtonSize);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_picker)
            Pick();
    });
}

void utColourButton::SetColour(const QColor& colour) {
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void utColourButton::Pick() {
    for (int i = 0; i < int(m_userColours.size()) && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, m_userColours[size_t(i)]);
    int colour = ToColorRef(m_colour);
    // A refused choice leaves the colour as it was and emits nothing. SetColour itself never
    // emits, so setting the colour from code does not look like a user's choice.
    if (!utGetUiHooks().ChooseColour(this, &colour))
        return;
    SetColour(FromColorRef(colour));
    Q_EMIT ColourChosen(m_colour);
}

void utColourButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter painter(this);
    const QRect inside = rect().adjusted(kColourInset, kColourInset, -kColourInset, -kColourInset);
    painter.fillRect(inside, isEnabled() ? m_colour : palette().color(QPalette::Disabled, QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel past its rectangle's width and height, hence the -1 to
    // stay on the fill.
    painter.drawRect(inside.adjusted(0, 0, -1, -1));
}
