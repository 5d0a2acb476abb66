// The application's layer-dialog and view-refresh commands.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerManagementDialog.h"

void TolvaneApp::OnDisplayLayerDialog(int) {
    const uiLayerManagementDialog* dialog = uiLayerManagementDialog::Instance();
    TolvaneCadDoc* document = GetTolvaneCadDoc();
    const bool shown =
        dialog && dialog->isVisible() && document && dialog->GetManager() == document->GetLayerManager();
    uiLayerManagementDialog::Show(m_mainFrame.get(), !shown);
}

void TolvaneApp::OnRefresh2dView(int) {
    if (TolvaneCadDoc* document = GetTolvaneCadDoc())
        document->RedrawDrawingView(true);
}
