/*
 * Maps world coordinates to client pixels and draws lines, markers and labels on a canvas. Drawing
 * goes to the canvas set by SetCanvas or, without one, to the host's window canvas, and is skipped
 * when neither exists. The last pen sent is cached so that equal requests cost nothing, which is
 * why a change of canvas must invalidate that cache. Kept pictures and the scoped drawing object
 * at the end both swap the canvas for a while, send the pen again and then put the earlier canvas
 * back.
 */
#include "cad/gxViewCanvas.h"
#include "util/utKeyMix.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// One flag for every view; it is part of the key of kept pictures, so switching it changes the
// key.
bool g_showStartPoints = false;

// trunc(v + 0.5), clamped so the conversion to int is always defined.
int RoundToPixel(double v) {
    const double limit = double(kGxMaxPixelCoordinate);
    if (!(v > -limit)) // also NaN
        return -kGxMaxPixelCoordinate;
    if (v > limit)
        return kGxMaxPixelCoordinate;
    // Adding a half and cutting towards zero gives 2.5 -> 3, but -2.5 -> -2 and -0.9 -> 0.
    return int(std::trunc(v + 0.5));
}
} // namespace

// ---- Mapping ------------------------------------------------------------------------------------

void gxViewCanvas::SetCanvas(gxCanvas* canvas) {
    m_canvas = canvas;
    // The new canvas has not received the cached pen, so the next SetPen must go through even if
    // colour and style are unchanged.
    m_penValid = false;
}

void gxViewCanvas::SetMapping(const gePoint2& origin, double scale, double clientHeight) {
    // Written as a negation so that a NaN scale is refused too. A refused mapping leaves the old
    // one whole, and the scale stays usable as a divisor.
    if (!(scale > 0.0) || origin.IsInvalid())
        return;
    m_origin = origin;
    m_scale = scale;
    // Origin and scale must be stored first, because SetClientSize derives the visible box from
    // them.
    SetClientSize(m_clientWidth, int(std::clamp(clientHeight, 0.0, double(kGxMaxPixelCoordinate))));
}

QPoint gxViewCanvas::WorldToPixel(const gePoint2& p) const {
    const int x = RoundToPixel((p.x - m_origin.x) * m_scale);
    const int y = RoundToPixel((p.y - m_origin.y) * m_scale);
    // World y grows upwards and pixel rows grow downwards, so y is flipped; the -1 puts the origin
    // on the last row. With origin (0,0), scale 2 and height 100, world (10,10) becomes pixel
    // (20,79).
    return {x, m_clientHeight - y - 1};
}

QPointF gxViewCanvas::WorldToScreen(const gePoint2& p) const {
    return QPointF(WorldToPixel(p));
}

gePoint2 gxViewCanvas::ScreenToWorld(const QPointF& p) const {
    // Inverse of WorldToPixel apart from its rounding: with the same mapping, pixel (20,79) gives
    // (100 - 79 - 1) / 2 = 10 for y.
    return {p.x() / m_scale + m_origin.x, (m_clientHeight - p.y() - 1) / m_scale + m_origin.y};
}

bool gxViewCanvas::SetClientSize(int width, int height) {
    m_clientWidth = width;
    m_clientHeight = height;
    // The origin is the lower left corner of the box. At origin (5,5) and scale 2, a client area
    // of 200 x 100 shows the world up to (105,55).
    m_visibleBox = geBox2(m_origin, gePoint2(m_origin.x + width / m_scale, m_origin.y + height / m_scale));
    return true;
}

void gxViewCanvas::CaptureMouse() {
    // Captures are not counted: repeated calls reach the host once, and a single ReleaseMouse ends
    // them.
    if (m_mouseCaptured)
        return;
    m_mouseCaptured = true;
    if (m_host)
        m_host->SetMouseCapture(true);
}

void gxViewCanvas::ReleaseMouse() {
    if (!m_mouseCaptured)
        return;
    m_mouseCaptured = false;
    if (m_host)
        m_host->SetMouseCapture(false);
}

// ---- Pens ---------------------------------------------------------------------------------------

void gxViewCanvas::SetPen(COLORREF colour, bool dotted, bool force) {
    // Force is for callers that cannot rely on the canvas still holding the cached pen.
    if (!force && m_penValid && colour == m_penColour && dotted == m_penDotted)
        return;
    m_penColour = colour;
    m_penDotted = dotted;
    m_penValid = true;
    if (gxCanvas* canvas = DrawingCanvas())
        canvas->SetPen(colour, dotted ? gxPenStyle::Dotted : gxPenStyle::Solid);
}

void gxViewCanvas::ResetSelectionPen() {
    m_selectionColour = int32_t(kGxDefaultSelectionColour);
    m_selectionDotted = true;
}

void gxViewCanvas::SetShowStartPoints(bool show) {
    g_showStartPoints = show;
}
bool gxViewCanvas::IsShowingStartPoints() {
    return g_showStartPoints;
}

// ---- Drawing ------------------------------------------------------------------------------------

gxCanvas* gxViewCanvas::DrawingCanvas() const {
    if (m_canvas)
        return m_canvas;
    return m_host ? m_host->WindowCanvas() : nullptr;
}

void gxViewCanvas::DrawPointArray(int count, bool xorMode) {
    // The count is capped at the points held, so a larger request cannot read past the buffer.
    DrawPolyline(m_points.data(), std::min(count, int(m_points.size())), xorMode);
}

void gxViewCanvas::DrawPolyline(const gePoint2* points, int count, bool xorMode) {
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas || !points || count < 2)
        return;
    // The pixel buffer is a member reused from call to call, which saves an allocation for each
    // polyline.
    m_pixels.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_pixels[size_t(i)] = WorldToScreen(points[i]);
    canvas->DrawPolyline(m_pixels.data(), count, xorMode ? gxRasterMode::Xor : gxRasterMode::Copy);
}

void gxViewCanvas::DrawPixelPolyline(const QPointF* points, int count, bool xorMode) {
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas || !points || count < 2)
        return;
    canvas->DrawPolyline(points, count, xorMode ? gxRasterMode::Xor : gxRasterMode::Copy);
}

void gxViewCanvas::DrawSquareMarker(const gePoint2& point, int halfSize, COLORREF penColour, bool xorMode,
                                    bool filled, COLORREF fillColour) {
    // Goes through the cache, so the marker's pen stays current after the call.
    SetPen(penColour, false, false);
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas || point.IsInvalid())
        return;
    const QPointF c = WorldToScreen(point);
    const double h = halfSize;
    const gxRasterMode mode = xorMode ? gxRasterMode::Xor : gxRasterMode::Copy;
    // The extra pixel makes the fill cover both edges: half size 3 gives 7 pixels, from c - 3 to c
    // + 3, matching the outline drawn over it.
    if (filled)
        canvas->FillRect(QRectF(c.x() - h, c.y() - h, 2 * h + 1, 2 * h + 1), fillColour, mode);
    const QPointF outline[5] = {{c.x() - h, c.y() - h},
                                {c.x() + h, c.y() - h},
                                {c.x() + h, c.y() + h},
                                {c.x() - h, c.y() + h},
                                {c.x() - h, c.y() - h}};
    canvas->DrawPolyline(outline, 5, mode);
}

void gxViewCanvas::DrawXorRectangle(const QPoint& a, const QPoint& b, bool dotted, COLORREF colour) {
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas)
        return;
    // The pen is changed directly on the canvas and the cache is left alone, so the cached pen has
    // to be sent back afterwards. Without a valid cached pen there is nothing to send back, and
    // the next SetPen goes through anyway.
    const COLORREF cachedColour = m_penColour;
    const bool cachedDotted = m_penDotted;
    const bool changed = !m_penValid || colour != cachedColour || dotted != cachedDotted;
    if (changed)
        canvas->SetPen(colour, dotted ? gxPenStyle::Dotted : gxPenStyle::Solid);
    const QPointF outline[5] = {QPointF(a.x(), a.y()), QPointF(b.x(), a.y()), QPointF(b.x(), b.y()),
                                QPointF(a.x(), b.y()), QPointF(a.x(), a.y())};
    canvas->DrawPolyline(outline, 5, gxRasterMode::Xor);
    if (changed && m_penValid)
        canvas->SetPen(cachedColour, cachedDotted ? gxPenStyle::Dotted : gxPenStyle::Solid);
}

void gxViewCanvas::DrawLabel(const QString& text, const QPointF& pixel, gxTextAlignment alignment,
                             COLORREF colour, QRectF* bounds) {
    // Cleared first, so the caller gets an empty rectangle rather than an old one when there is no
    // canvas.
    if (bounds)
        *bounds = QRectF();
    if (gxCanvas* canvas = DrawingCanvas())
        canvas->DrawText(text, pixel, alignment, colour, bounds);
}

// Measures the lines, shifts the block according to its anchor, then saves the background, fills
// and writes, in that order. The returns before the measuring leave the caller's rectangle and
// background untouched.
void gxViewCanvas::DrawTextLabel(const gxTextLabel& label) {
    gxCanvas* canvas = DrawingCanvas();
    if (!canvas || label.text.isEmpty())
        return;
    QStringList lines;
    for (const QString& line : label.text.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || lines.size() == gxTextLabel::kMaxLines)
            break; // tokenising stops at the first empty line
        lines.append(line);
    }
    // Reached when the text begins with a line break, since the first line is then empty.
    if (lines.isEmpty())
        return;
    int lineHeight = 0;
    int width = 0;
    for (const QString& line : lines) {
        const QSize extent = canvas->TextExtent(line);
        lineHeight = std::max(lineHeight, extent.height());
        width = std::max(width, extent.width());
    }
    const int totalHeight = lineHeight * int(lines.size());
    int x = label.x;
    int y = label.y;
    switch (label.anchor) {
    case kGxLabelAboveStart:
        y -= totalHeight;
        break;
    case kGxLabelAboveCentre:
        y -= totalHeight;
        x -= width / 2;
        break;
    case kGxLabelAboveEnd:
        y -= totalHeight;
        x -= width;
        break;
    case kGxLabelCentred:
        y -= totalHeight / 2;
        x -= width / 2;
        break;
    case kGxLabelBelowEnd:
        x -= width;
        break;
    case kGxLabelBelowCentre:
        x -= width / 2;
        break;
    default:
        break; // below, starting at the point
    }
    // Adds two pixels on each side; the -1 is there because QRect's second corner is inclusive.
    // The block at (80,88), 40 x 24, gives columns 78 to 121 and rows 86 to 113, which is 44 x 28.
    const QRect rect(QPoint(x - 2, y - 2), QPoint(x + width + 2 - 1, y + totalHeight + 2 - 1));
    if (label.rect)
        *label.rect = rect;
    // Must come before the fill and the text, or the saved pixels would already contain the label.
    if (label.background)
        *label.background = canvas->SaveBackground(rect);
    if (!label.transparent)
        canvas->FillRect(QRectF(rect), kGxWhite, gxRasterMode::Copy);
    for (int i = 0; i < lines.size(); ++i)
        canvas->DrawText(lines[i], QPointF(rect.left() + 2, rect.top() + 2 + i * lineHeight),
                         gxTextAlignment::TopLeft, label.colour, nullptr);
}

std::unique_ptr<gxPixelPatch> gxViewCanvas::SaveBackground(const QRect& pixels) {
    gxCanvas* canvas = DrawingCanvas();
    return canvas ? canvas->SaveBackground(pixels) : nullptr;
}

void gxViewCanvas::RestoreBackground(const gxPixelPatch& patch) {
    if (gxCanvas* canvas = DrawingCanvas())
        canvas->RestoreBackground(patch);
}

void gxViewCanvas::InvalidateView(bool erase) {
    if (m_host)
        m_host->InvalidateRect(QRect(), erase);
}

void gxViewCanvas::InvalidateWorldRect(const geBox2& box, int marginPixels) {
    if (box.IsInvalid() || !m_host)
        return;
    // min is the bottom-left corner: its pixel row is the larger one.
    QRect r(WorldToPixel(box.TLC()), WorldToPixel(box.BRC()));
    // Widening comes before clipping, so a box just outside the client area still repaints the
    // part its margin reaches.
    r.adjust(-marginPixels, -marginPixels, marginPixels, marginPixels);
    r = r.intersected(ClientRect());
    if (!r.isEmpty())
        m_host->InvalidateRect(r, true);
}

bool gxViewCanvas::AddUndoState(std::unique_ptr<umUndoRedoState> state) {
    (void)state;
    // Nothing is recorded here; the state was passed by value and is destroyed with the call.
    return false;
}

bool gxViewCanvas::AddModifyUndoState(int32_t descriptionId, const gxCadObject* object) {
    (void)descriptionId;
    (void)object;
    return false;
}

// ---- Kept pictures ------------------------------------------------------------------------------

namespace {
// Takes the exact bit pattern, so the smallest change of origin or scale alters the key.
uint64_t KeptPictureBits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

uint64_t gxViewCanvas::MixStamp(uint64_t stamp, uint64_t word) {
    return utKeyMix(stamp, word);
}

// The key is all the canvas gets to tell one picture from another. It covers the mapping, client
// size, pick size, tabs, start points and pen; anything else the callback's drawing depends on
// must be mixed into contentStamp by the caller.
void gxViewCanvas::DrawKeptPicture(uint64_t contentStamp, const std::function<void()>& draw) {
    gxCanvas* target = DrawingCanvas();
    if (!target)
        return;
    uint64_t key = utKeyMix(0, contentStamp);
    for (const uint64_t word :
         {KeptPictureBits(m_origin.x), KeptPictureBits(m_origin.y), KeptPictureBits(m_scale),
          uint64_t(m_clientWidth), uint64_t(m_clientHeight), uint64_t(m_pickSize), uint64_t(m_showTabs),
          uint64_t(IsShowingStartPoints()), uint64_t(m_penColour), uint64_t(m_penDotted)})
        key = utKeyMix(key, word);
    // This may be null while the target is the host's window canvas, so the member itself is
    // remembered, not the target.
    gxCanvas* previous = m_canvas;
    const COLORREF colour = m_penColour;
    const bool dotted = m_penDotted;
    target->DrawKeptPicture(key, [&](gxCanvas& picture) {
        // Redirects the view's own drawing methods into the picture; the pen is forced because
        // this canvas has not been given it yet.
        SetCanvas(&picture);
        SetPen(colour, dotted, true);
        draw();
    });
    SetCanvas(previous);
    // Sends back the pen from before the call, since the callback may have changed both the cache
    // and the canvas.
    SetPen(colour, dotted, true);
}

// ---- Scoped feedback drawing --------------------------------------------------------------------

gxCadViewMemDraw::gxCadViewMemDraw(gxViewCanvas& view) : m_view(view), m_previous(view.GetCanvas()) {
    gxCanvas* surface = view.DrawingCanvas();
    // Pins the canvas in use now, so drawing in this scope no longer asks the host for one.
    // Setting it invalidates the pen, hence the forced resend. The view is held by reference and
    // must outlive this object.
    view.SetCanvas(surface);
    view.SetPen(view.GetPenColour(), view.IsPenDotted(), true);
}

gxCadViewMemDraw::~gxCadViewMemDraw() {
    End();
}

bool gxCadViewMemDraw::End() {
    // Lets a caller end the scope early: the destructor's later call then does nothing, and only
    // the first call returns true.
    if (m_ended)
        return false;
    m_ended = true;
    // Put back before the host updates, so that painting during the update does not go to the
    // pinned canvas.
    m_view.SetCanvas(m_previous);
    if (gxCadViewHost* host = m_view.GetHost())
        host->UpdateNow();
    return true;
}
