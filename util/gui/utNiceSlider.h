#pragma once
// A slider whose thumb jumps to where the user clicks and follows the mouse while the button
// is held; a click never pages.  It reports the moves as the thumb is tracked, the final
// position when the button is released after a change, and every release.
#include <QRect>
#include <QSlider>

class utNiceSlider : public QSlider {
    Q_OBJECT
public:
    using QSlider::QSlider;

    // Moves the thumb to the position under `point` (widget pixels); true when it changed.
    bool SetPosFromPoint(const QPoint& point);
    // The channel the thumb runs in, in widget pixels.
    virtual QRect ChannelRect() const;

Q_SIGNALS:
    void thumbTrack(int position);
    void thumbPosition(int position);
    void releasedCapture();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    bool m_moved = false;
};

// The channel's ends the thumb cannot reach, in pixels at each end.
inline constexpr int kSliderChannelInset = 5;
