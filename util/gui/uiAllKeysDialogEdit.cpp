/*
 * Steers Tab and Backtab past Qt's focus handling into keyPressEvent, where the five dialog keys
 * are accepted and then reported by signal.
 */
#include "util/gui/uiAllKeysDialogEdit.h"

#include <QKeyEvent>

namespace {
bool IsDialogKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
           key == Qt::Key_Backtab;
}
} // namespace

bool uiAllKeysDialogEdit::event(QEvent* event) {
    // Tab moves the focus before keyPressEvent is reached: take it here.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void uiAllKeysDialogEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (IsDialogKey(event->key())) {
        // The base class may leave Enter or Escape ignored, and ignored keys travel on to the
        // parent dialog; hence accept after the base call.
        event->accept();
        Q_EMIT dialogKeyPressed(event->key());
    }
}
