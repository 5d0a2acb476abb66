/*
 * Drags a vertical or horizontal line across the view and turns the release into a change to the
 * document's guide lines. BeginNew or BeginMove records the start, MouseMove shifts the line and
 * its label, and End or Cancel finishes. The line is removed by drawing it again in XOR, so the
 * erasing draw must come before m_currentPoint changes and while m_dragging is still true. In a
 * move, m_movedGuide owns the original during the drag; End replaces it with a new object, while
 * Cancel hands the original back.
 */
#include "cad/gxGuideDrag.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadTool.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSnapManager.h"
#include "cad/gxViewCanvas.h"
#include "util/utNumberText.h"
#include "util/utUiHooks.h"

#include <cstdlib>

namespace {
constexpr int kMMLabelDecimals = 3;
constexpr int kInchLabelDecimals = 4;
} // namespace

gxGuideDrag::gxGuideDrag(gxCadDocument* document) : m_document(document) {}
gxGuideDrag::~gxGuideDrag() = default;

void gxGuideDrag::BeginNew(gxViewCanvas& view, const gePoint2& point, const QPoint& pixel, bool vertical) {
    m_startPoint = m_currentPoint = point;
    m_orientation = vertical ? 1 : 2;
    m_angleDeg = vertical ? 90.0 : 0.0;
    m_startPixel = pixel;
    m_dragging = true;
    // With these three cleared, End treats the release as a new guide: it keeps the id made by its
    // constructor and takes no lock state from an earlier drag.
    m_relative = false;
    m_movedIdValid = false;
    m_movedGuide.reset();
    m_labelText.clear();
    if (gxCadDocument* document = m_document) {
        gxGuideLineManager* guides = document->GetGuideLineManager();
        if (guides && !guides->AreGuidesOn()) {
            guides->SetGuidesOn(true);
            guides->DrawAll(view, view.GetVisibleBox());
        }
    }
    // m_xor stays true after the second draw, because the next move removes this line with one
    // more DrawLine call.
    m_xor = false;
    DrawLine(view);
    m_xor = true;
    DrawLine(view);
}

void gxGuideDrag::BeginMove(gxViewCanvas& view, gxGuideLine& guide, const gePoint2& point,
                            const QPoint& pixel) {
    (void)point;
    // The start is the guide's own position, not the cursor's, so offsets and an unmoved release
    // refer to the line itself even when it was grabbed slightly beside it.
    m_startPoint = m_currentPoint = guide.GetPoint();
    m_angleDeg = guide.GetAngle();
    m_orientation = guide.IsVertical() ? 1 : 2;
    m_startPixel = pixel;
    m_movedId = guide.GetId();
    m_movedIdValid = true;
    m_dragging = true;
    m_labelText.clear();
    // Ctrl is sampled here once to decide whether End makes a copy. Letting go of it later changes
    // only the snapping and the label in MouseMove.
    m_relative = utIsKeyDown(gxKey::Control);
    m_movedGuide.reset();
    m_xor = true;
    m_lineShown = false;
    if (m_relative)
        return; // the guide stays; a parallel copy is made on release
    gxCadDocument* document = m_document;
    gxGuideLineManager* guides = document ? document->GetGuideLineManager() : nullptr;
    if (guides)
        m_movedGuide = guides->RemoveGuide(&guide);
    m_xor = false;
    DrawLine(view);
    m_xor = true;
    DrawLine(view);
}

void gxGuideDrag::DrawLine(gxViewCanvas& view) {
    if (!m_dragging)
        return;
    m_labelBackground.reset();
    const geBox2& visible = view.GetVisibleBox();
    if (!visible.IsInvalid()) {
        gePoint2 a;
        gePoint2 b;
        bool inside = false;
        if (m_orientation == 1 && m_currentPoint.x >= visible.min.x && m_currentPoint.x <= visible.max.x) {
            a = gePoint2(m_currentPoint.x, visible.min.y);
            b = gePoint2(m_currentPoint.x, visible.max.y);
            inside = true;
        } else if (m_orientation == 2 && m_currentPoint.y >= visible.min.y &&
                   m_currentPoint.y <= visible.max.y) {
            a = gePoint2(visible.min.x, m_currentPoint.y);
            b = gePoint2(visible.max.x, m_currentPoint.y);
            inside = true;
        }
        if (inside) {
            const COLORREF previousColour = view.GetPenColour();
            const bool previousDotted = view.IsPenDotted();
            view.SetPen(kGxGuideDragColour, false, false);
            const QPointF line[2] = {view.WorldToScreen(a), view.WorldToScreen(b)};
            view.DrawPixelPolyline(line, 2, m_xor);
            view.SetPen(previousColour, previousDotted, false);
        }
    }
    // Set even when the line lay outside the visible box: the erasing call repeats the same tests
    // for the same position and draws nothing either.
    m_lineShown = true;
}

void gxGuideDrag::EraseLabel(gxViewCanvas& view) {
    if (m_labelBackground)
        view.RestoreBackground(*m_labelBackground);
    m_labelBackground.reset();
}

void gxGuideDrag::MouseMove(gxViewCanvas& view, const gePoint2& point, const QPoint& pixel) {
    if (!m_dragging)
        return;
    // The label goes first, because DrawLine discards the saved background and nothing would be
    // left to restore.
    EraseLabel(view);
    if (m_lineShown)
        DrawLine(view); // XOR: removes the previous line
    const bool relativeDisplay = m_relative && utIsKeyDown(gxKey::Control);
    const bool vertical = m_orientation == 1;
    double across = vertical ? point.x : point.y;
    const double start = vertical ? m_startPoint.x : m_startPoint.y;
    if (!utIsKeyDown(gxKey::Shift) && gxSnapManager::Instance().Settings().snapGuideDragging) {
        // The step is a pixel distance turned into a world length: at a scale of 10, 3 pixels give
        // 0.3. A copy rounds its offset instead of its position, so one dragged from 10.1 lies a
        // round distance from the original, not at a round coordinate.
        const double size = kGxGuideQuantisePixels / view.GetScale();
        across = relativeDisplay ? start + gxSnapManager::QuantiseLength(across - start, size)
                                 : gxSnapManager::QuantiseLength(across, size);
    }
    m_currentPoint = vertical ? gePoint2(across, point.y) : gePoint2(point.x, across);
    DrawLine(view);

    const gxCadDocument* document = m_document;
    const int decimals = document && !document->IsJobInMM() ? kInchLabelDecimals : kMMLabelDecimals;
    if (relativeDisplay) {
        const double offset = across - start;
        m_labelText =
            (offset > 0.0 ? QStringLiteral("+") : QString()) + utDoubleToText(offset, 0, decimals, decimals);
    } else {
        m_labelText = utDoubleToText(across, 0, decimals, decimals);
    }
    gxTextLabel label;
    label.text = m_labelText;
    label.x = pixel.x() + kGxGuideLabelOffsetPixels;
    label.y = pixel.y() + kGxGuideLabelOffsetPixels;
    label.rect = &m_labelRect;
    label.background = &m_labelBackground;
    label.transparent = false;
    label.anchor = kGxLabelBelowStart;
    label.colour = kGxBlack;
    view.DrawTextLabel(label);
}

bool gxGuideDrag::HasMoved(const QPoint& pixel) const {
    // Only the pixels across the guide count. A vertical guide pressed at x 100 and released at x
    // 101 has not moved, however far y changed; at x 102 or x 98 it has.
    const int across = m_orientation == 1 ? pixel.x() - m_startPixel.x() : pixel.y() - m_startPixel.y();
    return std::abs(across) >= kGxGuideDragMinPixels;
}

void gxGuideDrag::PutBackMovedGuide(gxViewCanvas& view) {
    if (!m_movedGuide)
        return;
    gxCadDocument* document = m_document;
    gxGuideLineManager* guides = document ? document->GetGuideLineManager() : nullptr;
    // Without a guide manager there is nowhere to return the guide, and the reset below destroys
    // it.
    if (guides)
        guides->AddGuide(std::move(m_movedGuide));
    m_movedGuide.reset();
}

void gxGuideDrag::End(gxViewCanvas& view, const gePoint2& point, const QPoint& pixel) {
    if (!m_dragging)
        return;
    EraseLabel(view);
    if (m_lineShown)
        DrawLine(view);
    m_dragging = false;
    m_lineShown = false;

    gxCadDocument* document = m_document;
    gxGuideLineManager* guides = document ? document->GetGuideLineManager() : nullptr;
    const bool moved = HasMoved(pixel);
    if (!moved) {
        // Undoes any snapping shift from small moves, so a clicked guide is rebuilt exactly where
        // it was. A copy stops here, as it would lie on top of its original.
        m_currentPoint = m_startPoint;
        if (m_relative) {
            view.InvalidateView(true);
            return;
        }
    } else {
        const geBox2& visible = view.GetVisibleBox();
        // The raw cursor position decides, and only across the guide: a vertical guide released
        // above the view is kept, one released left of it is not.
        const bool outside =
            visible.IsInvalid() || (m_orientation == 1 ? point.x < visible.min.x || point.x > visible.max.x
                                                       : point.y < visible.min.y || point.y > visible.max.y);
        if (outside) {
            m_movedGuide.reset(); // dragged off the view: deleted
            view.InvalidateView(true);
            return;
        }
    }
    if (!guides) {
        m_movedGuide.reset();
        view.InvalidateView(true);
        return;
    }
    // Built at m_currentPoint, which holds the snapped position of the last move, rather than at
    // `point`.
    auto guide =
        std::make_unique<gxGuideLine>(m_currentPoint.x, m_currentPoint.y, m_orientation == 1 ? 90.0 : 0.0);
    // A moved guide keeps its identity although the object is new; a copy needs an id of its own
    // because the original stays in the document.
    if (!m_relative && m_movedIdValid)
        guide->SetId(m_movedId);
    // Must be read before the reset below, which destroys the original.
    if (!m_relative && m_movedGuide)
        guide->SetLocked(m_movedGuide->IsLocked());
    m_movedGuide.reset();
    guides->AddGuide(std::move(guide));
    view.InvalidateView(true);
}

void gxGuideDrag::Cancel(gxViewCanvas& view) {
    if (!m_dragging && !m_movedGuide)
        return;
    // The pixels under the label are dropped, not put back; the label's removal is left to the
    // invalidated view.
    m_labelBackground.reset();
    if (m_dragging && m_lineShown)
        DrawLine(view);
    m_dragging = false;
    m_lineShown = false;
    PutBackMovedGuide(view);
    view.InvalidateView(true);
}
