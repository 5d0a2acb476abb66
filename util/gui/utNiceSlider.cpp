/*
 * Converts left-button mouse positions to slider values in proportion to their place along the
 * groove. A press starts a drag, moves continue it and a release ends it, each through
 * SetPosFromPoint, with thumbTrack emitted only if the value changed. m_moved collects those
 * changes for the one thumbPosition at the release.
 */
#include "util/gui/utNiceSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

QRect utNiceSlider::ChannelRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

bool utNiceSlider::SetPosFromPoint(const QPoint& point) {
    const QRect channel = ChannelRect();
    const bool vertical = orientation() == Qt::Vertical;
    const int length = (vertical ? channel.height() : channel.width()) - 2 * kSliderChannelInset;
    if (length <= 0)
        return false;
    const int offset =
        (vertical ? point.y() - channel.top() : point.x() - channel.left()) - kSliderChannelInset;
    // Counts values, not the steps between them, so each gets an equal stretch: for 0 to 9 on 100
    // pixels, offset 57 gives 5, and offset 100 gives 10, clamped to 9. Using double keeps a wide
    // range from overflowing int.
    const double span = double(maximum()) - minimum() + 1.0;
    const int position = std::clamp(int(double(offset) / length * span + minimum()), minimum(), maximum());
    if (position == value())
        return false;
    setValue(position);
    return true;
}

void utNiceSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_moved = false;
    setFocus(Qt::MouseFocusReason);
    if (SetPosFromPoint(event->position().toPoint())) {
        m_moved = true;
        Q_EMIT thumbTrack(value());
    }
    event->accept();
}

void utNiceSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    if (SetPosFromPoint(event->position().toPoint())) {
        m_moved = true;
        Q_EMIT thumbTrack(value());
    }
}

void utNiceSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // The release point counts too, since it may differ from that of the last move.
    if (SetPosFromPoint(event->position().toPoint())) {
        m_moved = true;
        Q_EMIT thumbTrack(value());
    }
    if (m_moved) {
        Q_EMIT thumbPosition(value());
        m_moved = false;
    }
    Q_EMIT releasedCapture();
}
