/*
 * Stores a tab as its carriage's record plus a version and draws its marker in pixels around its
 * point, either solid or, for dragging, as an XOR outline.
 */
#include "cad/gxToolpathTab.h"

#include "cad/gxViewCanvas.h"
#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(gxToolpathTab, zdContourCarriage, 1)

void gxToolpathTab::Serialize(Archive& ar) {
    // The base record comes first in both directions, since reading has to follow the written
    // order.
    zdContourCarriage::Serialize(ar);
    if (ar.IsStoring())
        ar << kVersion;
    else
        ar.ReadVersion(kVersion, "gxToolpathTab::Serialize");
}

void gxToolpathTab::Draw(const zdContour* contour, gxViewCanvas& view, bool xorMode, bool show) const {
    if (!show)
        return;
    DrawMarker(Position(contour), view, xorMode);
}

void gxToolpathTab::DrawMarker(const gePoint2& p, gxViewCanvas& view, bool xorMode) {
    if (p.IsInvalid())
        return;
    if (xorMode) {
        view.DrawSquareMarker(p, kGxTabMarkerHalfSize, kGxTabOutlineColour, true, false, kGxTabOutlineColour);
        return;
    }
    view.DrawSquareMarker(p, kGxTabMarkerHalfSize, kGxTabOutlineColour, false, true, kGxTabFillColour);
    const QPointF c = view.WorldToScreen(p);
    view.SetPen(kGxBlack, false, false);
    // One polyline draws the T: up the stem, then left along the bar and back to its right end.
    const QPointF tee[4] = {
        {c.x(), c.y() + 2}, {c.x(), c.y() - 2}, {c.x() - 2, c.y() - 2}, {c.x() + 3, c.y() - 2}};
    view.DrawPixelPolyline(tee, 4, false);
}
