/*
 * Narrows the select tool for text entry: transform requests are filtered before the base tool
 * sees them, and drawing runs the base pass first, then asks the open form for the box to outline.
 */
#include "cad/gxTxtEntryTool.h"

#include "cad/gxCadObject.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeFormLinks.h"
#include "cad/gxViewCanvas.h"

#include <QObject>

gxTxtEntryTool::gxTxtEntryTool(gxCadDocument* document, gxSelectToolOptions options)
    : gxSelectTool(document, QStringLiteral("gxTxtEntryTool"), options) {}

bool gxTxtEntryTool::IsTransformAllowed(int bits) {
    // A rotate bit refuses the whole request, even when other bits come with it.
    if ((bits & kGxTransformRotate) != 0)
        return false;
    return gxSelectTool::IsTransformAllowed(bits);
}

void gxTxtEntryTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    gxSelectionList* selection = GetSelection();
    if (!beforeObjects || !selection || selection->IsEmpty())
        return;
    // Null when no form is open or it is another kind; no box is drawn then.
    const auto* form = dynamic_cast<const gxTextFormLink*>(GetOpenForm());
    geBox2 box;
    if (!form || !form->GetShownLayoutBox(box) || box.IsInvalid())
        return;
    const gePoint2 corners[5] = {box.min, gePoint2(box.max.x, box.min.y), box.max,
                                 gePoint2(box.min.x, box.max.y), box.min};
    view.SetPen(kGxTextLayoutBoxColour, false, true);
    view.DrawPolyline(corners, 5, false);
}
