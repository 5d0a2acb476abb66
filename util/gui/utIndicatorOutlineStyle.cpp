/*
 * Lets the base style paint first, then strokes a thin frame or circle in the palette's text
 * colour over indicators whose Base colour is dark. The outline depends on the style option alone,
 * and no state is kept between calls.
 */
#include "util/gui/utIndicatorOutlineStyle.h"

#include "util/gui/utPaletteTone.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

void utIndicatorOutlineStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                            QPainter* painter, const QWidget* widget) const {
    utDeferredIconStyle::drawPrimitive(element, option, painter, widget);
    const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
    if ((!box && element != PE_IndicatorRadioButton) || !option || !painter ||
        !utIsDarkColour(option->palette.color(QPalette::Base)))
        return;
    QColor outline = option->palette.color(QPalette::Text);
    // Part of the text colour's strength: alpha 170 of 255 when enabled, 90 when disabled, so a
    // disabled indicator looks fainter.
    outline.setAlpha(option->state & State_Enabled ? 170 : 90);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, !box);
    painter->setPen(QPen(outline, 1));
    painter->setBrush(Qt::NoBrush);
    // The standard style draws the indicator in a square of the indicator's size in the rect.
    const int side = std::min(option->rect.width(), option->rect.height());
    QRect square(0, 0, side, side);
    square.moveCenter(option->rect.center());
    // A one-pixel pen covers one pixel more than the rectangle's width, so a 13-pixel square is
    // drawn as 12.
    if (box)
        painter->drawRect(square.adjusted(0, 0, -1, -1));
    else
        painter->drawEllipse(QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

void utIndicatorOutlineStyle::Install() {
    if (!dynamic_cast<utIndicatorOutlineStyle*>(QApplication::style()))
        QApplication::setStyle(new utIndicatorOutlineStyle);
}
