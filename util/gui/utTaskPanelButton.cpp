#include "util/gui/utTaskPanelButton.h"

utTaskPanelButton::utTaskPanelButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // Enter in a form's edit must never press a button of the form.
    setAutoDefault(false);
}
