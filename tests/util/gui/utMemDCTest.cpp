/*
 * Checks a painter wrapper that draws into an off-screen picture and copies it to the target when
 * destroyed, and that on a PDF page hands back the target's own painter instead. The first test
 * compares pixels of the target after the wrapper has gone.
 */
#include "util/gui/utMemDC.h"

#include <QBuffer>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace utMemDCTest {

TEST(utMemDC, DrawsOffScreenInTheTargetsCoordinatesAndComposesOnDestruction) {
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.translate(10, 10);
        painter.setClipRect(QRectF(0, 0, 40, 40));
        painter.setBrush(Qt::blue);
        // Declared after the painter, so it is destroyed first and can still compose through it at
        // the closing brace.
        utMemDC memory(painter);
        EXPECT_TRUE(memory.IsOffScreen());
        EXPECT_EQ(memory.Rect(), QRectF(0, 0, 40, 40));
        memory.Painter().fillRect(QRectF(5, 5, 10, 10), Qt::red);
        memory.Painter().setPen(Qt::NoPen);
        memory.Painter().drawRect(QRectF(20, 20, 5, 5));              // the target's brush came along
        memory.Painter().fillRect(QRectF(50, 50, 10, 10), Qt::green); // beyond the clip box
        EXPECT_EQ(target.pixel(20, 20), QColor(Qt::white).rgb()) << "drawn on the target too early";
    }
    struct Case {
        int x, y;
        Qt::GlobalColor colour;
    };
    // The painter is shifted by 10, so the red square at 5 to 15 lands on 15 to 25 and covers (20,
    // 20). The blue one lands on 30 to 35. (45, 45) is inside the clip but undrawn and must keep
    // the target's white.
    for (const Case& c : {Case{20, 20, Qt::red}, Case{32, 32, Qt::blue}, Case{5, 5, Qt::white},
                          Case{45, 45, Qt::white}, Case{65, 65, Qt::white}})
        EXPECT_EQ(target.pixel(c.x, c.y), QColor(c.colour).rgb()) << c.x << ", " << c.y;
}

TEST(utMemDC, APdfPageIsDrawnOnDirectlyOverItsBackground) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    // Buffer, writer and painter are declared in this order so that they are destroyed in reverse,
    // the painter ending before its device goes.
    QPdfWriter pdf(&bytes);
    QPainter painter(&pdf);
    painter.setBackground(Qt::yellow);
    utMemDC memory(painter);
    EXPECT_FALSE(memory.IsOffScreen());
    EXPECT_EQ(&memory.Painter(), &painter);
}

} // namespace utMemDCTest
