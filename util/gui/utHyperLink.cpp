/*
 * Shows a label that acts as a link: it opens its target on a left click and changes colour when
 * hovered or visited. The mouse handlers and OnClicked set the hover and visited flags, then call
 * ApplyLook to turn them into palette and font. A result code below kLinkOpenedCode counts as
 * failure, which beeps and passes the code to ReportError.
 */
#include "util/gui/utHyperLink.h"

#include "util/utUiHooks.h"

#include <QMouseEvent>

namespace {
// The warning sound of a link that cannot open.
constexpr int kHyperLinkBeepHz = 800;
constexpr int kHyperLinkBeepMs = 150;
} // namespace

utHyperLink::utHyperLink(const QString& text, const QString& target, QWidget* parent)
    : QLabel(text.isEmpty() ? target : text, parent) {
    m_target = target.isEmpty() ? text : target;
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_target);
    setAttribute(Qt::WA_Hover);
    ApplyLook();
}

void utHyperLink::SetTarget(const QString& target) {
    m_target = target;
    if (text().isEmpty())
        setText(target);
    setToolTip(target);
}

QColor utHyperLink::TextColour() const {
    return m_overLink ? kHoverColour : m_visited ? kVisitedColour : kLinkColour;
}

void utHyperLink::ApplyLook() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, TextColour());
    setPalette(colours);
    QFont underlined = font();
    underlined.setUnderline(m_overLink);
    setFont(underlined);
}

void utHyperLink::enterEvent(QEnterEvent* event) {
    m_overLink = true;
    ApplyLook();
    QLabel::enterEvent(event);
}

void utHyperLink::leaveEvent(QEvent* event) {
    m_overLink = false;
    ApplyLook();
    QLabel::leaveEvent(event);
}

void utHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
    QLabel::mouseReleaseEvent(event);
}

int utHyperLink::GotoURL(const QString& target) {
    utLinkOpenOptions options;
    // BROWSER may hold a colon-separated list, of which the first entry is used: "one:two" gives
    // "one".
    options.browserCommand = qEnvironmentVariable("BROWSER").section(QLatin1Char(':'), 0, 0);
    return utOpenLink(target, options);
}

void utHyperLink::OnClicked() {
    // Hover outranks visited in TextColour, so it is cleared for the visited colour to show at
    // once.
    m_overLink = false;
    const int code = GotoURL(m_target);
    if (code >= kLinkOpenedCode) {
        m_visited = true;
        ApplyLook();
        return;
    }
    ApplyLook();
    utBeep(kHyperLinkBeepHz, kHyperLinkBeepMs);
    ReportError(code);
}
