/*
 * Lets the select tool draw first, then writes copy numbers over the selected objects in the pass
 * that follows the objects. The numbers come from an integer attribute on each object and are read
 * afresh at every draw, so the tool keeps no state of its own. Selecting is left to the base
 * class, set up here without single picks and transform handles.
 */
#include "cad/gxNestTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadView.h"
#include "cad/gxSelectionList.h"
#include "util/utParameter.h"

namespace {
gxSelectToolOptions NestSelectOptions(utDiagnosticSink* diagnostics) {
    gxSelectToolOptions options;
    options.singlePick = false;
    options.transformHandles = false;
    options.diagnostics = diagnostics;
    return options;
}
} // namespace

gxNestTool::gxNestTool(gxCadDocument* document, utDiagnosticSink* diagnostics)
    : gxSelectTool(document, QString::fromLatin1(kGxNestToolName), NestSelectOptions(diagnostics)) {}

void gxNestTool::Draw(gxCadView& view, bool beforeObjects) {
    gxSelectTool::Draw(view, beforeObjects);
    gxCadDocument* document = GetDocument();
    if (!document || beforeObjects)
        return;
    const gxCadLayerManager* layers = document->GetLayerManager();
    const gxSelectionList* selection = document->GetSelectionList();
    if (!layers || layers->GetActiveSheet() != 0 || !selection || selection->IsEmpty())
        return;
    const QString key = QString::fromLatin1(kGxNestCopiesAttribute);
    for (const gxCadObject* object : selection->Objects()) {
        // Objects without the attribute, or holding it as another type, get no label.
        if (!object->ParameterExists(key, UTP_INT))
            continue;
        const int copies = object->GetInt(key, 1);
        const geBox2& box = object->GetBoundingBox();
        // A single copy needs no number, and an invalid box has no centre to put one at.
        if (copies < 2 || box.IsInvalid())
            continue;
        const QPoint centre = view.WorldToPixel(box.Centre());
        gxTextLabel label;
        label.text = QString::number(copies);
        label.x = centre.x();
        label.y = centre.y();
        label.anchor = kGxLabelCentred;
        label.colour = kGxNestCopiesColour;
        view.DrawTextLabel(label);
    }
}
