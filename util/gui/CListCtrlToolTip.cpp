/*
 * Puts a label in the system's tip colours and font and moves it to a global point on request; it
 * keeps no timer, so when it appears is the caller's decision.
 */
#include "util/gui/CListCtrlToolTip.h"

#include <QToolTip>

CListCtrlToolTip::CListCtrlToolTip(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
    // The system's tip look: its palette, font and frame.
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    SetTextMargins(2);
}

void CListCtrlToolTip::ShowAt(const QString& text, const QPoint& global) {
    setText(text);
    // The size must follow the new text before the window shows, or it would keep the previous
    // text's size.
    adjustSize();
    move(global);
    show();
    raise();
}

void CListCtrlToolTip::Hide() {
    hide();
}

void CListCtrlToolTip::SetInPlace(bool inPlace) {
    if (inPlace != m_inPlace)
        Hide();
    m_inPlace = inPlace;
}

void CListCtrlToolTip::SetTextMargins(int pixels) {
    setContentsMargins(pixels, 0, pixels, 0);
}
