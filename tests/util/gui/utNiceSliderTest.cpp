/*
 * Checks how a slider turns mouse positions into values and which signals a drag sends. The
 * subclass fixes the channel, so the numbers do not depend on the style or the widget's size. One
 * test sets positions directly from points; the other sends press, move and release events and
 * counts the signals.
 */
#include "util/gui/utNiceSlider.h"
#include "support/utGuiTestApp.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

namespace utNiceSliderTest {

namespace {
// A slider whose channel runs from x = 10 to x = 120, as the edge cases lay it out.
class FixedChannelSlider : public utNiceSlider {
public:
    FixedChannelSlider() : utNiceSlider(Qt::Horizontal) {}
    QRect ChannelRect() const override { return QRect(10, 0, 110, 10); }
};

void Mouse(QWidget* w, QEvent::Type type, int x) {
    const QPointF at(x, 5);
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct Signals {
    // Positions reported while the mouse is down go to the first list, those reported at the
    // release to the second.
    std::vector<int> tracked, positions;
    int releases = 0;
};

} // namespace

TEST(NiceSlider, ClickSetsThePositionUnderTheMouse) {
    utEnsureTestApp();
    struct Case {
        int minimum, maximum, x, position;
    };
    // The values expected fit a span of 100 pixels starting at x = 15: 65 gives 50 of 100
    // positions, and 70 gives 55 x 101 / 100 = 55.55, cut to 55. Points beyond the channel stop at
    // the ends of the range, as 500 does at 99.
    const Case cases[] = {{0, 99, 65, 50}, {0, 99, 15, 0}, {0, 100, 70, 55}, {0, 99, 500, 99}, {0, 99, 0, 0}};
    for (const Case& c : cases) {
        FixedChannelSlider slider;
        slider.setRange(c.minimum, c.maximum);
        // The case at x = 0 starts from 10, so that ending at 0 takes a real move.
        slider.setValue(c.maximum == 99 && c.x == 0 ? 10 : 0);
        slider.SetPosFromPoint(QPoint(c.x, 5));
        EXPECT_EQ(slider.value(), c.position) << c.x;
    }
}

TEST(NiceSlider, DragTracksAndReleaseReportsOnce) {
    utEnsureTestApp();
    FixedChannelSlider slider;
    slider.setRange(0, 99);
    Signals seen;
    QObject::connect(&slider, &utNiceSlider::thumbTrack, [&seen](int p) { seen.tracked.push_back(p); });
    QObject::connect(&slider, &utNiceSlider::thumbPosition, [&seen](int p) { seen.positions.push_back(p); });
    QObject::connect(&slider, &utNiceSlider::releasedCapture, [&seen] { ++seen.releases; });
    Mouse(&slider, QEvent::MouseButtonPress, 65);
    Mouse(&slider, QEvent::MouseMove, 75);
    // The same point again: the position stays at 60, so no third track signal may follow.
    Mouse(&slider, QEvent::MouseMove, 75);
    Mouse(&slider, QEvent::MouseButtonRelease, 75);
    // The press at 65 already reports 50 and the move to 75 reports 60; the release then reports
    // the final 60 once.
    EXPECT_EQ(seen.tracked, (std::vector<int>{50, 60}));
    EXPECT_EQ(seen.positions, std::vector<int>{60});
    EXPECT_EQ(seen.releases, 1);

    // A click on the current position reports no move, but still its release.
    Mouse(&slider, QEvent::MouseButtonPress, 75);
    Mouse(&slider, QEvent::MouseButtonRelease, 75);
    EXPECT_EQ(seen.tracked.size(), 2u);
    EXPECT_EQ(seen.positions.size(), 1u);
    EXPECT_EQ(seen.releases, 2);
}

} // namespace utNiceSliderTest
