#pragma once
// A guide line being dragged: out of a ruler (a new guide) or on an existing guide (moved, or
// with Ctrl held at the start a parallel copy).  The line follows the cursor in XOR with a
// label of its position, or of its offset from the start ("+12.300") for a copy; snapping to
// round lengths unless Shift is held.  Releasing it off the view across the guide deletes a
// moved guide and creates nothing.
//
// A moved guide leaves the document while it is dragged; a cancelled drag puts it back.
#include "cad/gxColour.h"
#include "geometry/gePoint2.h"
#include "platform/Guid.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

class gxCadDocument;
class gxViewCanvas;
class gxGuideLine;
struct gxPixelPatch;

inline constexpr COLORREF kGxGuideDragColour = gxRGB(220, 220, 220);
// The cursor must move this far across the guide before a release moves it.
inline constexpr int kGxGuideDragMinPixels = 2;
// The label's corner sits this far right of and below the cursor.
inline constexpr int kGxGuideLabelOffsetPixels = 7;
// Snapping of the dragged position: round lengths at this many pixels.
inline constexpr double kGxGuideQuantisePixels = 3.0;

class gxGuideDrag {
public:
    // Drags the guides of `document` (not owned).
    explicit gxGuideDrag(gxCadDocument* document);
    ~gxGuideDrag();
    gxGuideDrag(const gxGuideDrag&) = delete;
    gxGuideDrag& operator=(const gxGuideDrag&) = delete;

    // Out of a ruler; switches the document's guides on.
    void BeginNew(gxViewCanvas& view, const gePoint2& point, const QPoint& pixel, bool vertical);
    // On an existing guide of the document; Ctrl held makes it a parallel copy.
    void BeginMove(gxViewCanvas& view, gxGuideLine& guide, const gePoint2& point, const QPoint& pixel);
    void MouseMove(gxViewCanvas& view, const gePoint2& point, const QPoint& pixel);
    // Creates, moves or deletes the guide as the release decides.
    void End(gxViewCanvas& view, const gePoint2& point, const QPoint& pixel);
    // Stops without a change: a guide being moved goes back where it was.
    void Cancel(gxViewCanvas& view);

    // At least 2 pixels across the guide from where the drag started.
    bool HasMoved(const QPoint& pixel) const;
    bool IsDragging() const { return m_dragging; }
    bool IsVertical() const { return m_orientation == 1; }
    const gePoint2& GetCurrentPoint() const { return m_currentPoint; }
    // The label shown at the last move.
    const QString& GetLabelText() const { return m_labelText; }

private:
    void DrawLine(gxViewCanvas& view);
    void EraseLabel(gxViewCanvas& view);
    void PutBackMovedGuide(gxViewCanvas& view);

    gxCadDocument* m_document;
    bool m_dragging = false;
    bool m_xor = false;
    bool m_relative = false;
    bool m_lineShown = false;
    gePoint2 m_startPoint;
    double m_angleDeg = 0.0;
    int m_orientation = 2; // 1 vertical, 2 horizontal
    QPoint m_startPixel;
    UUID m_movedId{};
    bool m_movedIdValid = false;
    gePoint2 m_currentPoint;
    std::unique_ptr<gxPixelPatch> m_labelBackground;
    QRect m_labelRect;
    QString m_labelText;
    std::unique_ptr<gxGuideLine> m_movedGuide; // taken out of the document while dragged
};
