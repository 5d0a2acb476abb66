// The application's layer-dialog and view-refresh commands.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerManagementDialog.h"
#include "util/AppDefaults.h"

// Toggles the layer dialog for the current document, redraws the drawing view, and keeps the
// dialog's visibility and screen rectangle in m_windowLayout. There is one dialog instance, tied
// to a layer manager, so toggling and restoring both compare that manager with the document's.
void TolvaneApp::OnDisplayLayerDialog(int) {
    const uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    // A dialog still showing another document's layers does not count as shown, so the command
    // then shows this document's layers instead of hiding the dialog.
    const bool shown =
        dialog && dialog->isVisible() && document && dialog->GetManager() == document->GetLayerManager();
    uiLayerManagementDialog::Show(m_mainFrame.get(), !shown);
}

void TolvaneApp::OnRefresh2dView(int) {
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->RedrawDrawingView(true);
}

// ---- The layer dialog's place in the window layout -----------------------------------------------

namespace {
constexpr const char* kLayerDialogLayoutName = "LayerManagementDialog";
} // namespace

void TolvaneApp::SaveLayerDialogLayout() {
    if (!AppDefaults::GetWindowPreserveDialogLayout())
        return;
    zwmState state(QString::fromLatin1(kLayerDialogLayoutName));
    state.dialog = true;
    if (const uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance()) {
        state.visible = dialog->isVisible();
        state.rectangle = z3dScreenRectOf(dialog->geometry());
    }
    m_windowLayout.Update(state);
}

void TolvaneApp::RestoreLayerDialogLayout() {
    if (!AppDefaults::GetWindowPreserveDialogLayout())
        return;
    const zwmState* state = m_windowLayout.Find(QString::fromLatin1(kLayerDialogLayoutName));
    // Nothing recorded, or no usable rectangle: return before Show could make a dialog.
    if (!state || state->rectangle.IsEmpty())
        return;
    // An existing dialog only moves; a missing one is made there, shown or not as recorded.
    uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    // A dialog tied to another layer manager, or the lack of a document, also leads to Show, whose
    // result is tested before the move.
    if (!dialog || !document || dialog->GetManager() != document->GetLayerManager())
        dialog = uiLayerManagementDialog::Show(m_mainFrame.get(), state->visible);
    if (dialog)
        dialog->setGeometry(z3dQRectOf(state->rectangle));
}
