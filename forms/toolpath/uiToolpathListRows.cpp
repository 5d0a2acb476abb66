#include "forms/toolpath/uiToolpathListRows.h"

#include "cad/gxCadDocument.h"
#include "calc/calcEditingForms.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utUiHooks.h"

#include <QApplication>
#include <QListWidget>
#include <QToolButton>

bool uiApplyToolpathRowTick(mcToolpathManager& toolpaths, int index, bool ticked, bool& filling) {
    const mcToolpath* toolpath = toolpaths.GetToolpath(index);
    if (!toolpath || ticked == toolpath->IsVisible())
        return false;
    filling = true;
    toolpaths.SetToolpathVisible(index, ticked);
    filling = false;
    if (gxCadDocument* document = GetAppCadDocument())
        document->RedrawDrawingView(true);
    return true;
}

void uiMakeToolpathRowCurrent(mcToolpathManager& toolpaths, int row, bool& filling) {
    mcToolpathCurrentOptions options;
    options.selectVectors = QApplication::mouseButtons() & Qt::LeftButton;
    options.document = GetAppCadDocument();
    filling = true;
    toolpaths.SetCurrentToolpath(row, options);
    filling = false;
}

void uiEditToolpathRow(mcToolpathManager& toolpaths, int index) {
    toolpaths.SetCurrentToolpath(index);
    if (IsAppWorking())
        return;
    gxCadDocument* document = GetAppCadDocument();
    if (!document) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    calcEditOptions options;
    options.document = document;
    options.diagnostics = &utDefaultDiagnosticSink();
    EditToolpath(toolpaths, toolpaths.GetCurrentIndex(), calcAppEditingForms(), options);
}

bool uiSelectToolpathRow(QListWidget* list, int index, bool& filling) {
    if (filling || !list || index < 0 || index >= list->count())
        return false;
    filling = true;
    list->setCurrentRow(index);
    list->scrollToItem(list->item(index));
    filling = false;
    return true;
}

void uiUpdateToolpathMoveButtons(const mcToolpathManager& toolpaths, QToolButton* up, QToolButton* down) {
    if (!up || !down)
        return;
    const int count = toolpaths.GetCount();
    const int current = toolpaths.GetCurrentIndex();
    up->setEnabled(count >= 2 && current > 0);
    down->setEnabled(count >= 2 && current >= 0 && current < count - 1);
}
