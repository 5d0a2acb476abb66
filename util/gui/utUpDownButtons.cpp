/*
 * Stacks an up and a down arrow button without a gap and turns their clicks into Stepped(+1) and
 * Stepped(-1); with auto-repeat on, a button held down keeps clicking, so one long press reports
 * many steps.
 */
#include "util/gui/utUpDownButtons.h"

#include <QToolButton>
#include <QVBoxLayout>

utUpDownButtons::utUpDownButtons(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Q_EMIT Stepped(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Q_EMIT Stepped(-1); });
}
