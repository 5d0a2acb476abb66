/*
 * Draws lines, fills, images and text into a QImage through a painter that is opened by the first
 * drawing. The drawing methods set the raster mode, pen or brush they need, so none depends on
 * what the one before left, and a handler is told that pixels changed. Saving and restoring pixel
 * patches bypasses the painter and copies scan lines, which is why the painter is closed first.
 */
#include "cad/gui/gxPainterCanvas.h"

#include <QFontMetrics>
#include <cstring>
#include <vector>

namespace {
// Height of the label font, pixels.
constexpr int kLabelFontPixels = 12;
} // namespace

QColor gxToQColor(COLORREF colour) {
    return QColor(gxRedOf(colour), gxGreenOf(colour), gxBlueOf(colour));
}

// An empty rectangle becomes an empty region, which Painter() takes as no clip at all.
gxPainterCanvas::gxPainterCanvas(QImage& image, const QRect& clip)
    : gxPainterCanvas(image, clip.isEmpty() ? QRegion() : QRegion(clip)) {}

gxPainterCanvas::gxPainterCanvas(QImage& image, const QRegion& clip)
    : m_image(image), m_clip(clip), m_pen(Qt::black, 0), m_font(LabelFont()) {
    m_pen.setCosmetic(true);
}

gxPainterCanvas::~gxPainterCanvas() {
    End();
}

QFont gxPainterCanvas::LabelFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(kLabelFontPixels);
    font.setWeight(QFont::Normal);
    return font;
}

// Pen, font and clip live in members, so closing the painter loses no drawing state.
void gxPainterCanvas::End() {
    if (m_painter.isActive())
        m_painter.end();
}

// A newly begun painter starts from Qt's defaults, so hints, clip and font are set at every
// opening. For a null image the painter comes back inactive, which callers must test before
// drawing.
QPainter& gxPainterCanvas::Painter() {
    if (!m_painter.isActive() && !m_image.isNull()) {
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::TextAntialiasing, false);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (!m_clip.isEmpty())
            m_painter.setClipRegion(m_clip);
        m_painter.setFont(m_font);
    }
    return m_painter;
}

// Needs an open painter, so callers go through Painter() first. Anything but XOR is source-over:
// opaque colours replace the pixels and transparent ones leave them.
void gxPainterCanvas::SetMode(gxRasterMode mode) {
    m_painter.setCompositionMode(mode == gxRasterMode::Xor ? QPainter::RasterOp_SourceXorDestination
                                                           : QPainter::CompositionMode_SourceOver);
}

void gxPainterCanvas::Changed() {
    if (m_changed)
        m_changed();
}

void gxPainterCanvas::SetPen(COLORREF colour, gxPenStyle style) {
    // Only stored here and applied by each stroke, so a pen can be chosen while the painter is
    // closed.
    m_pen = QPen(gxToQColor(colour), 0, style == gxPenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    m_pen.setCosmetic(true);
}

void gxPainterCanvas::DrawPolyline(const QPointF* points, int count, gxRasterMode mode) {
    if (!points || count < 2)
        return;
    QPainter& p = Painter();
    if (!p.isActive())
        return;
    SetMode(mode);
    p.setPen(m_pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points, count);
    Changed();
}

void gxPainterCanvas::DrawArc(const QPointF& centre, double radius, double startDegrees, double sweepDegrees,
                              gxRasterMode mode) {
    QPainter& p = Painter();
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!p.isActive() || !(radius > 0.0))
        return;
    SetMode(mode);
    p.setPen(m_pen);
    p.setBrush(Qt::NoBrush);
    // Centre (50, 40) with radius 10 gives a box at (40, 30), 20 by 20. A start of 30 degrees is
    // passed on as 480.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt angles are sixteenths of a degree, anticlockwise on the screen like ours.
    p.drawArc(box, int(std::lround(startDegrees * 16)), int(std::lround(sweepDegrees * 16)));
    Changed();
}

// A current picture is laid down; a stale one is recorded afresh when the whole image is being
// painted; otherwise render draws straight onto this canvas. The callback must therefore draw only
// through the canvas it is handed, which may be this one or the recorder.
void gxPainterCanvas::DrawKeptPicture(uint64_t key, const std::function<void(gxCanvas&)>& render) {
    QPainter& p = Painter();
    if (!p.isActive())
        return;
    const bool current =
        m_kept && m_kept->valid && m_kept->key == key && m_kept->image.size() == m_image.size();
    // A clip region made of several rectangles still counts as whole if nothing of the image is
    // left outside it.
    const bool wholeImage = m_clip.isEmpty() || QRegion(m_image.rect()).subtracted(m_clip).isEmpty();
    if (!current && !(m_kept && wholeImage)) {
        render(*this);
        return;
    }
    if (!current) {
        if (m_kept->image.size() != m_image.size())
            m_kept->image = QImage(m_image.size(), QImage::Format_ARGB32_Premultiplied);
        // Cleared to transparent so that, when laid down, the picture covers only what was drawn
        // and the background shows elsewhere.
        m_kept->image.fill(Qt::transparent);
        gxPainterCanvas recorder(m_kept->image);
        render(recorder);
        // The recorder's painter has to be closed before its image is read below.
        recorder.End();
        m_kept->key = key;
        m_kept->valid = true;
        ++m_kept->recordings;
    }
    SetMode(gxRasterMode::Copy);
    p.drawImage(QPoint(0, 0), m_kept->image);
    Changed();
}

void gxPainterCanvas::FillRect(const QRectF& rect, COLORREF fill, gxRasterMode mode) {
    QPainter& p = Painter();
    if (!p.isActive())
        return;
    SetMode(mode);
    p.fillRect(rect, gxToQColor(fill));
    Changed();
}

void gxPainterCanvas::FillPolygon(const QPointF* points, int count, COLORREF fill) {
    QPainter& p = Painter();
    // Fewer than three points enclose no area.
    if (!p.isActive() || !points || count < 3)
        return;
    SetMode(gxRasterMode::Copy);
    p.setPen(Qt::NoPen);
    p.setBrush(gxToQColor(fill));
    p.drawPolygon(points, count);
    p.setBrush(Qt::NoBrush);
    Changed();
}

void gxPainterCanvas::DrawImage(const QRectF& target, const gxCanvasImage& image) {
    QPainter& p = Painter();
    if (!p.isActive() || !image.indices || !image.palette || image.width <= 0 || image.height <= 0)
        return;
    // The QImage wraps the caller's bytes without copying them and takes the width as the row
    // length, so rows must be packed without padding.
    QImage indexed(image.indices, image.width, image.height, image.width, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) {
        const COLORREF c = image.palette[i];
        // The palette must hold 256 entries. A transparentIndex outside 0 to 255 matches none of
        // them and leaves the image opaque.
        table[i] =
            i == image.transparentIndex ? qRgba(0, 0, 0, 0) : qRgb(gxRedOf(c), gxGreenOf(c), gxBlueOf(c));
    }
    indexed.setColorTable(table);
    SetMode(gxRasterMode::Copy);
    // A target with negative extent is turned round, not mirrored: (10, 50) sized 30 by -20
    // becomes (10, 30) sized 30 by 20.
    p.drawImage(target.normalized(), indexed.convertToFormat(QImage::Format_ARGB32));
    Changed();
}

void gxPainterCanvas::DrawText(const QString& text, const QPointF& anchor, gxTextAlignment alignment,
                               COLORREF colour, QRectF* bounds) {
    QPainter& p = Painter();
    if (!p.isActive())
        return;
    const QRectF size = p.boundingRect(QRectF(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    QPointF topLeft = anchor;
    // For text 40 by 12 anchored at (100, 100), the top left is (80, 100) for TopCentre, (80, 94)
    // for Centre and (80, 88) for BottomCentre.
    switch (alignment) {
    case gxTextAlignment::TopLeft:
        break;
    case gxTextAlignment::TopCentre:
        topLeft.rx() -= size.width() / 2;
        break;
    case gxTextAlignment::Centre:
        topLeft -= QPointF(size.width() / 2, size.height() / 2);
        break;
    case gxTextAlignment::BottomCentre:
        topLeft -= QPointF(size.width() / 2, size.height());
        break;
    }
    const QRectF rect(topLeft, size.size());
    SetMode(gxRasterMode::Copy);
    p.setPen(gxToQColor(colour));
    p.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
    p.setPen(m_pen);
    // Callers receive the rectangle actually used; if the painter could not be opened, bounds is
    // left untouched.
    if (bounds)
        *bounds = rect;
    Changed();
}

QSize gxPainterCanvas::TextExtent(const QString& line) {
    // Measured from the font alone, so no painter is opened. The height is that of a single line.
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(line), metrics.height()};
}

std::unique_ptr<gxPixelPatch> gxPainterCanvas::SaveBackground(const QRect& rect) {
    // The patch covers only the part inside the image, so its rectangle can be smaller than the
    // one asked for. The row copies assume 32-bit pixels.
    const QRect area = rect.intersected(m_image.rect());
    if (area.isEmpty() || m_image.depth() != 32)
        return nullptr;
    End(); // pending drawing reaches the image first
    auto patch = std::make_unique<gxPixelPatch>();
    patch->rect = area;
    patch->pixels.resize(size_t(area.width()) * size_t(area.height()));
    for (int row = 0; row < area.height(); ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(m_image.constScanLine(area.top() + row));
        // Rows are packed one after another: with an area 10 pixels wide, row 2 starts at element
        // 20.
        std::memcpy(&patch->pixels[size_t(row) * size_t(area.width())], line + area.left(),
                    size_t(area.width()) * sizeof(uint32_t));
    }
    return patch;
}

void gxPainterCanvas::RestoreBackground(const gxPixelPatch& patch) {
    const QRect& area = patch.rect;
    // The image may have changed size since the patch was taken; one that no longer fits is
    // dropped instead of being written outside the image.
    if (area.isEmpty() || !m_image.rect().contains(area) || m_image.depth() != 32 ||
        patch.pixels.size() != size_t(area.width()) * size_t(area.height()))
        return;
    // The painter is closed before the pixels are written behind its back.
    End();
    for (int row = 0; row < area.height(); ++row) {
        auto* line = reinterpret_cast<uint32_t*>(m_image.scanLine(area.top() + row));
        std::memcpy(line + area.left(), &patch.pixels[size_t(row) * size_t(area.width())],
                    size_t(area.width()) * sizeof(uint32_t));
    }
    Changed();
}
