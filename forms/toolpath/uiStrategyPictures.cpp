/*
 * Draws the small pictures for the engraving, inlay, roughing and finishing choices, painting with
 * QPainter on a transparent pixmap of the shared size. Each public function lays down the material
 * first, then switches to the blue pass pen and strokes the passes for the style it was given. The
 * engraving and inlay pictures build their shapes from painter paths, while the two 3D ones share
 * a plate, a dome and the raster and offset helpers. Those helpers leave the pen to the caller and
 * rely on DrawModel having cleared the brush, so the model has to be drawn before the passes.
 */
#include "forms/toolpath/uiStrategyPictures.h"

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
    // Margin and inset both come off each side, so the plate is 148 by 52 pixels at inset 0 and
    // 100 by 4 at inset 24.
    const QRectF outer(kStyleInset + inset, kStyleInset + inset,
                       kEngraveStylePictureWidth - 2.0 * (kStyleInset + inset),
                       kEngraveStylePictureHeight - 2.0 * (kStyleInset + inset));
    QPainterPath plate;
    // From an inset of 26 the height is used up and the path stays empty, which the Offset loop in
    // uiEngraveStylePicture takes as its end.
    if (outer.width() <= 0.0 || outer.height() <= 0.0)
        return plate;
    // Offsetting a rounded corner inwards takes the inset off its radius, down to a sharp corner
    // from 14 pixels on.
    const double corner = std::max(0.0, 14.0 - inset);
    plate.addRoundedRect(outer, corner, corner);
    // The hole grows while the outline shrinks, since both are offset into the material: at inset
    // 12 its radius is 24.
    const double hole = 12.0 + inset; // radius
    const QPointF centre(kEngraveStylePictureWidth * 0.72, kEngraveStylePictureHeight * 0.5);
    QPainterPath round;
    round.addEllipse(centre, hole, hole);
    return plate.subtracted(round);
}

// Draws parallel lines over the whole picture, turned about its centre; the caller sets the clip
// that trims them to the plate. The save and restore keep the rotation from reaching later
// drawing.
void StyleHatch(QPainter& painter, double angleDegrees) {
    painter.save();
    painter.translate(kEngraveStylePictureWidth / 2.0, kEngraveStylePictureHeight / 2.0);
    painter.rotate(angleDegrees);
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
        // The wider pen covers the thin edge line already drawn along the same path.
        painter.setPen(QPen(kStyleCut, 2.5));
        painter.drawPath(plate);
        break;
    case uiEngraveStyle::Offset:
        // The loop ends on the plate's size, not on a count. The insets drawn are 0, 6, 12, 18 and
        // 24; at 30 the height would be 52 - 60 = -8, so StylePlate returns an empty path.
        for (double inset = 0.0;; inset += kStyleInset) {
            const QPainterPath pass = StylePlate(inset);
            if (pass.isEmpty() || pass.boundingRect().height() < 2.0)
                break;
            painter.drawPath(pass);
        }
        break;
    case uiEngraveStyle::Hatch:
    case uiEngraveStyle::CrossHatch:
        // The clip is set before StyleHatch turns the painter, so it stays in the picture's
        // upright coordinates.
        painter.setClipPath(plate);
        StyleHatch(painter, kStyleHatchAngle);
        if (style == uiEngraveStyle::CrossHatch)
            StyleHatch(painter, kStyleHatchAngle + 90.0);
        // Clipping goes off first because the clip runs along the middle of the outline's stroke
        // and would hide its outer half.
        painter.setClipping(false);
        painter.drawPath(plate);
        break;
    }
    return picture;
}

namespace {

const QColor kInlayBoard(0xB0, 0x80, 0x50);  // the darker board
const QColor kInlayInsert(0xE8, 0xD0, 0xA0); // the lighter insert
constexpr double kInlayHalfWidth = 28.0;     // pixels, the part's half width at the board's face
constexpr double kInlayDepth = 20.0;         // pixels
constexpr double kInlaySlope = 0.5;          // the V-bit's flank: across per down
constexpr double kInlayStep = 8.0;           // pixels: the depth of a stepped part's straight wall

// The inlay's cross section below the face at `top`, opening downwards (a pocket) or upwards (an
// insert turned over), stepped or not.
QPolygonF InlayProfile(double centreX, double top, double direction, bool stepped) {
    // The floor is 10 pixels (20 * 0.5) narrower than the mouth on each side, stepped or not.
    const double taper = kInlayDepth * kInlaySlope;
    // Without a step the wall is 0, so the second and fifth points fall on the first and last and
    // leave a plain trapezium.
    const double wall = stepped ? kInlayStep : 0.0;
    QPolygonF outline;
    outline << QPointF(centreX - kInlayHalfWidth, top)
            << QPointF(centreX - kInlayHalfWidth, top + direction * wall)
            << QPointF(centreX - kInlayHalfWidth + taper, top + direction * kInlayDepth)
            << QPointF(centreX + kInlayHalfWidth - taper, top + direction * kInlayDepth)
            << QPointF(centreX + kInlayHalfWidth, top + direction * wall)
            << QPointF(centreX + kInlayHalfWidth, top);
    return outline;
}

} // namespace

QPixmap uiInlayPartPicture(uiInlayPart part) {
    QPixmap picture(kEngraveStylePictureWidth, kEngraveStylePictureHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kStyleEdge, 1.0));
    const double centreX = kEngraveStylePictureWidth / 2.0;
    const bool stepped = part == uiInlayPart::SteppedInsert || part == uiInlayPart::SteppedPocket;
    if (part == uiInlayPart::Pocket || part == uiInlayPart::SteppedPocket) {
        // The board with the pocket cut into its face.
        const double face = 24.0;
        QPainterPath board;
        board.addRect(QRectF(kStyleInset, face, kEngraveStylePictureWidth - 2.0 * kStyleInset,
                             kEngraveStylePictureHeight - face - kStyleInset));
        QPainterPath pocket;
        pocket.addPolygon(InlayProfile(centreX, face, 1.0, stepped));
        pocket.closeSubpath();
        painter.setBrush(kInlayBoard);
        // Subtracting the pocket gives one outline that follows the board's face down into the
        // cut, so no line crosses the mouth.
        painter.drawPath(board.subtracted(pocket));
        painter.setPen(QPen(kStyleCut, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // A polyline stays open, so the dashes cover the walls and floor but not the mouth.
        painter.drawPolyline(InlayProfile(centreX, face, 1.0, stepped));
        return picture;
    }
    // The insert: a strip of the lighter wood with the plug cut below it, as it goes into the pocket.
    const double back = 14.0;
    QPainterPath insert;
    insert.addRect(QRectF(centreX - kInlayHalfWidth - 16.0, kStyleInset, 2.0 * (kInlayHalfWidth + 16.0),
                          back - kStyleInset));
    QPainterPath plug;
    plug.addPolygon(InlayProfile(centreX, back, 1.0, stepped));
    plug.closeSubpath();
    painter.setBrush(kInlayInsert);
    // Uniting the two drops the edge they share at y = 14, so strip and plug are filled and
    // outlined as one piece.
    painter.drawPath(insert.united(plug));
    painter.setPen(QPen(kStyleCut, 1.5, Qt::DashLine));
    // The dashed centre line starts 6 pixels below the plug's floor, at 14 + 20 + 6 = 40, and ends
    // at 64 - 4 = 60.
    painter.drawLine(QPointF(centreX, back + kInlayDepth + 6.0),
                     QPointF(centreX, kEngraveStylePictureHeight - 4.0));
    return picture;
}

namespace {

const QColor kModelLight(0xF4, 0xE6, 0xC8); // the dome's lit top
constexpr double kDomeRadius = 18.0;        // pixels
constexpr double kPassSpacing = 5.0;        // pixels

QRectF ModelPlate() {
    return QRectF(kStyleInset, kStyleInset, kEngraveStylePictureWidth - 2.0 * kStyleInset,
                  kEngraveStylePictureHeight - 2.0 * kStyleInset);
}

QPainterPath ModelDome(double grow) {
    QPainterPath dome;
    dome.addEllipse(ModelPlate().center(), kDomeRadius + grow, kDomeRadius + grow);
    return dome;
}

// The plate with the dome shaded as lit from the upper left.
void DrawModel(QPainter& painter) {
    painter.setPen(QPen(kStyleEdge, 1.0));
    painter.setBrush(kStyleMaterial);
    painter.drawRect(ModelPlate());
    const QPointF centre = ModelPlate().center();
    // The light sits 6 pixels left of and above the dome's centre. The gradient's radius of 36 is
    // more than the distance to the farthest rim point, about 26.5, so the rim does not reach the
    // full edge colour.
    QRadialGradient shade(centre - QPointF(6.0, 6.0), 2.0 * kDomeRadius);
    shade.setColorAt(0.0, kModelLight);
    shade.setColorAt(1.0, kStyleEdge);
    painter.setBrush(shade);
    painter.drawPath(ModelDome(0.0));
    // The pass helpers draw rectangles and ellipses with whatever brush is set; one left on here
    // would make them paint over the model.
    painter.setBrush(Qt::NoBrush);
}

// Straight passes every kPassSpacing pixels at `angleDegrees`, inside `area`.
void DrawRaster(QPainter& painter, const QPainterPath& area, double angleDegrees) {
    painter.save();
    // Set before the translate and rotate, so that `area` is read in picture coordinates and does
    // not turn with the passes.
    painter.setClipPath(area);
    painter.translate(ModelPlate().center());
    painter.rotate(angleDegrees);
    const double reach = kEngraveStylePictureWidth;
    // Starting at -160 in steps of 5 puts one pass exactly through the plate's centre.
    for (double y = -reach; y <= reach; y += kPassSpacing)
        painter.drawLine(QPointF(-reach, y), QPointF(reach, y));
    painter.restore();
}

// Rings round the dome every kPassSpacing pixels, and the plate's edge passes, inside `area`.
void DrawOffsets(QPainter& painter, const QPainterPath& area, bool aroundDome) {
    painter.save();
    painter.setClipPath(area);
    const QRectF plate = ModelPlate();
    // The first pass lies half a spacing in and the rest a full one apart: 2.5, 7.5, 12.5, 17.5
    // and 22.5 pixels, short of half the plate's height, 26.
    for (double inset = kPassSpacing / 2.0; inset < plate.height() / 2.0; inset += kPassSpacing)
        painter.drawRect(plate.adjusted(inset, inset, -inset, -inset));
    // The rings grow to a radius of 90.5 pixels so that they reach the plate's corners, and the
    // clip cuts off what passes its edges.
    if (aroundDome)
        for (double grow = kPassSpacing / 2.0; grow < plate.width() / 2.0; grow += kPassSpacing)
            painter.drawPath(ModelDome(grow));
    painter.restore();
}

// An arrow head on the top edge of `rect` pointing the way the pass runs there.
void DrawDirection(QPainter& painter, const QRectF& rect, bool leftwards) {
    // The tip lies 5 pixels ahead of the edge's middle and the base 3 behind it; s mirrors the
    // head for a leftward pass.
    const double x = rect.center().x(), y = rect.top(), s = leftwards ? -1.0 : 1.0;
    QPolygonF head;
    head << QPointF(x + 5.0 * s, y) << QPointF(x - 3.0 * s, y - 4.0) << QPointF(x - 3.0 * s, y + 4.0);
    painter.setBrush(painter.pen().color());
    painter.drawPolygon(head);
    painter.setBrush(Qt::NoBrush);
}

QPixmap BlankPicture() {
    QPixmap picture(kEngraveStylePictureWidth, kEngraveStylePictureHeight);
    picture.fill(Qt::transparent);
    return picture;
}

} // namespace

QPixmap uiRoughingStylePicture(uiRoughingStyle style) {
    QPixmap picture = BlankPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawModel(painter);
    painter.setPen(QPen(kStyleCut, 1.2));
    QPainterPath plate;
    plate.addRect(ModelPlate());
    // The dome is taken out one pixel larger than it is drawn (radius 19 against 18), so the level
    // passes stop short of it and its outline stays visible. The two draped styles use the whole
    // plate instead.
    const QPainterPath around = plate.subtracted(ModelDome(1.0));
    switch (style) {
    case uiRoughingStyle::RasterAlongX:
        DrawRaster(painter, plate, 0.0);
        break;
    case uiRoughingStyle::RasterAlongY:
        DrawRaster(painter, plate, 90.0);
        break;
    case uiRoughingStyle::LevelsAlongX:
        DrawRaster(painter, around, 0.0);
        break;
    case uiRoughingStyle::LevelsAlongY:
        DrawRaster(painter, around, 90.0);
        break;
    case uiRoughingStyle::LevelsOffset:
        DrawOffsets(painter, around, true);
        break;
    }
    return picture;
}

QPixmap uiFinishingStylePicture(const uiFinishingStyle& style) {
    QPixmap picture = BlankPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawModel(painter);
    painter.setPen(QPen(kStyleCut, 1.2));
    QPainterPath plate;
    plate.addRect(ModelPlate());
    const QRectF edge = ModelPlate().adjusted(2.0, 2.0, -2.0, -2.0); // the profile pass
    // Offset passes return from here, so `profile` and `leaveAllowance` change the raster pictures
    // only.
    if (!style.raster) {
        DrawOffsets(painter, plate, false);
        // The head goes by the rectangle's top and horizontal middle; moving the top down 2.5
        // pixels puts it on the outermost offset pass. Climb points it left.
        DrawDirection(painter, ModelPlate().adjusted(kPassSpacing / 2.0, kPassSpacing / 2.0, 0, 0),
                      style.climb);
        return picture;
    }
    // The profile line is 2 pixels wide and centred 2 pixels in, so it covers 1 to 3. A gap of 3
    // lets the raster passes meet it, 6 leaves 3 pixels of bare plate between them, and without a
    // profile pass they run to the plate's edge.
    const double gap = style.profile ? (style.leaveAllowance ? 6.0 : 3.0) : 0.0; // pixels
    QPainterPath inside;
    inside.addRect(ModelPlate().adjusted(gap, gap, -gap, -gap));
    DrawRaster(painter, inside, 0.0);
    // The arrow belongs to the profile pass, so `climb` does not show when there are raster passes
    // alone.
    if (style.profile) {
        painter.setPen(QPen(kStyleCut, 2.0));
        painter.drawRect(edge);
        DrawDirection(painter, edge, style.climb);
    }
    return picture;
}
