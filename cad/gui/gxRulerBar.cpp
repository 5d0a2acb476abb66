/*
 * Paints a ruler along one side of the view, with ticks, labels and a marker that follows the
 * cursor, and lets guides be dragged out of it. For each paint the view supplies the current
 * scale, ComputeTicks turns it into tick values and pixels, and the paint shifts those to line up
 * with the client area. Mouse positions are converted to client pixels before they reach the view,
 * so a drag begun on the ruler continues there like one of the view's own.
 */
#include "cad/gui/gxRulerBar.h"

#include "cad/gui/gxPainterCanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace {
// A value lies on a multiple of an interval within this fraction of it.
constexpr double kMultipleTolerance = 0.001;
// Ticks are kept to four decimals so steps of a tenth do not drift.
constexpr double kTickRounding = 10000.0;
// Long rulers showing fewer than three label steps label every interval.
constexpr int kLongRulerPixels = 300;
// Gap between a horizontal label and the ruler's inner edge, pixels.
constexpr int kLabelGapPixels = 7;
// Inner rectangle inset (the sunken edge), pixels.
constexpr int kEdgePixels = 2;

// Repeated adding leaves values slightly off a multiple on either side, so both ends of the
// remainder count. With step 10, a value of 29.995 leaves 9.995, above 9.99, and is accepted.
bool OnMultiple(double value, double step) {
    const double r = std::fmod(std::abs(value), step);
    return r < kMultipleTolerance * step || r > step - kMultipleTolerance * step;
}
} // namespace

gxRulerBar::gxRulerBar(gxCadView& view, Qt::Orientation orientation, QWidget* client, QWidget* parent)
    : QWidget(parent), m_view(view), m_client(client), m_orientation(orientation) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The comparisons are strict: an interval of 5 prints no decimals, but exactly 1 already prints
// one.
const char* gxRulerBar::LabelFormat(double o) {
    if (o > 1)
        return "%1.0f";
    if (o > 0.1)
        return "%1.1f";
    if (o > 0.01)
        return "%1.2f";
    if (o > 0.001)
        return "%1.3f";
    return "%1.4f";
}

std::vector<gxRulerTick> gxRulerBar::ComputeTicks(const gxRulerScale& scale) {
    std::vector<gxRulerTick> ticks;
    const double o = scale.interval;
    const double t = o / 10.0;
    // Negated comparisons also turn away NaN; an unusable scale gives no ticks.
    if (!(t > 0.0) || !(scale.scale > 0.0))
        return ticks;
    double u = 2.0 * o;
    // With interval 10, labels stand every 20; if the ruler shows less than 60 units and is longer
    // than 300 pixels, they stand every 10.
    if (scale.lastCoordinate < scale.firstCoordinate + 3.0 * u && scale.pixels > kLongRulerPixels)
        u = o;
    const char* format = LabelFormat(o);
    // Starts on a tenth of the interval, rounded towards zero. From 12.34 with interval 10 that is
    // 12, which the loop skips as lying before the start, so the first tick is 13; from -12.34 it
    // is -12, already in view.
    double e = std::trunc(std::trunc(scale.firstCoordinate / t) * t * kTickRounding) / kTickRounding;
    // A tick every tenth of the interval is at least 5 pixels apart: the pixel count bounds them.
    const size_t budget = size_t(std::max(0, scale.pixels)) + 16;
    while (e <= scale.lastCoordinate && ticks.size() < budget) {
        if (e >= scale.firstCoordinate) {
            gxRulerTick tick;
            tick.value = e;
            tick.pixel = (e - scale.firstCoordinate) * scale.scale;
            tick.major = OnMultiple(e, o);
            if (OnMultiple(e, u))
                tick.label = QString::asprintf(format, e);
            ticks.push_back(tick);
        }
        const double next = e + t;
        if (next == e)
            break; // the step vanished in the magnitude
        e = next;
    }
    return ticks;
}

QPoint gxRulerBar::ClientPixel(const QMouseEvent* event) const {
    // Goes through global coordinates because ruler and client have different origins; the result
    // may be negative while the pointer is over the ruler.
    return m_client ? m_client->mapFromGlobal(event->globalPosition().toPoint())
                    : event->position().toPoint();
}

void gxRulerBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The view decides whether a drag begins. Qt keeps sending moves and the release to the widget
    // that was pressed, even outside it, so the ruler has to forward them for as long as
    // m_dragging holds.
    m_dragging = m_view.BeginGuideDrag(m_orientation == Qt::Vertical, ClientPixel(event));
    event->accept();
}

void gxRulerBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const QPoint p = ClientPixel(event);
    m_view.OnMouseMove(gxMouseKeyFlagsOf(event->buttons(), event->modifiers()), p.x(), p.y());
}

void gxRulerBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    // Cleared before the view is called, so the drag is over for the ruler whatever the view does
    // on release.
    m_dragging = false;
    const QPoint p = ClientPixel(event);
    m_view.OnLButtonUp(gxMouseKeyFlagsOf(event->buttons(), event->modifiers()), p.x(), p.y());
}

void gxRulerBar::TrackCursor(int position, int width) {
    if (position == m_marker && width == m_markerWidth)
        return;
    // A position outside the client area is stored as -1, which paintEvent takes as no marker.
    m_marker = position >= 0 && position < ClientLength() ? position : -1;
    m_markerWidth = std::max(1, width);
    update();
}

int gxRulerBar::ClientLength() const {
    return m_orientation == Qt::Horizontal ? m_view.GetClientWidth() : m_view.GetClientHeight();
}

void gxRulerBar::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QRect inner = r.adjusted(kEdgePixels, kEdgePixels, -kEdgePixels, -kEdgePixels);
    // Ticks, labels and the marker are kept off the edge lines drawn above.
    p.setClipRect(inner);

    gxRulerScale scale;
    const bool horizontal = m_orientation == Qt::Horizontal;
    if (horizontal)
        m_view.GetHorzRulerScale(scale, width());
    else
        m_view.GetVertRulerScale(scale, height());
    QFont font = gxPainterCanvas::LabelFont();
    p.setFont(font);
    p.setPen(QPen(pal.color(QPalette::ButtonText), 0));
    const QFontMetrics metrics(font);
    const int clientHeight = m_view.GetClientHeight();
    for (const gxRulerTick& tick : ComputeTicks(scale)) {
        // With 18 pixels inside the edges, a major tick is 6 pixels long and the others 3.
        const int length = (horizontal ? inner.height() : inner.width()) / (tick.major ? 3 : 5);
        if (horizontal) {
            // Client column 0 lies at ruler pixel 2, so a tick at 37.6 is drawn at 39.
            const int x = int(std::floor(tick.pixel)) + kEdgePixels; // beside client column
            p.drawLine(x, inner.bottom() - length, x, inner.bottom());
            if (!tick.label.isEmpty()) {
                const int w = metrics.horizontalAdvance(tick.label);
                p.drawText(QPoint(x - w / 2, inner.bottom() - kLabelGapPixels), tick.label);
            }
        } else {
            // Vertical values grow upwards while pixel rows grow downwards: in a client 400 pixels
            // high, tick pixel 0 lands on row 401, beside the lowest client row, 399.
            const int y = clientHeight - 1 - int(std::floor(tick.pixel)) + kEdgePixels; // beside client row
            p.drawLine(inner.right() - length, y, inner.right(), y);
            if (!tick.label.isEmpty()) {
                const int w = metrics.horizontalAdvance(tick.label);
                p.save();
                // The text starts below the tick and runs up past it, centred: a label 20 wide at
                // row 100 spans rows 110 to 90.
                p.translate(inner.left() + 1 + metrics.ascent(), y + w / 2);
                p.rotate(-90); // text running upwards
                p.drawText(QPoint(0, 0), tick.label);
                p.restore();
            }
        }
    }
    if (m_marker >= 0) {
        // Inverting what lies beneath keeps the marker visible over both ticks and background, so
        // it is drawn last; the fill colour has no effect in this mode.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        const QRect marker = horizontal
                                 ? QRect(m_marker + kEdgePixels, inner.top(), m_markerWidth, inner.height())
                                 : QRect(inner.left(), m_marker + kEdgePixels, inner.width(), m_markerWidth);
        p.fillRect(marker, Qt::black);
    }
}
