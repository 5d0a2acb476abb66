#pragma once
// A pair of arrow buttons beside a number field: each press reports one step up (+1) or down
// (-1); the panel decides what a step means for its field.
#include <QWidget>

class QToolButton;

class utUpDownButtons : public QWidget {
    Q_OBJECT
public:
    explicit utUpDownButtons(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

Q_SIGNALS:
    void Stepped(int direction);

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};
