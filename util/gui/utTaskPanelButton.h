#pragma once
// The push button of the task-panel forms.  On a form whose host paints the background it takes
// the panel's button colour, unless told not to.
#include <QPushButton>

class utTaskPanelButton : public QPushButton {
    Q_OBJECT
public:
    explicit utTaskPanelButton(const QString& text = QString(), QWidget* parent = nullptr);

    bool UsesPanelBrush() const { return m_usePanelBrush; }
    void SetUsePanelBrush(bool use) { m_usePanelBrush = use; }

private:
    bool m_usePanelBrush = true;
};
