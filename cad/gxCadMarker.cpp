/*
 * Draws a labelled point marker whose symbol and label are measured in pixels while its position
 * is in drawing units. SetPosition and Transform drop the cached bounds, and RecalcBounds then
 * gives a box of the point alone. Draw replaces that box with one reaching to the far corner of
 * the label in the current view, so the bounds depend on the zoom last drawn. DrawTransformed
 * leaves the bounds alone.
 */
#include "cad/gxCadMarker.h"

#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(gxCadMarker, gxCadObject, 1)

namespace {
// The label starts this many pixels beyond the symbol's corner.
constexpr int kLabelGapPixels = 3;
constexpr COLORREF kLabelColour = 0;
} // namespace

gxCadMarker::gxCadMarker(const gePoint2& position, const QString& text, int32_t style, int32_t sizePixels,
                         COLORREF markerColour, bool filled, COLORREF fillColour)
    : m_position(position), m_text(text), m_style(style), m_size(sizePixels), m_markerColour(markerColour),
      m_filled(filled), m_fillColour(fillColour) {}

gxCadMarker::gxCadMarker(const QString& text, const gePoint2& position, int32_t sizePixels)
    : gxCadMarker(position, text, kSquare, sizePixels, 0, false, kDefaultFillColour) {}

void gxCadMarker::Serialize(Archive& ar) {
    gxCadObject::Serialize(ar);
    int32_t markerColour = int32_t(m_markerColour);
    int32_t fillColour = int32_t(m_fillColour);
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << m_position.x << m_position.y << m_text << m_style << m_size
           << markerColour << m_filled << fillColour;
        return;
    }
    // Stored as uint32 but read signed, so a value of 2^31 or more turns negative and is refused
    // like one above kVersion. Version 0 passes and is read with the same layout.
    const int32_t version = ar.Read<int32_t>();
    if (version < 0 || version > kVersion)
        ThrowWrongVersion("gxCadMarker::Serialize");
    ar >> m_position.x >> m_position.y >> m_text >> m_style >> m_size >> markerColour >> m_filled >>
        fillColour;
    m_markerColour = COLORREF(markerColour);
    m_fillColour = COLORREF(fillColour);
    InvalidateBounds();
}

std::unique_ptr<gxCadObject> gxCadMarker::Clone() const {
    // The constructor gives the copy an id of its own, and neither copy call below carries the id
    // over.
    auto copy = std::make_unique<gxCadMarker>(m_position, m_text, m_style, m_size, m_markerColour, m_filled,
                                              m_fillColour);
    copy->CopyAttributes(this);
    copy->CopyNamedAttributes(*this);
    return copy;
}

void gxCadMarker::RecalcBounds() const {
    m_bounds.SetInvalid();
    if (!m_position.IsInvalid())
        m_bounds.Merge(m_position);
}

void gxCadMarker::SetPosition(const gePoint2& position) {
    m_position = position;
    InvalidateBounds();
}

void gxCadMarker::Transform(const geMatrix3& m) {
    if (m_position.IsInvalid())
        return;
    // Just the position goes through the matrix; m_size is in pixels, so scaling the drawing
    // leaves the symbol's size alone.
    m_position = m * m_position;
    IncrementModificationCount();
    InvalidateBounds();
}

void gxCadMarker::DrawSquare(gxCanvas& canvas, const QPoint& at, COLORREF colour, bool fill,
                             gxRasterMode mode) const {
    // Half the side: the default size 5 gives a square from 5 pixels left of the point to 5 right,
    // 10 across.
    const int a = m_size;
    if (fill)
        canvas.FillRect(QRectF(QPointF(at.x() - a, at.y() - a), QPointF(at.x() + a, at.y() + a)),
                        m_fillColour, mode);
    const QPointF square[5] = {QPointF(at.x() - a, at.y() - a), QPointF(at.x() + a, at.y() - a),
                               QPointF(at.x() + a, at.y() + a), QPointF(at.x() - a, at.y() + a),
                               QPointF(at.x() - a, at.y() - a)};
    canvas.SetPen(colour, gxPenStyle::Solid);
    canvas.DrawPolyline(square, 5, mode);
}

void gxCadMarker::Draw(gxViewCanvas& view, const gxCadLayer*, const gxCadObject*) const {
    gxCanvas* canvas = view.GetCanvas();
    if (!canvas || m_position.IsInvalid())
        return;
    const QPoint at = view.WorldToPixel(m_position);
    if (m_style == kSquare) {
        DrawSquare(*canvas, at, m_markerColour, IsSelected(), gxRasterMode::Copy);
    } else if (m_style == kCross) {
        // Here m_size is the whole width, so size 5 gives arms of 2.5 pixels each way.
        const double h = m_size / 2.0;
        const QPointF down[2] = {QPointF(at.x() - h, at.y() - h), QPointF(at.x() + h, at.y() + h)};
        const QPointF up[2] = {QPointF(at.x() - h, at.y() + h), QPointF(at.x() + h, at.y() - h)};
        canvas->SetPen(m_markerColour, gxPenStyle::Solid);
        canvas->DrawPolyline(down, 2, gxRasterMode::Copy);
        canvas->DrawPolyline(up, 2, gxRasterMode::Copy);
    }
    // Integer division: size 5 gives a reach of 2, so the label starts 2 + 3 = 5 pixels right of
    // and below the point.
    const int reach = m_size / 2;
    // Starts with no size, so that without text its bottom right corner is still the label's start
    // and the bounds stay defined.
    QRectF label(QPointF(at.x() + reach + kLabelGapPixels, at.y() + reach + kLabelGapPixels), QSizeF(0, 0));
    if (!m_text.isEmpty())
        canvas->DrawText(m_text, label.topLeft(), gxTextAlignment::TopLeft, kLabelColour, &label);
    // Selection boxes find the label too: the symbol's corner to the label's far corner.
    m_bounds.SetInvalid();
    m_bounds.Merge(view.ScreenToWorld(QPointF(at.x() - reach - 1, at.y() - reach - 1)));
    m_bounds.Merge(view.ScreenToWorld(label.bottomRight()));
}

void gxCadMarker::DrawTransformed(gxViewCanvas& view, const geMatrix3&, COLORREF colour) const {
    gxCanvas* canvas = view.GetCanvas();
    if (!canvas || m_position.IsInvalid())
        return;
    const QPoint at = view.WorldToPixel(m_position);
    // Drawing a second time in XOR mode at the same place restores the pixels beneath.
    DrawSquare(*canvas, at, colour, m_filled, gxRasterMode::Xor);
    if (!m_text.isEmpty())
        canvas->DrawText(m_text, QPointF(at.x() + kLabelGapPixels, at.y() + kLabelGapPixels),
                         gxTextAlignment::TopLeft, colour, nullptr);
}
