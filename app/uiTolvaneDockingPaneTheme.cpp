/*
 * Paints dock widget captions as a left-to-right gradient with a bold, shortened title, and passes
 * other elements to the base style. The colours are those of the Blue look until RefreshMetrics
 * replaces them; that call only stores them, so the caller has to see to the repaint.
 */
#include "app/uiTolvaneDockingPaneTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionDockWidget>

namespace {
constexpr int kCaptionTextIndent = 6; // pixels
} // namespace

uiTolvaneDockingPaneTheme::uiTolvaneDockingPaneTheme(QObject* parent)
    : m_colours(AppearanceCaption(AppAppearance::Blue)) {
    // QProxyStyle's constructors take a style or a style's name, not a parent, so the owner is set
    // here.
    setParent(parent);
}

void uiTolvaneDockingPaneTheme::drawControl(ControlElement element, const QStyleOption* option,
                                            QPainter* painter, const QWidget* widget) const {
    const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(option);
    if (element != CE_DockWidgetTitle || !dock) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect rect = dock->rect;
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    gradient.setColorAt(0, m_colours.light);
    gradient.setColorAt(1, m_colours.dark);
    painter->fillRect(rect, gradient);
    if (dock->title.isEmpty())
        return;
    // The float and close buttons sit at the right end of the caption.
    const int buttons = (dock->closable ? 1 : 0) + (dock->floatable ? 1 : 0);
    // With a margin of 2 and both buttons, 2 * (2 + 16) = 36 pixels are kept free at the right.
    const int buttonWidth = proxy()->pixelMetric(PM_DockWidgetTitleBarButtonMargin, option, widget) + 16;
    QRect text = rect.adjusted(kCaptionTextIndent, 0, -buttons * buttonWidth, 0);
    // The painter belongs to the caller, so the bold font and the pen must not outlast the title.
    painter->save();
    QFont bold = painter->font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(m_colours.text);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(dock->title, Qt::ElideRight, text.width()));
    painter->restore();
}
