/*
 * Maps a resource id to a cursor drawn at run time. One table gives each id its glyph and hot
 * spot, and all three public functions look ids up there, so they agree on which ids exist. On the
 * first request for an id DrawCursor paints a 32 x 32 transparent pixmap, and gxCursorForResource
 * keeps the resulting QCursor for later requests. QPixmap needs a running GUI application and the
 * cache has no lock, so calls belong on the GUI thread.
 */
#include "cad/gui/gxToolCursors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <cmath>

namespace {

constexpr int kCursorSize = 32;
// The crosshair of the drawing cursors: its centre is the hot spot, the tool's glyph sits below
// and right of it.
constexpr QPoint kCrossCentre(7, 7);
// The arms reach from pixel 0 to 14 around the centre at 7, so the glyph box starting at 15 just
// clears them.
constexpr int kCrossArm = 7;
const QRect kGlyphBox(15, 15, 14, 12);

// A glyph without its own case in DrawCursor's outer switch gets the crosshair, and one without a
// case in the inner switch either gets the target square as well. Snap relies on both defaults.
enum class CursorGlyph {
    NodeArrow,
    OverHandle,
    OverOutline,
    Rectangle,
    Ellipse,
    Circle,
    Polygon,
    Star,
    Zoom,
    Pan,
    Polyline,
    PolylineClose,
    SmoothPolyline,
    SmoothPolylineClose,
    Snap,
    Text,
    LineTighten,
    LineLoosen,
    CharTighten,
    CharLoosen,
    WordTighten,
    WordLoosen,
    ArcBend,
    ArcRotate,
    ArcRadius,
};

// The hot spot also anchors the drawing of the arrows, the over-handle square and the pan hand.
// Other glyphs use fixed coordinates, so for them the hot spot and the picture must be changed
// together.
struct CursorEntry {
    int resource;
    CursorGlyph glyph;
    QPoint hotSpot;
};

// The snap markers (465 to 476) share one crosshair with a small target square.
constexpr CursorEntry kCursorEntrys[] = {
    {306, CursorGlyph::NodeArrow, {1, 3}},
    {313, CursorGlyph::OverHandle, {15, 15}},
    {314, CursorGlyph::OverOutline, {1, 1}},
    {319, CursorGlyph::Rectangle, kCrossCentre},
    {320, CursorGlyph::Ellipse, kCrossCentre},
    {321, CursorGlyph::Circle, kCrossCentre},
    {477, CursorGlyph::Polygon, kCrossCentre},
    {478, CursorGlyph::Star, kCrossCentre},
    {325, CursorGlyph::Zoom, {12, 12}},
    {326, CursorGlyph::Pan, {15, 15}},
    {257, CursorGlyph::Polyline, kCrossCentre},
    {327, CursorGlyph::PolylineClose, kCrossCentre},
    {256, CursorGlyph::SmoothPolyline, kCrossCentre},
    {328, CursorGlyph::SmoothPolylineClose, kCrossCentre},
    {465, CursorGlyph::Snap, kCrossCentre},
    {466, CursorGlyph::Snap, kCrossCentre},
    {467, CursorGlyph::Snap, kCrossCentre},
    {468, CursorGlyph::Snap, kCrossCentre},
    {469, CursorGlyph::Snap, kCrossCentre},
    {470, CursorGlyph::Snap, kCrossCentre},
    {471, CursorGlyph::Snap, kCrossCentre},
    {472, CursorGlyph::Snap, kCrossCentre},
    {473, CursorGlyph::Snap, kCrossCentre},
    {474, CursorGlyph::Snap, kCrossCentre},
    {475, CursorGlyph::Snap, kCrossCentre},
    {476, CursorGlyph::Snap, kCrossCentre},
    // The kerning tool's.
    {900, CursorGlyph::Text, {15, 15}},
    {901, CursorGlyph::LineTighten, {15, 15}},
    {902, CursorGlyph::LineLoosen, {15, 15}},
    {903, CursorGlyph::CharTighten, {15, 15}},
    {904, CursorGlyph::CharLoosen, {15, 15}},
    {905, CursorGlyph::WordTighten, {15, 15}},
    {906, CursorGlyph::WordLoosen, {15, 15}},
    {907, CursorGlyph::ArcBend, {15, 15}},
    {908, CursorGlyph::ArcRotate, {15, 15}},
    {909, CursorGlyph::ArcRadius, {15, 15}},
};

// Linear search in which the first match wins; the pointer leads into the constant table and stays
// valid for the whole run.
const CursorEntry* FindCursorEntry(int resource) {
    for (const CursorEntry& entry : kCursorEntrys)
        if (entry.resource == resource)
            return &entry;
    return nullptr;
}

// The first vertex is the tip itself, so the arrow points exactly at the hot spot. It reaches 11
// pixels right of the tip and 18 below it, which limits where a tip may lie in the picture.
QPolygon ArrowShape(const QPoint& tip) {
    return QPolygon({tip, tip + QPoint(0, 16), tip + QPoint(4, 12), tip + QPoint(7, 18), tip + QPoint(9, 17),
                     tip + QPoint(6, 11), tip + QPoint(11, 11)});
}

void DrawCross(QPainter& p) {
    p.drawLine(kCrossCentre - QPoint(kCrossArm, 0), kCrossCentre + QPoint(kCrossArm, 0));
    p.drawLine(kCrossCentre - QPoint(0, kCrossArm), kCrossCentre + QPoint(0, kCrossArm));
}

QPolygon RegularShape(int corners, bool star) {
    // QRectF gives the true middle (22, 21); QRect::center() would round down to (21, 20) and
    // shift the shape.
    const QPointF centre = QRectF(kGlyphBox).center();
    const double outer = kGlyphBox.height() / 2.0;
    QPolygon shape;
    // A star alternates outer and inner corners, so five points take ten steps of 36 degrees.
    const int steps = star ? corners * 2 : corners;
    for (int i = 0; i < steps; ++i) {
        const double r = star && i % 2 ? outer * 0.45 : outer;
        // Starts at the top, as y grows downwards: the star's first corner is (22, 15), and the
        // next, at radius 6 * 0.45 = 2.7, rounds to (24, 19).
        const double a = -M_PI / 2 + 2 * M_PI * i / steps;
        shape << QPoint(int(std::lround(centre.x() + r * std::cos(a))),
                        int(std::lround(centre.y() + r * std::sin(a))));
    }
    return shape;
}

void DrawPolylineGlyph(QPainter& p, bool smooth, bool close) {
    const QRect& b = kGlyphBox;
    // Both forms go up, down and up again from the lower left to the upper right corner of the
    // box. The curve takes its two middle points as control points and does not touch them, while
    // the polyline passes through (19, 17) and (24, 24).
    if (smooth) {
        QPainterPath path(b.bottomLeft());
        path.cubicTo(b.topLeft() + QPoint(4, 0), b.bottomRight() - QPoint(4, 0), b.topRight());
        p.drawPath(path);
    } else {
        p.drawPolyline(QPolygon(
            {b.bottomLeft(), b.topLeft() + QPoint(4, 2), b.bottomRight() - QPoint(4, 2), b.topRight()}));
    }
    // The ring surrounds the line's first point, at the lower left, and marks the closing form of
    // the cursor.
    if (close)
        p.drawEllipse(QRect(b.left() - 3, b.bottom() - 3, 6, 6));
}

// An arrow of `length` pixels ending at `tip`, pointing along `direction` (a unit step).
void DrawArrow(QPainter& p, const QPoint& tip, const QPoint& direction, int length) {
    // Swapping the coordinates gives a perpendicular only for horizontal and vertical steps; a
    // diagonal direction would collapse the head. The sign does not matter because the head is
    // drawn on both sides. Tip (15, 8) with direction (0, -1) gives head strokes ending at (12,
    // 11) and (18, 11).
    const QPoint side(direction.y(), direction.x());
    p.drawLine(tip - direction * length, tip);
    p.drawLine(tip, tip - direction * 3 + side * 3);
    p.drawLine(tip, tip - direction * 3 - side * 3);
}

// Two bars across `along` (horizontal bars for lines, vertical for characters) with arrows
// pushing them together (tighten) or pulling them apart (loosen).
void DrawSpacingGlyph(QPainter& p, bool lines, bool loosen, bool word) {
    const QPoint c(15, 15);
    const QPoint across = lines ? QPoint(0, 1) : QPoint(1, 0);
    const QPoint along = lines ? QPoint(1, 0) : QPoint(0, 1);
    // The bars lie 4 pixels either side of the centre. Loosening arrows run outwards from 7 to 13
    // pixels, and tightening arrows run inwards from 12 to 6, stopping 2 pixels short of their
    // bar.
    for (int s : {-1, 1}) {
        p.drawLine(c + across * (4 * s) - along * 7, c + across * (4 * s) + along * 7);
        if (loosen)
            DrawArrow(p, c + across * (13 * s), across * s, 6);
        else
            DrawArrow(p, c + across * (6 * s), across * -s, 6);
    }
    // A short stroke just past the bars' ends tells the word cursors from the character ones,
    // which share the vertical bars.
    if (word)
        p.drawLine(c + along * 9 - across * 3, c + along * 9 + across * 3);
}

QPixmap DrawCursor(const CursorEntry& entry) {
    QPixmap picture(kCursorSize, kCursorSize);
    // A new pixmap's contents are undefined, so it must be cleared before painting.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // Black lines with a white halo read on any drawing.
    const auto outlined = [&p](const auto& draw) {
        // The whole shape is drawn in white first and then again in black, so the halo of one
        // stroke cannot cover the black of another. The callback must therefore draw the same
        // thing twice and leave the pen alone.
        p.setPen(QPen(Qt::white, 3));
        draw();
        p.setPen(QPen(Qt::black, 1));
        draw();
    };
    // Without a brush, closed shapes and curves stay outlines and the drawing shows through them.
    p.setBrush(Qt::NoBrush);
    switch (entry.glyph) {
    case CursorGlyph::NodeArrow:
    case CursorGlyph::OverOutline: {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(ArrowShape(entry.hotSpot));
        // The arrow is filled white, but the small square or wave beside it must be an outline
        // only.
        p.setBrush(Qt::NoBrush);
        if (entry.glyph == CursorGlyph::NodeArrow)
            outlined([&p] { p.drawRect(QRect(16, 18, 5, 5)); });
        else
            outlined([&p] {
                QPainterPath wave(QPointF(14, 22));
                wave.cubicTo(QPointF(18, 16), QPointF(22, 28), QPointF(28, 22));
                p.drawPath(wave);
            });
        break;
    }
    case CursorGlyph::OverHandle:
        outlined([&p, &entry] {
            const QPoint c = entry.hotSpot;
            p.drawRect(QRect(c - QPoint(3, 3), QSize(7, 7)));
            // The strokes run from 6 to 10 pixels out, which leaves a gap around the square.
            for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                p.drawLine(c + d * 6, c + d * 10);
        });
        break;
    case CursorGlyph::Zoom:
        outlined([&p] {
            // The lens is centred on (12, 12), the table's hot spot for this cursor, and the
            // handle starts on its rim.
            p.drawEllipse(QRect(5, 5, 14, 14));
            p.drawLine(QPoint(17, 17), QPoint(26, 26));
        });
        break;
    case CursorGlyph::Pan:
        outlined([&p, &entry] {
            const QPoint c = entry.hotSpot;
            for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                p.drawLine(c, c + d * 11);
                const QPoint side(d.y(), d.x());
                p.drawLine(c + d * 11, c + d * 8 + side * 3);
                p.drawLine(c + d * 11, c + d * 8 - side * 3);
            }
        });
        break;
    case CursorGlyph::Text:
        outlined([&p] {
            p.drawLine(QPoint(15, 6), QPoint(15, 24));
            p.drawLine(QPoint(11, 6), QPoint(19, 6));
            p.drawLine(QPoint(11, 24), QPoint(19, 24));
        });
        break;
    case CursorGlyph::LineTighten:
    case CursorGlyph::LineLoosen:
    case CursorGlyph::CharTighten:
    case CursorGlyph::CharLoosen:
    case CursorGlyph::WordTighten:
    case CursorGlyph::WordLoosen: {
        const bool lines = entry.glyph == CursorGlyph::LineTighten || entry.glyph == CursorGlyph::LineLoosen;
        const bool loosen = entry.glyph == CursorGlyph::LineLoosen ||
                            entry.glyph == CursorGlyph::CharLoosen || entry.glyph == CursorGlyph::WordLoosen;
        const bool word = entry.glyph == CursorGlyph::WordTighten || entry.glyph == CursorGlyph::WordLoosen;
        outlined([&] { DrawSpacingGlyph(p, lines, loosen, word); });
        break;
    }
    case CursorGlyph::ArcBend:
        outlined([&p] {
            QPainterPath arc(QPointF(5, 20));
            // The curve only approaches its control point: its top lies at y = 13, halfway between
            // the ends' 20 and the control's 6, where the arrow's shaft begins.
            arc.quadTo(QPointF(15, 6), QPointF(25, 20));
            p.drawPath(arc);
            DrawArrow(p, QPoint(15, 8), QPoint(0, -1), 6);
        });
        break;
    case CursorGlyph::ArcRotate:
        outlined([&p] {
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The arc runs from 30 to 270 degrees, and the arrow head sits at its 30-degree end,
            // near (23, 11).
            p.drawArc(QRect(6, 6, 18, 18), 30 * 16, 240 * 16);
            DrawArrow(p, QPoint(23, 11), QPoint(0, -1), 4);
        });
        break;
    case CursorGlyph::ArcRadius:
        outlined([&p] {
            // Both shafts start at (15, 15), so the two arrows read as one double-headed arrow.
            DrawArrow(p, QPoint(4, 15), QPoint(-1, 0), 11);
            DrawArrow(p, QPoint(26, 15), QPoint(1, 0), 11);
        });
        break;
    default:
        outlined([&] {
            DrawCross(p);
            switch (entry.glyph) {
            case CursorGlyph::Rectangle:
                p.drawRect(kGlyphBox);
                break;
            case CursorGlyph::Ellipse:
                p.drawEllipse(kGlyphBox);
                break;
            case CursorGlyph::Circle:
                // A square as high as the box, 12 x 12 at its left side, keeps this round where
                // the ellipse fills the full 14 x 12.
                p.drawEllipse(QRect(kGlyphBox.topLeft(), QSize(kGlyphBox.height(), kGlyphBox.height())));
                break;
            case CursorGlyph::Polygon:
                p.drawPolygon(RegularShape(6, false));
                break;
            case CursorGlyph::Star:
                p.drawPolygon(RegularShape(5, true));
                break;
            case CursorGlyph::Polyline:
            case CursorGlyph::PolylineClose:
                DrawPolylineGlyph(p, false, entry.glyph == CursorGlyph::PolylineClose);
                break;
            case CursorGlyph::SmoothPolyline:
            case CursorGlyph::SmoothPolylineClose:
                DrawPolylineGlyph(p, true, entry.glyph == CursorGlyph::SmoothPolylineClose);
                break;
            default:
                // Centred on the crosshair rather than in the glyph box, so the target frames the
                // hot spot.
                p.drawRect(QRect(kCrossCentre - QPoint(3, 3), QSize(7, 7)));
                break;
            }
        });
        break;
    }
    return picture;
}

} // namespace

bool gxIsKnownCursorResource(int resource) {
    return FindCursorEntry(resource) != nullptr;
}

QPoint gxCursorHotSpot(int resource) {
    const CursorEntry* entry = FindCursorEntry(resource);
    return entry ? entry->hotSpot : QPoint();
}

QCursor gxCursorForResource(int resource) {
    // Never destroyed: a picture freed after the application object is gone may crash at exit.
    static auto* made = new QHash<int, QCursor>();
    // Looked up before the cache, so unknown ids add nothing and the cache cannot outgrow the
    // table.
    const CursorEntry* entry = FindCursorEntry(resource);
    if (!entry)
        return QCursor(Qt::ArrowCursor);
    auto found = made->find(resource);
    if (found == made->end())
        found = made->insert(resource, QCursor(DrawCursor(*entry), entry->hotSpot.x(), entry->hotSpot.y()));
    return *found;
}
