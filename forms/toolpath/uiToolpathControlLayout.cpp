/*
 * Carries the toolpath control window's visibility and rectangle between the live window and the
 * window-layout store, under one fixed entry name.
 */
#include "forms/toolpath/uiToolpathControlLayout.h"

#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "util/AppDefaults.h"

bool uiSaveToolpathControlLayout(zwmStateList& store) {
    if (!AppDefaults::GetWindowPreserveDialogLayout())
        return false;
    zwmState state(QString::fromLatin1(kToolpathControlWindowName));
    state.dialog = true;
    // Without a window, visibility and rectangle stay as zwmState sets them up.
    if (const uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
        state.visible = window->isVisible();
        state.rectangle = z3dScreenRectOf(window->geometry());
    }
    store.Update(state);
    return true;
}

bool uiRestoreToolpathControlLayout(zwmStateList& store) {
    if (!AppDefaults::GetWindowPreserveDialogLayout())
        return false;
    const zwmState* entry = store.Find(QString::fromLatin1(kToolpathControlWindowName));
    // An empty rectangle would give the window no usable size, so it counts as no entry.
    if (!entry || entry->rectangle.IsEmpty())
        return false;
    const QRect rectangle = z3dQRectOf(entry->rectangle);
    if (uiToolpathManagementDialog* window = uiToolpathManagementDialog::Instance()) {
        // An existing window only moves: it stays shown or hidden as it is.
        window->setGeometry(rectangle);
        return true;
    }
    ShowToolpathManagementDialog(entry->visible, &rectangle);
    return true;
}
