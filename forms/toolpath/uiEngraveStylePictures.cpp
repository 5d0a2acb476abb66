/*
 * Paints a small plate with a hole and, on top of it, the passes of the chosen engraving style.
 * StylePlate returns the plate shrunk by an inset and serves as background, outline, clip and
 * offset pass alike. StyleHatch draws parallel lines with the pen and clip its caller has set.
 */
#include "forms/toolpath/uiEngraveStylePictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kStyleMaterial(0xD8, 0xC0, 0x96); // the plate's wood
const QColor kStyleEdge(0x80, 0x68, 0x40);
const QColor kStyleCut(0x20, 0x40, 0xB0); // the tool's passes
constexpr double kStyleInset = 6.0;       // pixels between passes and of the plate from the edge
constexpr double kStyleHatchAngle = 45.0; // degrees

// The plate: a rounded rectangle with a round hole, `inset` pixels inside its outline.
QPainterPath StylePlate(double inset) {
    // Inset 0 gives 148 x 52 pixels at (6, 6); inset 6 gives 136 x 40 at (12, 12).
    const QRectF outer(kStyleInset + inset, kStyleInset + inset,
                       kEngraveStylePictureWidth - 2.0 * (kStyleInset + inset),
                       kEngraveStylePictureHeight - 2.0 * (kStyleInset + inset));
    QPainterPath plate;
    // The empty path is what ends the offset loop.
    if (outer.width() <= 0.0 || outer.height() <= 0.0)
        return plate;
    // Falls from 14 to 8 and 2 over the first insets and stays 0 from 14 on, where the difference
    // would turn negative.
    const double corner = std::max(0.0, 14.0 - inset);
    plate.addRoundedRect(outer, corner, corner);
    // The hole grows as the outline shrinks, since a pass keeps its distance from both edges of
    // the material.
    const double hole = 12.0 + inset; // radius
    const QPointF centre(kEngraveStylePictureWidth * 0.72, kEngraveStylePictureHeight * 0.5);
    QPainterPath round;
    round.addEllipse(centre, hole, hole);
    return plate.subtracted(round);
}

void StyleHatch(QPainter& painter, double angleDegrees) {
    painter.save();
    painter.translate(kEngraveStylePictureWidth / 2.0, kEngraveStylePictureHeight / 2.0);
    painter.rotate(angleDegrees);
    // A corner is about 86 pixels from the centre, so 160 covers the picture at 45 and 135
    // degrees.
    const double reach = kEngraveStylePictureWidth; // beyond every corner once rotated
    for (double y = -reach; y <= reach; y += kStyleInset)
        painter.drawLine(QPointF(-reach, y), QPointF(reach, y));
    painter.restore();
}

} // namespace

QPixmap uiEngraveStylePicture(uiEngraveStyle style) {
    QPixmap picture(kEngraveStylePictureWidth, kEngraveStylePictureHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath plate = StylePlate(0.0);
    painter.fillPath(plate, kStyleMaterial);
    painter.setPen(QPen(kStyleEdge, 1.0));
    painter.drawPath(plate);
    painter.setPen(QPen(kStyleCut, 1.5));
    switch (style) {
    case uiEngraveStyle::Outline:
        painter.setPen(QPen(kStyleCut, 2.5));
        painter.drawPath(plate);
        break;
    case uiEngraveStyle::Offset:
        // Plate heights run 52, 40, 28, 16, 4; the next inset, 30, gives an empty path, so five
        // passes are drawn.
        for (double inset = 0.0;; inset += kStyleInset) {
            const QPainterPath pass = StylePlate(inset);
            if (pass.isEmpty() || pass.boundingRect().height() < 2.0)
                break;
            painter.drawPath(pass);
        }
        break;
    case uiEngraveStyle::Hatch:
    case uiEngraveStyle::CrossHatch:
        painter.setClipPath(plate);
        StyleHatch(painter, kStyleHatchAngle);
        if (style == uiEngraveStyle::CrossHatch)
            StyleHatch(painter, kStyleHatchAngle + 90.0);
        // Clipping ends before the outline is drawn, or the outer half of its stroke would be cut
        // away.
        painter.setClipping(false);
        painter.drawPath(plate);
        break;
    }
    return picture;
}
