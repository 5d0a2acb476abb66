#pragma once
// An edit box that keeps every key while it sits in a dialog: Enter, Escape and Tab go to the
// box instead of pressing the default button, closing the dialog or moving the focus.
#include <QLineEdit>

class uiAllKeysDialogEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    // A key the dialog would otherwise have taken (Qt key code).
    void dialogKeyPressed(int key);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
