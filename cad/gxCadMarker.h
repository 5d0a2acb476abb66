#pragma once
// A point marker with a label that scripts and forms put on the drawing: a square or a diagonal
// cross of a few pixels (or the label alone), the label to its lower right.  Its bounds take in
// the label as last drawn, so that selection boxes find it.
//
// Archive form (class "gxCadMarker", schema 1): the gxCadObject record, then uint32 version 1,
// position (2 doubles), text, int32 style, int32 size, int32 marker colour, byte filled, int32 fill
// colour.
#include "cad/gxCadBoundedObject.h"
#include "cad/gxCanvas.h"

#include <QString>

class gxCadMarker : public gxCadBoundedObject {
    GX_DECLARE_SERIAL(gxCadMarker)
public:
    static constexpr int32_t kVersion = 1;
    enum Style : int32_t { kSquare = 0, kCross = 1 };   // any other value: the label alone
    static constexpr COLORREF kDefaultFillColour = 200; // RGB(200, 0, 0)

    // An invalid position, no text, a square of 5 pixels in black.
    gxCadMarker() = default;
    gxCadMarker(const gePoint2& position, const QString& text, int32_t style, int32_t sizePixels,
                COLORREF markerColour, bool filled, COLORREF fillColour);
    // The script's marker: a black square.
    gxCadMarker(const QString& text, const gePoint2& position, int32_t sizePixels);

    void Serialize(Archive& ar) override;
    std::unique_ptr<gxCadObject> Clone() const override;
    // The box of the position alone (the label's reach comes with the next Draw).
    void RecalcBounds() const override;
    void Transform(const geMatrix3& m) override;
    // Nothing for an invalid position; the symbol (filled when selected), then the label in black.
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    // The square in `colour` in XOR mode (filled when the marker is) and the label, at the marker's
    // own position.
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;

    const gePoint2& GetPosition() const { return m_position; }
    void SetPosition(const gePoint2& position);
    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    int32_t GetStyle() const { return m_style; }
    int32_t GetSize() const { return m_size; }
    COLORREF GetMarkerColour() const { return m_markerColour; }
    void SetMarkerColour(COLORREF colour) { m_markerColour = colour; }
    bool IsFilled() const { return m_filled; }
    COLORREF GetFillColour() const { return m_fillColour; }

private:
    // The square of half size m_size pixels about `at`, outlined in `colour`, filled first when asked.
    void DrawSquare(gxCanvas& canvas, const QPoint& at, COLORREF colour, bool fill, gxRasterMode mode) const;

    gePoint2 m_position;
    QString m_text;
    int32_t m_style = kSquare;
    int32_t m_size = 5; // pixels
    COLORREF m_markerColour = 0;
    bool m_filled = false;
    COLORREF m_fillColour = kDefaultFillColour;
};
