/*
 * Narrows the general select tool to picking one object at a time. The options given to the base
 * constructor switch on single picks and switch off the transform handles, while the overrides
 * adjust what the base class does on activation, picking and double clicks.
 */
#include "cad/gxBitmapSelectTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxHitTestRequest.h"
#include "cad/gxSelectionList.h"

namespace {
gxSelectToolOptions BitmapPicking(utDiagnosticSink* diagnostics) {
    gxSelectToolOptions options;
    options.singlePick = true;
    options.transformHandles = false;
    options.diagnostics = diagnostics;
    return options;
}
} // namespace

gxBitmapSelectTool::gxBitmapSelectTool(gxCadDocument* document, utDiagnosticSink* diagnostics)
    : gxSelectTool(document, QString::fromLatin1(kGxBitmapSelectToolName), BitmapPicking(diagnostics)) {}

bool gxBitmapSelectTool::Activate(gxViewCanvas* view) {
    gxSelectTool::Activate(view);
    gxCadDocument* document = GetDocument();
    if (!document)
        return true;
    gxSelectionList* selection = document->GetSelectionList();
    // A selection of exactly one object is kept, whatever its type; none or several are cleared,
    // and the status is refreshed to match.
    if (selection->GetCount() != 1) {
        selection->Clear();
        document->UpdateSelectionStatus();
    }
    document->RedrawDrawingView(true);
    return true;
}

void gxBitmapSelectTool::Deactivate(gxViewCanvas* view) {
    gxSelectTool::Deactivate(view);
    if (gxCadDocument* document = GetDocument())
        document->RedrawDrawingView(true);
}

unsigned gxBitmapSelectTool::PickFlags() const {
    return gxSelectTool::PickFlags() | kGxHitAreasFirst;
}

void gxBitmapSelectTool::OnLButtonDblClk(gxViewCanvas&, unsigned, const QPoint&, const gePoint2&) {}
